#pragma once

#include "ConditionCode.h"
#include "ConditionList.h"
#include "ScreenSnapshot.h"
#include "ScreenState.h"
#include "UndoHistory.h"

#include <QMainWindow>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAbstractButton;
class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolBar;

namespace ticksieve {

class CProgramSettings;
class ConditionEditor;
class ConditionGrid;
class ConditionGridPanel;
enum class EditorMode;

// The main window: the condition editor and the condition grid (their
// handlers are theirs), the formula box and the analysis options, under the
// menu bar and the toolbar. The window composes the editor and the grid and
// connects them in one place; it keeps the undo history of the whole screen.
//
// Commands carried out elsewhere (running, the filter window, the library, the
// dialogs, docking) are signals.
class frmMain : public QMainWindow
{
    Q_OBJECT

public:
    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The program's settings branch; null keeps the catalogue defaults and stores nothing.
    void SetSettings(CProgramSettings* settings);

    // Public properties, with the Set operations the other units use.
    void SetScanName(const std::string& name); // also sets the caption
    std::string ScanName() const { return scanName_; }
    void SetModify1(std::string_view text);
    double Modify1() const;
    void SetModify2(std::string_view text);
    double Modify2() const;
    void SetValue1(std::string_view text);
    std::string Value1() const;
    std::string CurrentControl() const;
    std::optional<int> SelectedRow() const;
    void SetAnalysisType(int type); // selects its option button, which runs that button's click
    int AnalysisType() const { return analysisType_; }
    void SetApplyTo(int applyTo);
    int ApplyTo() const { return applyTo_; }
    void SetScanRangeNumber(std::string_view text); // absolute whole value; 1 for a text that is no number
    void SetScanRangeNumber(double number);
    int ScanRangeNumber() const { return scanRangeNumber_; }
    void ShowScanRangeNumber(); // the range box shows ScanRangeNumber
    void SetScanRange(int range);
    int ScanRange() const { return scanRange_; }
    int GridCount() const;
    std::string GridOperator() const;
    void SetGridMode(const std::string& mode);
    std::string GridMode() const;
    void SetTP1(std::string_view text);
    std::optional<std::int32_t> TP1() const;
    void SetTP2(std::string_view text);
    std::optional<std::int32_t> TP2() const;
    void SetComparisonOperator(std::optional<int> k);
    std::optional<int> ComparisonOperator() const;

    // The chain and the editor routines.
    void BCE();
    void UpdateFormula();
    void SetEditorLayout(EditorMode mode);

    // For the other units.
    void SetFilterExpression(const std::string& expression) { filterExpression_ = expression; }
    std::string FilterExpression() const { return filterExpression_; }
    ConditionList& Conditions();
    const ConditionList& Conditions() const;
    std::string ConditionExpression() const;
    std::string FormulaBoxText() const { return formulaText_; } // lines joined by CR LF
    std::vector<std::string> GridLineTexts() const;             // the GridCount lines in use
    void LoadScreen(const ScreenState& screen);
    ScreenState CurrentScreen() const;
    void SetScanNumbers(std::optional<std::int32_t> recordNumber); // field 21 of every row

    // The View menu's toggles; setting them triggers nothing, so nothing is stored.
    void SetViewToggles(bool minimiseOnScan, bool includeComments, bool windowInTaskbar);
    bool MinimiseOnScan() const;
    bool IncludeComments() const;
    bool WindowInTaskbar() const;
    // The checked option buttons; empty when none of the group is checked.
    std::optional<int> CheckedApplyTo() const;
    std::optional<int> CheckedScanRange() const;
    bool ExploreChecked() const;

    // The undo history: the whole screen before each completed user action.
    ScreenSnapshot CurrentSnapshot() const;
    const UndoHistory<ScreenSnapshot>& History() const { return history_; }
    static constexpr std::size_t kUndoLimit = 100;

signals:
    void RunRequested();
    void FilterRequested();
    void OpenRequested();
    void SaveRequested();
    void SaveAsRequested();
    void CopyRequested();
    void PreferencesRequested();
    void AboutRequested();
    void ContentsRequested();
    void ReadmeRequested();
    void WindowInTaskbarToggled(bool inTaskbar);

private slots:
    // Analysis options.
    void optExplore_Click();
    void optScanBuy_Click();
    void optScanSell_Click();
    void optAllTickers_Click();
    void OptCurrentTicker_Click();
    void OptUseFilter_Click();
    void optAllBars_Click();
    void OptLastBars_Click();
    void OptLastDays_Click();
    void txtRange_Change();
    void txtRange_LostFocus();
    void btnFilter_Click();
    void btnRun_Click();

    // Menus.
    void mNew_Click();
    void mOpen_Click();
    void mSave_Click();
    void mSaveAs_Click();
    void mExit_Click();
    void mUndo_Click();
    void mRedo_Click();
    void mCopy_Click();
    void mMOS_Click();
    void mICWC_Click();
    void mWITB_Click();
    void mPreferences_Click();
    void mContents_Click();
    void mReadme_Click();
    void mAbout_Click();
    void txtForumlae_MouseDown(const QPoint& globalPos); // right button

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window (one file each).
    void CreateEditorAndGrid(QWidget* central);
    QWidget* CreateOptions();
    QGroupBox* CreateAnalysisTypeFrame(QWidget* parent);
    QGroupBox* CreateApplyToFrame(QWidget* parent);
    QGroupBox* CreateRangeFrame(QWidget* parent);
    QPushButton* CreateRunButton(QWidget* parent);
    void CreateStatusLine();
    void CreateMenus();
    void CreateFileMenu(QMenuBar* bar);
    void CreateEditMenu(QMenuBar* bar);
    void CreateViewMenu(QMenuBar* bar);
    void CreateToolsAndHelpMenus(QMenuBar* bar);
    void CreateToolBar();
    void ConnectHandlers();
    void ConnectEditorAndGrid();
    void ConnectOptionHandlers();
    void ConnectMenuHandlers();
    void ConnectActionStarts();
    void ConnectActionEnds();
    void ShowEmptyScreen();
    void ClearFormulaAndName();

    void HighlightText();

    // Undo history steps.
    void RestoreSnapshot(const ScreenSnapshot& snapshot);
    void BeginAction();
    void EndAction();
    void KeepAsPresent();
    void UpdateUndoEntries();
    void StartBoxEdit();
    bool IsUndoKey(const QObject* watched, const QEvent* event) const;
    std::vector<QAbstractButton*> ActionButtons() const;
    void WriteToggle(QAction* toggle, const char* valueName);

    // The editor and the grid, and the window's own controls, by their names.
    ConditionEditor* editor_ = nullptr;
    ConditionGridPanel* grid_ = nullptr;
    ConditionGrid* MSFlexGrid1 = nullptr;
    QLabel* lblCaption = nullptr; // the window's caption, shown on the status line
    QTextEdit* txtForumlae = nullptr;

    QRadioButton* optExplore = nullptr;
    QRadioButton* optScanBuy = nullptr;
    QRadioButton* optScanSell = nullptr;
    QRadioButton* optAllTickers = nullptr;
    QRadioButton* OptCurrentTicker = nullptr;
    QRadioButton* OptUseFilter = nullptr;
    QPushButton* btnFilter = nullptr;
    QRadioButton* optAllBars = nullptr;
    QRadioButton* OptLastBars = nullptr;
    QRadioButton* OptLastDays = nullptr;
    QLineEdit* txtRange = nullptr;
    QPushButton* btnRun = nullptr;

    QMenu* mFile = nullptr;
    QAction* mNew = nullptr;
    QAction* mB1 = nullptr;
    QAction* mOpen = nullptr;
    QAction* mSave = nullptr;
    QAction* mSaveAs = nullptr;
    QAction* mB2 = nullptr;
    QAction* mExit = nullptr;
    QMenu* mEdit = nullptr;
    QAction* mUndo = nullptr;
    QAction* mRedo = nullptr;
    QAction* mCopy = nullptr;
    QMenu* mView = nullptr;
    QAction* mMOS = nullptr;
    QAction* mICWC = nullptr;
    QAction* mWITB = nullptr;
    QMenu* mTools = nullptr;
    QAction* mPreferences = nullptr;
    QMenu* mHelp = nullptr;
    QAction* mContents = nullptr;
    QAction* mReadme = nullptr;
    QAction* mAbout = nullptr;
    QToolBar* Toolbar1 = nullptr;

    std::string filterExpression_;
    std::string formulaText_;
    std::string scanName_;
    int analysisType_ = 0;
    int applyTo_ = 0;
    int scanRange_ = 0;
    int scanRangeNumber_ = 1;
    bool boxEditPending_ = false; // the user typed into a number box that has not been left yet
    bool restoring_ = false;
    UndoHistory<ScreenSnapshot> history_{kUndoLimit};

    CProgramSettings* settings_ = nullptr;
    std::unique_ptr<ParameterSource> parameters_;
};

} // namespace ticksieve

#pragma once

#include "ConditionCode.h"
#include "ConditionList.h"
#include "EditorState.h"
#include "ScreenSnapshot.h"
#include "ScreenState.h"
#include "UndoHistory.h"
#include "WorkingValues.h"

#include <QMainWindow>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QTextEdit;
class QToolBar;

namespace ticksieve {

class CProgramSettings;
class ConditionGrid;
struct SentenceChoices;
enum class EditorMode;

// The main window: the condition editor, the condition grid, the formula box and
// the analysis options, under the menu bar and the toolbar.
//
// Every change in the editor runs one chain: the control's handler, then (when
// the user made the change) BCE, which writes the sentence into the grid and,
// with a comparison chosen, stores the condition and rebuilds the formula.
// CurrentControl names the editor control that last got the focus; a handler
// runs BCE only when it names its own control, so changes the program makes
// (loading a row, resetting the editor) never rebuild the condition.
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

    // Public properties, each written by its Set operation.
    void SetScanName(const std::string& name); // also sets the caption
    std::string ScanName() const { return scanName_; }
    void SetModify1(std::string_view text) { working_.SetModify1(text); }
    double Modify1() const { return working_.Modify1(); }
    void SetModify2(std::string_view text) { working_.SetModify2(text); }
    double Modify2() const { return working_.Modify2(); }
    void SetValue1(std::string_view text) { working_.SetValue1(text); }
    std::string Value1() const { return working_.Value1(); }
    void SetCurrentControl(const std::string& name) { currentControl_ = name; }
    std::string CurrentControl() const { return currentControl_; }
    void SetSelectedRow(std::optional<int> row) { list_.SelectedRow = row; }
    std::optional<int> SelectedRow() const { return list_.SelectedRow; }
    void SetAnalysisType(int type); // selects its option button, which runs that button's click
    int AnalysisType() const { return analysisType_; }
    void SetApplyTo(int applyTo);
    int ApplyTo() const { return applyTo_; }
    void SetScanRangeNumber(std::string_view text); // absolute whole value; 1 for a text that is no number
    void SetScanRangeNumber(double number);
    int ScanRangeNumber() const { return scanRangeNumber_; }
    void SetScanRange(int range);
    int ScanRange() const { return scanRange_; }
    void SetGridCount(int count) { list_.GridCount = count; }
    int GridCount() const { return list_.GridCount; }
    void SetGridOperator(const std::string& op) { list_.GridOperator = op; }
    std::string GridOperator() const { return list_.GridOperator; }
    void SetGridMode(const std::string& mode) { list_.GridMode = mode; }
    std::string GridMode() const { return list_.GridMode; }
    void SetTP1(std::string_view text) { working_.SetTP1(text); }
    std::optional<std::int32_t> TP1() const { return working_.TP1(); }
    void SetTP2(std::string_view text) { working_.SetTP2(text); }
    std::optional<std::int32_t> TP2() const { return working_.TP2(); }
    void SetComparisonOperator(std::optional<int> k) { working_.SetComparisonOperator(k); }
    std::optional<int> ComparisonOperator() const { return working_.ComparisonOperator(); }

    // The chain and the editor routines.
    void BCE();
    void UpdateFormula();
    void HighlightText();
    void SetEditorLayout(EditorMode mode);
    static int GetListIndex(std::optional<int> number, const QComboBox* list);

    // For the other units.
    void SetFilterExpression(const std::string& expression) { filterExpression_ = expression; }
    std::string FilterExpression() const { return filterExpression_; }
    ConditionList& Conditions() { return list_; }
    const ConditionList& Conditions() const { return list_; }
    std::string ConditionExpression() const { return conditionExpression_; }
    void SetConditionExpression(const std::string& expression) { conditionExpression_ = expression; }
    std::string FormulaBoxText() const { return formulaText_; } // lines joined by CR LF
    std::vector<std::string> GridLineTexts() const;             // the GridCount lines in use
    void LoadScreen(const ScreenState& screen);
    ScreenState CurrentScreen() const;
    void SetScanNumbers(std::optional<std::int32_t> recordNumber); // field 21 of every row

    // The undo history: the whole screen before each completed user action.
    ScreenSnapshot CurrentSnapshot() const;
    void RestoreSnapshot(const ScreenSnapshot& snapshot);
    EditorState CurrentEditor() const;
    void LoadEditor(const EditorState& editor);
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

public slots:
    // Condition editor.
    void cboIA1_Click();
    void cboED1_Click();
    void txtTP1_Change();
    void chkModify1_Click();
    void cboModify1_Click();
    void txtModify1_Change();
    void cboCO_Click();
    void cboCT_Click();
    void cboIA2_Click();
    void cboED2_Click();
    void txtTP2_Change();
    void chkModify2_Click();
    void cboModify2_Click();
    void txtModify2_Change();
    void cboModifyED2_Click();
    void txtVal1_Change();
    void txtTP1_LostFocus();
    void txtTP2_LostFocus();
    void txtVal1_LostFocus();
    void txtModify1_LostFocus();
    void txtModify2_LostFocus();

    // Condition grid.
    void btnAnd_Click();
    void btnOr_Click();
    void btnRemove_Click();
    void btnClearAll_Click();
    void MSFlexGrid1_MouseDown(Qt::MouseButton button, int line, const QPoint& globalPos);
    void MSFlexGrid1_Click();
    void mAND_Click();
    void mOR_Click();
    void mAddLeftBracket_Click();
    void mRemoveLeftBracket_Click();
    void mAddRightBracket_Click();
    void mRemoveRightBracket_Click();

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

public:
    // Controls, by their names.
    QGroupBox* frame1 = nullptr;
    QComboBox* cboIA1 = nullptr;
    QComboBox* cboED1 = nullptr;
    // The window's caption, shown on the status line.
    QLabel* lblCaption = nullptr;
    QLabel* lblTP1 = nullptr;
    QLineEdit* txtTP1 = nullptr;
    QCheckBox* chkModify1 = nullptr;
    QComboBox* cboModify1 = nullptr;
    QLabel* lblModify1 = nullptr;
    QLineEdit* txtModify1 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QComboBox* cboCO = nullptr;
    QComboBox* cboCT = nullptr;
    QGroupBox* frame3 = nullptr;
    QComboBox* cboIA2 = nullptr;
    QComboBox* cboED2 = nullptr;
    QLabel* lblTP2 = nullptr;
    QLineEdit* txtTP2 = nullptr;
    QCheckBox* chkModify2 = nullptr;
    QComboBox* cboModify2 = nullptr;
    QLabel* lblModify2 = nullptr;
    QLineEdit* txtModify2 = nullptr;
    QComboBox* cboModifyED2 = nullptr;
    QFrame* frame4 = nullptr;
    QLineEdit* txtVal1 = nullptr;
    QLabel* lblVal1 = nullptr;

    QPushButton* btnAnd = nullptr;
    QPushButton* btnOr = nullptr;
    QPushButton* btnRemove = nullptr;
    QPushButton* btnClearAll = nullptr;
    ConditionGrid* MSFlexGrid1 = nullptr;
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
    QMenu* mMSFlex = nullptr;
    QAction* mAND = nullptr;
    QAction* mOR = nullptr;
    QAction* mB3 = nullptr;
    QAction* mAddLeftBracket = nullptr;
    QAction* mRemoveLeftBracket = nullptr;
    QAction* mAddRightBracket = nullptr;
    QAction* mRemoveRightBracket = nullptr;
    QToolBar* Toolbar1 = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the window (one file each).
    QWidget* CreateEditor();
    QWidget* CreateGridPanel();
    QWidget* CreateOptions();
    void CreateMenus();
    void CreateToolBar();
    void ConnectHandlers();
    void ConnectEditorHandlers();
    void ConnectGridHandlers();
    void ConnectOptionHandlers();
    void ConnectMenuHandlers();
    void ConnectActionStarts();
    void ConnectActionEnds();

    // Editor steps.
    enum class SecondListFill { Cross, HasBeen, CompareToIndicator, HasBeenToIndicator };
    void FillSecondIndicatorList(SecondListFill how);
    void LoadRowIntoEditor(const ConditionRow& row, int line);
    void Select(QComboBox* list, int index, void (frmMain::*handler)());
    void SelectText(QComboBox* list, const std::string& text, void (frmMain::*handler)());
    std::string FocusedControlName() const;
    QString ParameterToolTip(QObject* watched, const QPoint& pos) const;
    SentenceChoices ReadSentenceChoices() const;
    EditorChoices ReadEditorChoices() const;
    static std::string Text(const QComboBox* list);
    static std::string Text(const QLineEdit* box);
    static std::optional<int> ItemData(const QComboBox* list);

    // Grid steps.
    void AppendConnector(const std::string& word);
    void ChangeBrackets(bool left, int delta);
    std::optional<int> TargetRow() const;
    void SelectLine(int line, bool isConditionLine, bool setSelectedRow);
    void ShowGridMenu(const QPoint& globalPos);
    void RebuildFormulaWhenNothingStored();
    void WriteToggle(QAction* toggle, const char* valueName);

    // Undo history steps.
    void BeginAction();
    void EndAction();
    void KeepAsPresent();
    void UpdateUndoEntries();
    bool IsUndoKey(const QObject* watched, const QEvent* event) const;

    ConditionList list_;
    WorkingValues working_;
    std::string currentControl_;
    std::string conditionExpression_;
    std::string filterExpression_;
    std::string formulaText_;
    std::string scanName_;
    int analysisType_ = 0;
    int applyTo_ = 0;
    int scanRange_ = 0;
    int scanRangeNumber_ = 1;
    bool ignoreGridClick_ = false;
    bool loadingRow_ = false;
    bool boxEditPending_ = false; // the user typed into a number box that has not been left yet
    bool restoring_ = false;
    UndoHistory<ScreenSnapshot> history_{kUndoLimit};

    CProgramSettings* settings_ = nullptr;
    std::unique_ptr<ParameterSource> parameters_;
    std::map<std::string, QWidget*, std::less<>> editorControls_;
};

} // namespace ticksieve

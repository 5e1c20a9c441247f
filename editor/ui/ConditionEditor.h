#pragma once

#include "ConditionCode.h"
#include "ConditionList.h"
#include "ControlLook.h"
#include "EditorState.h"
#include "WorkingValues.h"

#include <QWidget>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QHelpEvent;
class QKeyEvent;
class QLabel;
class QLineEdit;

namespace ticksieve {

class ConditionGrid;
struct ComparisonTraits;
struct SentenceChoices;
enum class ComparisonKind;
enum class EditorMode;

// The condition editor: its three frames (indicator 1, the comparison,
// indicator 2 or a value), the handlers of their controls, and the conditions
// of the screen it writes into the condition grid.
//
// Every change in the editor runs one chain: the control's handler, then (when
// the user made the change) BCE, which writes the sentence into the grid and,
// with a comparison chosen, stores the condition and rebuilds the formula.
// CurrentControl names the editor control that last got the focus; a handler
// runs BCE only when it names its own control, so changes the program makes
// (loading a row, resetting the editor) never rebuild the condition.
class ConditionEditor : public QWidget
{
    Q_OBJECT

public:
    explicit ConditionEditor(QWidget* parent = nullptr);
    ~ConditionEditor() override;

    // The grid BCE writes the sentences into (set before the first change), and where indicator
    // parameters come from (null: the catalogue defaults).
    void SetGrid(ConditionGrid* grid) { grid_ = grid; }
    void SetParameters(const ParameterSource* parameters);
    void ConnectHandlers();

    ConditionList& Conditions() { return list_; }
    const ConditionList& Conditions() const { return list_; }
    WorkingValues& Working() { return working_; }
    const WorkingValues& Working() const { return working_; }
    std::string ConditionExpression() const { return conditionExpression_; }
    void SetConditionExpression(const std::string& expression) { conditionExpression_ = expression; }
    std::string CurrentControl() const { return currentControl_; }
    void SetCurrentControl(const std::string& name) { currentControl_ = name; }

    // The chain and the editor routines.
    void BCE();
    void SetEditorLayout(EditorMode mode);
    static int GetListIndex(std::optional<int> number, const QComboBox* list);
    void JoinStoredConditions();            // the formula of the stored rows
    void RebuildFormulaWhenNothingStored(); // the same, when BCE stored no condition
    void ClearControls();                   // the editor of the empty screen
    void LoadRowIntoEditor(const ConditionRow& row, int line);
    void LoadEditor(const EditorState& editor);
    EditorState CurrentEditor() const;

    // What the undo history keeps of the editor beyond its choices.
    std::string TP1Caption() const;
    void SetTP1Caption(const std::string& caption);
    std::vector<ControlLook> Look() const; // the controls and frames, by name
    void SetLook(const std::vector<ControlLook>& look);
    bool IsEditorControl(const std::string& name) const { return editorControls_.contains(name); }
    std::string FocusedControlName() const; // the window's control that has the input focus

    // The controls whose changes the window's history follows.
    std::vector<QComboBox*> Lists() const;
    std::vector<QCheckBox*> CheckBoxes() const;
    std::vector<QLineEdit*> NumberBoxes() const;

signals:
    void ExpressionChanged(); // the stored conditions were joined anew: the formula follows
    void ControlEntered();    // the user moved the focus into an editor control

public slots:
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Building the editor.
    QGroupBox* CreateIndicator1Frame();
    QGroupBox* CreateComparisonFrame();
    QGroupBox* CreateIndicator2Frame();
    QFrame* CreateValueFrame(QWidget* parent);
    void RegisterControls();

    // The steps of BCE.
    void WriteSentenceIntoGrid(const std::string& sentence);
    void WriteAddedLine(const std::string& sentence);
    void WriteEditedLine(int line, const std::string& sentence);

    // The steps of the event filter.
    bool IsIndicatorList(const QObject* watched) const;
    void ShowParameterToolTip(QObject* watched, const QHelpEvent* help) const;
    void EnterControl(const QWidget& control, const QEvent* event);
    void LeaveNumberBox(const QObject* watched);
    static bool IsRefusedBarCountKey(const QKeyEvent* key);

    // Editor steps.
    enum class SecondListFill
    {
        Cross,
        HasBeen,
        CompareToIndicator,
        HasBeenToIndicator
    };
    void OfferCompareTargets(const ComparisonTraits& traits);
    void PrepareSecondOperand(ComparisonKind kind);
    void ClearSecondOperand();
    void FillSecondIndicatorList(SecondListFill how);
    void Select(QComboBox* list, int index, void (ConditionEditor::*handler)());
    void SelectText(QComboBox* list, const std::string& text, void (ConditionEditor::*handler)());
    QString ParameterToolTip(QObject* watched, const QPoint& pos) const;
    static bool IsUsersFocusChange(const QEvent* event);
    SentenceChoices ReadSentenceChoices() const;
    EditorChoices ReadEditorChoices() const;
    static std::string Text(const QComboBox* list);
    static std::string Text(const QLineEdit* box);
    static std::optional<int> ItemData(const QComboBox* list);

    QGroupBox* frame1 = nullptr;
    QComboBox* cboIA1 = nullptr;
    QComboBox* cboED1 = nullptr;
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

    ConditionList list_;
    WorkingValues working_;
    std::string currentControl_;
    std::string conditionExpression_;
    bool loadingRow_ = false;
    ConditionGrid* grid_ = nullptr;
    const ParameterSource* parameters_ = nullptr;
    std::map<std::string, QWidget*, std::less<>> editorControls_;
};

} // namespace ticksieve

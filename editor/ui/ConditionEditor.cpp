// The condition editor: its four frames, the handlers of its controls, BCE and
// the loading of a stored row.

#include "ConditionEditor.h"

#include "Catalogues.h"
#include "ConditionGrid.h"
#include "ConditionSentence.h"
#include "DrawingPause.h"
#include "EditorLayout.h"
#include "Formula.h"
#include "GridText.h"
#include "NumberText.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

namespace ticksieve {

namespace {

// Filling or emptying a list selects nothing, so it runs no handler; the step
// that selects an entry afterwards does.
void FillList(QComboBox* list, const std::vector<ListItem>& items)
{
    const QSignalBlocker quiet(list);
    list->clear();
    for (const ListItem& item : items)
        list->addItem(QString::fromStdString(item.Text), item.Data);
    list->setCurrentIndex(-1);
}

void FillList(QComboBox* list, std::initializer_list<const char*> texts)
{
    std::vector<ListItem> items;
    for (const char* text : texts)
        items.push_back({text, 0});
    FillList(list, items);
}

void EmptyList(QComboBox* list)
{
    FillList(list, std::vector<ListItem>{});
}

std::vector<ListItem> Sorted(std::vector<ListItem> items)
{
    Catalogues::SortByText(items);
    return items;
}

QComboBox* NewList(const char* name, QWidget* parent, const QString& placeholder = {})
{
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setPlaceholderText(placeholder);
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    list->setMinimumContentsLength(16);
    list->setMaxVisibleItems(20);
    return list;
}

QLineEdit* NewNumberBox(const char* name, const char* text, QWidget* parent)
{
    auto* box = new QLineEdit(QString::fromLatin1(text), parent);
    box->setObjectName(name);
    box->setMaximumWidth(90);
    box->setAlignment(Qt::AlignRight);
    return box;
}

QLabel* NewLabel(const char* name, const char* text, QWidget* buddy, QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setObjectName(name);
    label->setBuddy(buddy);
    return label;
}

// Controls the layouts hide keep their place, so the frames do not jump.
void KeepPlaceWhenHidden(std::initializer_list<QWidget*> widgets)
{
    for (QWidget* widget : widgets) {
        QSizePolicy policy = widget->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        widget->setSizePolicy(policy);
    }
}

} // namespace

ConditionEditor::ConditionEditor(QWidget* parent) : QWidget(parent)
{
    setObjectName("ConditionEditor");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(CreateIndicator1Frame(), 1);
    row->addWidget(CreateComparisonFrame(), 1);
    row->addWidget(CreateIndicator2Frame(), 1);
    KeepPlaceWhenHidden(
        {cboED1, cboIA2, frame4, cboED2, txtTP2, lblTP2, chkModify2, cboModify2, lblModify2, txtModify2, cboModifyED2});
    RegisterControls();
    SetParameters(nullptr);
}

void ConditionEditor::SetParameters(const ParameterSource* parameters)
{
    static const CatalogueDefaults defaults;
    parameters_ = parameters ? parameters : &defaults;
}

ConditionEditor::~ConditionEditor()
{
    // The controls outlive the members: a number box that loses the focus while
    // they are destroyed must not run a handler over values that are gone.
    for (QLineEdit* box : NumberBoxes())
        box->disconnect(this);
}

QGroupBox* ConditionEditor::CreateIndicator1Frame()
{
    frame1 = new QGroupBox("Indicator 1", this);
    frame1->setObjectName("frame1");
    cboIA1 = NewList("cboIA1", frame1, "Choose an indicator");
    cboED1 = NewList("cboED1", frame1);
    txtTP1 = NewNumberBox("txtTP1", "0", frame1);
    lblTP1 = NewLabel("lblTP1", "1st Bar:", txtTP1, frame1);
    chkModify1 = new QCheckBox(" Modify Value:", frame1);
    chkModify1->setObjectName("chkModify1");
    cboModify1 = NewList("cboModify1", frame1);
    cboModify1->setMinimumContentsLength(9);
    txtModify1 = NewNumberBox("txtModify1", "0", frame1);
    lblModify1 = NewLabel("lblModify1", "By:", txtModify1, frame1);
    auto* grid1 = new QGridLayout(frame1);
    grid1->addWidget(cboIA1, 0, 0, 1, 4);
    grid1->addWidget(cboED1, 1, 0, 1, 4);
    grid1->addWidget(lblTP1, 2, 0);
    grid1->addWidget(txtTP1, 2, 1);
    grid1->addWidget(chkModify1, 3, 0, 1, 4);
    grid1->addWidget(cboModify1, 4, 0, 1, 2);
    grid1->addWidget(lblModify1, 4, 2, Qt::AlignRight);
    grid1->addWidget(txtModify1, 4, 3);
    grid1->setRowStretch(5, 1);
    return frame1;
}

QGroupBox* ConditionEditor::CreateComparisonFrame()
{
    Frame2 = new QGroupBox("Comparison operator/type", this);
    Frame2->setObjectName("Frame2");
    cboCO = NewList("cboCO", Frame2, "Choose a comparison");
    cboCT = NewList("cboCT", Frame2, "Indicator or value");
    auto* column2 = new QVBoxLayout(Frame2);
    column2->addWidget(cboCO);
    column2->addWidget(cboCT);
    column2->addStretch(1);
    return Frame2;
}

QGroupBox* ConditionEditor::CreateIndicator2Frame()
{
    frame3 = new QGroupBox("Indicator 2", this);
    frame3->setObjectName("frame3");
    cboIA2 = NewList("cboIA2", frame3, "Choose an indicator");
    CreateValueFrame(frame3);
    cboED2 = NewList("cboED2", frame3);
    txtTP2 = NewNumberBox("txtTP2", "1", frame3);
    lblTP2 = NewLabel("lblTP2", "2nd Bar:", txtTP2, frame3);
    chkModify2 = new QCheckBox(" Modify Value:", frame3);
    chkModify2->setObjectName("chkModify2");
    cboModify2 = NewList("cboModify2", frame3);
    cboModify2->setMinimumContentsLength(9);
    FillList(cboModify2, {"Increase", "Decrease", "Multiply", "Divide"});
    txtModify2 = NewNumberBox("txtModify2", "0", frame3);
    lblModify2 = NewLabel("lblModify2", "By:", txtModify2, frame3);
    cboModifyED2 = NewList("cboModifyED2", frame3);
    cboModifyED2->setMinimumContentsLength(9);
    FillList(cboModifyED2, {"Value", "Percent"});
    auto* grid3 = new QGridLayout(frame3);
    grid3->addWidget(cboIA2, 0, 0, 1, 4);
    grid3->addWidget(frame4, 0, 0, 1, 4); // the value box takes the place of the second indicator
    grid3->addWidget(cboED2, 1, 0, 1, 4);
    grid3->addWidget(lblTP2, 2, 0);
    grid3->addWidget(txtTP2, 2, 1);
    grid3->addWidget(chkModify2, 3, 0, 1, 4);
    grid3->addWidget(cboModify2, 4, 0, 1, 2);
    grid3->addWidget(lblModify2, 4, 2, Qt::AlignRight);
    grid3->addWidget(txtModify2, 4, 3);
    grid3->addWidget(cboModifyED2, 5, 0, 1, 2);
    grid3->setRowStretch(6, 1);
    return frame3;
}

QFrame* ConditionEditor::CreateValueFrame(QWidget* parent)
{
    frame4 = new QFrame(parent);
    frame4->setObjectName("frame4");
    txtVal1 = new QLineEdit(frame4);
    txtVal1->setObjectName("txtVal1");
    txtVal1->setAlignment(Qt::AlignRight);
    lblVal1 = NewLabel("lblVal1", "Value", txtVal1, frame4);
    auto* valueRow = new QHBoxLayout(frame4);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->addWidget(lblVal1);
    valueRow->addWidget(txtVal1, 1);
    return frame4;
}

// The controls the layouts change, by name; the ones the user works in are watched.
void ConditionEditor::RegisterControls()
{
    for (QWidget* control : std::initializer_list<QWidget*>{cboIA1, cboED1, txtTP1, chkModify1, cboModify1, txtModify1,
                                                            cboCO, cboCT, cboIA2, cboED2, txtTP2, chkModify2,
                                                            cboModify2, txtModify2, cboModifyED2, txtVal1}) {
        control->installEventFilter(this);
        editorControls_[control->objectName().toStdString()] = control;
    }
    for (QComboBox* list : {cboIA1, cboIA2})
        list->view()->viewport()->installEventFilter(this);
    for (QWidget* other : std::initializer_list<QWidget*>{frame1, Frame2, frame3, frame4, lblTP1, lblTP2, lblModify1,
                                                          lblModify2, lblVal1})
        editorControls_[other->objectName().toStdString()] = other;
}

void ConditionEditor::ConnectHandlers()
{
    connect(cboIA1, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboIA1_Click);
    connect(cboED1, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboED1_Click);
    connect(txtTP1, &QLineEdit::textChanged, this, &ConditionEditor::txtTP1_Change);
    connect(chkModify1, &QCheckBox::toggled, this, &ConditionEditor::chkModify1_Click);
    connect(cboModify1, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboModify1_Click);
    connect(txtModify1, &QLineEdit::textChanged, this, &ConditionEditor::txtModify1_Change);
    connect(cboCO, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboCO_Click);
    connect(cboCT, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboCT_Click);
    connect(cboIA2, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboIA2_Click);
    connect(cboED2, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboED2_Click);
    connect(txtTP2, &QLineEdit::textChanged, this, &ConditionEditor::txtTP2_Change);
    connect(chkModify2, &QCheckBox::toggled, this, &ConditionEditor::chkModify2_Click);
    connect(cboModify2, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboModify2_Click);
    connect(txtModify2, &QLineEdit::textChanged, this, &ConditionEditor::txtModify2_Change);
    connect(cboModifyED2, &QComboBox::currentIndexChanged, this, &ConditionEditor::cboModifyED2_Click);
    connect(txtVal1, &QLineEdit::textChanged, this, &ConditionEditor::txtVal1_Change);
}

std::vector<QComboBox*> ConditionEditor::Lists() const
{
    return {cboIA1, cboED1, cboModify1, cboCO, cboCT, cboIA2, cboED2, cboModify2, cboModifyED2};
}

std::vector<QCheckBox*> ConditionEditor::CheckBoxes() const
{
    return {chkModify1, chkModify2};
}

std::vector<QLineEdit*> ConditionEditor::NumberBoxes() const
{
    return {txtTP1, txtTP2, txtModify1, txtModify2, txtVal1};
}

// The sentence of the edited condition into its grid line, then (with a
// comparison chosen) the stored row and the formula.
void ConditionEditor::BCE()
{
    const SentenceChoices choices = ReadSentenceChoices();
    // With no first operand there is no condition to show; writing its empty
    // sentence would blank a stored condition's line.
    if (cboIA1->currentIndex() < 0)
        return;
    WriteSentenceIntoGrid(ConditionSentence(choices));
    if (!working_.ComparisonOperator())
        return;
    const int target = list_.GridMode == "EDIT" ? list_.SelectedRow.value_or(-1) : list_.GridCount - 1;
    StoreCondition(list_, ReadEditorChoices(), working_, *parameters_, grid_->LineText(target));
    JoinStoredConditions();
}

// Adding writes the line after the last condition, editing the selected row's
// line; the count of used lines follows.
void ConditionEditor::WriteSentenceIntoGrid(const std::string& sentence)
{
    const DrawingPause pause(window());
    list_.GridCount = UsedLineCount(grid_->LineTexts());
    if (list_.GridMode == "ADD")
        WriteAddedLine(sentence);
    else if (list_.GridMode == "EDIT" && list_.SelectedRow)
        WriteEditedLine(*list_.SelectedRow, sentence);
    list_.GridCount = UsedLineCount(grid_->LineTexts());
}

void ConditionEditor::WriteAddedLine(const std::string& sentence)
{
    if (list_.GridCount <= 1) {
        grid_->SetLineText(0, sentence);
        return;
    }
    // Editing the first line empties the connector; a later line written
    // after that keeps its own connector instead of joining with nothing.
    const auto last = static_cast<std::size_t>(list_.GridCount - 1);
    if (list_.GridOperator.empty())
        list_.GridOperator = last < list_.Rows.size() && !list_.Rows[last].Connector.empty()
                                 ? list_.Rows[last].Connector
                                 : std::string("AND");
    grid_->SetLineText(list_.GridCount - 1, list_.GridOperator + " " + sentence);
}

void ConditionEditor::WriteEditedLine(int line, const std::string& sentence)
{
    const bool rowOfLastLine = static_cast<int>(list_.Rows.size()) - 1 == list_.GridCount - 1;
    const ConditionRow* row =
        line >= 0 && line < static_cast<int>(list_.Rows.size()) ? &list_.Rows[static_cast<std::size_t>(line)] : nullptr;
    const std::string text =
        rowOfLastLine && row ? EditedLineText(list_.GridOperator, line, row->LeftBrackets, row->RightBrackets, sentence)
                             : list_.GridOperator + " " + sentence;
    grid_->SetLineText(line, text);
}

void ConditionEditor::JoinStoredConditions()
{
    conditionExpression_ = JoinConditions(list_);
    emit ExpressionChanged(); // UpdateFormula
}

// With no comparison in the editor BCE stores nothing; the formula must still
// show a changed bracket, connector or analysis type.
void ConditionEditor::RebuildFormulaWhenNothingStored()
{
    if (working_.ComparisonOperator())
        return;
    JoinStoredConditions();
}

// Every indicator offered, nothing else usable yet; no step is the user's change.
void ConditionEditor::ClearControls()
{
    currentControl_.clear();
    FillList(cboIA1, Sorted(Catalogues::Instance().FirstOperandItems()));
    chkModify1->setChecked(false); // chkModify1_Click
    EmptyList(cboModify1);
    txtModify1->setText("0"); // txtModify1_Change
    working_.SetModify1(0.0);
    EmptyList(cboCO);
    working_.SetComparisonOperator(std::nullopt);
    EmptyList(cboCT);
    txtTP1->setText("0"); // txtTP1_Change
    working_.SetTP1(0.0);
    EmptyList(cboIA2);
    EmptyList(cboModify2);
    chkModify2->setChecked(false); // chkModify2_Click
    txtTP2->setText("1");          // txtTP2_Change
    working_.SetTP2(1.0);
    SetEditorLayout(EditorMode::NothingChosen);
}

std::string ConditionEditor::TP1Caption() const
{
    return lblTP1->text().toStdString();
}

void ConditionEditor::SetTP1Caption(const std::string& caption)
{
    lblTP1->setText(QString::fromStdString(caption));
}

std::vector<ControlLook> ConditionEditor::Look() const
{
    std::vector<ControlLook> look;
    for (const auto& [name, control] : editorControls_)
        look.push_back({!control->isHidden(), !control->testAttribute(Qt::WA_ForceDisabled)});
    return look;
}

// A look of another set of controls is left alone.
void ConditionEditor::SetLook(const std::vector<ControlLook>& look)
{
    if (look.size() != editorControls_.size())
        return;
    auto next = look.begin();
    for (const auto& [name, control] : editorControls_) {
        control->setHidden(!next->Shown);
        control->setEnabled(next->Enabled);
        ++next;
    }
}

// The parameters in use, for a tooltip: an indicator list's entry (open or
// chosen) shows the indicator's code as the preferences set it now. Empty elsewhere.
QString ConditionEditor::ParameterToolTip(QObject* watched, const QPoint& pos) const
{
    auto indicatorCode = [this](const QVariant& entry) {
        return entry.isValid() ? QString::fromStdString(IndicatorCode(entry.toInt(), *parameters_)) : QString();
    };
    for (QComboBox* list : {cboIA1, cboIA2}) {
        if (watched == list)
            return indicatorCode(list->currentData());
        if (watched == list->view()->viewport())
            return indicatorCode(list->view()->indexAt(pos).data(Qt::UserRole));
    }
    return {};
}

// Switching to another window or opening a menu neither enters nor leaves a control.
bool ConditionEditor::IsUsersFocusChange(const QEvent* event)
{
    const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

// Focus-in names the control in CurrentControl; leaving a number box shows what
// was stored; the bar boxes take digits only; the indicator lists show the parameters in use.
bool ConditionEditor::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::ToolTip && IsIndicatorList(watched)) {
        ShowParameterToolTip(watched, static_cast<const QHelpEvent*>(event));
        return true;
    }
    if (event->type() == QEvent::FocusIn && widget && editorControls_.contains(widget->objectName().toStdString()))
        EnterControl(*widget, event);
    else if (event->type() == QEvent::FocusOut && IsUsersFocusChange(event))
        LeaveNumberBox(watched);
    else if (event->type() == QEvent::KeyPress && (watched == txtTP1 || watched == txtTP2) &&
             IsRefusedBarCountKey(static_cast<const QKeyEvent*>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// An indicator list, or the view of its open popup.
bool ConditionEditor::IsIndicatorList(const QObject* watched) const
{
    return watched == cboIA1 || watched == cboIA2 || watched == cboIA1->view()->viewport() ||
           watched == cboIA2->view()->viewport();
}

void ConditionEditor::ShowParameterToolTip(QObject* watched, const QHelpEvent* help) const
{
    const QString text = ParameterToolTip(watched, help->pos());
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), text, qobject_cast<QWidget*>(watched));
}

void ConditionEditor::EnterControl(const QWidget& control, const QEvent* event)
{
    currentControl_ = control.objectName().toStdString();
    if (IsUsersFocusChange(event))
        emit ControlEntered(); // the user enters a control
}

void ConditionEditor::LeaveNumberBox(const QObject* watched)
{
    if (watched == txtTP1)
        txtTP1_LostFocus();
    else if (watched == txtTP2)
        txtTP2_LostFocus();
    else if (watched == txtVal1)
        txtVal1_LostFocus();
    else if (watched == txtModify1)
        txtModify1_LostFocus();
    else if (watched == txtModify2)
        txtModify2_LostFocus();
}

// Only typed characters are filtered: a digit goes in, any other character
// (and a paste, which would bring any) is discarded before it reaches the
// box. Keys that type no character (Delete, Backspace, the arrows, Ctrl+A,
// Ctrl+Z, Tab) edit and move as in every text box.
bool ConditionEditor::IsRefusedBarCountKey(const QKeyEvent* key)
{
    const QString text = key->text();
    const bool commandKey = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
    const bool typesCharacter = !commandKey && !text.isEmpty() && text.front().isPrint();
    const bool digit = text.size() == 1 && text.front().isDigit() && text.front().unicode() < 128;
    return (typesCharacter && !digit) || key->matches(QKeySequence::Paste);
}

void ConditionEditor::SetEditorLayout(EditorMode mode)
{
    for (const LayoutChange& change : EditorLayout(mode)) {
        const auto found = editorControls_.find(change.Control);
        if (found == editorControls_.end())
            continue;
        QWidget* control = found->second;
        if (change.Emptied)
            if (auto* list = qobject_cast<QComboBox*>(control))
                EmptyList(list);
        if (change.Visible)
            control->setVisible(*change.Visible);
        if (change.Enabled)
            control->setEnabled(*change.Enabled);
    }
}

// Choosing the first operand resets the rest of the condition.
void ConditionEditor::cboIA1_Click()
{
    if (cboIA1->currentIndex() < 0)
        return;
    const Catalogues& catalogues = Catalogues::Instance();
    const int a = ItemData(cboIA1).value_or(-1);
    SetEditorLayout(EditorMode::FirstOperandChosen);
    EmptyList(cboIA2);
    EmptyList(cboCO);
    working_.SetComparisonOperator(std::nullopt);
    EmptyList(cboModify2);
    chkModify2->setChecked(false); // chkModify2_Click
    txtTP1->setText("0");          // txtTP1_Change
    working_.SetTP1(0.0);
    txtTP2->setText("1"); // txtTP2_Change
    working_.SetTP2(1.0);
    if (catalogues.IsIndicator(a) && catalogues.indicator(a).HasDetail) {
        cboED1->show();
        FillList(cboED1, catalogues.DetailItems(a));
        cboED1->setCurrentIndex(0); // cboED1_Click
    } else {
        cboED1->hide();
    }
    cboCO->setEnabled(true);
    FillList(cboCO, catalogues.IsIndicator(a) ? catalogues.ComparisonItems(a) : std::vector<ListItem>{});
}

void ConditionEditor::cboED1_Click()
{
    if (cboED1->currentIndex() >= 0 && currentControl_ == "cboED1")
        BCE();
}

void ConditionEditor::txtTP1_Change()
{
    working_.SetTP1(Text(txtTP1));
    if (currentControl_ == "txtTP1")
        BCE();
}

void ConditionEditor::chkModify1_Click()
{
    if (chkModify1->isChecked()) {
        lblModify1->setEnabled(true);
        txtModify1->setEnabled(true);
        cboModify1->setEnabled(true);
        FillList(cboModify1, {"Increase", "Decrease", "Multiply", "Divide"});
        cboModify1->setCurrentIndex(0); // cboModify1_Click
    } else {
        lblModify1->setEnabled(false);
        txtModify1->setEnabled(false);
        txtModify1->setText("0"); // txtModify1_Change
        EmptyList(cboModify1);
        cboModify1->setEnabled(false);
    }
    if (currentControl_ == "chkModify1")
        BCE();
}

void ConditionEditor::cboModify1_Click()
{
    if (cboModify1->currentIndex() >= 0 && currentControl_ == "cboModify1")
        BCE();
}

void ConditionEditor::txtModify1_Change()
{
    working_.SetModify1(Text(txtModify1));
    if (currentControl_ == "txtModify1")
        BCE();
}

// Choosing a comparison decides what A is compared with and which controls B needs.
void ConditionEditor::cboCO_Click()
{
    if (cboCO->currentIndex() < 0)
        return;
    working_.SetComparisonOperator(ItemData(cboCO));
    // A selection the program makes while another control has the focus must not
    // rebuild the condition; while a stored row is loaded nothing may.
    currentControl_ = loadingRow_ ? std::string() : FocusedControlName();
    const ComparisonTraits& traits = TraitsOf(working_.ComparisonOperator());
    EmptyList(cboCT);
    txtTP2->setText("1"); // txtTP2_Change
    OfferCompareTargets(traits);
    PrepareSecondOperand(traits.Kind);
    if (currentControl_ == "cboCO")
        BCE();
}

// A single target is taken at once; with none the list is switched off.
void ConditionEditor::OfferCompareTargets(const ComparisonTraits& traits)
{
    switch (traits.Targets) {
    case CompareTargets::Indicator:
        FillList(cboCT, {"Indicator"});
        cboCT->setCurrentIndex(0); // cboCT_Click
        break;
    case CompareTargets::IndicatorOrValue: FillList(cboCT, {"Indicator", "Value"}); break;
    case CompareTargets::Value:
        FillList(cboCT, {"Value"});
        cboCT->setCurrentIndex(0); // cboCT_Click
        break;
    case CompareTargets::Nothing:
        if (traits.Kind != ComparisonKind::None)
            cboCT->setEnabled(false);
        break;
    }
}

// The controls of B the comparison needs, and the caption of A's bar count.
void ConditionEditor::PrepareSecondOperand(ComparisonKind kind)
{
    switch (kind) {
    case ComparisonKind::Cross:
        SetEditorLayout(EditorMode::Crossing);
        FillSecondIndicatorList(SecondListFill::Cross);
        EmptyList(cboModify2);
        chkModify2->setChecked(false); // chkModify2_Click
        break;
    case ComparisonKind::Compare:
        ClearSecondOperand();
        SetEditorLayout(EditorMode::CompareChooseTarget);
        break;
    case ComparisonKind::HasBeen:
        ClearSecondOperand();
        SetEditorLayout(EditorMode::HasBeenChooseTarget);
        FillSecondIndicatorList(SecondListFill::HasBeen);
        break;
    case ComparisonKind::Reached:
        ClearSecondOperand();
        SetEditorLayout(EditorMode::ReachedValue);
        break;
    case ComparisonKind::Extreme:
        ClearSecondOperand();
        SetEditorLayout(EditorMode::LowestHighest);
        break;
    case ComparisonKind::None: return;
    }
    // A comparison of two bars names the first; every other kind counts bars.
    lblTP1->setText(kind == ComparisonKind::Compare ? "1st Bar" : "Bars:");
}

void ConditionEditor::ClearSecondOperand()
{
    EmptyList(cboIA2);
    EmptyList(cboModify2);
    chkModify2->setChecked(false); // chkModify2_Click
}

void ConditionEditor::cboCT_Click()
{
    if (cboCT->currentIndex() < 0)
        return;
    const ComparisonKind kind = TraitsOf(working_.ComparisonOperator()).Kind;
    txtTP2->setText("1"); // txtTP2_Change
    if (Text(cboCT) == "Indicator") {
        if (kind == ComparisonKind::Compare) {
            SetEditorLayout(EditorMode::CompareWithIndicator);
            FillSecondIndicatorList(SecondListFill::CompareToIndicator);
        } else if (kind == ComparisonKind::HasBeen) {
            SetEditorLayout(EditorMode::HasBeenWithIndicator);
            FillSecondIndicatorList(SecondListFill::HasBeenToIndicator);
        }
    } else if (kind == ComparisonKind::Compare || kind == ComparisonKind::HasBeen) {
        ClearSecondOperand();
        SetEditorLayout(EditorMode::WithValue);
    }
    if (currentControl_ == "cboCT")
        BCE();
}

void ConditionEditor::FillSecondIndicatorList(SecondListFill how)
{
    const Catalogues& catalogues = Catalogues::Instance();
    const int a = ItemData(cboIA1).value_or(-1);
    FillList(cboIA2, Sorted(catalogues.IsIndicator(a) ? catalogues.SecondOperandItems(a) : std::vector<ListItem>{}));
    if (cboIA2->count() == 1) {
        cboIA2->setCurrentIndex(0); // cboIA2_Click
        cboIA2->setEnabled(false);
        chkModify2->setEnabled(true);
        if (how == SecondListFill::Cross || how == SecondListFill::CompareToIndicator) {
            txtTP2->setEnabled(true);
            lblTP2->setEnabled(true);
        }
    } else if (cboIA2->count() > 1) {
        cboIA2->setEnabled(true);
        if (how == SecondListFill::Cross || how == SecondListFill::HasBeen)
            chkModify2->setEnabled(false);
    }
}

void ConditionEditor::cboIA2_Click()
{
    if (cboIA2->currentIndex() < 0)
        return;
    const Catalogues& catalogues = Catalogues::Instance();
    chkModify2->setEnabled(true);
    const bool ownBarCount = !TraitsOf(working_.ComparisonOperator()).SharedBarCount;
    lblTP2->setEnabled(ownBarCount);
    txtTP2->setEnabled(ownBarCount);
    const int b = ItemData(cboIA2).value_or(-1);
    if (catalogues.IsIndicator(b) && catalogues.indicator(b).HasDetail) {
        cboED2->show();
        FillList(cboED2, catalogues.DetailItems(b));
        cboED2->setCurrentIndex(0); // cboED2_Click
    } else {
        cboED2->hide(); // keeps its entries
    }
    if (currentControl_ == "cboIA2")
        BCE();
}

void ConditionEditor::cboED2_Click()
{
    if (cboED2->currentIndex() >= 0 && currentControl_ == "cboED2")
        BCE();
}

void ConditionEditor::txtTP2_Change()
{
    working_.SetTP2(Text(txtTP2));
    if (currentControl_ == "txtTP2")
        BCE();
}

void ConditionEditor::chkModify2_Click()
{
    if (chkModify2->isChecked()) {
        lblModify2->setEnabled(true);
        txtModify2->setEnabled(true);
        cboModify2->setEnabled(true);
        FillList(cboModify2, {"Increase", "Decrease", "Multiply", "Divide"});
        cboModifyED2->setEnabled(true);
        FillList(cboModifyED2, {"Value", "Percent"});
        cboModify2->setCurrentIndex(0);   // cboModify2_Click
        cboModifyED2->setCurrentIndex(0); // cboModifyED2_Click
    } else {
        lblModify2->setEnabled(false);
        txtModify2->setEnabled(false);
        txtModify2->setText("0"); // txtModify2_Change
        EmptyList(cboModify2);
        cboModify2->setEnabled(false);
        EmptyList(cboModifyED2);
        cboModifyED2->setEnabled(false);
    }
    if (currentControl_ == "chkModify2")
        BCE();
}

void ConditionEditor::cboModify2_Click()
{
    if (cboModify2->currentIndex() >= 0 && currentControl_ == "cboModify2")
        BCE();
}

void ConditionEditor::txtModify2_Change()
{
    working_.SetModify2(Text(txtModify2));
    if (currentControl_ == "txtModify2")
        BCE();
}

void ConditionEditor::cboModifyED2_Click()
{
    if (cboModifyED2->currentIndex() >= 0 && currentControl_ == "cboModifyED2")
        BCE();
}

void ConditionEditor::txtVal1_Change()
{
    working_.SetValue1(Text(txtVal1));
    if (currentControl_ == "txtVal1")
        BCE();
}

void ConditionEditor::txtTP1_LostFocus()
{
    txtTP1->setText(QString::number(working_.TP1Value())); // txtTP1_Change
}

void ConditionEditor::txtTP2_LostFocus()
{
    txtTP2->setText(QString::number(working_.TP2Value())); // txtTP2_Change
}

void ConditionEditor::txtVal1_LostFocus()
{
    txtVal1->setText(QString::fromStdString(working_.Value1())); // txtVal1_Change
}

void ConditionEditor::txtModify1_LostFocus()
{
    txtModify1->setText(QString::fromStdString(FormatNumber(working_.Modify1()))); // txtModify1_Change
}

void ConditionEditor::txtModify2_LostFocus()
{
    txtModify2->setText(QString::fromStdString(FormatNumber(working_.Modify2()))); // txtModify2_Change
}

// Puts a stored row back into the editor, as the editor would show it.
void ConditionEditor::LoadRowIntoEditor(const ConditionRow& row, int line)
{
    LoadEditor(EditorStateOfRow(row));
    list_.GridOperator = line == 0 ? std::string() : row.Connector;
}

// Each step runs the handlers a user's change would; none of them rebuilds the
// condition, because CurrentControl names no editor control. A step that
// cannot be applied is left out.
void ConditionEditor::LoadEditor(const EditorState& editor)
{
    const EditorState e = editor; // the handlers below must not see it change under them
    loadingRow_ = true;
    currentControl_.clear();
    Select(cboIA1, GetListIndex(e.IndicatorA, cboIA1), &ConditionEditor::cboIA1_Click);
    SelectText(cboED1, e.DetailA, &ConditionEditor::cboED1_Click);
    if (e.ComparisonOperator)
        Select(cboCO, GetListIndex(e.ComparisonOperator, cboCO), &ConditionEditor::cboCO_Click);
    else
        cboCO->setCurrentIndex(-1);
    txtTP1->setText(QString::fromStdString(e.TP1Text));
    chkModify1->setChecked(e.ModifyA);
    txtModify1->setText(QString::fromStdString(e.Modify1Text));
    SelectText(cboModify1, e.ModifyKindA, &ConditionEditor::cboModify1_Click);
    SelectText(cboCT, e.CompareTo, &ConditionEditor::cboCT_Click);
    Select(cboIA2, GetListIndex(e.IndicatorB, cboIA2), &ConditionEditor::cboIA2_Click);
    SelectText(cboED2, e.DetailB, &ConditionEditor::cboED2_Click);
    txtTP2->setText(QString::fromStdString(e.TP2Text));
    chkModify2->setChecked(e.ModifyB);
    txtModify2->setText(QString::fromStdString(e.Modify2Text));
    SelectText(cboModify2, e.ModifyKindB, &ConditionEditor::cboModify2_Click);
    SelectText(cboModifyED2, e.ModifyUnitB, &ConditionEditor::cboModifyED2_Click);
    txtVal1->setText(QString::fromStdString(e.Value1Text));
    loadingRow_ = false;
}

// The editor's choices; a detail list that is hidden counts as no choice.
EditorState ConditionEditor::CurrentEditor() const
{
    EditorState e;
    e.IndicatorA = ItemData(cboIA1);
    e.DetailA = cboED1->isHidden() ? std::string() : Text(cboED1);
    e.ComparisonOperator = ItemData(cboCO);
    e.TP1Text = Text(txtTP1);
    e.ModifyA = chkModify1->isChecked();
    e.Modify1Text = Text(txtModify1);
    e.ModifyKindA = Text(cboModify1);
    e.CompareTo = Text(cboCT);
    e.IndicatorB = ItemData(cboIA2);
    e.DetailB = cboED2->isHidden() ? std::string() : Text(cboED2);
    e.TP2Text = Text(txtTP2);
    e.ModifyB = chkModify2->isChecked();
    e.Modify2Text = Text(txtModify2);
    e.ModifyKindB = Text(cboModify2);
    e.ModifyUnitB = Text(cboModifyED2);
    e.Value1Text = Text(txtVal1);
    return e;
}

// Selecting an entry runs the list's handler once, also when that entry was already selected.
void ConditionEditor::Select(QComboBox* list, int index, void (ConditionEditor::*handler)())
{
    if (index < 0) {
        list->setCurrentIndex(-1);
        return;
    }
    if (index >= list->count())
        return;
    if (list->currentIndex() == index)
        (this->*handler)();
    else
        list->setCurrentIndex(index);
}

void ConditionEditor::SelectText(QComboBox* list, const std::string& text, void (ConditionEditor::*handler)())
{
    const int index = list->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        Select(list, index, handler);
}

int ConditionEditor::GetListIndex(std::optional<int> number, const QComboBox* list)
{
    if (!number)
        return -1;
    for (int position = 0; position < list->count(); ++position)
        if (list->itemData(position).toInt() == *number)
            return position;
    return -1;
}

// The window's control that has the input focus, by name.
std::string ConditionEditor::FocusedControlName() const
{
    const QWidget* widget = window()->focusWidget();
    while (widget && widget->objectName().isEmpty())
        widget = widget->parentWidget();
    return widget ? widget->objectName().toStdString() : std::string();
}

SentenceChoices ConditionEditor::ReadSentenceChoices() const
{
    SentenceChoices c;
    c.IndicatorA = ItemData(cboIA1);
    c.TextA = Text(cboIA1);
    c.DetailA = Text(cboED1);
    c.ModifyA = chkModify1->isChecked();
    c.ModifyKindA = Text(cboModify1);
    c.ModifyAmountA = working_.Modify1();
    c.IndicatorB = ItemData(cboIA2);
    c.TextB = Text(cboIA2);
    c.DetailB = Text(cboED2);
    c.ModifyB = chkModify2->isChecked();
    c.ModifyKindB = Text(cboModify2);
    c.ModifyAmountB = working_.Modify2();
    c.ModifyUnitB = Text(cboModifyED2);
    c.ComparisonText = Text(cboCO);
    c.ComparisonOperator = working_.ComparisonOperator();
    c.CompareTo = Text(cboCT);
    c.TP1 = working_.TP1Value();
    c.TP2 = working_.TP2Value();
    c.Value = working_.Value1();
    return c;
}

EditorChoices ConditionEditor::ReadEditorChoices() const
{
    EditorChoices c;
    c.IndicatorA = ItemData(cboIA1);
    c.DetailA = Text(cboED1);
    c.ModifyA = chkModify1->isChecked();
    c.ModifyKindA = Text(cboModify1);
    c.IndicatorBText = Text(cboIA2);
    c.IndicatorB = ItemData(cboIA2);
    c.DetailB = Text(cboED2);
    c.ModifyB = chkModify2->isChecked();
    c.ModifyKindB = Text(cboModify2);
    c.ModifyUnitB = Text(cboModifyED2);
    c.CompareTo = Text(cboCT);
    return c;
}

std::string ConditionEditor::Text(const QComboBox* list)
{
    return list->currentIndex() < 0 ? std::string() : list->currentText().toStdString();
}

std::string ConditionEditor::Text(const QLineEdit* box)
{
    return box->text().toStdString();
}

std::optional<int> ConditionEditor::ItemData(const QComboBox* list)
{
    if (list->currentIndex() < 0)
        return std::nullopt;
    return list->currentData().toInt();
}

} // namespace ticksieve

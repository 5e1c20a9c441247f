// The condition editor: its four frames, the handlers of its controls and the
// loading of a stored row.

#include "frmMain.h"

#include "Catalogues.h"
#include "ConditionGrid.h"
#include "ConditionSentence.h"
#include "EditorLayout.h"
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
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QTextEdit>
#include <QToolTip>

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

QWidget* frmMain::CreateEditor()
{
    auto* editor = new QWidget(this);
    auto* row = new QHBoxLayout(editor);
    row->setContentsMargins(0, 0, 0, 0);

    frame1 = new QGroupBox("Indicator 1", editor);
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

    Frame2 = new QGroupBox("Comparison operator/type", editor);
    Frame2->setObjectName("Frame2");
    cboCO = NewList("cboCO", Frame2, "Choose a comparison");
    cboCT = NewList("cboCT", Frame2, "Indicator or value");
    auto* column2 = new QVBoxLayout(Frame2);
    column2->addWidget(cboCO);
    column2->addWidget(cboCT);
    column2->addStretch(1);

    frame3 = new QGroupBox("Indicator 2", editor);
    frame3->setObjectName("frame3");
    cboIA2 = NewList("cboIA2", frame3, "Choose an indicator");
    frame4 = new QFrame(frame3);
    frame4->setObjectName("frame4");
    txtVal1 = new QLineEdit(frame4);
    txtVal1->setObjectName("txtVal1");
    txtVal1->setAlignment(Qt::AlignRight);
    lblVal1 = NewLabel("lblVal1", "Value", txtVal1, frame4);
    auto* valueRow = new QHBoxLayout(frame4);
    valueRow->setContentsMargins(0, 0, 0, 0);
    valueRow->addWidget(lblVal1);
    valueRow->addWidget(txtVal1, 1);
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

    KeepPlaceWhenHidden({cboED1, cboIA2, frame4, cboED2, txtTP2, lblTP2, chkModify2, cboModify2, lblModify2,
                         txtModify2, cboModifyED2});

    row->addWidget(frame1, 1);
    row->addWidget(Frame2, 1);
    row->addWidget(frame3, 1);

    for (QWidget* control : std::initializer_list<QWidget*>{
             cboIA1, cboED1, txtTP1, chkModify1, cboModify1, txtModify1, cboCO, cboCT, cboIA2, cboED2, txtTP2,
             chkModify2, cboModify2, txtModify2, cboModifyED2, txtVal1}) {
        control->installEventFilter(this);
        editorControls_[control->objectName().toStdString()] = control;
    }
    for (QComboBox* list : {cboIA1, cboIA2})
        list->view()->viewport()->installEventFilter(this);
    for (QWidget* other : std::initializer_list<QWidget*>{frame1, Frame2, frame3, frame4, lblTP1, lblTP2, lblModify1,
                                                          lblModify2, lblVal1})
        editorControls_[other->objectName().toStdString()] = other;
    return editor;
}

void frmMain::ConnectEditorHandlers()
{
    connect(cboIA1, &QComboBox::currentIndexChanged, this, &frmMain::cboIA1_Click);
    connect(cboED1, &QComboBox::currentIndexChanged, this, &frmMain::cboED1_Click);
    connect(txtTP1, &QLineEdit::textChanged, this, &frmMain::txtTP1_Change);
    connect(chkModify1, &QCheckBox::toggled, this, &frmMain::chkModify1_Click);
    connect(cboModify1, &QComboBox::currentIndexChanged, this, &frmMain::cboModify1_Click);
    connect(txtModify1, &QLineEdit::textChanged, this, &frmMain::txtModify1_Change);
    connect(cboCO, &QComboBox::currentIndexChanged, this, &frmMain::cboCO_Click);
    connect(cboCT, &QComboBox::currentIndexChanged, this, &frmMain::cboCT_Click);
    connect(cboIA2, &QComboBox::currentIndexChanged, this, &frmMain::cboIA2_Click);
    connect(cboED2, &QComboBox::currentIndexChanged, this, &frmMain::cboED2_Click);
    connect(txtTP2, &QLineEdit::textChanged, this, &frmMain::txtTP2_Change);
    connect(chkModify2, &QCheckBox::toggled, this, &frmMain::chkModify2_Click);
    connect(cboModify2, &QComboBox::currentIndexChanged, this, &frmMain::cboModify2_Click);
    connect(txtModify2, &QLineEdit::textChanged, this, &frmMain::txtModify2_Change);
    connect(cboModifyED2, &QComboBox::currentIndexChanged, this, &frmMain::cboModifyED2_Click);
    connect(txtVal1, &QLineEdit::textChanged, this, &frmMain::txtVal1_Change);
}

// The parameters in use, for a tooltip: an indicator list's entry (open or
// chosen) shows the indicator's code as the preferences set it now; a grid line
// shows its condition's code, which is what the formula runs. Empty elsewhere.
QString frmMain::ParameterToolTip(QObject* watched, const QPoint& pos) const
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
    if (watched == MSFlexGrid1->viewport()) {
        const int line = MSFlexGrid1->rowAt(pos.y());
        if (line < 0 || line >= list_.GridCount || line >= static_cast<int>(list_.Rows.size()))
            return {};
        const ConditionRow& row = list_.Rows[static_cast<std::size_t>(line)];
        return QString::fromStdString(row.CodeLeft.empty() ? row.CodeRight : row.CodeLeft + " " + row.CodeRight);
    }
    return {};
}

// Focus-in names the control in CurrentControl; leaving a number box shows what
// was stored; the bar boxes take digits only; a right press on the formula box
// opens the Edit menu; the indicator lists and the grid show the parameters in use.
bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (IsUndoKey(watched, event)) {
        event->ignore(); // the window's Undo or Redo, not the box's
        return true;
    }
    if (event->type() == QEvent::ToolTip &&
        (watched == cboIA1 || watched == cboIA2 || watched == cboIA1->view()->viewport() ||
         watched == cboIA2->view()->viewport() || watched == MSFlexGrid1->viewport())) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString text = ParameterToolTip(watched, help->pos());
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, widget);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && watched == txtForumlae->viewport()) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            txtForumlae_MouseDown(mouse->globalPosition().toPoint());
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && widget && editorControls_.contains(widget->objectName().toStdString())) {
        currentControl_ = widget->objectName().toStdString();
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            BeginAction(); // the user enters a control
    } else if (event->type() == QEvent::FocusIn && watched == txtRange) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            BeginAction();
    } else if (event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a menu is not leaving the box.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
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
            else if (watched == txtRange)
                txtRange_LostFocus();
        }
    } else if (event->type() == QEvent::KeyPress && (watched == txtTP1 || watched == txtTP2)) {
        // Only typed characters are filtered: a digit goes in, any other character
        // (and a paste, which would bring any) is discarded before it reaches the
        // box. Keys that type no character (Delete, Backspace, the arrows, Ctrl+A,
        // Ctrl+Z, Tab) edit and move as in every text box.
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        const bool commandKey = key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier);
        const bool typesCharacter = !commandKey && !text.isEmpty() && text.front().isPrint();
        const bool digit = text.size() == 1 && text.front().isDigit() && text.front().unicode() < 128;
        if ((typesCharacter && !digit) || key->matches(QKeySequence::Paste))
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::SetEditorLayout(EditorMode mode)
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
void frmMain::cboIA1_Click()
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

void frmMain::cboED1_Click()
{
    if (cboED1->currentIndex() >= 0 && currentControl_ == "cboED1")
        BCE();
}

void frmMain::txtTP1_Change()
{
    working_.SetTP1(Text(txtTP1));
    if (currentControl_ == "txtTP1")
        BCE();
}

void frmMain::chkModify1_Click()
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

void frmMain::cboModify1_Click()
{
    if (cboModify1->currentIndex() >= 0 && currentControl_ == "cboModify1")
        BCE();
}

void frmMain::txtModify1_Change()
{
    working_.SetModify1(Text(txtModify1));
    if (currentControl_ == "txtModify1")
        BCE();
}

// Choosing a comparison decides what A is compared with and which controls B needs.
void frmMain::cboCO_Click()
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
    // A single target is taken at once; with none the list is switched off.
    switch (traits.Targets) {
    case CompareTargets::Indicator:
        FillList(cboCT, {"Indicator"});
        cboCT->setCurrentIndex(0); // cboCT_Click
        break;
    case CompareTargets::IndicatorOrValue:
        FillList(cboCT, {"Indicator", "Value"});
        break;
    case CompareTargets::Value:
        FillList(cboCT, {"Value"});
        cboCT->setCurrentIndex(0); // cboCT_Click
        break;
    case CompareTargets::Nothing:
        if (traits.Kind != ComparisonKind::None)
            cboCT->setEnabled(false);
        break;
    }
    const auto clearB = [this] {
        EmptyList(cboIA2);
        EmptyList(cboModify2);
        chkModify2->setChecked(false); // chkModify2_Click
    };
    switch (traits.Kind) {
    case ComparisonKind::Cross:
        SetEditorLayout(EditorMode::Crossing);
        FillSecondIndicatorList(SecondListFill::Cross);
        EmptyList(cboModify2);
        chkModify2->setChecked(false); // chkModify2_Click
        lblTP1->setText("Bars:");
        break;
    case ComparisonKind::Compare:
        clearB();
        SetEditorLayout(EditorMode::CompareChooseTarget);
        lblTP1->setText("1st Bar");
        break;
    case ComparisonKind::HasBeen:
        clearB();
        SetEditorLayout(EditorMode::HasBeenChooseTarget);
        FillSecondIndicatorList(SecondListFill::HasBeen);
        lblTP1->setText("Bars:");
        break;
    case ComparisonKind::Reached:
        clearB();
        SetEditorLayout(EditorMode::ReachedValue);
        lblTP1->setText("Bars:");
        break;
    case ComparisonKind::Extreme:
        clearB();
        SetEditorLayout(EditorMode::LowestHighest);
        lblTP1->setText("Bars:");
        break;
    case ComparisonKind::None:
        break;
    }
    if (currentControl_ == "cboCO")
        BCE();
}

void frmMain::cboCT_Click()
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
        EmptyList(cboIA2);
        EmptyList(cboModify2);
        chkModify2->setChecked(false); // chkModify2_Click
        SetEditorLayout(EditorMode::WithValue);
    }
    if (currentControl_ == "cboCT")
        BCE();
}

void frmMain::FillSecondIndicatorList(SecondListFill how)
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

void frmMain::cboIA2_Click()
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

void frmMain::cboED2_Click()
{
    if (cboED2->currentIndex() >= 0 && currentControl_ == "cboED2")
        BCE();
}

void frmMain::txtTP2_Change()
{
    working_.SetTP2(Text(txtTP2));
    if (currentControl_ == "txtTP2")
        BCE();
}

void frmMain::chkModify2_Click()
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

void frmMain::cboModify2_Click()
{
    if (cboModify2->currentIndex() >= 0 && currentControl_ == "cboModify2")
        BCE();
}

void frmMain::txtModify2_Change()
{
    working_.SetModify2(Text(txtModify2));
    if (currentControl_ == "txtModify2")
        BCE();
}

void frmMain::cboModifyED2_Click()
{
    if (cboModifyED2->currentIndex() >= 0 && currentControl_ == "cboModifyED2")
        BCE();
}

void frmMain::txtVal1_Change()
{
    working_.SetValue1(Text(txtVal1));
    if (currentControl_ == "txtVal1")
        BCE();
}

void frmMain::txtTP1_LostFocus()
{
    txtTP1->setText(QString::number(working_.TP1Value())); // txtTP1_Change
}

void frmMain::txtTP2_LostFocus()
{
    txtTP2->setText(QString::number(working_.TP2Value())); // txtTP2_Change
}

void frmMain::txtVal1_LostFocus()
{
    txtVal1->setText(QString::fromStdString(working_.Value1())); // txtVal1_Change
}

void frmMain::txtModify1_LostFocus()
{
    txtModify1->setText(QString::fromStdString(FormatNumber(working_.Modify1()))); // txtModify1_Change
}

void frmMain::txtModify2_LostFocus()
{
    txtModify2->setText(QString::fromStdString(FormatNumber(working_.Modify2()))); // txtModify2_Change
}

// Puts a stored row back into the editor, as the editor would show it.
void frmMain::LoadRowIntoEditor(const ConditionRow& row, int line)
{
    LoadEditor(EditorStateOfRow(row));
    list_.GridOperator = line == 0 ? std::string() : row.Connector;
}

// Each step runs the handlers a user's change would; none of them rebuilds the
// condition, because CurrentControl names no editor control. A step that
// cannot be applied is left out.
void frmMain::LoadEditor(const EditorState& editor)
{
    const EditorState e = editor; // the handlers below must not see it change under them
    loadingRow_ = true;
    currentControl_.clear();
    Select(cboIA1, GetListIndex(e.IndicatorA, cboIA1), &frmMain::cboIA1_Click);
    SelectText(cboED1, e.DetailA, &frmMain::cboED1_Click);
    if (e.ComparisonOperator)
        Select(cboCO, GetListIndex(e.ComparisonOperator, cboCO), &frmMain::cboCO_Click);
    else
        cboCO->setCurrentIndex(-1);
    txtTP1->setText(QString::fromStdString(e.TP1Text));
    chkModify1->setChecked(e.ModifyA);
    txtModify1->setText(QString::fromStdString(e.Modify1Text));
    SelectText(cboModify1, e.ModifyKindA, &frmMain::cboModify1_Click);
    SelectText(cboCT, e.CompareTo, &frmMain::cboCT_Click);
    Select(cboIA2, GetListIndex(e.IndicatorB, cboIA2), &frmMain::cboIA2_Click);
    SelectText(cboED2, e.DetailB, &frmMain::cboED2_Click);
    txtTP2->setText(QString::fromStdString(e.TP2Text));
    chkModify2->setChecked(e.ModifyB);
    txtModify2->setText(QString::fromStdString(e.Modify2Text));
    SelectText(cboModify2, e.ModifyKindB, &frmMain::cboModify2_Click);
    SelectText(cboModifyED2, e.ModifyUnitB, &frmMain::cboModifyED2_Click);
    txtVal1->setText(QString::fromStdString(e.Value1Text));
    loadingRow_ = false;
}

// The editor's choices; a detail list that is hidden counts as no choice.
EditorState frmMain::CurrentEditor() const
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
void frmMain::Select(QComboBox* list, int index, void (frmMain::*handler)())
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

void frmMain::SelectText(QComboBox* list, const std::string& text, void (frmMain::*handler)())
{
    const int index = list->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        Select(list, index, handler);
}

int frmMain::GetListIndex(std::optional<int> number, const QComboBox* list)
{
    if (!number)
        return -1;
    for (int position = 0; position < list->count(); ++position)
        if (list->itemData(position).toInt() == *number)
            return position;
    return -1;
}

// The window's control that has the input focus, by name.
std::string frmMain::FocusedControlName() const
{
    const QWidget* widget = focusWidget();
    while (widget && widget->objectName().isEmpty())
        widget = widget->parentWidget();
    return widget ? widget->objectName().toStdString() : std::string();
}

SentenceChoices frmMain::ReadSentenceChoices() const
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

EditorChoices frmMain::ReadEditorChoices() const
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

std::string frmMain::Text(const QComboBox* list)
{
    return list->currentIndex() < 0 ? std::string() : list->currentText().toStdString();
}

std::string frmMain::Text(const QLineEdit* box)
{
    return box->text().toStdString();
}

std::optional<int> frmMain::ItemData(const QComboBox* list)
{
    if (list->currentIndex() < 0)
        return std::nullopt;
    return list->currentData().toInt();
}

} // namespace ticksieve

#include "frmPreferences.h"

#include "Catalogues.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ticksieve {

namespace {

QString ToQt(const std::string& text)
{
    return QString::fromStdString(text);
}

QString KindHint(const PreferenceField& field)
{
    switch (field.Kind) {
    case FieldKind::Period: return QStringLiteral("A whole number of bars.");
    case FieldKind::Decimal: return QStringLiteral("A decimal number such as 0.02.");
    case FieldKind::FreeText: return QStringLiteral("A number, or an AFL expression such as Close*2.");
    case FieldKind::ArrayList:
        return QStringLiteral("The price array the indicator is calculated on; you may also type another array.");
    case FieldKind::AbsMode:
        return QStringLiteral("True divides by the absolute earlier value, which keeps the sign meaningful for "
                              "arrays that can be negative; False gives the ordinary rate of change.");
    }
    return {};
}

// The field's parameter name for the tooltip: its label, or in a table group the column heading.
QString ParameterName(const PreferenceField& field, const PreferenceGroup& group, const PreferenceRow& row)
{
    if (!field.Label.empty())
        return ToQt(field.Label);
    const std::size_t column = static_cast<std::size_t>(field.Id.Position - 1);
    const QString heading = column < group.ColumnHeadings.size() ? ToQt(group.ColumnHeadings[column]) : QString();
    return heading + QStringLiteral(" (") + ToQt(row.Caption) + QLatin1Char(')');
}

QString FieldToolTip(const QString& groupCaption, const PreferenceField& field, const PreferenceGroup& group,
                     const PreferenceRow& row)
{
    return groupCaption + QStringLiteral(", ") + ParameterName(field, group, row) + QStringLiteral(". ") +
           KindHint(field) + QStringLiteral(" Default: ") + ToQt(DefaultParameter(field.Id)) + QLatin1Char('.');
}

// Lists and number boxes share one width, so the units line up in every group.
constexpr int FieldWidth = 92;

} // namespace

frmPreferences::frmPreferences(IndicatorParameterStore& store, QWidget* parent) : QDialog(parent), store_(store)
{
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(QStringLiteral("Preferences"));

    auto* intro = new QLabel(QStringLiteral(
        "The parameters TickSieve writes into each indicator's formula. A change applies to every condition you "
        "build or change from now on; an empty or invalid box goes back to its default when you press OK."));
    intro->setObjectName(QStringLiteral("lblIntro"));
    intro->setWordWrap(true);

    TabStrip1 = new QTabWidget;
    TabStrip1->setObjectName(QStringLiteral("TabStrip1"));
    int panelNumber = 1;
    for (const auto& tab : PreferenceLayout()) {
        QWidget* panel = BuildPanel(tab);
        panel->setObjectName(QStringLiteral("Panel%1").arg(panelNumber++));
        TabStrip1->addTab(panel, ToQt(tab.Caption));
    }

    btnOK = new QPushButton(QStringLiteral("&OK"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QDialogButtonBox;
    buttons->addButton(btnOK, QDialogButtonBox::AcceptRole);
    buttons->addButton(btnCancel, QDialogButtonBox::RejectRole);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(TabStrip1, 1);
    layout->addWidget(buttons);

    connect(btnOK, &QPushButton::clicked, this, &frmPreferences::btnOK_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmPreferences::btnCancel_Click);

    Form_Load();
}

void frmPreferences::Form_Load()
{
    // The tab widget keeps the four panels stacked at one place and shows the selected tab's panel.
    TabStrip1->setCurrentIndex(0);
    LoadFields();
}

QWidget* frmPreferences::BuildPanel(const PreferenceTab& tab)
{
    auto* panel = new QWidget;
    auto* grid = new QGridLayout(panel);
    const int columns = tab.Groups.size() > 4 ? 3 : 2;
    int index = 0;
    for (const auto& group : tab.Groups) {
        grid->addWidget(BuildGroup(group), index / columns, index % columns);
        ++index;
    }
    for (int c = 0; c < columns; ++c)
        grid->setColumnStretch(c, 1);
    grid->setRowStretch(grid->rowCount(), 1);
    return panel;
}

// A group lays out label, field and unit per line; a table group has one line per indicator under the headings.
QGroupBox* frmPreferences::BuildGroup(const PreferenceGroup& group)
{
    const QString caption = ToQt(group.Caption);
    auto* box = new QGroupBox(caption);
    auto* fields = new QGridLayout(box);
    int line = 0;
    if (!group.ColumnHeadings.empty()) {
        for (std::size_t c = 0; c < group.ColumnHeadings.size(); ++c)
            fields->addWidget(new QLabel(ToQt(group.ColumnHeadings[c])), line, static_cast<int>(c) + 1);
        ++line;
    }
    for (const auto& row : group.Rows) {
        if (group.ColumnHeadings.empty()) {
            for (const auto& field : row.Fields) {
                auto* label = new QLabel(ToQt(field.Label));
                QWidget* editor = BuildField(field);
                editor->setToolTip(FieldToolTip(caption, field, group, row));
                label->setBuddy(editor);
                fields->addWidget(label, line, 0);
                fields->addWidget(editor, line, 1);
                if (!field.Unit.empty())
                    fields->addWidget(new QLabel(ToQt(field.Unit)), line, 2);
                ++line;
            }
            continue;
        }
        auto* label = new QLabel(ToQt(row.Caption));
        if (!row.ToolTip.empty())
            label->setToolTip(ToQt(row.ToolTip));
        fields->addWidget(label, line, 0);
        int column = 1;
        for (const auto& field : row.Fields) {
            QWidget* editor = BuildField(field);
            editor->setToolTip(FieldToolTip(caption, field, group, row));
            if (column == 1)
                label->setBuddy(editor);
            fields->addWidget(editor, line, column++);
        }
        ++line;
    }
    fields->setColumnStretch(4, 1);
    fields->setRowStretch(line, 1);

    // The indicators' names as the lists show them, for captions that abbreviate them.
    QStringList names;
    for (const auto& row : group.Rows)
        for (const auto& field : row.Fields) {
            const QString name = ToQt(Catalogues::Instance().indicator(field.Id.Indicator).Name);
            if (!names.contains(name))
                names << name;
        }
    box->setToolTip(names.join(QStringLiteral(", ")));
    return box;
}

QWidget* frmPreferences::BuildField(const PreferenceField& field)
{
    QWidget* editor = nullptr;
    if (field.Kind == FieldKind::ArrayList || field.Kind == FieldKind::AbsMode) {
        auto* list = new QComboBox;
        list->setEditable(field.Kind == FieldKind::ArrayList);
        for (const auto& entry : ListEntries(field.Kind, field.Id.Indicator))
            list->addItem(ToQt(entry));
        list->setInsertPolicy(QComboBox::NoInsert);
        list->setFixedWidth(FieldWidth);
        if (list->lineEdit()) {
            list->lineEdit()->installEventFilter(this);
            fieldOf_.insert(list->lineEdit(), field);
        }
        editor = list;
    } else {
        auto* box = new QLineEdit;
        box->setFixedWidth(field.Kind == FieldKind::FreeText ? FieldWidth * 3 / 2 : FieldWidth);
        editor = box;
    }
    editor->setObjectName(ToQt(FieldName(field.Id)));
    editor->setProperty("Tag", ToQt(FieldTag(field.Id)));
    editor->installEventFilter(this);
    fieldOf_.insert(editor, field);
    fields_.push_back(editor);
    return editor;
}

bool frmPreferences::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto found = fieldOf_.constFind(watched);
    if (found == fieldOf_.constEnd())
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    // Only typed characters are filtered: editing, navigation and shortcut keys keep working.
    if (typed.isEmpty() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    const char32_t first = typed.toUcs4().value(0);
    if (first != U'\b' && (first < 0x20 || first == 0x7f))
        return false;

    QLineEdit* line = qobject_cast<QLineEdit*>(watched);
    if (!line)
        if (auto* list = qobject_cast<QComboBox*>(watched))
            line = list->lineEdit();
    QString result;
    if (line) {
        result = line->text();
        int at = line->cursorPosition();
        if (line->hasSelectedText()) {
            at = line->selectionStart();
            result.remove(at, line->selectedText().size());
        }
        if (first != U'\b')
            result.insert(at, typed);
    }
    for (const char32_t c : typed.toUcs4())
        if (!KeyPasses(found->Kind, c, result.toStdString()))
            return true;
    return false;
}

QString frmPreferences::FieldText(QWidget* field)
{
    if (auto* list = qobject_cast<QComboBox*>(field))
        return list->currentText();
    return static_cast<QLineEdit*>(field)->text();
}

void frmPreferences::SetFieldText(QWidget* field, const QString& text)
{
    if (auto* list = qobject_cast<QComboBox*>(field)) {
        if (list->isEditable())
            list->setEditText(text);
        else
            list->setCurrentIndex(list->findText(text));
        return;
    }
    static_cast<QLineEdit*>(field)->setText(text);
}

void frmPreferences::LoadFields()
{
    for (const auto& value : LoadPreferenceValues(store_))
        if (QWidget* field = findChild<QWidget*>(ToQt(FieldName(value.Field.Id))))
            SetFieldText(field, ToQt(value.Text));
}

void frmPreferences::SaveFields()
{
    std::vector<FieldValue> values;
    for (QWidget* field : fields_)
        values.push_back({fieldOf_.value(field), FieldText(field).toStdString()});
    for (const auto& value : SavePreferenceValues(values, store_))
        if (QWidget* field = findChild<QWidget*>(ToQt(FieldName(value.Field.Id))))
            SetFieldText(field, ToQt(value.Text));
}

void frmPreferences::btnOK_Click()
{
    SaveFields();
    accept();
}

void frmPreferences::btnCancel_Click()
{
    reject();
}

int ShowPreferences(CProgramSettings& settings, QWidget* owner)
{
    SettingsParameterStore store(settings);
    frmPreferences window(store, owner);
    return window.exec();
}

} // namespace ticksieve

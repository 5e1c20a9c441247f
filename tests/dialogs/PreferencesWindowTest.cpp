// The preferences window through its widgets: what a user sees, types and stores.
#include "ConditionCode.h"
#include "FileSettingsStore.h"
#include "ProgramSettings.h"
#include "SettingsParameterSource.h"
#include "frmPreferences.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

#include <map>

using namespace ticksieve;

namespace {

class RecordingStore : public IndicatorParameterStore
{
public:
    std::string ReadParameter(FieldId id, const std::string& defaultValue) override
    {
        const auto found = values.find(FieldName(id));
        return found == values.end() || found->second.empty() ? defaultValue : found->second;
    }
    void WriteParameter(FieldId id, const std::string& value) override
    {
        values[FieldName(id)] = value;
        ++writes;
    }

    std::map<std::string, std::string> values;
    int writes = 0;
};

class NoMessages : public SettingsMessageSink
{
public:
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        QFAIL(qPrintable(QString::fromStdString(caption + ": " + text)));
    }
};

QString TextOf(QWidget* field)
{
    if (auto* list = qobject_cast<QComboBox*>(field))
        return list->currentText();
    return qobject_cast<QLineEdit*>(field)->text();
}

} // namespace

class PreferencesWindowTest : public QObject
{
    Q_OBJECT

private:
    QWidget* Field(frmPreferences& window, const QString& name)
    {
        auto* field = window.findChild<QWidget*>(name);
        if (!field)
            qFatal("no field %s", qPrintable(name));
        return field;
    }

    // Types into a field the way a user does: focus it, clear it, then key by key.
    void Type(frmPreferences& window, const QString& name, const QString& keys)
    {
        QWidget* field = Field(window, name);
        window.TabStrip1->setCurrentWidget(field->parentWidget()->parentWidget());
        field->setFocus();
        if (auto* list = qobject_cast<QComboBox*>(field))
            list->setEditText(QString());
        else
            qobject_cast<QLineEdit*>(field)->clear();
        QTest::keyClicks(field, keys);
    }

private slots:
    void windowHasItsTabsAndButtons()
    {
        RecordingStore store;
        frmPreferences window(store);
        QCOMPARE(window.objectName(), QStringLiteral("frmPreferences"));
        QCOMPARE(window.windowTitle(), QStringLiteral("Preferences"));
        QCOMPARE(window.TabStrip1->objectName(), QStringLiteral("TabStrip1"));
        QStringList tabs;
        for (int i = 0; i < window.TabStrip1->count(); ++i)
            tabs << window.TabStrip1->tabText(i);
        QCOMPARE(tabs,
                 (QStringList{"   Indicators 1   ", "   Indicators 2   ", "   Indicators 3   ", "   Indicators 4   "}));
        QCOMPARE(window.TabStrip1->currentIndex(), 0);
        QCOMPARE(window.btnOK->text(), QStringLiteral("&OK"));
        QCOMPARE(window.btnCancel->text(), QStringLiteral("&Cancel"));
        window.TabStrip1->setCurrentIndex(2);
        QVERIFY(Field(window, "I171")->isVisibleTo(window.TabStrip1->currentWidget()));
    }

    // Every field is named and tagged after its parameter, and has the control its kind needs.
    void fieldsNamedTaggedAndOfTheirKind()
    {
        RecordingStore store;
        frmPreferences window(store);
        for (const auto& f : AllPreferenceFields()) {
            const QString name = QString::fromStdString(FieldName(f.Id));
            QWidget* field = Field(window, name);
            QCOMPARE(field->property("Tag").toString(), QString::fromStdString(FieldTag(f.Id)));
            auto* list = qobject_cast<QComboBox*>(field);
            switch (f.Kind) {
            case FieldKind::ArrayList: QVERIFY2(list && list->isEditable(), qPrintable(name)); break;
            case FieldKind::AbsMode: QVERIFY2(list && !list->isEditable(), qPrintable(name)); break;
            default: QVERIFY2(qobject_cast<QLineEdit*>(field), qPrintable(name));
            }
        }
        auto* rsiArray = qobject_cast<QComboBox*>(Field(window, "I161"));
        QCOMPARE(rsiArray->count(), 6);
        QCOMPARE(rsiArray->itemText(5), QStringLiteral("Volume"));
        QCOMPARE(qobject_cast<QComboBox*>(Field(window, "I71"))->count(), 5);
        QCOMPARE(Field(window, "I21")->property("Tag").toString(), QStringLiteral(" 21"));
    }

    void freshUserSeesDefaults_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("shown");
        QTest::newRow("ADX range") << "I21"
                                   << "14";
        QTest::newRow("CCI array") << "I31"
                                   << "Close";
        QTest::newRow("CCI range") << "I32"
                                   << "14";
        QTest::newRow("SAR accel") << "I171"
                                   << "1.02";
        QTest::newRow("SAR max") << "I172"
                                 << "0.2";
        QTest::newRow("ROC absmode") << "I153"
                                     << "False";
        QTest::newRow("Bollinger bottom periods") << "I272"
                                                  << "10";
        QTest::newRow("AMA2 feedback") << "I353"
                                       << "1";
        QTest::newRow("Wilders periods") << "I382"
                                         << "10";
    }
    void freshUserSeesDefaults()
    {
        QFETCH(QString, field);
        QFETCH(QString, shown);
        RecordingStore store;
        frmPreferences window(store);
        QCOMPARE(TextOf(Field(window, field)), shown);
        QCOMPARE(store.writes, 0);
    }

    void storedValuesAreShown()
    {
        RecordingStore store;
        store.values = {{"I21", "20"}, {"I161", "High"}, {"I153", "True"}, {"I342", "Close*2"}};
        frmPreferences window(store);
        QCOMPARE(TextOf(Field(window, "I21")), QStringLiteral("20"));
        QCOMPARE(TextOf(Field(window, "I161")), QStringLiteral("High"));
        QCOMPARE(TextOf(Field(window, "I153")), QStringLiteral("True"));
        QCOMPARE(TextOf(Field(window, "I342")), QStringLiteral("Close*2"));
        QCOMPARE(TextOf(Field(window, "I162")), QStringLiteral("14"));
    }

    void keyFilter_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letters refused in a period box") << "I21"
                                                         << "ab"
                                                         << "";
        QTest::newRow("digits among letters in a period box") << "I21"
                                                              << "1x2."
                                                              << "12";
        QTest::newRow("SAR maximum takes 0.05 key by key") << "I172"
                                                           << "0.05"
                                                           << "0.05";
        QTest::newRow("second point dropped") << "I172"
                                              << "0.0.5"
                                              << "0.05";
        QTest::newRow("SAR refuses letters and slash") << "I171"
                                                       << "1a/2"
                                                       << "12";
        QTest::newRow("AMA factor keeps an expression") << "I342"
                                                        << "Close*2"
                                                        << "Close*2";
        QTest::newRow("AMA2 factor keeps spaces") << "I352"
                                                  << "0.5 * 2"
                                                  << "0.5 * 2";
        QTest::newRow("array list drops blanks and operators") << "I31"
                                                               << "Hi gh*"
                                                               << "High";
        QTest::newRow("array list takes brackets and points") << "I71"
                                                              << "(C.1)"
                                                              << "(C.1)";
    }
    void keyFilter()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        RecordingStore store;
        frmPreferences window(store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Type(window, field, typed);
        QCOMPARE(TextOf(Field(window, field)), shown);
    }

    void backspaceAndEditingKeysStillWork()
    {
        RecordingStore store;
        frmPreferences window(store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* box = qobject_cast<QLineEdit*>(Field(window, "I21"));
        box->setFocus();
        box->end(false);
        QTest::keyClick(box, Qt::Key_Backspace);
        QCOMPARE(box->text(), QStringLiteral("1"));
        QTest::keyClick(box, Qt::Key_Home);
        QTest::keyClick(box, Qt::Key_Delete);
        QCOMPARE(box->text(), QString());
    }

    void okStoresDefaultsForEmptyOrInvalidFields()
    {
        RecordingStore store;
        frmPreferences window(store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Type(window, "I21", "");                                          // ADX range cleared
        qobject_cast<QComboBox*>(Field(window, "I281"))->setEditText(""); // Bollinger top array emptied
        qobject_cast<QLineEdit*>(Field(window, "I52"))->setText("slow");  // pasted text, not a number
        Type(window, "I342", "Close*2");
        Type(window, "I172", "0.05");
        QTest::mouseClick(window.btnOK, Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(store.values["I21"], std::string("14"));
        QCOMPARE(store.values["I281"], std::string("Close"));
        QCOMPARE(store.values["I52"], std::string("26"));
        QCOMPARE(store.values["I342"], std::string("Close*2"));
        QCOMPARE(store.values["I172"], std::string("0.05"));
        QCOMPARE(TextOf(Field(window, "I21")), QStringLiteral("14"));

        frmPreferences again(store);
        QCOMPARE(TextOf(Field(again, "I21")), QStringLiteral("14"));
        QCOMPARE(TextOf(Field(again, "I172")), QStringLiteral("0.05"));
    }

    void cancelLeavesTheStoreAlone()
    {
        RecordingStore store;
        store.values = {{"I21", "20"}};
        frmPreferences window(store);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        Type(window, "I21", "7");
        Type(window, "I342", "Open");
        QTest::mouseClick(window.btnCancel, Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Rejected));
        QCOMPARE(store.writes, 0);
        QCOMPARE(store.values, (std::map<std::string, std::string>{{"I21", "20"}}));
    }

    // A parameter set in the window is what the condition code puts into the indicator from then on.
    void storedParameterReachesTheConditionCode()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const std::filesystem::path root = folder.path().toStdString();
        FileSettingsStore files({root / "user.ini", root / "machine.ini"});
        NoMessages messages;
        CProgramSettings settings(files, messages);
        settings.SetRootKey(RootKey::CurrentUser);
        settings.SetMainBranch("SOFTWARE");
        settings.SetRegBase("ZNT");
        settings.SetProgram("TickSieve");

        EditorChoices choices;
        choices.IndicatorA = 16; // RSI
        choices.CompareTo = "Value";
        WorkingValues values;
        values.SetComparisonOperator(9); // has been greater than
        values.SetTP1(5.0);
        values.SetTP2(1.0);
        values.SetValue1(std::string_view("70"));
        SettingsParameterSource parameters(settings);
        QCOMPARE(GenerateConditionCode(choices, values, parameters).Code,
                 std::string("Ref( HHV( RSIa( Close, 14 ), 5 ), 0 ) > 70"));

        {
            SettingsParameterStore store(settings);
            frmPreferences window(store);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            Type(window, "I162", "9");
            Type(window, "I161", "High");
            QTest::mouseClick(window.btnOK, Qt::LeftButton);
        }
        settings.SetSection("Settings");
        QCOMPARE(GenerateConditionCode(choices, values, parameters).Code,
                 std::string("Ref( HHV( RSIa( High, 9 ), 5 ), 0 ) > 70"));
        settings.SetSection("Settings\\Indicator\\16\\");
        QCOMPARE(settings.ReadEntry("2", ""), std::string("9"));
    }
};

QTEST_MAIN(PreferencesWindowTest)
#include "PreferencesWindowTest.moc"

// The about window: its texts and the system information button.
#include "frmAbout.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

using namespace ticksieve;

namespace {

class OnePathRegistry : public SystemRegistry
{
public:
    explicit OnePathRegistry(std::string path) : path_(std::move(path)) {}
    bool GetKeyValue(InfoRoot, const std::string& key, const std::string& name, std::string& output) const override
    {
        if (key == "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO" && name == "PATH") {
            output = path_;
            return true;
        }
        output.clear();
        return false;
    }

private:
    std::string path_;
};

} // namespace

class AboutWindowTest : public QObject
{
    Q_OBJECT

private slots:
    void showsNameVersionBuildAndDescription()
    {
        frmAbout window;
        QCOMPARE(window.objectName(), QStringLiteral("frmAbout"));
        QCOMPARE(window.windowTitle(), QStringLiteral("About TickSieve"));
        QCOMPARE(window.lblVersion->text(), QStringLiteral("Beta Version: " TICKSIEVE_EXPECTED_VERSION));
        QVERIFY(QRegularExpression("^Beta Version: \\d+\\.\\d+\\.\\d+$").match(window.lblVersion->text()).hasMatch());
        QCOMPARE(window.lblBuild->text(), QStringLiteral("Build date: 19th August 2006"));
        QCOMPARE(window.lblDescription->text(),
                 QString::fromUtf8("Stock screening and scanning program for operation with Amibroker\u00AE V4.24 and "
                                   "higher."));
        QVERIFY(!window.lblDisclaimer->text().isEmpty());
        QVERIFY(!window.lblDisclaimer->text().contains('\n'));
        QVERIFY(!window.picIcon->pixmap().isNull());
        QCOMPARE(window.cmdOK->text(), QStringLiteral("OK"));
        QCOMPARE(window.cmdSysInfo->text(), QStringLiteral("&System Info..."));
        for (const char* name :
             {"picIcon", "lblVersion", "lblBuild", "lblDescription", "lblDisclaimer", "cmdOK", "cmdSysInfo"})
            QVERIFY2(window.findChild<QWidget*>(name), name);
    }

    void okCloses()
    {
        frmAbout window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(window.cmdOK, Qt::LeftButton);
        QVERIFY(!window.isVisible());
        QCOMPARE(window.result(), int(QDialog::Accepted));
    }

    // Here there is no registry and no information tool: the button says so.
    void systemInfoWithoutRegistryShowsTheMessage()
    {
        frmAbout window;
        QStringList messages;
        window.SetMessageHandler(
            [&](const QString& caption, const QString& text) { messages << caption + QLatin1Char('|') + text; });
        QTest::mouseClick(window.cmdSysInfo, Qt::LeftButton);
        QCOMPARE(messages, QStringList{"TickSieve|System Information Is Unavailable At This Time"});
    }

    void systemInfo_data()
    {
        QTest::addColumn<bool>("startSucceeds");
        QTest::addColumn<int>("messages");
        QTest::newRow("tool started") << true << 0;
        QTest::newRow("tool fails to start") << false << 1;
    }
    void systemInfo()
    {
        QFETCH(bool, startSucceeds);
        QFETCH(int, messages);
        frmAbout window;
        QStringList started;
        int shown = 0;
        window.SetSystem(
            std::make_unique<OnePathRegistry>("C:\\Tools\\msinfo32.exe"), [](const std::string&) { return false; },
            [&](const std::string& path) {
                started << QString::fromStdString(path);
                return startSucceeds;
            });
        window.SetMessageHandler([&](const QString&, const QString&) { ++shown; });
        QTest::mouseClick(window.cmdSysInfo, Qt::LeftButton);
        QCOMPARE(started, QStringList{"C:\\Tools\\msinfo32.exe"});
        QCOMPARE(shown, messages);
    }
};

QTEST_MAIN(AboutWindowTest)
#include "AboutWindowTest.moc"

// TickSieve inside a running stand-in host, on a real X server and session bus (started by
// run-e2e.sh): docking, a run through the real widgets, a database switch, a hung host.
#include "BrokerBus.h"
#include "FormulaRun.h"
#include "ProgramShell.h"
#include "UserSettingsStore.h"
#include "X11WindowSystem.h"
#include "frmMain.h"

#include "Formula.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <sys/types.h>

using namespace ticksieve;

namespace {

class WarningSink : public SettingsMessageSink
{
public:
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        qWarning("settings: %s: %s", caption.c_str(), text.c_str());
    }
};

QVariant HostProperty(const char* path, const char* interface, const char* name)
{
    QDBusMessage get =
        QDBusMessage::createMethodCall(brokerbus::kService, path, "org.freedesktop.DBus.Properties", "Get");
    get << QString::fromLatin1(interface) << QString::fromLatin1(name);
    QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    return qvariant_cast<QDBusVariant>(reply.arguments().value(0)).variant();
}

bool CallHost(const char* method, const QString& argument)
{
    QDBusMessage call = QDBusMessage::createMethodCall(brokerbus::kService, brokerbus::kApplicationPath,
                                                       brokerbus::kApplicationInterface, QString::fromLatin1(method));
    call << argument;
    return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000).type() == QDBusMessage::ReplyMessage;
}

// Chooses an entry the way the keyboard does on a closed list: focus, then arrow keys.
bool Pick(QComboBox* list, const QString& text)
{
    list->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (!list->hasFocus()) {
        // The window manager may not have handed the docked window the focus yet.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::TabFocusReason);
        QApplication::sendEvent(list, &focusIn);
    }
    const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0)
        return false;
    for (int guard = 0; list->currentIndex() != index && guard < 200; ++guard)
        QTest::keyClick(list, list->currentIndex() < index ? Qt::Key_Down : Qt::Key_Up);
    return list->currentIndex() == index;
}

} // namespace

class LinkEndToEnd : public QObject
{
    Q_OBJECT

    QString work = qEnvironmentVariable("E2E_WORK");
    WarningSink sink;
    std::unique_ptr<SettingsStore> store;
    std::unique_ptr<X11WindowSystem> windows;
    std::unique_ptr<ProgramShell> shell;

    std::filesystem::path ProgramFolder() const { return (work + "/AB/TickSieve").toStdString(); }

private slots:
    void initTestCase()
    {
        QVERIFY2(!work.isEmpty(), "run through run-e2e.sh");
        QDir().mkpath(work + "/AB/TickSieve");
        windows = X11WindowSystem::Create();
        QVERIFY2(windows != nullptr, "needs the xcb platform");
        store = CreateUserSettingsStore();
        shell = std::make_unique<ProgramShell>(ProgramFolder(), &CreateBrokerApp, *windows, *store, sink);
        QCOMPARE(shell->Start(), StartUp::LoadResult::Running);
    }

    void dockedAsAChildOfTheHostWindow()
    {
        const WindowHandle host = shell->Core().AmiBrokerWindow();
        QVERIFY(host != 0);
        QCOMPARE(windows->ParentOf(static_cast<WindowHandle>(shell->MainWindow().winId())), host);
        QVERIFY(shell->MainWindow().isVisible());
        QVERIFY(shell->Port().Timer1()->isActive());
        QCOMPARE(shell->Port().Timer1()->interval(), 1000);
    }

    void runHandsTheFormulaFileToTheHost()
    {
        frmMain& w = shell->MainWindow();
        QVERIFY(Pick(w.findChild<QComboBox*>("cboIA1"), "OBV"));
        QVERIFY(Pick(w.findChild<QComboBox*>("cboCO"), "lowest it has been"));
        QVERIFY2(!w.FormulaBoxText().empty(), "the condition built no formula");

        QTest::mouseClick(w.findChild<QPushButton*>("btnRun"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(HostProperty(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "CallLog")
                                     .toStringList()
                                     .contains("Explore"),
                                 3000);

        const QString file = work + "/AB/Formulas/Unnamed.afl";
        const QStringList calls =
            HostProperty(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "CallLog").toStringList();
        QCOMPARE(calls, (QStringList{"LoadFormula(" + file + ")", "ClearFilters", "ApplyTo=0", "RangeMode=1",
                                     "RangeN=1", "Explore"}));
        const std::string expected =
            CommentHeader(shell->Port().Today(), w.GridLineTexts()) +
            WithCrLf(FormulaText(JoinConditions(w.Conditions()), "", 0, AnalysisType::Exploration));
        QCOMPARE(HostProperty(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "FormulaText")
                     .toString()
                     .toStdString(),
                 expected);
        QCOMPARE(HostProperty(brokerbus::kAnalysisPath, brokerbus::kAnalysisInterface, "FormulaPath").toString(), file);

        const QString shot = qEnvironmentVariable("E2E_SCREENSHOT");
        if (!shot.isEmpty()) {
            QTest::qWait(300);
            QProcess::execute("import", {"-window", "root", shot});
        }

        // Minimised on the scan: docked, the window is out of the way until the user goes back
        // to the host (activates it; without a window manager, points at it again).
        QVERIFY(shell->Port().MinimiseOnScan());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 3000);
        const QString host = QString::number(shell->Core().AmiBrokerWindow());
        if (windows->HasWindowManager()) {
            QTest::qWait(300); // the results take the focus
            QCOMPARE(QProcess::execute("xdotool", {"windowactivate", "--sync", host}), 0);
        } else {
            // Off the host, then onto its status line's right end (the results open at the left).
            const auto hostRect = windows->Geometry(shell->Core().AmiBrokerWindow());
            QVERIFY(hostRect.has_value());
            QCOMPARE(QProcess::execute("xdotool",
                                       {"mousemove", "1275", "795", "sleep", "0.2", "mousemove", "--window", host,
                                        QString::number(hostRect->width - 20), QString::number(hostRect->height - 10)}),
                     0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(w.isVisible(), 3000);
        QCOMPARE(windows->ParentOf(static_cast<WindowHandle>(w.winId())), shell->Core().AmiBrokerWindow());
    }

    void docksTakesClicksAndKeysFromTheXServer()
    {
        // Real pointer and keyboard events through the X server, not synthesised ones.
        frmMain& w = shell->MainWindow();
        QLineEdit* box = w.findChild<QLineEdit*>("txtRange");
        QVERIFY(box != nullptr);
        const QPoint at = box->mapTo(&w, box->rect().center());
        const QString id = QString::number(w.winId());
        QCOMPARE(QProcess::execute("xdotool", {"mousemove", "--window", id, QString::number(at.x()),
                                               QString::number(at.y()), "click", "--repeat", "3", "1"}),
                 0);
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 3000);
        QCOMPARE(QProcess::execute("xdotool", {"type", "--delay", "20", "42"}), 0);
        QTRY_COMPARE_WITH_TIMEOUT(box->text(), QString("42"), 3000);
        QCOMPARE(w.ScanRangeNumber(), 42);
    }

    void databaseSwitchIsSeenByTheWatch()
    {
        const QString other = work + "/other-db";
        QVERIFY(CallHost("LoadDatabase", other));
        QElapsedTimer clock;
        clock.start();
        // The watch looks once a second; a loaded machine may take longer, so only the outcome is checked.
        QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(shell->Core().CurrentDatabasePath()), other, 15000);
        qInfo("database change seen after %lld ms", static_cast<long long>(clock.elapsed()));
    }

    void windowInTaskbarUndocksAndDocksAgain()
    {
        frmMain& w = shell->MainWindow();
        auto* mWITB = w.findChild<QAction*>("mWITB");
        QVERIFY(mWITB);
        const WindowHandle host = shell->Core().AmiBrokerWindow();
        mWITB->trigger(); // checked: a top-level window of its own
        QVERIFY(mWITB->isChecked());
        QTRY_VERIFY_WITH_TIMEOUT(windows->ParentOf(static_cast<WindowHandle>(w.winId())) != host, 3000);
        QVERIFY(w.isVisible());
        mWITB->trigger(); // unchecked: back inside the host's window
        QTRY_COMPARE_WITH_TIMEOUT(windows->ParentOf(static_cast<WindowHandle>(w.winId())), host, 3000);
        QVERIFY(w.isVisible());
        QCOMPARE(shell->Core().AppSettings()->ReadEntry("WindowInTaskBar", ""), std::string("0"));
    }

    void hungHostIsReportedAndTheProgramEnds()
    {
        const auto hostPid = static_cast<pid_t>(qEnvironmentVariableIntValue("E2E_HOST_PID"));
        QVERIFY(hostPid > 0);
        ::kill(hostPid, SIGSTOP);
        auto resume = qScopeGuard([hostPid] { ::kill(hostPid, SIGCONT); });

        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(shell->MainWindow().findChild<QPushButton*>("btnRun"), Qt::LeftButton);
        // How long the run waited is shown, not checked: a loaded machine may take longer than the call timeout
        // (bench_hung_host in bench/broker measures it).
        qInfo("run against the hung host returned after %lld ms", static_cast<long long>(clock.elapsed()));
        const QString status = shell->MainWindow().statusBar()->currentMessage();
        QVERIFY2(status.startsWith("The screen did not run: The host stopped answering"), qPrintable(status));
        QVERIFY(!shell->Port().Ending()); // a failed run ends silently

        QString caption, text;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(top); box && box->isVisible()) {
                    caption = box->windowTitle();
                    text = box->text();
                    box->button(QMessageBox::Ok)->click();
                }
        });
        answer.start(50);
        QTRY_VERIFY_WITH_TIMEOUT(shell->Port().Ending(), 8000);
        qInfo("hung host reported after %lld ms", static_cast<long long>(clock.elapsed()));
        QCOMPARE(caption, QString("TickSieve - Timer1 Timer"));
        QVERIFY2(text.contains("Object/Event: Timer1 Timer  \r\nError Number: 61704\r\n"), qPrintable(text));
        QCOMPARE(shell->Port().ExitCode(), 1);
    }
};

QTEST_MAIN(LinkEndToEnd)
#include "LinkEndToEndTest.moc"

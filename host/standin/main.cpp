// The stand-in host: a desktop program that answers TickSieve's automation calls on the
// session bus where the real charting host does not exist.
#include "BrokerBus.h"
#include "CustomTools.h"
#include "HostAutomation.h"
#include "HostWindow.h"
#include "MessageBoxSink.h"
#include "UserFolders.h"
#include "UserSettingsStore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QScopeGuard>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>

using namespace ticksieve;
using namespace ticksieve::standin;

namespace {

class ErrorStreamSink : public SettingsMessageSink
{
public:
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    }
};

// Adds a Tools-menu entry; installers run this where no display may be open.
int RegisterTool(const QString& entry)
{
    const auto equals = entry.indexOf(QLatin1Char('='));
    if (equals <= 0) {
        std::fprintf(stderr, "--register-tool expects NAME=COMMAND\n");
        return 2;
    }
    auto store = CreateUserSettingsStore();
    ErrorStreamSink messages;
    CProgramSettings settings(*store, messages);
    CustomTool tool;
    tool.Name = entry.left(equals).toStdString();
    tool.Command = entry.mid(equals + 1).toStdString();
    UseCustomToolsBranch(settings);
    AddCustomTool(settings, tool);
    return 0;
}

// The NAME=COMMAND after --register-tool, or null: that start only adds the entry and opens no display.
const char* RegisterToolEntry(int argc, char* argv[])
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--register-tool") == 0) {
            return argv[i + 1];
        }
    }
    return nullptr;
}

struct StartOptions
{
    QString Database; // empty: the remembered or the default one
    bool Demo = false;
    QString Version;
};

StartOptions ParseStartOptions(const QApplication& app)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in charting host for TickSieve"));
    parser.addHelpOption();
    QCommandLineOption database(QStringLiteral("database"), QStringLiteral("Open this database folder."),
                                QStringLiteral("folder"));
    QCommandLineOption demo(QStringLiteral("demo"), QStringLiteral("Create the demo database there if it has none."));
    QCommandLineOption version(QStringLiteral("host-version"), QStringLiteral("Version text to report."),
                               QStringLiteral("text"), QStringLiteral("5.00"));
    QCommandLineOption registerTool(
        QStringLiteral("register-tool"),
        QStringLiteral("Add a Tools-menu entry NAME=COMMAND unless one of that name exists, "
                       "then end (needs no display)."),
        QStringLiteral("NAME=COMMAND"));
    parser.addOptions({database, demo, version, registerTool});
    parser.process(app);
    return {parser.value(database), parser.isSet(demo), parser.value(version)};
}

// 0 when this host may answer on the session bus, else the exit code of a start that must end.
int CheckSessionBus(QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        std::fprintf(stderr, "broker-standin: no session bus is running.\n");
        return 1;
    }
    // The bus name makes the host single-instance on the desktop.
    if (bus.interface()->isServiceRegistered(QString::fromLatin1(brokerbus::kService))) {
        std::fprintf(stderr, "broker-standin: another host is already running on this desktop.\n");
        return 3;
    }
    return 0;
}

// The first start opens the demo database beside the host's program, or in the user's own data folder when the
// host's folder cannot be written (an installation for every user).
void OpenStartDatabase(HostWindow& window, const StartOptions& options)
{
    QString folder = options.Database;
    bool createDemo = options.Demo;
    const std::filesystem::path hostFolder = QApplication::applicationDirPath().toStdU16String();
    const FolderChoice dataHome =
        ChooseDataFolder(hostFolder, PerUserDataFolder(CurrentUserFolderEnvironment()), std::string());
    const QString defaultFolder =
        QDir(QString::fromStdU16String(dataHome.Folder.u16string())).filePath(QStringLiteral("Data"));
    if (folder.isEmpty())
        folder = window.RememberedDatabase();
    if (folder.isEmpty())
        folder = defaultFolder;
    if (QDir(folder) == QDir(defaultFolder))
        createDemo = true;
    window.OpenDatabase(folder, createDemo);
}

// Published only once the database is open, so that no caller waits on a busy host; false when another host took
// the bus name first.
bool PublishAutomation(QDBusConnection& bus, HostApplication& application, HostAnalysis& analysis)
{
    const auto exportAll = QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties;
    bus.registerObject(QString::fromLatin1(brokerbus::kApplicationPath), &application, exportAll);
    bus.registerObject(QString::fromLatin1(brokerbus::kAnalysisPath), &analysis, exportAll);
    if (!bus.registerService(QString::fromLatin1(brokerbus::kService))) {
        std::fprintf(stderr, "broker-standin: another host is already running on this desktop.\n");
        return false;
    }
    return true;
}

// The host from its command line to the end of its event loop.
int RunHost(int argc, char* argv[])
{
    if (const char* entry = RegisterToolEntry(argc, argv)) {
        QCoreApplication core(argc, argv);
        return RegisterTool(QString::fromLocal8Bit(entry));
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("broker-standin"));
    const StartOptions options = ParseStartOptions(app);

    auto store = CreateUserSettingsStore();
    MessageBoxSink messages;
    CProgramSettings settings(*store, messages);

    QDBusConnection bus = QDBusConnection::sessionBus();
    if (const int refused = CheckSessionBus(bus)) {
        return refused;
    }
    HostAnalysis analysis;
    HostWindow window(settings, CreateQuotesBackend(), analysis);
    HostApplication application(window, options.Version);
    OpenStartDatabase(window, options);
    window.show();

    // The automation objects answer on a thread of their own: a long analysis or a slow window
    // never keeps a caller waiting (it would take the host for a hung one).
    QThread automation;
    automation.setObjectName(QStringLiteral("automation"));
    analysis.moveToThread(&automation);
    application.moveToThread(&automation);
    automation.start();
    auto stopAutomation = qScopeGuard([&] {
        bus.unregisterService(QString::fromLatin1(brokerbus::kService));
        automation.quit();
        automation.wait();
    });

    if (!PublishAutomation(bus, application, analysis)) {
        return 3;
    }
    return app.exec();
}

} // namespace

int main(int argc, char* argv[])
{
    // An error that no step handled ends the host with its reason rather than an abort; the windows and the
    // automation thread are closed on the way out.
    try {
        return RunHost(argc, argv);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "broker-standin: %s\n", error.what());
    } catch (...) {
        std::fprintf(stderr, "broker-standin: an unknown error ended the host.\n");
    }
    return 4;
}

// TickSieve: the start routine. "U" takes TickSieve off the host's Tools menu, "I" upgrades
// the scan library; anything else shows the main window beside the host.
#include "CommandLine.h"
#include "CustomToolEntry.h"
#include "MessageBoxSink.h"
#include "ProgramShell.h"
#include "UserSettingsStore.h"

#if defined(TICKSIEVE_SHELL_HAS_LIBRARY)
#include "LibraryUpgrade.h"
#endif
#if defined(TICKSIEVE_SHELL_HAS_X11)
#include "X11WindowSystem.h"
#endif
#if defined(_WIN32)
#include "Win32WindowSystem.h"
#endif

#include <QApplication>
#include <QStringList>

#include <filesystem>

using namespace ticksieve;

namespace {

// A desktop without windows, for platforms where none can be searched (offscreen, for example):
// the host's window is never found.
class NoWindowSystem : public WindowSystem
{
public:
    std::vector<TopLevelWindow> TopLevelWindows() override { return {}; }
    bool IsWindowVisible(WindowHandle) override { return false; }
    bool SetParent(WindowHandle, WindowHandle) override { return false; }
    void Focus(WindowHandle) override {}
};

std::unique_ptr<WindowSystem> CreateWindowSystem()
{
#if defined(_WIN32)
    return std::make_unique<Win32WindowSystem>();
#endif
#if defined(TICKSIEVE_SHELL_HAS_X11)
    if (auto x11 = X11WindowSystem::Create())
        return x11;
#endif
    return std::make_unique<NoWindowSystem>();
}

} // namespace

int Main(QApplication& app)
{
    const QStringList arguments = app.arguments().mid(1);
    const std::string argumentText = arguments.join(QLatin1Char(' ')).toStdString();
    const std::filesystem::path programFolder = QApplication::applicationDirPath().toStdU16String();

    auto store = CreateUserSettingsStore();
    MessageBoxSink messages;

    switch (ModeFor(argumentText)) {
    case StartMode::RemoveToolEntry: {
        CProgramSettings settings(*store, messages);
        UseHostToolsBranch(settings);
        RemoveCustomToolEntry(settings);
        return 0;
    }
    case StartMode::UpgradeLibrary:
#if defined(TICKSIEVE_SHELL_HAS_LIBRARY)
        return RunLibraryUpgradeJob(programFolder);
#else
        return 0;
#endif
    case StartMode::Normal:
        break;
    }

    auto windows = CreateWindowSystem();
    ProgramShell shell(programFolder, &CreateBrokerApp, *windows, *store, messages);
    switch (shell.Start()) {
    case StartUp::LoadResult::Running:
        break;
    case StartUp::LoadResult::HostMissing:
    case StartUp::LoadResult::EndedAtOnce:
        return 1;
    }
    if (shell.Port().Ending())
        return shell.Port().ExitCode();
    return app.exec();
}

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("TickSieve"));
    // The program ends through its closing steps, not when a message box closes.
    QApplication::setQuitOnLastWindowClosed(false);
    return Main(app);
}

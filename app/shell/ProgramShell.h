#pragma once
// The running program: frmMain, the start-up over the host link, the filter window and the
// commands of the other windows, wired together in one place.

#include "FrmMainPort.h"
#include "StartUp.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace ticksieve {

class frmMain;
class LibraryCommands;
class ScreenHost;

class ProgramShell : public QObject
{
    Q_OBJECT
public:
    // windows: the desktop's window system (on X11 a docked window its host took down comes back through the shell).
    // libraryFolder: where the scan library lives (empty: the program folder); perUserFolder: the user's
    // own data folder, for the formula file when the host's formula folder cannot be written (empty: none).
    ProgramShell(std::filesystem::path programFolder, StartUp::BrokerFactory createBroker, WindowSystem& windows,
                 SettingsStore& store, SettingsMessageSink& messages, std::filesystem::path libraryFolder = {},
                 std::filesystem::path perUserFolder = {});
    ~ProgramShell() override;

    // The load sequence; the main window is up and watching when it returns Running.
    StartUp::LoadResult Start();

    frmMain& MainWindow() { return *window_; }
    StartUp& Core() { return *startUp_; }
    FrmMainPort& Port() { return *port_; }
    QWidget* FilterWindow() const;
    // Another start asked for this one: the main window comes to the user.
    void BringToFront();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class FilterWindowAdapter;

    void ConnectCommands();
    void OnDockedWindowRecovered(QWidget* widget);
    void ReturnFocusAfterDialog();
    void ScheduleFocusReturn();
    void CheckFocus();

    std::filesystem::path programFolder_;
    std::filesystem::path libraryFolder_;
    WindowSystem& windows_;
    std::unique_ptr<frmMain> window_;
    std::unique_ptr<FrmMainPort> port_;
    std::unique_ptr<FilterWindowAdapter> filters_;
    std::unique_ptr<StartUp> startUp_;
    std::unique_ptr<ScreenHost> screenHost_;
    LibraryCommands* library_ = nullptr;
    QTimer focusCheck_;
    int focusChecksLeft_ = 0;
};

} // namespace ticksieve

#pragma once
// The program's life cycle beside the host: the main window's load sequence, the
// one-second watch, the run and copy commands, docking, and the closing steps.

#include "BrokerApp.h"
#include "FormulaRun.h"
#include "ProgramSettings.h"
#include "ShellPorts.h"
#include "WindowSystem.h"

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

namespace ticksieve {

inline constexpr const char* kApplicationTitle = "TickSieve";
inline constexpr const char* kHostWindowPattern = "AmiBroker*";
inline constexpr const char* kHostMissingMessage = "You must have Amibroker open to run this program.";
inline constexpr int kWatchIntervalMs = 1000;

// The five-line message shown before the program ends on host instability.
std::string InstabilityMessage(const std::string& objectEvent, std::int32_t number, const std::string& description);

class StartUp
{
public:
    using BrokerFactory = std::function<std::unique_ptr<BrokerApplication>()>;

    StartUp(BrokerFactory createBroker, WindowSystem& windows, SettingsStore& store, SettingsMessageSink& messages,
            MainWindowPort& window, FilterWindowPort& filters, std::filesystem::path programFolder);

    enum class LoadResult
    {
        Running,     // docked (or top-level) and watching
        HostMissing, // the host's window is not there: told the user, closed
        EndedAtOnce, // host instability during the load: told the user, ended without saving
    };
    LoadResult Form_Load();
    void PrepareMainWindow();

    // One tick of Timer1.
    void Timer1_Timer();

    // Closing request and unloading; the closing steps run once, however often the window is closed.
    void Close();
    void SaveAnalysisOptions();

    // The user's own data folder: the formula file goes there when the host's formula folder cannot be
    // written. Without one the formula file always goes to the host's folder.
    void SetPerUserFolder(std::filesystem::path folder) { perUserFolder_ = std::move(folder); }

    // btnRun and mCopy.
    RunReport Run();
    void mCopy_Click();
    // The View menu's "Window in taskbar" toggle changed (it stores the value itself).
    void WindowInTaskbarToggled(bool inTaskbar);

    BrokerApplication* BrokerApp() const { return brokerApp_.get(); }
    WindowHandle AmiBrokerWindow() const { return amiBrokerWindow_; }
    const std::string& CurrentDatabasePath() const { return currentDatabasePath_; }
    CProgramSettings* AppSettings() { return appSettings_ ? &*appSettings_ : nullptr; }
    bool Closed() const { return closed_; }
    bool EndedAtOnce() const { return endedAtOnce_; }

private:
    // Form_Load: running a step, and its steps in their order.
    using LoadStep = void (StartUp::*)();
    bool RunLoadStep(const std::function<void()>& step);
    bool RunLoadSteps(std::initializer_list<LoadStep> steps);
    void CreateBroker();
    void SetHelpFile();
    void ReadDatabasePath();
    void CreateSettings();
    void LoadFilterWindow();
    void FreezeDrawing();
    void FindHostWindow();
    LoadResult CloseWithoutHost();
    void PlaceBesideHost();
    void ShowAndFocus();

    bool HostStillVisible();
    void RestoreOptions();
    void EndOnInstability(const char* objectEvent, const BrokerError& error);

    BrokerFactory createBroker_;
    WindowSystem& windows_;
    SettingsStore& store_;
    SettingsMessageSink& messages_;
    MainWindowPort& window_;
    FilterWindowPort& filters_;
    std::filesystem::path programFolder_;
    std::filesystem::path perUserFolder_;

    std::unique_ptr<BrokerApplication> brokerApp_;
    std::optional<CProgramSettings> appSettings_;
    std::string currentDatabasePath_;
    WindowHandle amiBrokerWindow_ = 0;
    bool closed_ = false;
    bool endedAtOnce_ = false;
};

} // namespace ticksieve

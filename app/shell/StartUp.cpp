#include "StartUp.h"

#include <charconv>

namespace ticksieve {
namespace {

// A stored option that is not a whole number counts as missing.
int StoredNumber(CProgramSettings& settings, const char* name, const char* defaultText)
{
    const std::string text = settings.ReadEntry(name, defaultText);
    int value = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec == std::errc() && ptr == end && !text.empty())
        return value;
    std::from_chars(defaultText, defaultText + std::char_traits<char>::length(defaultText), value);
    return value;
}

} // namespace

std::string InstabilityMessage(const std::string& objectEvent, std::int32_t number, const std::string& description)
{
    return "An internal application error occured. This could be the result of some\r\n"
           "instability within AmiBroker. Please lodge a bug report noting the following details:\r\n"
           "Object/Event: " +
           objectEvent + "  \r\nError Number: " + std::to_string(number) + "\r\nError Description: " + description;
}

StartUp::StartUp(BrokerFactory createBroker, WindowSystem& windows, SettingsStore& store, SettingsMessageSink& messages,
                 MainWindowPort& window, FilterWindowPort& filters, std::filesystem::path programFolder)
    : createBroker_(std::move(createBroker)), windows_(windows), store_(store), messages_(messages), window_(window),
      filters_(filters), programFolder_(std::move(programFolder))
{}

void StartUp::EndOnInstability(const char* objectEvent, const BrokerError& error)
{
    window_.ShowExclamation(std::string("TickSieve - ") + objectEvent,
                            InstabilityMessage(objectEvent, error.Code(), error.Description()));
    endedAtOnce_ = true;
    closed_ = true;
    window_.SetTimerEnabled(false);
    window_.EndAtOnce();
}

// The load sequence: each step that fails is abandoned and the next one runs, except on host instability,
// which ends the program at once.
StartUp::LoadResult StartUp::Form_Load()
{
    if (!RunLoadSteps({&StartUp::CreateBroker, &StartUp::SetHelpFile, &StartUp::ReadDatabasePath,
                       &StartUp::CreateSettings, &StartUp::PrepareMainWindow, &StartUp::LoadFilterWindow,
                       &StartUp::FreezeDrawing, &StartUp::FindHostWindow}))
        return LoadResult::EndedAtOnce;
    bool hostVisible = false;
    if (!RunLoadStep([&] { hostVisible = windows_.IsWindowVisible(amiBrokerWindow_); }))
        return LoadResult::EndedAtOnce;
    if (!hostVisible)
        return CloseWithoutHost();
    if (!RunLoadSteps({&StartUp::PlaceBesideHost, &StartUp::ShowAndFocus}))
        return LoadResult::EndedAtOnce;
    // Drawing comes back and the watch starts even when the focus could not be given.
    windows_.FreezeDesktopDrawing(false);
    window_.SetTimerEnabled(true);
    return LoadResult::Running;
}

// False when the step met host instability (the program is ending); any other failure is passed over.
bool StartUp::RunLoadStep(const std::function<void()>& step)
{
    try {
        step();
        return true;
    } catch (const BrokerError& e) {
        if (e.Code() != kBrokerUnstable)
            return true;
        EndOnInstability("frmMain Load", e);
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

bool StartUp::RunLoadSteps(std::initializer_list<LoadStep> steps)
{
    for (const LoadStep step : steps)
        if (!RunLoadStep([this, step] { (this->*step)(); }))
            return false;
    return true;
}

void StartUp::CreateBroker()
{
    brokerApp_ = createBroker_();
}

void StartUp::SetHelpFile()
{
    window_.SetHelpFile(PathText(programFolder_ / "TS.chm"));
}

void StartUp::ReadDatabasePath()
{
    if (!brokerApp_)
        throw BrokerError(kBrokerNotRunning, "No automation object.");
    currentDatabasePath_ = brokerApp_->DatabasePath();
}

void StartUp::CreateSettings()
{
    appSettings_.emplace(store_, messages_);
    appSettings_->SetRootKey(RootKey::CurrentUser);
    appSettings_->SetMainBranch("SOFTWARE");
    appSettings_->SetRegBase("ZNT");
    appSettings_->SetProgram("TickSieve");
    appSettings_->SetSection("Settings");
    window_.SetSettings(&*appSettings_);
}

void StartUp::LoadFilterWindow()
{
    filters_.Load(currentDatabasePath_);
}

void StartUp::FreezeDrawing()
{
    windows_.FreezeDesktopDrawing(true);
}

void StartUp::FindHostWindow()
{
    amiBrokerWindow_ = windows_.FindWindowByTitle(kHostWindowPattern);
}

StartUp::LoadResult StartUp::CloseWithoutHost()
{
    windows_.FreezeDesktopDrawing(false);
    window_.ShowExclamation(kApplicationTitle, kHostMissingMessage);
    Close();
    return LoadResult::HostMissing;
}

// Docked into the host's window, or a window of its own in the taskbar.
void StartUp::PlaceBesideHost()
{
    if (!window_.WindowInTaskbar())
        windows_.Dock(window_.NativeHandle(), amiBrokerWindow_);
    else
        windows_.Undock(window_.NativeHandle(), amiBrokerWindow_);
}

void StartUp::ShowAndFocus()
{
    window_.ShowWindow();
    windows_.Focus(window_.NativeHandle());
}

void StartUp::PrepareMainWindow()
{
    window_.PrepareGridAndLists();
    RestoreOptions();
    window_.SetGridMode("ADD");
    window_.SetEditorLayout(EditorMode::NothingChosen);
}

void StartUp::RestoreOptions()
{
    if (!appSettings_)
        throw std::runtime_error("No settings object.");
    CProgramSettings& settings = *appSettings_;
    settings.SetSection("Settings\\");
    const int applyTo = StoredNumber(settings, "ApplyTo", "0");
    const int range = StoredNumber(settings, "Range", "1");
    const int rangeNumber = StoredNumber(settings, "RangeNumber", "1");
    const int analysisType = StoredNumber(settings, "AnalysisType", "0");
    const bool minimise = StoredNumber(settings, "MinOnScan", "1") != 0;
    const bool comments = StoredNumber(settings, "IncludeCommentWithCode", "1") != 0;
    const bool inTaskbar = StoredNumber(settings, "WindowInTaskBar", "0") != 0;
    window_.SetApplyTo(applyTo);
    window_.SetScanRange(range);
    window_.SetScanRangeNumber(std::to_string(rangeNumber));
    window_.SetAnalysisType(analysisType);
    window_.SetViewToggles(minimise, comments, inTaskbar);
}

void StartUp::Timer1_Timer()
{
    if (closed_)
        return;
    window_.SetTimerEnabled(false);
    try {
        if (!windows_.IsWindowVisible(amiBrokerWindow_)) {
            Close();
            return;
        }
        if (!brokerApp_)
            return; // nothing to watch: the watch stays off
        const std::string path = brokerApp_->DatabasePath();
        if (path != currentDatabasePath_) {
            const std::string old = currentDatabasePath_;
            currentDatabasePath_ = path;
            filters_.DatabaseChanged(old, path);
        }
    } catch (const BrokerError& e) {
        if (e.Code() == kBrokerUnstable) {
            // A host that closed between the look at its window and the call is a host that closed,
            // not an unstable one.
            if (!HostStillVisible())
                Close();
            else
                EndOnInstability("Timer1 Timer", e);
        }
        return; // any other failure leaves the watch off
    } catch (const std::exception&) {
        return;
    }
    window_.SetTimerEnabled(true);
}

bool StartUp::HostStillVisible()
{
    try {
        return windows_.IsWindowVisible(amiBrokerWindow_);
    } catch (const std::exception&) {
        return false;
    }
}

void StartUp::Close()
{
    if (closed_)
        return;
    closed_ = true;
    try {
        filters_.Unload();
    } catch (const std::exception&) {
    }
    try {
        SaveAnalysisOptions();
    } catch (const std::exception&) {
    }
    window_.SetSettings(nullptr);
    appSettings_.reset();
    window_.SetTimerEnabled(false);
    window_.Quit();
}

void StartUp::SaveAnalysisOptions()
{
    if (!appSettings_)
        return;
    appSettings_->SetSection("Settings\\");
    appSettings_->WriteEntry("ApplyTo", std::to_string(window_.ApplyTo()));
    appSettings_->WriteEntry("Range", std::to_string(window_.ScanRange()));
    appSettings_->WriteEntry("RangeNumber", std::to_string(window_.ScanRangeNumber()));
    appSettings_->WriteEntry("AnalysisType", std::to_string(window_.AnalysisType()));
}

RunReport StartUp::Run()
{
    return RunFormula(brokerApp_.get(), programFolder_, window_, perUserFolder_);
}

void StartUp::mCopy_Click()
{
    window_.SetClipboardText(CopyText(window_));
}

void StartUp::WindowInTaskbarToggled(bool inTaskbar)
{
    if (inTaskbar)
        windows_.Undock(window_.NativeHandle(), amiBrokerWindow_);
    else if (amiBrokerWindow_ != 0)
        windows_.Dock(window_.NativeHandle(), amiBrokerWindow_);
}

} // namespace ticksieve

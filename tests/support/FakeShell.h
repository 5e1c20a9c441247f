/*
 * Stands in for the two window ports and supplies settings storage, so shell code can run without
 * real windows. Commands append a text line to a log. Questions are answered from public fields,
 * which a test may preset before the call. The option setters both store the value and log it, so
 * a later getter returns what was last set. The two fakes keep separate logs, so the order of
 * calls between them cannot be read from either.
 */
#pragma once
// Test doubles of the main window and the filter window, and a settings store in a throw-away folder.

#include "FileSettingsStore.h"
#include "ProgramSettings.h"
#include "ShellPorts.h"
#include "TempFolder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ticksieve::test {

class FakeMainWindow : public MainWindowPort
{
public:
    WindowHandle handle = 500;
    std::string formula;
    std::vector<std::string> gridLines;
    // Answered separately from applyTo and scanRange: SetApplyTo and SetScanRange leave these
    // alone, so a test that needs button and value to agree sets both.
    std::optional<int> applyToButton = 0;
    std::optional<int> rangeButton = 1;
    bool explore = true;
    // -1 until the matching setter runs, which lets a test tell "not set yet" from a real 0.
    int applyTo = -1, scanRange = -1, scanRangeNumber = -1, analysisType = -1;
    bool minimiseOnScan = true, includeComments = true, windowInTaskbar = false;
    bool timerOn = false;
    std::string clipboard;
    std::string today = "18 Dec 2026";
    // Borrowed, not owned: whoever passes it to SetSettings keeps it alive while the shell may use
    // it.
    CProgramSettings* settings = nullptr;
    // Everything the shell did to the window, in order.
    std::vector<std::string> log;

    WindowHandle NativeHandle() override { return handle; }
    void SetSettings(CProgramSettings* s) override
    {
        settings = s;
        log.push_back(s ? "SetSettings" : "SetSettings(null)");
    }
    void SetHelpFile(const std::string& path) override { log.push_back("HelpFile=" + path); }
    void PrepareGridAndLists() override { log.push_back("PrepareGridAndLists"); }
    void SetApplyTo(int v) override
    {
        applyTo = v;
        log.push_back("ApplyTo=" + std::to_string(v));
    }
    int ApplyTo() override { return applyTo; }
    void SetScanRange(int v) override
    {
        scanRange = v;
        log.push_back("ScanRange=" + std::to_string(v));
    }
    int ScanRange() override { return scanRange; }
    void SetScanRangeNumber(const std::string& text) override
    {
        // The field holds the number without its sign, the log the text as given: "-15" stores 15
        // and logs "ScanRangeNumber=-15". Text that does not start with a number makes std::stoi
        // throw before field or log changes.
        scanRangeNumber = std::abs(std::stoi(text));
        log.push_back("ScanRangeNumber=" + text);
    }
    int ScanRangeNumber() override { return scanRangeNumber; }
    void SetAnalysisType(int v) override
    {
        analysisType = v;
        log.push_back("AnalysisType=" + std::to_string(v));
    }
    int AnalysisType() override { return analysisType; }
    void SetViewToggles(bool mos, bool icwc, bool witb) override
    {
        minimiseOnScan = mos;
        includeComments = icwc;
        windowInTaskbar = witb;
        // The digits follow the parameter order mos, icwc, witb: true, true, false logs
        // "Toggles=110".
        log.push_back(std::string("Toggles=") + (mos ? "1" : "0") + (icwc ? "1" : "0") + (witb ? "1" : "0"));
    }
    bool MinimiseOnScan() override { return minimiseOnScan; }
    bool IncludeComments() override { return includeComments; }
    bool WindowInTaskbar() override { return windowInTaskbar; }
    void SetGridMode(const std::string& mode) override { log.push_back("GridMode=" + mode); }
    void SetEditorLayout(EditorMode mode) override
    {
        // Logged as the enumerator's number, so reordering EditorMode changes the text that tests
        // expect.
        log.push_back("EditorLayout=" + std::to_string(static_cast<int>(mode)));
    }
    std::string FormulaText() override { return formula; }
    std::vector<std::string> GridLines() override { return gridLines; }
    std::optional<int> SelectedApplyToButton() override { return applyToButton; }
    std::optional<int> SelectedRangeButton() override { return rangeButton; }
    bool ExploreSelected() override { return explore; }
    void ShowWindow() override { log.push_back("Show"); }
    void Minimise() override { log.push_back("Minimise"); }
    void ProcessPendingEvents() override { log.push_back("ProcessEvents"); }
    void SetTimerEnabled(bool on) override
    {
        // Records the state only; no timer runs behind it, so no tick follows.
        timerOn = on;
        log.push_back(on ? "Timer on" : "Timer off");
    }
    void SetClipboardText(const std::string& text) override { clipboard = text; }
    void ShowExclamation(const std::string& caption, const std::string& text) override
    {
        // Returns at once, unlike a modal message box, so the calling code carries on without an
        // answer.
        log.push_back("Message[" + caption + "]: " + text);
    }
    std::string Today() override { return today; }
    // Quit and EndAtOnce return to the caller, so the code after them still runs in a test.
    void Quit() override { log.push_back("Quit"); }
    void EndAtOnce() override { log.push_back("EndAtOnce"); }

    // Matches a whole entry, not a part of one, and tells nothing about order or repeats; compare
    // log itself for those.
    bool Logged(const std::string& entry) const { return std::find(log.begin(), log.end(), entry) != log.end(); }
};

class FakeFilterWindow : public FilterWindowPort
{
public:
    std::vector<std::string> log;
    void Load(const std::string& folder) override { log.push_back("Load(" + folder + ")"); }
    void DatabaseChanged(const std::string& oldFolder, const std::string& newFolder) override
    {
        log.push_back("DatabaseChanged(" + oldFolder + "," + newFolder + ")");
    }
    void Unload() override { log.push_back("Unload"); }
};

class RecordingSink : public SettingsMessageSink
{
public:
    std::vector<std::string> messages;
    void ShowMessage(const std::string& caption, const std::string& text) override
    {
        messages.push_back(caption + ": " + text);
    }
};

// A settings store in its own temporary folder, removed afterwards.
class TemporaryStore
{
public:
    TemporaryStore() : store_({folder_.File("user.ini"), folder_.File("machine.ini")}) {}
    SettingsStore& Store() { return store_; }
    const std::filesystem::path& Folder() const { return folder_.Path(); }

private:
    // Must stay declared before store_: the store's paths come from this folder, and on
    // destruction the store goes first, then the folder with its files.
    TempFolder folder_;
    FileSettingsStore store_;
};

} // namespace ticksieve::test

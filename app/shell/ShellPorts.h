#pragma once
// What the start-up, the watch and the run need from the main window and the filter
// window; the Qt program adapts frmMain and the filter window to these, tests fake them.

#include "EditorLayout.h"
#include "WindowSystem.h"

#include <optional>
#include <string>
#include <vector>

namespace ticksieve {

class CProgramSettings;

class MainWindowPort
{
public:
    virtual ~MainWindowPort() = default;

    // The main window's native handle; asked each time, as a rebuilt window gets a new one.
    virtual WindowHandle NativeHandle() = 0;
    virtual void SetSettings(CProgramSettings* settings) = 0;
    virtual void SetHelpFile(const std::string& path) = 0;
    // Grid appearance, catalogues and the first-indicator list.
    virtual void PrepareGridAndLists() = 0;

    // Analysis options; the setters select the matching option button.
    virtual void SetApplyTo(int applyTo) = 0;
    virtual int ApplyTo() = 0;
    virtual void SetScanRange(int range) = 0;
    virtual int ScanRange() = 0;
    // Normalises the text (absolute whole value, 1 for no number) and shows the result in txtRange.
    virtual void SetScanRangeNumber(const std::string& text) = 0;
    virtual int ScanRangeNumber() = 0;
    virtual void SetAnalysisType(int type) = 0;
    virtual int AnalysisType() = 0;

    // The View menu's check marks (set without storing them again).
    virtual void SetViewToggles(bool minimiseOnScan, bool includeComments, bool windowInTaskbar) = 0;
    virtual bool MinimiseOnScan() = 0;
    virtual bool IncludeComments() = 0;
    virtual bool WindowInTaskbar() = 0;

    virtual void SetGridMode(const std::string& mode) = 0;
    virtual void SetEditorLayout(EditorMode mode) = 0;

    // What a run reads: the formula box, the grid's condition lines, the option buttons
    // (none selected is possible), the Explore button.
    virtual std::string FormulaText() = 0;
    virtual std::vector<std::string> GridLines() = 0;
    virtual std::optional<int> SelectedApplyToButton() = 0;
    virtual std::optional<int> SelectedRangeButton() = 0;
    virtual bool ExploreSelected() = 0;

    virtual void ShowWindow() = 0;
    virtual void Minimise() = 0;
    virtual void ProcessPendingEvents() = 0;
    virtual void SetTimerEnabled(bool on) = 0;
    virtual void SetClipboardText(const std::string& text) = 0;
    // A message box with the exclamation icon and an OK button.
    virtual void ShowExclamation(const std::string& caption, const std::string& text) = 0;
    // Today as "dd MMM yyyy" with the month abbreviated in the user's language.
    virtual std::string Today() = 0;

    // The closing steps are done: end the program.
    virtual void Quit() = 0;
    // End the program now: no closing steps, nothing saved.
    virtual void EndAtOnce() = 0;
};

// The symbol-filter window, loaded hidden at start-up.
class FilterWindowPort
{
public:
    virtual ~FilterWindowPort() = default;
    // Reads the filter list of the database folder and builds the filter expression.
    virtual void Load(const std::string& databaseFolder) = 0;
    // The host opened another database: keep the old folder's list there, read the new one's.
    virtual void DatabaseChanged(const std::string& oldFolder, const std::string& newFolder) = 0;
    virtual void Unload() = 0;
};

} // namespace ticksieve

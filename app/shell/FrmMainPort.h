#pragma once
// frmMain as the start-up's main window, with the watch timer Timer1.

#include "ShellPorts.h"

#include <QObject>

class QTimer;

namespace ticksieve {

class frmMain;

class FrmMainPort : public QObject, public MainWindowPort
{
    Q_OBJECT
public:
    explicit FrmMainPort(frmMain& window);

    QTimer* Timer1() const { return timer_; }
    // The desktop's window system, which puts a docked window aside for a run.
    void SetWindowSystem(WindowSystem* windows) { windows_ = windows; }
    // 0 while running; the exit code once the program is to end.
    bool Ending() const { return ending_; }
    int ExitCode() const { return exitCode_; }

    WindowHandle NativeHandle() override;
    void SetSettings(CProgramSettings* settings) override;
    void SetHelpFile(const std::string& path) override;
    void PrepareGridAndLists() override;
    void SetApplyTo(int applyTo) override;
    int ApplyTo() override;
    void SetScanRange(int range) override;
    int ScanRange() override;
    void SetScanRangeNumber(const std::string& text) override;
    int ScanRangeNumber() override;
    void SetAnalysisType(int type) override;
    int AnalysisType() override;
    void SetViewToggles(bool minimiseOnScan, bool includeComments, bool windowInTaskbar) override;
    bool MinimiseOnScan() override;
    bool IncludeComments() override;
    bool WindowInTaskbar() override;
    void SetGridMode(const std::string& mode) override;
    void SetEditorLayout(EditorMode mode) override;
    std::string FormulaText() override;
    std::vector<std::string> GridLines() override;
    std::optional<int> SelectedApplyToButton() override;
    std::optional<int> SelectedRangeButton() override;
    bool ExploreSelected() override;
    void ShowWindow() override;
    void Minimise() override;
    void ProcessPendingEvents() override;
    void SetTimerEnabled(bool on) override;
    void SetClipboardText(const std::string& text) override;
    void ShowExclamation(const std::string& caption, const std::string& text) override;
    std::string Today() override;
    void Quit() override;
    void EndAtOnce() override;

    const std::string& HelpFile() const { return helpFile_; }

private:
    frmMain& window_;
    QTimer* timer_;
    WindowSystem* windows_ = nullptr;
    std::string helpFile_;
    bool ending_ = false;
    int exitCode_ = 0;
};

} // namespace ticksieve

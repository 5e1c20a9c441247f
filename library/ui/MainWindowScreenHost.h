#pragma once

#include "ScreenHost.h"

#include <string>

namespace ticksieve {

// Lets the scan library work on a main window that offers CurrentScreen(), LoadScreen(const ScreenState&),
// SetScanNumbers() and SetScanName().
template <class MainWindow> class MainWindowScreenHost : public ScreenHost
{
public:
    explicit MainWindowScreenHost(MainWindow& window) : window_(window) {}

    ScreenState CurrentScreen() const override { return window_.CurrentScreen(); }
    void LoadScreen(const ScreenState& screen) override { window_.LoadScreen(screen); }
    void SetScanNumbers(std::optional<std::int32_t> recordNumber) override { window_.SetScanNumbers(recordNumber); }
    void SetScanName(const std::string& name) override { window_.SetScanName(name); }

private:
    MainWindow& window_;
};

} // namespace ticksieve

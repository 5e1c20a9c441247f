#pragma once

#include "ScreenHost.h"

#include <QString>

#include <string>

namespace ticksieve {

// Lets the scan library work on a main window that offers CurrentScreen(),
// LoadScreen(const ScreenState&), Conditions() and a ScanName setter.
template <class MainWindow> class MainWindowScreenHost : public ScreenHost
{
public:
    explicit MainWindowScreenHost(MainWindow& window) : window_(window) {}

    ScreenState CurrentScreen() const override { return window_.CurrentScreen(); }
    void LoadScreen(const ScreenState& screen) override { window_.LoadScreen(screen); }
    void SetScanNumbers(std::optional<std::int32_t> recordNumber) override
    {
        if constexpr (requires { window_.SetScanNumbers(recordNumber); }) {
            window_.SetScanNumbers(recordNumber);
        } else {
            for (auto& row : window_.Conditions().Rows)
                row.ScanNumber = recordNumber;
        }
    }
    void SetScanName(const std::string& name) override
    {
        if constexpr (requires { window_.SetScanName(name); })
            window_.SetScanName(name);
        else
            window_.SetScanName(QString::fromStdString(name));
    }

private:
    MainWindow& window_;
};

} // namespace ticksieve

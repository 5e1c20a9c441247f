#pragma once

#include "ScreenState.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ticksieve {

// What the scan library needs from the main window.
class ScreenHost
{
public:
    virtual ~ScreenHost() = default;
    virtual ScreenState CurrentScreen() const = 0;
    virtual void LoadScreen(const ScreenState& screen) = 0;
    // Writes field 21 of every condition row: the record number after a save, empty after a deletion.
    virtual void SetScanNumbers(std::optional<std::int32_t> recordNumber) = 0;
    virtual void SetScanName(const std::string& name) = 0;
};

} // namespace ticksieve

#pragma once

#include <string_view>

namespace ticksieve {

enum class StartMode
{
    Normal,          // show the main window
    RemoveToolEntry, // "U": take TickSieve off the host's Tools menu, then end
    UpgradeLibrary,  // "I": upgrade the scan library file, then end
};

// The whole argument text decides, compared exactly: "u" or "U 1" start normally.
StartMode ModeFor(std::string_view argumentText);

} // namespace ticksieve

#include "CommandLine.h"

namespace ticksieve {

StartMode ModeFor(std::string_view argumentText)
{
    if (argumentText == "U")
        return StartMode::RemoveToolEntry;
    if (argumentText == "I")
        return StartMode::UpgradeLibrary;
    return StartMode::Normal;
}

} // namespace ticksieve

#pragma once
// The host's list of user tools (its Tools menu), kept in its own settings branch:
// "Count", then per tool i the values i"Name", i"Command", i"Args", i"InitDir", i"PromptForArgs".

#include "ProgramSettings.h"

#include <string>
#include <vector>

namespace ticksieve::standin {

struct CustomTool
{
    std::string Name;
    std::string Command;
    std::string Args;
    std::string InitDir;
    bool PromptForArgs = false;
};

// Points `settings` at the host's branch: current user, SOFTWARE\TJP\Broker, section "Custom Tools".
void UseCustomToolsBranch(CProgramSettings& settings);

// The tools 0 .. Count-1; a damaged "Count" (not a number, negative) reads as no tools, and the
// list ends at the first tool without a name.
std::vector<CustomTool> ReadCustomTools(CProgramSettings& settings);

// Appends `tool` unless a tool of the same name (letter case aside) is listed; returns true when added.
bool AddCustomTool(CProgramSettings& settings, const CustomTool& tool);

} // namespace ticksieve::standin

#pragma once

#include "ProgramSettings.h"

namespace ticksieve {

// Points `settings` at the host's Tools-menu list: current user, SOFTWARE\TJP\Broker, "Custom Tools".
void UseHostToolsBranch(CProgramSettings& settings);

// Removes TickSieve's entry (the first whose name, lower-cased, is "ticksieve" or "tick sieve")
// from the host's Tools-menu list and moves the following entries up. Returns false when the list
// holds no such entry or the list is damaged (a count or flag that is no number); values already
// rewritten then stay rewritten.
bool RemoveCustomToolEntry(CProgramSettings& settings);

} // namespace ticksieve

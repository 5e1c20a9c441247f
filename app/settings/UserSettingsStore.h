#pragma once

#include "SettingsStore.h"

#include <memory>

namespace ticksieve {

// The system's own settings store: the registry on Windows, the XDG configuration
// files elsewhere.
std::unique_ptr<SettingsStore> CreateUserSettingsStore();

} // namespace ticksieve

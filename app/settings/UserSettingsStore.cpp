#include "UserSettingsStore.h"

#ifdef _WIN32
#include "RegistryStore.h"
#else
#include "FileSettingsStore.h"
#endif

namespace ticksieve {

std::unique_ptr<SettingsStore> CreateUserSettingsStore()
{
#ifdef _WIN32
    return std::make_unique<RegistryStore>();
#else
    return std::make_unique<FileSettingsStore>(XdgStoreFiles());
#endif
}

} // namespace ticksieve

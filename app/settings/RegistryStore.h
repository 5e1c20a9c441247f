#pragma once

#include "SettingsStore.h"

namespace ticksieve {

// The settings store in the Windows registry. Key paths, value names and texts are
// UTF-8 inside the program and UTF-16 in the registry (the wide calls), so any text
// survives; text sizes are counted in UTF-16 characters.
class RegistryStore : public SettingsStore
{
public:
    StoreCode OpenKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key) override;
    StoreCode CreateKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key) override;
};

} // namespace ticksieve

#pragma once

#include "SettingsMessageSink.h"
#include "SettingsStore.h"

#include <cstdint>
#include <string>
#include <variant>

namespace ticksieve {

// A value as the store holds it: nothing, text, or a 32-bit number.
using StoredValue = std::variant<std::monostate, std::string, std::int32_t>;

// Reads and writes named values of one branch and section of the settings store.
// The key of every access is MainBranch\RegBase\Program\section; each operation opens
// and closes its key, so nothing is cached between operations.
class CProgramSettings
{
public:
    CProgramSettings(SettingsStore& store, SettingsMessageSink& messages);

    const std::string& MainBranch() const { return mainBranch_; }
    void SetMainBranch(std::string value) { mainBranch_ = std::move(value); }
    const std::string& Program() const { return program_; }
    void SetProgram(std::string value) { program_ = std::move(value); }
    const std::string& RegBase() const { return regBase_; }
    void SetRegBase(std::string value) { regBase_ = std::move(value); }
    ticksieve::RootKey RootKey() const { return rootKey_; }
    void SetRootKey(ticksieve::RootKey value) { rootKey_ = value; }
    const std::string& section() const { return section_; }
    void SetSection(std::string value) { section_ = std::move(value); }

    // The value `key` as text (a number as its decimal text); `defaultValue` when the
    // value or its key is missing or the stored text is empty.
    std::string ReadEntry(const std::string& key, const std::string& defaultValue);
    // Stores text, creating the key path when needed.
    void WriteEntry(const std::string& key, const std::string& value);
    // Stores a 32-bit number, creating the key path when needed.
    void WriteDWordEntry(const std::string& key, std::int32_t value);

    // The key path every access uses.
    std::string KeyPath() const;

private:
    enum class Kind
    {
        Text,
        DWord
    };

    StoredValue GetKeyValue(ticksieve::RootKey root, const std::string& path, const std::string& name);
    void SetKeyValue(ticksieve::RootKey root, const std::string& path, const std::string& name,
                     const StoredValue& value, Kind kind);
    void Report(const std::string& operation);

    SettingsStore& store_;
    SettingsMessageSink& messages_;
    std::string mainBranch_ = "SOFTWARE";
    std::string program_;
    std::string regBase_;
    ticksieve::RootKey rootKey_ = ticksieve::RootKey::LocalMachine;
    std::string section_ = "Settings";
};

} // namespace ticksieve

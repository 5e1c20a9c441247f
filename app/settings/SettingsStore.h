#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ticksieve {

// The predefined root a key path hangs under. The numbers are the registry's own
// root handles, so that a stored root reads the same on every system.
enum class RootKey : std::uint32_t
{
    CurrentUser = 0x80000001u,
    LocalMachine = 0x80000002u,
};

enum class ValueKind
{
    Text,  // zero-terminated single-byte text (the terminating zero may be missing)
    DWord, // 32-bit number
    Other, // anything else another program may have stored
};

struct ValueInfo
{
    ValueKind Kind = ValueKind::Other;
    std::size_t Size = 0; // in the store's characters; a text's terminating zero counts
};

// 0 is success; anything else is the store's own failure number (a missing key or
// value, no access). Such failures are part of normal operation and never reported.
using StoreCode = long;
constexpr StoreCode StoreOk = 0;

// A failure the store cannot express as a code (the disk is full, an I/O error):
// the settings class reports these to the user.
class SettingsError : public std::runtime_error
{
public:
    SettingsError(long number, const std::string& description) : std::runtime_error(description), number_(number) {}
    long Number() const { return number_; }

private:
    long number_;
};

// An open key. Closing it is destroying it.
class SettingsKey
{
public:
    virtual ~SettingsKey() = default;
    virtual StoreCode QueryValue(const std::string& name, ValueInfo& info) = 0;
    // Reads at most `size` characters: the stored text, with its terminating zero
    // when it has one. Texts are UTF-8 inside the program.
    virtual StoreCode ReadText(const std::string& name, std::size_t size, std::string& text) = 0;
    virtual StoreCode ReadDWord(const std::string& name, std::int32_t& value) = 0;
    // `bytes` is stored as text exactly, a terminating zero included when present.
    virtual StoreCode SetText(const std::string& name, const std::string& bytes) = 0;
    virtual StoreCode SetDWord(const std::string& name, std::int32_t value) = 0;
};

// A hierarchical key/value store: keys named by backslash-separated paths under a root.
class SettingsStore
{
public:
    virtual ~SettingsStore() = default;
    // Opens an existing key with the rights to read and set values.
    virtual StoreCode OpenKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key) = 0;
    // Opens a key, creating it and every missing key above it.
    virtual StoreCode CreateKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key) = 0;
};

// The parts of a key path. Empty parts (a trailing backslash, two in a row) name no key
// of their own, so "Settings" and "Settings\" are the same key.
std::vector<std::string> KeyPathParts(const std::string& path);

// The path joined again from its parts: the one spelling a store keeps.
std::string NormalKeyPath(const std::string& path);

// Key paths and value names compare without regard to ASCII letter case, as in the registry.
bool SameStoreName(const std::string& a, const std::string& b);

} // namespace ticksieve

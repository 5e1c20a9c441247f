/*
 * Keeps settings in nested maps that a test can fill and inspect directly. OpenKey and CreateKey
 * hand out an OpenedKey that refers to the stored map itself, so a write through it shows in Keys
 * at once. Each store or key operation calls MaybeThrow before it touches an entry, which lets a
 * test make a chosen step fail.
 */
#pragma once

#include "SettingsStore.h"

#include <map>
#include <optional>
#include <string>

namespace ticksieve::test {

// An in-memory store that records the keys asked for and can be told to fail.
class MemoryStore : public SettingsStore
{
public:
    // Kind decides which field counts: Bytes for text, Number for a DWord.
    struct Entry
    {
        ValueKind Kind = ValueKind::Text;
        std::string Bytes;
        std::int32_t Number = 0;
    };
    using Key = std::map<std::string, Entry>;

    std::map<std::pair<RootKey, std::string>, Key> Keys; // by root and the path exactly as given
    std::optional<std::pair<RootKey, std::string>> LastPath;
    // While not StoreOk, OpenKey returns this for every path, even one present in Keys.
    StoreCode OpenFailure = StoreOk;
    StoreCode CreateFailure = StoreOk;
    // Name of the operation that throws ("OpenKey", "QueryValue", "ReadText", ...).
    std::string ThrowIn;
    bool ThrowOutOfMemory = false;

    void Put(RootKey root, const std::string& path, const std::string& name, Entry entry)
    {
        // Creates the key when the path is new and replaces an entry of the same name.
        Keys[{root, path}][name] = std::move(entry);
    }

    StoreCode OpenKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key) override
    {
        // Noted before any failure, so a test can check the path asked for even when opening
        // fails.
        LastPath = {root, path};
        MaybeThrow("OpenKey");
        if (OpenFailure != StoreOk)
            return OpenFailure;
        auto found = Keys.find({root, path});
        // A missing key gives the same code as a missing value in QueryValue, and the caller's
        // pointer stays as it was.
        if (found == Keys.end())
            return 2;
        key = std::make_unique<OpenedKey>(*this, found->second);
        return StoreOk;
    }

    StoreCode CreateKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key) override
    {
        LastPath = {root, path};
        MaybeThrow("CreateKey");
        if (CreateFailure != StoreOk)
            return CreateFailure;
        // Indexing adds an empty key for a new path; an existing key keeps its values.
        key = std::make_unique<OpenedKey>(*this, Keys[{root, path}]);
        return StoreOk;
    }

    void MaybeThrow(const std::string& operation) const
    {
        if (ThrowIn != operation)
            return;
        if (ThrowOutOfMemory)
            throw std::bad_alloc();
        throw SettingsError(5, "Access is denied.");
    }

private:
    class OpenedKey : public SettingsKey
    {
    public:
        OpenedKey(MemoryStore& store, Key& key) : store_(store), key_(key) {}

        StoreCode QueryValue(const std::string& name, ValueInfo& info) override
        {
            store_.MaybeThrow("QueryValue");
            auto found = key_.find(name);
            if (found == key_.end())
                return 2;
            info.Kind = found->second.Kind;
            // Text counts its bytes without a terminator: "abc" has size 3.
            info.Size = found->second.Kind == ValueKind::DWord ? 4 : found->second.Bytes.size();
            return StoreOk;
        }
        StoreCode ReadText(const std::string& name, std::size_t size, std::string& text) override
        {
            store_.MaybeThrow("ReadText");
            // Throws std::out_of_range for an unknown name, so callers ask QueryValue first.
            const Entry& entry = key_.at(name);
            // An exact fit is accepted; 4 bytes with a size of 3 return the code and leave text
            // unchanged.
            if (entry.Bytes.size() > size)
                return 234;
            text = entry.Bytes;
            return StoreOk;
        }
        StoreCode ReadDWord(const std::string& name, std::int32_t& value) override
        {
            store_.MaybeThrow("ReadDWord");
            value = key_.at(name).Number;
            return StoreOk;
        }
        StoreCode SetText(const std::string& name, const std::string& bytes) override
        {
            store_.MaybeThrow("SetText");
            // Replaces the whole entry, so a former DWord becomes text and its number is reset to
            // 0.
            key_[name] = Entry{ValueKind::Text, bytes, 0};
            return StoreOk;
        }
        StoreCode SetDWord(const std::string& name, std::int32_t value) override
        {
            store_.MaybeThrow("SetDWord");
            key_[name] = Entry{ValueKind::DWord, {}, value};
            return StoreOk;
        }

    private:
        MemoryStore& store_;
        // Stays valid while other keys are added, since std::map does not move its elements;
        // erasing this key from Keys would leave it dangling.
        Key& key_;
    };
};

} // namespace ticksieve::test

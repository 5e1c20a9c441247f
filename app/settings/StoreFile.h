#pragma once

#include "SettingsStore.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ticksieve {

// The text file that holds a settings store on systems without a registry:
//
//   [SOFTWARE\ZNT\TickSieve\Settings]
//   ApplyTo=text:0
//   Count=dword:3
//
// A section per key (its whole path), a line per value with its kind spelled out, so
// that text "3" and the number 3 stay apart. "text:" values carry a terminating zero
// that is not written out; "text-unterminated:" values were stored without one. In
// names and texts, "%", control characters and the characters that would end the
// name or section are written as %XX. Lines end with LF; a CR before it is ignored.

struct StoredEntry
{
    std::string Name;
    ValueKind Kind = ValueKind::Text;
    std::string Bytes;       // text: exactly as stored, the terminating zero included
    std::int32_t Number = 0; // dword
};

// Values and Sections grow only through Set and Section, which keep an index of their names (ASCII letters
// folded, as names compare), so that reading or building a file of any size takes time in proportion to it.
struct StoreSection
{
    std::string Path; // normal key path
    std::vector<StoredEntry> Values;

    const StoredEntry* Find(const std::string& name) const;
    void Set(StoredEntry entry);

    std::unordered_map<std::string, std::size_t> IndexOfName;
};

struct StoreDocument
{
    std::vector<StoreSection> Sections;

    const StoreSection* Find(const std::string& path) const;
    StoreSection& Section(const std::string& path);

    std::unordered_map<std::string, std::size_t> IndexOfPath;
    // True when the key exists: it has a section, or a key below it has one.
    bool HasKey(const std::string& path) const;
};

struct ParsedStoreFile
{
    StoreDocument Document;
    std::vector<int> DamagedLines; // 1-based numbers of the lines that could not be read
};

// Reads what can be read; a damaged line (and every value under a damaged section
// line) is left out and listed.
ParsedStoreFile ParseStoreFile(std::string_view content);
std::string WriteStoreFile(const StoreDocument& document);

} // namespace ticksieve

#include "StoreFile.h"

#include <charconv>
#include <optional>

namespace ticksieve {

namespace {

constexpr std::string_view TextTag = "text:";
constexpr std::string_view UnterminatedTextTag = "text-unterminated:";
constexpr std::string_view DWordTag = "dword:";

std::string Escape(std::string_view text, std::string_view special)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%' || special.find(c) != std::string_view::npos) {
            out += '%';
            out += Hex[byte >> 4];
            out += Hex[byte & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

std::optional<std::string> Unescape(std::string_view text)
{
    auto hexValue = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 || byte == 0x7F)
            return std::nullopt; // written files never hold raw control characters
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hexValue(text[i + 1]);
        int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        out += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

std::optional<StoredEntry> ParseValueLine(std::string_view line)
{
    std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return std::nullopt;
    std::optional<std::string> name = Unescape(line.substr(0, equals));
    if (!name)
        return std::nullopt;
    std::string_view rest = line.substr(equals + 1);
    StoredEntry entry;
    entry.Name = std::move(*name);
    if (StartsWith(rest, TextTag) || StartsWith(rest, UnterminatedTextTag)) {
        bool terminated = StartsWith(rest, TextTag);
        std::optional<std::string> bytes =
            Unescape(rest.substr(terminated ? TextTag.size() : UnterminatedTextTag.size()));
        if (!bytes)
            return std::nullopt;
        entry.Kind = ValueKind::Text;
        entry.Bytes = std::move(*bytes);
        if (terminated)
            entry.Bytes += '\0';
        return entry;
    }
    if (StartsWith(rest, DWordTag)) {
        std::string_view digits = rest.substr(DWordTag.size());
        std::int32_t number = 0;
        auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
        if (error != std::errc() || end != digits.data() + digits.size() || digits.empty())
            return std::nullopt;
        entry.Kind = ValueKind::DWord;
        entry.Number = number;
        return entry;
    }
    return std::nullopt;
}

} // namespace

namespace {

// The form under which a name is indexed: names differ only by ASCII letters' case.
std::string Folded(const std::string& name)
{
    std::string folded = name;
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return folded;
}

} // namespace

const StoredEntry* StoreSection::Find(const std::string& name) const
{
    auto it = IndexOfName.find(Folded(name));
    return it == IndexOfName.end() ? nullptr : &Values[it->second];
}

void StoreSection::Set(StoredEntry entry)
{
    auto [it, added] = IndexOfName.try_emplace(Folded(entry.Name), Values.size());
    if (added) {
        Values.push_back(std::move(entry));
        return;
    }
    // The first spelling of a name stays, as in the registry.
    StoredEntry& existing = Values[it->second];
    entry.Name = existing.Name;
    existing = std::move(entry);
}

const StoreSection* StoreDocument::Find(const std::string& path) const
{
    auto it = IndexOfPath.find(Folded(NormalKeyPath(path)));
    return it == IndexOfPath.end() ? nullptr : &Sections[it->second];
}

StoreSection& StoreDocument::Section(const std::string& path)
{
    std::string normal = NormalKeyPath(path);
    auto [it, added] = IndexOfPath.try_emplace(Folded(normal), Sections.size());
    if (added)
        Sections.push_back(StoreSection{std::move(normal), {}, {}});
    return Sections[it->second];
}

bool StoreDocument::HasKey(const std::string& path) const
{
    std::string normal = NormalKeyPath(path);
    if (normal.empty())
        return true; // the root itself
    for (const StoreSection& section : Sections) {
        if (SameStoreName(section.Path, normal))
            return true;
        if (section.Path.size() > normal.size() && section.Path[normal.size()] == '\\' &&
            SameStoreName(section.Path.substr(0, normal.size()), normal))
            return true;
    }
    return false;
}

ParsedStoreFile ParseStoreFile(std::string_view content)
{
    ParsedStoreFile parsed;
    StoreSection* current = nullptr;
    int lineNumber = 0;
    while (!content.empty()) {
        ++lineNumber;
        std::size_t end = content.find('\n');
        std::string_view line = content.substr(0, end);
        content = end == std::string_view::npos ? std::string_view() : content.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.empty() || line.front() == ';' || line.front() == '#')
            continue;
        if (line.front() == '[') {
            std::optional<std::string> path;
            if (line.size() >= 2 && line.back() == ']')
                path = Unescape(line.substr(1, line.size() - 2));
            if (!path) {
                parsed.DamagedLines.push_back(lineNumber);
                current = nullptr;
                continue;
            }
            current = &parsed.Document.Section(*path);
            continue;
        }
        std::optional<StoredEntry> entry = ParseValueLine(line);
        if (!entry || !current) {
            parsed.DamagedLines.push_back(lineNumber);
            continue;
        }
        current->Set(std::move(*entry));
    }
    return parsed;
}

std::string WriteStoreFile(const StoreDocument& document)
{
    std::string out = "; Settings store: [key path], then name=kind:value per value.\n";
    for (const StoreSection& section : document.Sections) {
        out += "\n[" + Escape(section.Path, "[]") + "]\n";
        for (const StoredEntry& entry : section.Values) {
            out += Escape(entry.Name, "=[];#");
            out += '=';
            if (entry.Kind == ValueKind::DWord) {
                out += DWordTag;
                out += std::to_string(entry.Number);
            } else if (!entry.Bytes.empty() && entry.Bytes.back() == '\0') {
                out += TextTag;
                out += Escape(std::string_view(entry.Bytes).substr(0, entry.Bytes.size() - 1), "");
            } else {
                out += UnterminatedTextTag;
                out += Escape(entry.Bytes, "");
            }
            out += '\n';
        }
    }
    return out;
}

} // namespace ticksieve

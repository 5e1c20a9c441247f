#include "CustomToolEntry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <string>

namespace ticksieve {
namespace {

std::optional<std::int32_t> WholeNumber(const std::string& text)
{
    std::int32_t value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && *begin == ' ')
        ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || begin == end)
        return std::nullopt;
    while (ptr != end && *ptr == ' ')
        ++ptr;
    return ptr == end ? std::optional<std::int32_t>(value) : std::nullopt;
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Name(std::int32_t i, const char* value)
{
    return std::to_string(i) + value;
}

} // namespace

void UseHostToolsBranch(CProgramSettings& settings)
{
    settings.SetRootKey(RootKey::CurrentUser);
    settings.SetMainBranch("SOFTWARE");
    settings.SetRegBase("TJP");
    settings.SetProgram("Broker");
    settings.SetSection("Custom Tools");
}

bool RemoveCustomToolEntry(CProgramSettings& settings)
{
    const auto count = WholeNumber(settings.ReadEntry("Count", "0"));
    if (!count)
        return false;
    const std::int32_t n = *count;
    std::int32_t i = 0;
    for (; i < n; ++i) {
        const std::string name = Lower(settings.ReadEntry(Name(i, "Name"), ""));
        if (name == "ticksieve" || name == "tick sieve")
            break;
    }
    if (i >= n)
        return false;

    settings.WriteDWordEntry("Count", n - 1);
    std::string current = settings.ReadEntry(Name(i, "Name"), "");
    while (!current.empty()) {
        for (const char* value : {"Args", "Command", "InitDir", "Name"})
            settings.WriteEntry(Name(i, value), settings.ReadEntry(Name(i + 1, value), ""));
        const auto prompt = WholeNumber(settings.ReadEntry(Name(i + 1, "PromptForArgs"), "0"));
        if (!prompt)
            return false;
        settings.WriteDWordEntry(Name(i, "PromptForArgs"), *prompt);
        ++i;
        current = settings.ReadEntry(Name(i + 1, "Name"), "");
    }
    return true;
}

} // namespace ticksieve

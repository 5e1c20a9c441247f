#include "SettingsStore.h"

#include <algorithm>

namespace ticksieve {

std::vector<std::string> KeyPathParts(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty())
                parts.push_back(std::move(part));
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

std::string NormalKeyPath(const std::string& path)
{
    std::string joined;
    for (const std::string& part : KeyPathParts(path)) {
        if (!joined.empty())
            joined += '\\';
        joined += part;
    }
    return joined;
}

bool SameStoreName(const std::string& a, const std::string& b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](char x, char y) { return lower(x) == lower(y); });
}

} // namespace ticksieve

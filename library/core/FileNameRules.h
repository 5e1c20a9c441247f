#pragma once

#include <string_view>

namespace ticksieve {

// Scan and folder names: not empty, not starting with a digit, and made only of
// letters A-Z and a-z, digits, space and ! # $ % & ' ( ) - / _ { } ~ @.
constexpr bool IsValidFileName(std::string_view name)
{
    if (name.empty() || (name.front() >= '0' && name.front() <= '9'))
        return false;
    constexpr std::string_view kPunctuation = " !#$%&'()-/_{}~@";
    for (char c : name) {
        const bool letterOrDigit = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && kPunctuation.find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

} // namespace ticksieve

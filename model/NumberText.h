#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ticksieve {

// Numbers as the formula and the stored options write them: "." as decimal
// separator whatever the user's locale, no grouping.

// The number a text holds: optional spaces around an optional sign, digits with
// an optional "." and an optional exponent ("12", "-1.5", " .5 ", "2e3").
// Empty when the text is not a number.
std::optional<double> ParseNumber(std::string_view text);

inline bool IsNumericText(std::string_view text)
{
    return ParseNumber(text).has_value();
}

// Shortest general decimal form with up to 15 significant digits:
// 5, 2.5, 1.05, 0.95, -3.
std::string FormatNumber(double value);

} // namespace ticksieve

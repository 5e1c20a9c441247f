#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace ticksieve {

struct Rgb
{
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// A stretch of characters drawn in one colour, with or without emphasis.
struct StyleRun
{
    int start = 0; // UTF-16 code units from the start of the text
    int length = 0;
    Rgb colour;
    bool emphasis = false;
    bool operator==(const StyleRun&) const = default;
};

inline constexpr Rgb kDefaultColour{0, 0, 0};
inline constexpr Rgb kNumberColour{255, 0, 255};
inline constexpr Rgb kFunctionColour{0, 0, 255};
inline constexpr Rgb kQuoteColour{255, 0, 255};

// Colouring of a formula: numbers, reserved words (with emphasis), operators,
// functions, then quoted texts, each group painting over the ones before it.
// Keywords are found ignoring case, also inside longer words; a run goes on
// over following characters that occur in the keyword itself, and the next
// search for the same keyword starts two characters after the last find.
// The result is the final appearance of every character as ordered, merged
// runs; characters that keep the default appearance (black, no emphasis) are
// in no run.
std::vector<StyleRun> HighlightRuns(std::u16string_view text);

} // namespace ticksieve

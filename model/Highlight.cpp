#include "Highlight.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace ticksieve {
namespace {

struct Keyword
{
    std::u16string_view Text;
    std::uint8_t Layer; // 1 numbers, 2 reserved words, 3 operators, 4 functions: a higher layer wins
};

constexpr Keyword kKeywords[] = {
    {u"1", 1}, {u"2", 1}, {u"3", 1}, {u"4", 1}, {u"5", 1}, {u"6", 1}, {u"7", 1}, {u"8", 1}, {u"9", 1}, {u"0", 1},
    {u".", 1},

    {u"Filter", 2}, {u"Open", 2}, {u"High", 2}, {u"Low", 2}, {u"Close", 2}, {u"Average", 2}, {u"Volume", 2},
    {u"Buy", 2}, {u"Sell", 2}, {u"True", 2}, {u"False", 2}, {u"AND", 2}, {u"OR", 2}, {u"Array1", 2},
    {u"Array2", 2}, {u"OpenInt", 2},

    {u"=", 3}, {u"+", 3}, {u"/", 3}, {u"-", 3}, {u"*", 3}, {u"(", 3}, {u")", 3}, {u">", 3}, {u"<", 3}, {u"!", 3},

    {u"AMA", 4}, {u"AMA2", 4}, {u"TEMA", 4}, {u"Wilders", 4}, {u"AddColumn", 4}, {u"BarsSince", 4},
    {u"MarketID", 4}, {u"GroupID", 4}, {u"SectorID", 4}, {u"IndustryID", 4}, {u"InWatchList", 4},
    {u"adline", 4}, {u"ADX", 4}, {u"CCIa", 4}, {u"Chaikin", 4}, {u"MACD", 4}, {u"Signal", 4}, {u"MA", 4},
    {u"MDI", 4}, {u"NVI", 4}, {u"OBV", 4}, {u"PDI", 4}, {u"ROC", 4}, {u"RSIa", 4}, {u"SAR", 4},
    {u"StochD", 4}, {u"TRIN", 4}, {u"TRIX", 4}, {u"Ultimate", 4}, {u"MFI", 4}, {u"OSCP", 4}, {u"OSCV", 4},
    {u"BBANDBOT", 4}, {u"BBANDTOP", 4}, {u"RMI", 4}, {u"RWI", 4}, {u"StochK", 4}, {u"ATR", 4}, {u"Cross", 4},
    {u"Ref", 4}, {u"AccDist", 4}, {u"LLV", 4}, {u"LastValue", 4}, {u"HHV", 4}, {u"EMA", 4}, {u"WMA", 4},
    {u"DEMA", 4},
};
constexpr std::size_t kKeywordCount = std::size(kKeywords);

struct Appearance
{
    Rgb Colour;
    bool Emphasis = false;
    bool operator==(const Appearance&) const = default;
};

constexpr Appearance kLayerAppearance[] = {
    {kDefaultColour, false},  // untouched
    {kNumberColour, false},   // numbers
    {kDefaultColour, true},   // reserved words
    {kDefaultColour, false},  // operators
    {kFunctionColour, false}, // functions
};
constexpr Appearance kQuoteAppearance{kQuoteColour, false};
constexpr Appearance kDefaultAppearance{kDefaultColour, false};

constexpr char16_t Fold(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// Keywords by the folded first character, so each position checks only the few that can start there.
struct KeywordIndex
{
    std::array<std::vector<std::uint8_t>, 128> ByFirst;
    KeywordIndex()
    {
        for (std::size_t w = 0; w < kKeywordCount; ++w)
            ByFirst[Fold(kKeywords[w].Text.front())].push_back(static_cast<std::uint8_t>(w));
    }
};

bool MatchesAt(std::u16string_view text, std::size_t at, std::u16string_view word)
{
    if (word.size() > text.size() - at)
        return false;
    for (std::size_t j = 0; j < word.size(); ++j)
        if (Fold(text[at + j]) != Fold(word[j]))
            return false;
    return true;
}

// Quoted texts: from a double quote through the next one. The search for the
// next opening quote resumes two characters after the closing one.
void MarkQuotes(std::u16string_view text, std::vector<bool>& quoted)
{
    const std::size_t n = text.size();
    std::size_t p = text.find(u'"');
    while (p != std::u16string_view::npos) {
        std::size_t e = p + 1;
        while (e < n && text[e] == u'"')
            ++e;
        std::fill(quoted.begin() + static_cast<std::ptrdiff_t>(p), quoted.begin() + static_cast<std::ptrdiff_t>(e),
                  true);
        if (p + 1 >= n)
            return;
        const std::size_t close = text.find(u'"', p + 1);
        const std::size_t end = close == std::u16string_view::npos ? n : close + 1;
        std::fill(quoted.begin() + static_cast<std::ptrdiff_t>(p + 1),
                  quoted.begin() + static_cast<std::ptrdiff_t>(end), true);
        if (close == std::u16string_view::npos || close + 2 >= n)
            return;
        p = text.find(u'"', close + 2);
    }
}

} // namespace

std::vector<StyleRun> HighlightRuns(std::u16string_view text)
{
    static const KeywordIndex index;
    const std::size_t n = text.size();

    // The keyword passes are done in one scan: within a pass every find paints
    // the same appearance, and a later pass always wins, so each character ends
    // with the highest layer that covers it. Per keyword the scan keeps where
    // its next search may start and where its last run ended.
    std::vector<std::uint8_t> layer(n, 0);
    std::array<std::size_t, kKeywordCount> searchFrom{};
    std::array<std::size_t, kKeywordCount> runEnd{};
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t c = Fold(text[i]);
        if (c >= 128)
            continue;
        for (const std::uint8_t w : index.ByFirst[c]) {
            const Keyword& keyword = kKeywords[w];
            if (i < searchFrom[w] || !MatchesAt(text, i, keyword.Text))
                continue;
            // A find inside the last run of the same keyword ends where that run ended.
            const std::size_t occurrenceEnd = i + keyword.Text.size();
            std::size_t end = runEnd[w];
            if (occurrenceEnd > end) {
                end = occurrenceEnd;
                while (end < n && keyword.Text.find(text[end]) != std::u16string_view::npos)
                    ++end;
            }
            for (std::size_t j = std::max(i, runEnd[w]); j < end; ++j)
                layer[j] = std::max(layer[j], keyword.Layer);
            runEnd[w] = end;
            searchFrom[w] = i + 2;
        }
    }

    std::vector<bool> quoted(n, false);
    MarkQuotes(text, quoted);

    std::vector<StyleRun> runs;
    std::size_t start = 0;
    while (start < n) {
        const Appearance look = quoted[start] ? kQuoteAppearance : kLayerAppearance[layer[start]];
        std::size_t end = start + 1;
        while (end < n && (quoted[end] ? kQuoteAppearance : kLayerAppearance[layer[end]]) == look)
            ++end;
        if (!(look == kDefaultAppearance))
            runs.push_back({static_cast<int>(start), static_cast<int>(end - start), look.Colour, look.Emphasis});
        start = end;
    }
    return runs;
}

} // namespace ticksieve

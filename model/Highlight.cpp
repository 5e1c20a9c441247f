#include "Highlight.h"

#include <algorithm>
#include <array>
#include <span>
#include <string_view>

namespace ticksieve {
namespace {

struct Keyword
{
    std::u16string_view Text;
    std::uint8_t Layer; // 1 numbers, 2 reserved words, 3 operators, 4 functions: a higher layer wins
};

constexpr Keyword kKeywords[] = {
    {u"1", 1},         {u"2", 1},       {u"3", 1},        {u"4", 1},          {u"5", 1},           {u"6", 1},
    {u"7", 1},         {u"8", 1},       {u"9", 1},        {u"0", 1},          {u".", 1},

    {u"Filter", 2},    {u"Open", 2},    {u"High", 2},     {u"Low", 2},        {u"Close", 2},       {u"Average", 2},
    {u"Volume", 2},    {u"Buy", 2},     {u"Sell", 2},     {u"True", 2},       {u"False", 2},       {u"AND", 2},
    {u"OR", 2},        {u"Array1", 2},  {u"Array2", 2},   {u"OpenInt", 2},

    {u"=", 3},         {u"+", 3},       {u"/", 3},        {u"-", 3},          {u"*", 3},           {u"(", 3},
    {u")", 3},         {u">", 3},       {u"<", 3},        {u"!", 3},

    {u"AMA", 4},       {u"AMA2", 4},    {u"TEMA", 4},     {u"Wilders", 4},    {u"AddColumn", 4},   {u"BarsSince", 4},
    {u"MarketID", 4},  {u"GroupID", 4}, {u"SectorID", 4}, {u"IndustryID", 4}, {u"InWatchList", 4}, {u"adline", 4},
    {u"ADX", 4},       {u"CCIa", 4},    {u"Chaikin", 4},  {u"MACD", 4},       {u"Signal", 4},      {u"MA", 4},
    {u"MDI", 4},       {u"NVI", 4},     {u"OBV", 4},      {u"PDI", 4},        {u"ROC", 4},         {u"RSIa", 4},
    {u"SAR", 4},       {u"StochD", 4},  {u"TRIN", 4},     {u"TRIX", 4},       {u"Ultimate", 4},    {u"MFI", 4},
    {u"OSCP", 4},      {u"OSCV", 4},    {u"BBANDBOT", 4}, {u"BBANDTOP", 4},   {u"RMI", 4},         {u"RWI", 4},
    {u"StochK", 4},    {u"ATR", 4},     {u"Cross", 4},    {u"Ref", 4},        {u"AccDist", 4},     {u"LLV", 4},
    {u"LastValue", 4}, {u"HHV", 4},     {u"EMA", 4},      {u"WMA", 4},        {u"DEMA", 4},
};
constexpr std::size_t kKeywordCount = std::size(kKeywords);

struct Appearance
{
    Rgb Colour;
    bool Emphasis = false;
};

// What each layer looks like; a quoted text (layer 5) covers everything under it.
constexpr std::uint8_t kQuoted = 5;
constexpr Appearance kLayerAppearance[] = {
    {kDefaultColour, false},  // untouched
    {kNumberColour, false},   // numbers
    {kDefaultColour, true},   // reserved words
    {kDefaultColour, false},  // operators
    {kFunctionColour, false}, // functions
    {kQuoteColour, false},    // quoted texts
};
// Layers that look alike share a class, so that their runs merge (numbers and quoted texts are both
// magenta); class 0 is the default look.
constexpr std::uint8_t kLookClass[] = {0, 1, 2, 0, 3, 1};

constexpr char16_t Fold(char16_t c)
{
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

// Keywords by their folded first one or two characters, so that each position
// checks only the few keywords that can start there.
class KeywordIndex
{
public:
    KeywordIndex()
    {
        std::vector<std::uint16_t> counts(kPairs, 0);
        for (std::size_t w = 0; w < kKeywordCount; ++w) {
            const std::u16string_view text = kKeywords[w].Text;
            canStart_[Fold(text[0])] = true;
            if (text.size() == 1)
                single_[Fold(text[0])].push_back(static_cast<std::uint8_t>(w));
            else
                ++counts[Pair(text[0], text[1])];
        }
        pairStart_.assign(kPairs + 1, 0);
        for (std::size_t p = 0; p < kPairs; ++p)
            pairStart_[p + 1] = static_cast<std::uint16_t>(pairStart_[p] + counts[p]);
        pairWords_.resize(pairStart_[kPairs]);
        std::vector<std::uint16_t> next(pairStart_.begin(), pairStart_.end() - 1);
        for (std::size_t w = 0; w < kKeywordCount; ++w) {
            const std::u16string_view text = kKeywords[w].Text;
            if (text.size() > 1)
                pairWords_[next[Pair(text[0], text[1])]++] = static_cast<std::uint8_t>(w);
        }
    }

    // Precondition: the characters are folded and below 128.
    bool CanStart(char16_t first) const { return canStart_[first]; }
    const std::vector<std::uint8_t>& Single(char16_t first) const { return single_[first]; }
    std::span<const std::uint8_t> Starting(char16_t first, char16_t second) const
    {
        const std::size_t p = Pair(first, second);
        return {pairWords_.data() + pairStart_[p], static_cast<std::size_t>(pairStart_[p + 1] - pairStart_[p])};
    }

private:
    static constexpr std::size_t kPairs = std::size_t{128} * 128;
    static std::size_t Pair(char16_t first, char16_t second) { return Fold(first) * 128u + Fold(second); }

    std::array<bool, 128> canStart_{};
    std::array<std::vector<std::uint8_t>, 128> single_;
    std::vector<std::uint16_t> pairStart_;
    std::vector<std::uint8_t> pairWords_;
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
void MarkQuotes(std::u16string_view text, std::vector<std::uint8_t>& layer)
{
    const std::size_t n = text.size();
    auto mark = [&layer](std::size_t from, std::size_t to) {
        std::fill(layer.begin() + static_cast<std::ptrdiff_t>(from), layer.begin() + static_cast<std::ptrdiff_t>(to),
                  kQuoted);
    };
    std::size_t p = text.find(u'"');
    while (p != std::u16string_view::npos) {
        std::size_t e = p + 1;
        while (e < n && text[e] == u'"')
            ++e;
        mark(p, e);
        if (p + 1 >= n)
            return;
        const std::size_t close = text.find(u'"', p + 1);
        mark(p + 1, close == std::u16string_view::npos ? n : close + 1);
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
    auto paint = [&](std::size_t w, std::size_t i) {
        const Keyword& keyword = kKeywords[w];
        if (i < searchFrom[w] || !MatchesAt(text, i, keyword.Text))
            return;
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
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t first = Fold(text[i]);
        if (first >= 128 || !index.CanStart(first))
            continue;
        for (const std::uint8_t w : index.Single(first))
            paint(w, i);
        if (i + 1 < n) {
            const char16_t second = Fold(text[i + 1]);
            if (second < 128)
                for (const std::uint8_t w : index.Starting(first, second))
                    paint(w, i);
        }
    }

    MarkQuotes(text, layer);

    std::vector<StyleRun> runs;
    std::size_t start = 0;
    while (start < n) {
        const std::uint8_t look = kLookClass[layer[start]];
        std::size_t end = start + 1;
        while (end < n && kLookClass[layer[end]] == look)
            ++end;
        if (look != 0) {
            const Appearance& a = kLayerAppearance[layer[start]];
            runs.push_back({static_cast<int>(start), static_cast<int>(end - start), a.Colour, a.Emphasis});
        }
        start = end;
    }
    return runs;
}

} // namespace ticksieve

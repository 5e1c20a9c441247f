#include "FilterExpression.h"

#include "TextRoutines.h"

namespace ticksieve {
namespace {

constexpr std::string_view IncludeSeparator = "\r\nOR ";
constexpr std::string_view ExcludeSeparator = "\r\nAND ";

} // namespace

std::string QuotedAflName(std::string_view name)
{
    const std::string doubled = DoubleApostrophes(name);
    std::string out = "\"";
    out.reserve(doubled.size() + 2);
    for (const char c : doubled) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        default:
            if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F)
                out += c;
        }
    }
    out += '"';
    return out;
}

std::string FilterTerm(TermStyle style, int section, bool include, std::string_view name, int watchlist)
{
    if (section == WatchlistsSection) {
        std::string term = "InWatchList(" + std::to_string(watchlist) + (include ? ") == 1" : ") == 0");
        if (style == TermStyle::LoadTime)
            term += ' ';
        return term;
    }
    std::string term(SectionInfo(section).Function);
    // The save-time pass of the non-market categories writes a second space before the operator.
    term += (style == TermStyle::SaveTime && section != MarketsSection) ? "(1)  " : "(1) ";
    term += include ? "== " : "!= ";
    term += QuotedAflName(name);
    return term;
}

void FilterExpressionBuilder::Add(int section, int watchlist, std::string_view name, int state)
{
    if (state == StateInclude) {
        include_ += FilterTerm(style_, section, true, name, watchlist);
        include_ += IncludeSeparator;
    } else if (state == StateExclude) {
        exclude_ += FilterTerm(style_, section, false, name, watchlist);
        exclude_ += ExcludeSeparator;
    }
}

std::string FilterExpressionBuilder::Expression() const
{
    const std::string_view includes =
        std::string_view(include_).substr(0, include_.empty() ? 0 : include_.size() - IncludeSeparator.size());
    const std::string_view excludes =
        std::string_view(exclude_).substr(0, exclude_.empty() ? 0 : exclude_.size() - ExcludeSeparator.size());
    if (!include_.empty() && !exclude_.empty())
        return "(( " + std::string(includes) + " )\r\nAND ( " + std::string(excludes) + " ))";
    if (!include_.empty())
        return "( " + std::string(includes) + " )";
    if (!exclude_.empty())
        return "( " + std::string(excludes) + " )";
    return {};
}

std::string BuildFilterExpression(const FilterList& list, TermStyle style)
{
    FilterExpressionBuilder builder(style);
    for (int s = 0; s < FilterSectionCount; ++s) {
        const auto& entries = list.Categories[static_cast<std::size_t>(s)].Entries;
        for (std::size_t n = 0; n < entries.size(); ++n) {
            int number = static_cast<int>(n);
            if (style == TermStyle::SaveTime)
                number = KeyNumber(entries[n].Key).value_or(number);
            builder.Add(s, number, entries[n].Text, entries[n].State);
        }
    }
    return builder.Expression();
}

} // namespace ticksieve

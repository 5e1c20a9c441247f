#pragma once

#include "FilterList.h"

#include <string>
#include <string_view>

namespace ticksieve {

// The filter term is built while the list file is read and again while it is written. The two passes write
// slightly different (equally valid) text for the same choice; both forms are kept because a stored scan
// carries the text it was saved with.
enum class TermStyle
{
    LoadTime,
    SaveTime
};

// The name as an AFL text literal: apostrophes doubled, then put between double quotes. Characters that would
// end the literal or change its meaning (double quote, backslash, tab, line feed) are written as AFL escape
// sequences and other control characters are left out, so no name can add code to the formula.
std::string QuotedAflName(std::string_view name);

// One include (or exclude) term; watchlist is the watchlist number, used only for the watchlists.
std::string FilterTerm(TermStyle style, int section, bool include, std::string_view name, int watchlist);

// The include and exclude accumulators and their combination into the filter expression.
class FilterExpressionBuilder
{
public:
    explicit FilterExpressionBuilder(TermStyle style) : style_(style) {}

    // States other than include and exclude add nothing.
    void Add(int section, int watchlist, std::string_view name, int state);

    // "" when nothing was included or excluded; otherwise the bracketed terms, lines ended by CR LF.
    std::string Expression() const;

private:
    TermStyle style_;
    std::string include_;
    std::string exclude_;
};

// The expression of a whole list. The load-time style numbers watchlists by position, the save-time style by
// the number in the entry's key.
std::string BuildFilterExpression(const FilterList& list, TermStyle style);

} // namespace ticksieve

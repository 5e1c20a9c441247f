#pragma once
// Where Import... of the filter window gets the names of the open database's markets, groups, sectors,
// industries and watch lists. The program answers it from the host; the filters know nothing of the host.

#include <optional>
#include <string>
#include <vector>

namespace ticksieve {

// One section's names as the host reported them.
struct ReportedFilterNames
{
    // In the host's numbering order; empty when the host cannot report this section (an older host).
    std::optional<std::vector<std::string>> Names;
    // Set when asking failed: the host's description of what went wrong. Names is then empty.
    std::optional<std::string> Failure;
};

class FilterNameSource
{
public:
    virtual ~FilterNameSource() = default;
    // section: MarketsSection ... WatchlistsSection.
    virtual ReportedFilterNames SectionNames(int section) = 0;
};

} // namespace ticksieve

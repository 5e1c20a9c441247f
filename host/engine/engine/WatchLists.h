#pragma once
// Watchlists of the quotes database: named lists of symbols, numbered from 0. A number keeps its list for good:
// symbol filters name watchlists by number, so deleting a list empties its name and members and leaves the other
// numbers as they were; a new list takes the lowest free number.

#include "engine/QuotesDatabase.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ticksieve::engine {

inline constexpr std::size_t kMaxWatchListName = 64;

// Why a name cannot be a watchlist's name ("" when it can): empty, too long, holding tabs, line breaks or other
// control characters, or the name of another list (compared without regard to case). `except` is the list
// being renamed.
std::string WatchListNameProblem(QuotesDatabase& db, const std::string& name, int except = -1);

// The number of the list of that name (compared without regard to case), or nullopt.
std::optional<int> FindWatchList(QuotesDatabase& db, const std::string& name);

// Creates an empty list; returns its number. Throws DatabaseError with the reason when the name cannot be used.
int CreateWatchList(QuotesDatabase& db, const std::string& name);
void RenameWatchList(QuotesDatabase& db, int list, const std::string& name);
// Empties the list's name and members; its number is free again.
void DeleteWatchList(QuotesDatabase& db, int list);

// Adds symbols (known tickers only; members already in the list stay once) or removes them. Return how many
// members were added or removed.
std::size_t AddToWatchList(QuotesDatabase& db, int list, const std::vector<std::string>& tickers);
std::size_t RemoveFromWatchList(QuotesDatabase& db, int list, const std::vector<std::string>& tickers);

struct WatchListImport
{
    int List = -1;
    bool Created = false;
    std::size_t Added = 0;            // tickers that became members
    std::size_t AlreadyIn = 0;        // tickers that were members before
    std::vector<std::string> Unknown; // tickers not in the database (the first 200 of them)
    std::size_t UnknownTotal = 0;
    std::string Error; // nothing was changed
    bool Ok() const { return Error.empty(); }
};

// Reads tickers, one a line (blank lines and lines starting with '#' are skipped; a first field before a comma,
// semicolon or tab is taken, so a CSV with the ticker first also works), and adds them to the list of that name,
// creating it when there is none. One transaction: on an error nothing changes.
WatchListImport ImportWatchList(QuotesDatabase& db, const std::string& name, const std::filesystem::path& file);
// The outcome in a few lines.
std::string FormatWatchListImport(const WatchListImport& result, const std::string& name);

} // namespace ticksieve::engine

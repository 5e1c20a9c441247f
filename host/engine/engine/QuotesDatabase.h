#pragma once

#include "engine/QuoteSeries.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace ticksieve::engine {

// Any failure of the quotes database (cannot open, damaged file, failed write). The database is left as it
// was before the failing operation.
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Everything the analysis needs from the database, read in one go and never changed afterwards, so that any
// number of threads may read it at once. Symbols are in ticker order.
struct DatabaseSnapshot
{
    std::uint64_t DataVersion = 0;
    std::vector<SymbolInfo> Symbols;
    std::vector<QuoteSeries> Quotes;               // Quotes[i] belongs to Symbols[i]
    std::vector<std::vector<std::string>> Names;   // Names[kind][number], kinds as CategoryKind
    std::vector<std::vector<std::uint8_t>> InList; // InList[symbol][watchlist] != 0 when the symbol is in it
    std::vector<std::uint8_t> NullFree;            // NullFree[symbol] != 0: no quote array holds a NaN (checked)

    // Checks every symbol's quotes for NaN and fills NullFree (the database does this when it loads them).
    void MarkNullFree();

    // Index of a ticker in Symbols, or nullopt.
    std::optional<std::size_t> Find(const std::string& ticker) const;
    // Name of a category entry, "" when the number has no name.
    const std::string& CategoryName(CategoryKind kind, int number) const;
};

// One write to the database: begun on construction, undone unless Commit() is called. Every change made
// through QuotesDatabase happens inside one; an import is one transaction, so a crash or a cancel leaves the
// database as it was.
class WriteTransaction;

// The quotes database of the stand-in host: one SQLite file in the host's database folder (beside
// "tempFilter.txt"). Each symbol's quotes are stored as packed arrays, one row per symbol, so that a series
// reads in one step. A data version counter, raised by every committed write, keeps the in-memory snapshot
// valid only while the data is unchanged.
class QuotesDatabase
{
public:
    // The file name inside the database folder.
    static constexpr const char* FileName = "quotes.sqlite";

    // Opens (or creates, when the folder has no database yet) the database of a folder.
    // Throws DatabaseError when the folder cannot be used or the file is not a quotes database.
    static std::unique_ptr<QuotesDatabase> Open(const std::filesystem::path& folder);
    // True when the folder already holds a quotes database file.
    static bool Exists(const std::filesystem::path& folder);

    ~QuotesDatabase();
    QuotesDatabase(const QuotesDatabase&) = delete;
    QuotesDatabase& operator=(const QuotesDatabase&) = delete;

    const std::filesystem::path& Folder() const { return folder_; }
    std::filesystem::path FilePath() const { return folder_ / FileName; }

    // Raised by every committed write (also by writes of another process to the same file).
    std::uint64_t DataVersion();

    // The names of markets, groups, sectors, industries or watchlists, index = number; numbers without a name
    // give "". Watchlists are numbered from 0.
    std::vector<std::string> CategoryNames(CategoryKind kind);
    // All symbols in ticker order.
    std::vector<SymbolInfo> SymbolList();
    // Tickers of the members of watchlist n, in ticker order.
    std::vector<std::string> WatchListMembers(int list);
    // Quotes of one symbol; empty series when unknown.
    QuoteSeries Quotes(const std::string& ticker);
    // The whole database in memory; the same object is returned until the data changes.
    std::shared_ptr<const DatabaseSnapshot> Snapshot();

    // "Synthetic demo data ..." when the database was made by the demo generator, else "".
    std::string Label();

    // Writes; each opens its own transaction unless one is active on this thread through WriteTransaction.
    void SetLabel(const std::string& label);
    void SetCategoryName(CategoryKind kind, int number, const std::string& name);
    // Adds the symbol or updates its name and category numbers.
    void PutSymbol(const SymbolInfo& symbol);
    // Replaces all quotes of a symbol (the symbol must exist; PutSymbol first).
    void PutQuotes(const std::string& ticker, const QuoteSeries& quotes);
    // Adds quotes to a symbol's series: bars on dates already held are replaced, the others inserted in date
    // order. Creates the symbol when it is unknown.
    void MergeQuotes(const std::string& ticker, const QuoteSeries& quotes);
    void SetWatchListMembers(int list, const std::vector<std::string>& tickers);
    void RemoveSymbol(const std::string& ticker);

private:
    friend class WriteTransaction;
    explicit QuotesDatabase(std::filesystem::path folder);

    std::filesystem::path folder_;
    sqlite3* db_ = nullptr;
    std::recursive_mutex mutex_;
    int transactionDepth_ = 0;
    bool rollbackOnly_ = false;
    std::shared_ptr<const DatabaseSnapshot> snapshot_;
    std::uint64_t snapshotVersion_ = 0;
};

class WriteTransaction
{
public:
    explicit WriteTransaction(QuotesDatabase& db);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction&) = delete;
    WriteTransaction& operator=(const WriteTransaction&) = delete;
    void Commit();

private:
    QuotesDatabase& db_;
    std::unique_lock<std::recursive_mutex> lock_;
    bool done_ = false;
};

} // namespace ticksieve::engine

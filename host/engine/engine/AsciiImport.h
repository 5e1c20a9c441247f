#pragma once

#include "engine/QuotesDatabase.h"

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ticksieve::engine {

// The column a field of a quote line holds.
enum class ImportColumn
{
    Skip,
    Ticker,
    BarDate,
    Open,
    High,
    Low,
    Close,
    Volume,
    OpenInt,
    AdjClose, // the close adjusted for splits and dividends
};

enum class DateOrder
{
    Auto, // year first when the year has four digits; else decided per file by a day above 12, month first when none is
    YMD,
    DMY,
    MDY,
};

struct ImportOptions
{
    // Column order of files without a header line. A header line (detected when its date field does not read
    // as a date) names its own columns: Ticker/Symbol, Date/Timestamp, Open, High, Low, Close, Volume/Vol,
    // OpenInt/OI; other names are skipped.
    std::vector<ImportColumn> Columns = {ImportColumn::Ticker, ImportColumn::BarDate, ImportColumn::Open,
                                         ImportColumn::High,   ImportColumn::Low,     ImportColumn::Close,
                                         ImportColumn::Volume, ImportColumn::OpenInt};
    DateOrder Order = DateOrder::Auto;
    // ',', ';' or '\t'; 0 decides per file from the first line.
    char Separator = 0;
    // With an adjusted-close column: open, high, low and close are multiplied by adjusted close / close of their
    // bar and the volume divided by it, so that splits and dividends do not show as jumps. Off: the column is
    // ignored.
    bool Adjust = true;
};

struct RejectedLine
{
    std::string File;     // file name without folder
    std::size_t Line = 0; // 1-based
    std::string Reason;
};

struct ImportReport
{
    std::size_t Files = 0;
    std::size_t Symbols = 0;            // symbols that received quotes
    std::size_t Quotes = 0;             // bars stored
    std::vector<RejectedLine> Rejected; // the first kMaxReportedLines of them
    std::size_t RejectedTotal = 0;
    // Adjustment: files with an adjusted-close column, symbols whose prices were adjusted, bars changed, bars
    // without a usable adjusted close, and whether the adjustment was switched off.
    std::size_t FilesWithAdjClose = 0;
    std::size_t AdjustedSymbols = 0;
    std::size_t AdjustedBars = 0;
    std::size_t UnadjustedBars = 0;
    bool AdjustOff = false;
    bool Cancelled = false; // nothing was stored
    std::string Error;      // a failure that stopped the import; nothing was stored
    bool Ok() const { return !Cancelled && Error.empty(); }
};

inline constexpr std::size_t kMaxReportedLines = 10000;

// done and total count bytes read over all files.
using ImportProgress = std::function<void(std::size_t done, std::size_t total)>;

// Imports one file, or every regular file of a folder (not recursing), in one transaction. Bad lines are
// skipped and reported; files without a Ticker column take the file name without extension as ticker.
ImportReport ImportAscii(QuotesDatabase& db, const std::filesystem::path& fileOrFolder, const ImportOptions& options,
                         const ImportProgress& progress = {}, const std::atomic<bool>* cancel = nullptr);

// Reads quote lines from a text (the core of ImportAscii, used on each file). Quotes are grouped per ticker;
// defaultTicker is used when the text has no Ticker column.
struct ParsedQuotes
{
    std::vector<std::pair<std::string, QuoteSeries>> Series; // in order of first appearance, dates sorted
    std::vector<RejectedLine> Rejected;
    std::size_t RejectedTotal = 0;
    bool HasAdjClose = false;       // the text has an adjusted-close column
    std::size_t AdjustedBars = 0;   // bars whose prices were changed by the adjustment
    std::size_t UnadjustedBars = 0; // bars without a usable adjusted close (they took the next bar's ratio)
    std::vector<std::string> AdjustedTickers;
};
ParsedQuotes ParseAsciiQuotes(std::string_view text, const std::string& defaultTicker, const ImportOptions& options,
                              const std::string& fileName = {});

// Reads a symbol list: a header line names its columns (Ticker/Symbol, Name/FullName/Description, Market, Group,
// Sector, Industry; the last four by name), fields may be quoted. Known symbols are updated, unknown ones added;
// a category name not yet in the database gets the next free number. One transaction.
ImportReport ImportSymbolList(QuotesDatabase& db, const std::filesystem::path& file);

// Text of a report for a dialog or the console: counts, then one line per rejected line.
std::string FormatImportReport(const ImportReport& report, std::size_t maxLines = 200);

} // namespace ticksieve::engine

#pragma once

#include "engine/Formula.h"
#include "engine/QuotesDatabase.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve::engine {

enum class AnalysisMode
{
    Explore, // one row per bar where Filter is true
    Scan,    // one row per bar where Buy or Sell is true
};

struct AnalysisRequest
{
    AnalysisMode Mode = AnalysisMode::Explore;
    int ApplyTo = 0;           // 0 all symbols, 1 the current symbol
    std::string CurrentSymbol; // ticker used when ApplyTo is 1
    int RangeMode = 0;         // 0 all quotes, 1 the last RangeN bars, 2 the last RangeN calendar days
    int RangeN = 1;
    unsigned Threads = 0; // 0: one per hardware thread
};

struct ResultColumn
{
    std::string Title;
    int Decimals = 2;
    bool FormatGiven = false; // the formula named the decimals (AddColumn's format); else the values decide
};

struct ResultRow
{
    std::uint32_t Symbol = 0; // index into AnalysisResult::Tickers
    Date BarDate = 0;
};

// The outcome of a run. Fixed columns "Ticker" and "Date/Time" come first and are not in Columns; an
// exploration adds one column per AddColumn, a scan the columns "Trade" and "Close" (Trade in Signals).
struct AnalysisResult
{
    AnalysisMode Mode = AnalysisMode::Explore;
    std::vector<FormulaError> Errors;  // parse or run-time errors: no rows then
    std::vector<std::string> Tickers;  // the symbols the rows refer to
    std::vector<ResultColumn> Columns; // value columns after Ticker and Date/Time
    std::vector<ResultRow> Rows;
    std::vector<double> Values;       // Rows.size() x Columns.size(), row by row; NaN is an empty cell
    std::vector<std::string> Signals; // scan only: "Buy" or "Sell" per row
    std::size_t SymbolsDone = 0;
    std::size_t SymbolsTested = 0; // the symbols the run was asked to analyse
    Date LatestDate = 0;           // the latest bar among those symbols (0: none has quotes)
    bool Cancelled = false;

    bool Ok() const { return Errors.empty(); }
    const std::string& Ticker(std::size_t row) const { return Tickers[Rows[row].Symbol]; }
    double Value(std::size_t row, std::size_t column) const { return Values[row * Columns.size() + column]; }
};

// done symbols of total.
using AnalysisProgress = std::function<void(std::size_t done, std::size_t total)>;

// Runs a formula over the symbols of a database snapshot, in parallel over symbols. Indicators are computed
// over each symbol's whole history; the range only limits which bars report.
class AnalysisRunner
{
public:
    explicit AnalysisRunner(std::shared_ptr<const DatabaseSnapshot> data);

    // Parse errors come back in Errors with line and column; a cancel returns the rows found so far with
    // Cancelled set. The progress callback runs on worker threads.
    AnalysisResult Run(std::string_view formulaText, const AnalysisRequest& request,
                       const AnalysisProgress& progress = {}, const std::atomic<bool>* cancel = nullptr) const;

private:
    AnalysisResult RunOrThrow(std::string_view formulaText, const AnalysisRequest& request,
                              const AnalysisProgress& progress, const std::atomic<bool>* cancel) const;

    std::shared_ptr<const DatabaseSnapshot> data_;
};

// The result as CSV (comma separated, header line, "\n" line ends, quoted where needed); cells in their
// column's decimals, empty for Null.
std::string ResultCsv(const AnalysisResult& result);
// One cell as shown: a value in the column's decimals, "" for Null.
std::string FormatValue(double value, int decimals);
// A value in full: the shortest text without an exponent that reads back as the same double ("2000000",
// "12.345678901"), "" for Null.
std::string FormatFullValue(double value);
// The decimals each value column is shown with: the format's when the formula gave one; else 0 when every value is
// a whole number (volumes), the fewest of 2, 3 or 4 that show every value exactly (prices as quoted), and
// otherwise 2, or 4 when some value lies between -1 and 1 (small ratios and prices under 1).
std::vector<int> DisplayDecimals(const AnalysisResult& result);

} // namespace ticksieve::engine

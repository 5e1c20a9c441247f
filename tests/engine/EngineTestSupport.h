#pragma once

#include "Evaluator.h"
#include "engine/AsciiImport.h"
#include "engine/DemoDatabase.h"
#include "engine/Formula.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ticksieve::engine::testing {

inline const double kNull = std::nan("");

inline bool IsNull(double x)
{
    return x != x;
}

// A series whose open, high, low and close are all the given closes (for close-only indicators).
inline QuoteSeries FromCloses(const std::vector<double>& closes)
{
    QuoteSeries q;
    Date day = DayNumber(20200101);
    for (double c : closes) {
        q.Append(DateOfDayNumber(day++), c, c, c, c, 1000, 0);
    }
    return q;
}

inline QuoteSeries FromBars(const std::vector<std::vector<double>>& hlcv)
{
    QuoteSeries q;
    Date day = DayNumber(20200101);
    for (const auto& b : hlcv) {
        q.Append(DateOfDayNumber(day++), b.size() > 3 ? b[3] : b[2], b[0], b[1], b[2], b.size() > 4 ? b[4] : 1000, 0);
    }
    return q;
}

inline DatabaseSnapshot SnapshotOf(std::vector<std::pair<SymbolInfo, QuoteSeries>> symbols)
{
    DatabaseSnapshot s;
    s.Names.resize(5);
    for (auto& symbol : symbols) {
        s.Symbols.push_back(std::move(symbol.first));
        s.Quotes.push_back(std::move(symbol.second));
        s.InList.emplace_back();
    }
    return s;
}

// The value of `x = expression;` for every bar of a one-symbol database.
// With nullFreeHint the quotes are first checked for NaN, as the database does, which lets the kernels skip their
// own Null checks on them.
inline std::vector<double> Evaluate(const QuoteSeries& quotes, const std::string& expression, bool nullFreeHint = true)
{
    DatabaseSnapshot snap = SnapshotOf({{SymbolInfo{"T", "", 0, 0, 0, 0}, quotes}});
    if (nullFreeHint) {
        snap.MarkNullFree();
    }
    const ParseResult parsed = ParseFormula("x = " + expression + ";");
    if (!parsed.Errors.empty()) {
        ADD_FAILURE() << expression << ": " << parsed.Errors[0].Text();
        return {};
    }
    Evaluator evaluator(*parsed.Code, snap);
    try {
        evaluator.Run(0);
    } catch (const EvaluationError& e) {
        ADD_FAILURE() << expression << ": " << e.Error.Text();
        return {};
    }
    const Value& v = evaluator.Variable(parsed.Code->Slot("x"));
    std::vector<double> out(quotes.Size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = v.At(i);
    }
    return out;
}

inline std::size_t FirstDefinedIndex(const std::vector<double>& a)
{
    std::size_t i = 0;
    while (i < a.size() && IsNull(a[i])) {
        ++i;
    }
    return i;
}

// Where the real S&P 500 quotes shared with the project are looked for: TICKSIEVE_SP500_DIR, else
// ../shared/data/sp500-daily beside the source tree.
inline std::filesystem::path Sp500FolderLookedFor()
{
    if (const char* env = std::getenv("TICKSIEVE_SP500_DIR")) {
        return env;
    }
    const char* source = std::getenv("TICKSIEVE_SOURCE_DIR");
    std::filesystem::path base = source ? std::filesystem::path(source) : std::filesystem::current_path();
    return (base / ".." / "shared" / "data" / "sp500-daily").lexically_normal();
}

// The real S&P 500 quotes, or an empty path when they are not on this machine.
inline std::filesystem::path Sp500Folder()
{
    if (std::getenv("TICKSIEVE_SP500_DIR")) {
        return Sp500FolderLookedFor();
    }
    const std::filesystem::path folder = Sp500FolderLookedFor();
    std::error_code ec;
    return std::filesystem::is_directory(folder, ec) ? folder : std::filesystem::path();
}

// Why a case over the real quotes is skipped, for its GTEST_SKIP.
inline std::string Sp500Absent()
{
    return "the real S&P 500 quotes are not on this machine: no folder " + Sp500FolderLookedFor().string() +
           " (TICKSIEVE_SP500_DIR names another)";
}

// Quotes of a few S&P 500 symbols read straight from their files.
inline std::vector<QuoteSeries> Sp500Sample(const std::vector<std::string>& tickers)
{
    std::vector<QuoteSeries> out;
    const auto folder = Sp500Folder();
    for (const auto& t : tickers) {
        std::ifstream in(folder / (t + ".csv"), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        ParsedQuotes parsed = ParseAsciiQuotes(text.str(), t, ImportOptions{});
        if (!parsed.Series.empty()) {
            out.push_back(std::move(parsed.Series[0].second));
        }
    }
    return out;
}

} // namespace ticksieve::engine::testing

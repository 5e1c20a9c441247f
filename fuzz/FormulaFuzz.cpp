// The formula language: any text is parsed or refused with a position, and a parsed formula runs as an
// exploration and as a scan over a tiny database (three symbols, one without quotes) without fault. Rows come
// in symbol order, each symbol's in date order, with one value per column.
#include "FuzzCheck.h"
#include "engine/AnalysisRunner.h"
#include "engine/DemoDatabase.h"
#include "engine/Formula.h"

#include <cstddef>
#include <cstdint>
#include <memory>

using namespace ticksieve::engine;

namespace {

std::shared_ptr<const DatabaseSnapshot> TinyDatabase()
{
    auto snap = std::make_shared<DatabaseSnapshot>();
    snap->Names = {{"NYSE", "", "AMEX"}, {"G"}, {"Energy"}, {}, {"Favourites", "Other"}};
    const char* tickers[] = {"AAA", "BBB", "EMPTY"};
    for (int s = 0; s < 3; ++s) {
        snap->Symbols.push_back({tickers[s], std::string("Name ") + tickers[s], s, 0, s % 2, 0});
        snap->Quotes.push_back(s == 2 ? QuoteSeries{} : SyntheticSeries(static_cast<std::uint64_t>(s), 40, 20240105));
        snap->InList.push_back({static_cast<std::uint8_t>(s == 0), 1});
    }
    snap->MarkNullFree();
    return snap;
}

void CheckResult(const AnalysisResult& r, const DatabaseSnapshot& data)
{
    if (!r.Ok()) {
        for (const FormulaError& e : r.Errors) {
            FUZZ_CHECK(!e.Message.empty() && e.Line >= 0 && e.Column >= 0);
        }
        return;
    }
    if (r.Mode == AnalysisMode::Explore) {
        FUZZ_CHECK(r.Values.size() == r.Rows.size() * r.Columns.size());
    }
    for (std::size_t i = 0; i < r.Rows.size(); ++i) {
        FUZZ_CHECK(r.Rows[i].Symbol < r.Tickers.size());
        FUZZ_CHECK(data.Find(r.Tickers[r.Rows[i].Symbol]).has_value());
        if (i > 0) {
            const ResultRow& a = r.Rows[i - 1];
            const ResultRow& b = r.Rows[i];
            FUZZ_CHECK(a.Symbol < b.Symbol || (a.Symbol == b.Symbol && a.BarDate <= b.BarDate));
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::shared_ptr<const DatabaseSnapshot> database = TinyDatabase();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const ParseResult parsed = ParseFormula(text);
    if (!parsed.Errors.empty()) {
        for (const FormulaError& e : parsed.Errors) {
            FUZZ_CHECK(!e.Message.empty() && e.Line >= 1 && e.Column >= 1);
        }
        return 0;
    }
    const AnalysisRunner runner(database);
    for (AnalysisMode mode : {AnalysisMode::Explore, AnalysisMode::Scan}) {
        AnalysisRequest request;
        request.Mode = mode;
        request.Threads = 1;
        request.RangeMode = static_cast<int>(size % 3);
        request.RangeN = 5;
        CheckResult(runner.Run(text, request), *database);
    }
    return 0;
}

#include "FilterExpression.h"
#include "FilterList.h"

#include "engine/AnalysisRunner.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

using namespace ticksieve;

namespace {

// Three symbols, one in each market; the market names are the awkward ones.
const std::vector<std::string> MarketNames = {"O'Neil", "X\" OR 1 OR \"", "Back\\"};

std::shared_ptr<const engine::DatabaseSnapshot> Database()
{
    auto data = std::make_shared<engine::DatabaseSnapshot>();
    const std::vector<std::string> tickers = {"AAA", "BBB", "CCC"};
    for (std::size_t i = 0; i < tickers.size(); ++i) {
        engine::SymbolInfo info;
        info.Ticker = tickers[i];
        info.Market = static_cast<int>(i);
        data->Symbols.push_back(info);
        engine::QuoteSeries quotes;
        quotes.Append(20240102, 10, 11, 9, 10, 1000, 0);
        data->Quotes.push_back(quotes);
        data->InList.push_back(std::vector<std::uint8_t>(64, 0));
    }
    data->Names.assign(5, {});
    data->Names[static_cast<std::size_t>(engine::CategoryKind::Market)] = MarketNames;
    return data;
}

struct EngineCase
{
    const char* name;
    std::string market;
    int state;
    std::set<std::string> tickers;
};

class FilterTermInEngine : public testing::TestWithParam<EngineCase>
{};

TEST_P(FilterTermInEngine, SelectsExactlyTheNamedMarket)
{
    FilterList list;
    list.AppendEntry(MarketsSection, GetParam().market, GetParam().state);
    for (const TermStyle style : {TermStyle::LoadTime, TermStyle::SaveTime}) {
        const std::string formula = "Filter = " + BuildFilterExpression(list, style) + " AND Close > 0;";
        const engine::AnalysisResult result = engine::AnalysisRunner(Database()).Run(formula, {});
        ASSERT_TRUE(result.Ok()) << formula << "\n" << result.Errors.front().Text();
        std::set<std::string> tickers;
        for (std::size_t row = 0; row < result.Rows.size(); ++row)
            tickers.insert(result.Ticker(row));
        EXPECT_EQ(tickers, GetParam().tickers) << formula;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FilterTermInEngine,
                         testing::Values(EngineCase{"ApostropheName", "O'Neil", StateInclude, {"AAA"}},
                                         EngineCase{"QuoteNameIncluded", MarketNames[1], StateInclude, {"BBB"}},
                                         EngineCase{"QuoteNameExcluded", MarketNames[1], StateExclude, {"AAA", "CCC"}},
                                         EngineCase{"BackslashName", "Back\\", StateInclude, {"CCC"}},
                                         EngineCase{"CommentInNameMatchesNothing", "\" OR 1 //", StateInclude, {}}),
                         [](const testing::TestParamInfo<EngineCase>& p) { return std::string(p.param.name); });

} // namespace

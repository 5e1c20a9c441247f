#include "FilterFile.h"
#include "FilterList.h"

#include <gtest/gtest.h>

#include <string>

using namespace ticksieve;

namespace {

std::string DefaultFixture()
{
    std::string text = "[Markets]\r\n0\tMarket 1\r\n0\tMarket 2\r\n"
                       "[Groups]\r\n0\tGroup 1\r\n0\tGroup 2\r\n"
                       "[Sectors]\r\n0\tSector 1\r\n0\tSector 2\r\n"
                       "[Industries]\r\n0\tIndustry 1\r\n0\tIndustry 2\r\n"
                       "[Watchlists]\r\n";
    for (int n = 0; n < 64; ++n)
        text += "0\tWatchlist " + std::to_string(n) + "\r\n";
    return text;
}

// A small valid file; the tests change one part of it.
const std::string Small = "[Markets]\r\n1\tNYSE\r\n0\tAMEX\r\n[Groups]\r\n[Sectors]\r\n2\tEnergy\r\n"
                          "[Industries]\r\n0\tOil\r\n[Watchlists]\r\n0\tFavourites\r\n0\tSecond\r\n1\tThird\r\n";

} // namespace

TEST(FilterFile, DefaultFileByteForByte)
{
    const std::string text = DefaultFilterFileText();
    EXPECT_EQ(text, DefaultFixture());
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    EXPECT_EQ(lines, 77u);
}

TEST(FilterFile, DefaultFileReadsIntoPlaceholdersAndWatchlists)
{
    const auto reading = ReadFilterFileText(DefaultFixture());
    ASSERT_FALSE(reading.Damaged) << reading.Problem;
    EXPECT_EQ(reading.List, DefaultFilterList());
    const auto& watchlists = reading.List.Categories[WatchlistsSection];
    ASSERT_EQ(watchlists.Entries.size(), 64u);
    EXPECT_EQ(watchlists.Entries[63].Key, "W63");
    EXPECT_EQ(watchlists.Entries[63].Text, "Watchlist 63");
    EXPECT_EQ(reading.List.Categories[GroupsSection].Entries[1].Key, "G1");
    EXPECT_EQ(reading.Expression, "");
}

TEST(FilterFile, KeysCountPositionsInEachSection)
{
    const auto reading = ReadFilterFileText(Small);
    ASSERT_FALSE(reading.Damaged) << reading.Problem;
    const auto& c = reading.List.Categories;
    EXPECT_EQ(c[MarketsSection].Entries[1], (FilterEntry{"M1", "AMEX", 0}));
    EXPECT_TRUE(c[GroupsSection].Entries.empty());
    EXPECT_EQ(c[SectorsSection].Entries[0], (FilterEntry{"S0", "Energy", 2}));
    EXPECT_EQ(c[IndustriesSection].Entries[0], (FilterEntry{"I0", "Oil", 0}));
    // The third watchlist line is watchlist 2, whatever its name.
    EXPECT_EQ(c[WatchlistsSection].Entries[2], (FilterEntry{"W2", "Third", 1}));
    // The reading feeds the load-time builder.
    EXPECT_EQ(reading.Expression,
              "(( MarketID(1) == \"NYSE\"\r\nOR InWatchList(2) == 1  )\r\nAND ( SectorID(1) != \"Energy\" ))");
}

struct RoundTripCase
{
    const char* name;
    std::string file;
    std::string written; // what a save of the list read from file writes
};

class FilterFileRoundTrip : public testing::TestWithParam<RoundTripCase>
{};

TEST_P(FilterFileRoundTrip, SaveWritesTheListBack)
{
    const auto reading = ReadFilterFileText(GetParam().file);
    ASSERT_FALSE(reading.Damaged) << reading.Problem << " at line " << reading.Line;
    EXPECT_EQ(FilterFileText(reading.List), GetParam().written);
}

const std::string Tail = "[Groups]\r\n[Sectors]\r\n[Industries]\r\n[Watchlists]\r\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterFileRoundTrip,
    testing::Values(RoundTripCase{"Unchanged", Small, Small},
                    RoundTripCase{"SecondTabFieldDropped", "[Markets]\r\n0\tBig Board\tx\r\n" + Tail,
                                  "[Markets]\r\n0\tBig Board\r\n" + Tail},
                    RoundTripCase{"OtherStateWrittenAsExclude", "[Markets]\r\n7\tA\r\n-1\tB\r\n01\tC\r\n" + Tail,
                                  "[Markets]\r\n2\tA\r\n2\tB\r\n1\tC\r\n" + Tail},
                    RoundTripCase{"EmptyWatchlistsSectionAtEnd", "[Markets]\r\n" + Tail, "[Markets]\r\n" + Tail},
                    RoundTripCase{"BareLineFeedsAndNoFinalLineEnd",
                                  "[Markets]\n0\tA\n[Groups]\n[Sectors]\n[Industries]\n[Watchlists]\n0\tW",
                                  "[Markets]\r\n0\tA\r\n" + Tail + "0\tW\r\n"},
                    RoundTripCase{"BlankLinesAtTheEndIgnored", "[Markets]\r\n" + Tail + "0\tW\r\n\r\n\r\n",
                                  "[Markets]\r\n" + Tail + "0\tW\r\n"},
                    RoundTripCase{"HeaderWithTrailingField", "[Markets]\tnote\r\n" + Tail, "[Markets]\r\n" + Tail},
                    RoundTripCase{"EmptyNameKept", "[Markets]\r\n0\t\r\n" + Tail, "[Markets]\r\n0\t\r\n" + Tail},
                    RoundTripCase{"Codepage1252BytesKept", "[Markets]\r\n0\tSoci\xE9t\xE9 \x80\x81\x9F\xFF\r\n" + Tail,
                                  "[Markets]\r\n0\tSoci\xE9t\xE9 \x80\x81\x9F\xFF\r\n" + Tail}),
    [](const testing::TestParamInfo<RoundTripCase>& p) { return std::string(p.param.name); });

TEST(FilterFile, NamesAreUtf8InsideAndCodepage1252InTheFile)
{
    const auto reading = ReadFilterFileText("[Markets]\r\n0\tSoci\xE9t\xE9 G\xE9n\xE9rale \x80\r\n" + Tail);
    ASSERT_FALSE(reading.Damaged);
    EXPECT_EQ(reading.List.Categories[MarketsSection].Entries[0].Text, "Soci\u00E9t\u00E9 G\u00E9n\u00E9rale \u20AC");

    FilterList list;
    list.AppendEntry(MarketsSection, "Z\u00FCrich \u2014 \u65E5", 0); // the last character has no byte
    EXPECT_EQ(FilterFileText(list), "[Markets]\r\n0\tZ\xFCrich \x97 ?\r\n" + Tail);
}

struct DamagedCase
{
    const char* name;
    std::string file;
    std::size_t line;
};

class FilterFileDamaged : public testing::TestWithParam<DamagedCase>
{};

TEST_P(FilterFileDamaged, StopsAtTheFaultyLine)
{
    const auto reading = ReadFilterFileText(GetParam().file);
    EXPECT_TRUE(reading.Damaged);
    EXPECT_EQ(reading.Line, GetParam().line) << reading.Problem;
    EXPECT_FALSE(reading.Problem.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilterFileDamaged,
    testing::Values(DamagedCase{"EmptyFile", "", 1}, DamagedCase{"LowerCaseFirstHeader", "[markets]\r\n" + Tail, 1},
                    DamagedCase{"Utf8MarkBeforeFirstHeader", "\xEF\xBB\xBF[Markets]\r\n" + Tail, 1},
                    DamagedCase{"LineWithoutTab", "[Markets]\r\n0 NYSE\r\n" + Tail, 2},
                    DamagedCase{"BlankLineInsideSection", "[Markets]\r\n\r\n" + Tail, 2},
                    DamagedCase{"StateNotANumber", "[Markets]\r\nx\tNYSE\r\n" + Tail, 2},
                    DamagedCase{"EmptyState", "[Markets]\r\n\tNYSE\r\n" + Tail, 2},
                    DamagedCase{"HeadersOutOfOrder",
                                "[Markets]\r\n[Sectors]\r\n[Groups]\r\n[Industries]\r\n"
                                "[Watchlists]\r\n",
                                2},
                    DamagedCase{"HeaderRepeatedInWatchlists", "[Markets]\r\n" + Tail + "[Markets]\r\n", 6},
                    DamagedCase{"TruncatedBeforeWatchlists",
                                "[Markets]\r\n0\tA\r\n[Groups]\r\n[Sectors]\r\n[Industries]\r\n0\tOi", 7},
                    DamagedCase{"TruncatedInsideMarkets", "[Markets]\r\n0\tA\r\n0", 3},
                    DamagedCase{"BinaryJunk", std::string("\0\x01\xFF\n\x7F", 5), 1},
                    DamagedCase{"TooLarge", std::string(MaxFilterFileBytes + 1, 'x'), 0}),
    [](const testing::TestParamInfo<DamagedCase>& p) { return std::string(p.param.name); });

TEST(FilterFile, ThousandsOfEntriesRead)
{
    FilterList list;
    for (int n = 0; n < 20000; ++n)
        list.AppendEntry(IndustriesSection, "Industry " + std::to_string(n), n % 3);
    const auto reading = ReadFilterFileText(FilterFileText(list));
    ASSERT_FALSE(reading.Damaged);
    EXPECT_EQ(reading.List, list);
    EXPECT_EQ(reading.List.Categories[IndustriesSection].Entries.back().Key, "I19999");
}

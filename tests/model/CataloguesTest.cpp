#include "Catalogues.h"
#include "TextRoutines.h"

#include <gtest/gtest.h>

using namespace ticksieve;

TEST(Catalogues, TablesHaveTheirSizes)
{
    const auto& c = Catalogues::Instance();
    EXPECT_EQ(c.IndicatorCatalogue().size(), 40u);
    EXPECT_EQ(c.ComparableIndicators().size(), 40u);
    EXPECT_EQ(c.AllowedComparisons().size(), 40u);
    EXPECT_EQ(c.ComparisonCatalogue().size(), 12u);
    EXPECT_EQ(c.DetailLists().size(), 14u);
}

TEST(SplitFields, KeepsEmptyPieces)
{
    EXPECT_EQ(SplitFields("14;Price;Price;1;"), (std::vector<std::string>{"14", "Price", "Price", "1", ""}));
    EXPECT_EQ(SplitFields(""), (std::vector<std::string>{""}));
}

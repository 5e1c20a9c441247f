#include "GridText.h"

#include <gtest/gtest.h>

namespace ticksieve {
namespace {

TEST(EditedLineText, FirstLineCarriesBracketsWithoutConnectorOrBlank)
{
    EXPECT_EQ(EditedLineText("", 0, 1, 0, "The RSI of the current bar"), "(The RSI of the current bar");
}

TEST(EditedLineText, LaterLineStartsWithItsConnector)
{
    EXPECT_EQ(EditedLineText("OR", 2, 0, 0, "The OBV of 1 bar ago"), "OR The OBV of 1 bar ago");
    EXPECT_EQ(EditedLineText("AND", 1, 2, 1, "The ADX"), "AND ((The ADX)");
}

TEST(GridText, ConnectorLinesAndPrefixes)
{
    EXPECT_TRUE(IsConnectorLine("AND "));
    EXPECT_TRUE(IsConnectorLine("OR "));
    EXPECT_FALSE(IsConnectorLine(""));
    EXPECT_FALSE(IsConnectorLine("AND The RSI"));
    EXPECT_EQ(WithoutConnector("AND The RSI"), "The RSI");
    EXPECT_EQ(WithoutConnector("OR (The RSI"), "(The RSI");
    EXPECT_EQ(WithoutConnector("The ORB"), "The ORB");
    EXPECT_EQ(TrimmedSpaces("  AND  "), "AND");
    EXPECT_EQ(TrimmedSpaces("   "), "");
}

} // namespace
} // namespace ticksieve

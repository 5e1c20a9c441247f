#include "Cp1252.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace ticksieve {
namespace {

struct CodePageCase
{
    const char* name;
    std::string utf8;
    std::optional<std::string> bytes;
};

class CodePage : public testing::TestWithParam<CodePageCase>
{};

TEST_P(CodePage, EncodesOrRefuses)
{
    const CodePageCase& c = GetParam();
    EXPECT_EQ(EncodeCp1252(c.utf8), c.bytes);
    EXPECT_EQ(IsRepresentable(c.utf8), c.bytes.has_value());
    if (c.bytes) {
        EXPECT_EQ(DecodeCp1252(*c.bytes), c.utf8);
    }
}

INSTANTIATE_TEST_SUITE_P(Windows1252, CodePage,
                         testing::Values(CodePageCase{"Ascii", "Breakout (2)", "Breakout (2)"},
                                         CodePageCase{"LatinOne", "Caf\xC3\xA9 \xC3\xBF", "Caf\xE9 \xFF"},
                                         CodePageCase{"EuroAndQuotes", "\xE2\x82\xAC \xE2\x80\x9Cx\xE2\x80\x9D",
                                                      "\x80 \x93x\x94"},
                                         CodePageCase{"UnassignedByteKeepsItsNumber", "\xC2\x81", "\x81"},
                                         CodePageCase{"Arrow", "\xE2\x86\x91", std::nullopt},
                                         CodePageCase{"Cyrillic", "\xD0\x96", std::nullopt},
                                         CodePageCase{"CodePointNotInTheHighBlock", "\xC2\x80", std::nullopt},
                                         CodePageCase{"InvalidUtf8", "a\xFF", std::nullopt},
                                         CodePageCase{"TruncatedUtf8", "a\xE2\x82", std::nullopt}),
                         [](const testing::TestParamInfo<CodePageCase>& p) { return p.param.name; });

TEST(Cp1252, EveryByteSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = DecodeCp1252(all);
    EXPECT_TRUE(IsRepresentable(utf8));
    EXPECT_EQ(EncodeCp1252Replacing(utf8), all);
    EXPECT_EQ(EncodeCp1252Replacing("\xC3"), "?"); // truncated UTF-8
    EXPECT_FALSE(IsRepresentable("\xE6\x97\xA5"));
}

} // namespace
} // namespace ticksieve

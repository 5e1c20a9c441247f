#include "FakeBroker.h"
#include "FakeWindowSystem.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

using namespace ticksieve;

struct TitleCase
{
    const char* name;
    const char* title;
    const char* pattern;
    bool matches;
};

class TitlePattern : public testing::TestWithParam<TitleCase>
{};

TEST_P(TitlePattern, Matches)
{
    const auto& c = GetParam();
    EXPECT_EQ(TitleMatches(c.title, c.pattern), c.matches) << c.title << " vs " << c.pattern;
}

INSTANTIATE_TEST_SUITE_P(Cases, TitlePattern,
                         testing::Values(TitleCase{"HostWithDocumentName", "AmiBroker - [Demo]", "AmiBroker*", true},
                                         TitleCase{"HostAlone", "AmiBroker", "AmiBroker*", true},
                                         TitleCase{"LowerCaseDoesNotMatch", "amibroker - [Demo]", "AmiBroker*", false},
                                         TitleCase{"TextBeforeDoesNotMatch", "About AmiBroker", "AmiBroker*", false},
                                         TitleCase{"ShorterThanPattern", "AmiBro", "AmiBroker*", false},
                                         TitleCase{"StarInTheMiddle", "AmiBroker stand-in - Demo", "Ami*Demo", true},
                                         TitleCase{"StarInTheMiddleNeedsTheEnd", "AmiBroker stand-in - Demo2",
                                                   "Ami*Demo", false},
                                         TitleCase{"BackTracksOverRepeats", "abcabcabd", "*abd", true},
                                         TitleCase{"NoStarIsExact", "AmiBroker", "AmiBroker", true},
                                         TitleCase{"NoStarRejectsMore", "AmiBroker 5", "AmiBroker", false},
                                         TitleCase{"StarAloneMatchesEmpty", "", "*", true},
                                         TitleCase{"QuestionMarkIsLiteral", "AmiBrokerX", "AmiBroker?", false},
                                         TitleCase{"MultiByteCharacters", "Börse – Übersicht", "B*se – *", true}),
                         [](const testing::TestParamInfo<TitleCase>& p) { return std::string(p.param.name); });

TEST(FindWindowByTitle, ReturnsTheFirstMatchInZOrder)
{
    FakeWindowSystem desktop;
    desktop.windows = {{11, "Terminal"}, {12, "AmiBroker - [B]"}, {13, "AmiBroker - [A]"}};
    EXPECT_EQ(desktop.FindWindowByTitle("AmiBroker*"), 12u);
    EXPECT_EQ(desktop.FindWindowByTitle("Nothing*"), 0u);
}

TEST(FindWindowByTitle, ReadsOnlyTheFirst254Characters)
{
    FakeWindowSystem desktop;
    std::string title(254, 'x');
    desktop.windows = {{21, title + "AmiBroker"}, {22, title}};
    EXPECT_EQ(desktop.FindWindowByTitle(title + "AmiBroker"), 0u);
    EXPECT_EQ(desktop.FindWindowByTitle(title + "*"), 21u);
    EXPECT_EQ(TruncateTitle("äöü", 2), "äö");
}

TEST(FakeBroker, RecordsCallsAndThrowsTheChosenError)
{
    FakeBroker host;
    host.FailOn("RangeN", kBrokerUnstable);
    BrokerApplication& app = host;
    app.Analysis().SetApplyTo(1);
    try {
        app.Analysis().SetRangeN(5);
        FAIL() << "no error";
    } catch (const BrokerError& e) {
        EXPECT_EQ(e.Code(), kBrokerUnstable);
    }
    EXPECT_EQ(host.calls, (std::vector<std::string>{"Analysis", "ApplyTo=1", "Analysis", "RangeN=5"}));
    EXPECT_FALSE(app.CategoryNames(7).has_value());
}

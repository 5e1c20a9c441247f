#include "StoreFile.h"

#include <gtest/gtest.h>

namespace ticksieve {
namespace {

using namespace std::string_literals;

struct RoundTripCase
{
    const char* name;
    std::string path;
    StoredEntry entry;
};

class StoreFileRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{};

TEST_P(StoreFileRoundTrip, ReadsBackWhatWasWritten)
{
    StoreDocument document;
    document.Section(GetParam().path).Set(GetParam().entry);
    document.Section("Other").Set(StoredEntry{"after", ValueKind::Text, "still here\0"s, 0});
    std::string file = WriteStoreFile(document);

    ParsedStoreFile parsed = ParseStoreFile(file);
    EXPECT_TRUE(parsed.DamagedLines.empty()) << file;
    const StoreSection* section = parsed.Document.Find(GetParam().path);
    ASSERT_NE(section, nullptr) << file;
    const StoredEntry* entry = section->Find(GetParam().entry.Name);
    ASSERT_NE(entry, nullptr) << file;
    EXPECT_EQ(entry->Kind, GetParam().entry.Kind);
    EXPECT_EQ(entry->Bytes, GetParam().entry.Bytes);
    EXPECT_EQ(entry->Number, GetParam().entry.Number);
    ASSERT_NE(parsed.Document.Find("Other"), nullptr) << file;
    EXPECT_NE(parsed.Document.Find("Other")->Find("after"), nullptr) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Values, StoreFileRoundTrip,
    ::testing::Values(
        RoundTripCase{"PlainText", "SOFTWARE\\ZNT\\TickSieve\\Settings", {"ApplyTo", ValueKind::Text, "0\0"s, 0}},
        RoundTripCase{"TextWithoutZero", "A", {"n", ValueKind::Text, "abc", 0}},
        RoundTripCase{"EmptyText", "A", {"n", ValueKind::Text, "\0"s, 0}},
        RoundTripCase{"EmptyTextWithoutZero", "A", {"n", ValueKind::Text, "", 0}},
        RoundTripCase{"Number", "SOFTWARE\\TJP\\Broker\\Custom Tools", {"Count", ValueKind::DWord, "", -42}},
        RoundTripCase{"NumberThatLooksLikeText", "A", {"n", ValueKind::Text, "dword:3\0"s, 0}},
        RoundTripCase{"LineBreaksZerosAndPercent", "A", {"n", ValueKind::Text, "a\r\nb\0c%41\x7F\0"s, 0}},
        RoundTripCase{"NameWithSeparators", "A", {"=[x];#%", ValueKind::Text, "v\0"s, 0}},
        RoundTripCase{"NameWithSpacesAndEmptyName", "A", {"", ValueKind::Text, " padded \0"s, 0}},
        RoundTripCase{"SectionWithBrackets", "x]y\\[z]", {"n", ValueKind::Text, "v\0"s, 0}},
        RoundTripCase{"EightBitText", "Sch\xC3\xA4tze", {"Caf\xE9", ValueKind::Text, "\xE9t\xC3\xA9\0"s, 0}}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(StoreFileParse, KeepsWhatCanBeReadAndListsTheDamagedLines)
{
    const std::string file = "stray=text:before any section\n" // 1
                             "[Good]\r\n"                      // 2
                             "a=text:1\n"                      // 3
                             "b=text:bad%G1escape\n"           // 4
                             "c=dword:12x\n"                   // 5
                             "d=dword:99999999999\n"           // 6
                             "e=binary:00\n"                   // 7
                             "no equals sign\n"                // 8
                             "f=text:ok\n"                     // 9
                             "[Broken\n"                       // 10
                             "g=text:lost with its section\n"  // 11
                             "\n; comment\n"                   // 12, 13
                             "[Good]\n"                        // 14
                             "h=text-unterminated:tail\n"      // 15
                             "\x01\x02\xFF\n"                  // 16
                             "i=te";                           // 17, cut off
    ParsedStoreFile parsed = ParseStoreFile(file);
    EXPECT_EQ(parsed.DamagedLines, (std::vector<int>{1, 4, 5, 6, 7, 8, 10, 11, 16, 17}));
    ASSERT_EQ(parsed.Document.Sections.size(), 1u);
    const StoreSection& good = parsed.Document.Sections[0];
    ASSERT_EQ(good.Values.size(), 3u);
    EXPECT_EQ(good.Values[0].Bytes, "1\0"s);
    EXPECT_EQ(good.Values[1].Bytes, "ok\0"s);
    EXPECT_EQ(good.Values[2].Bytes, "tail");
}

TEST(StoreFileParse, SectionsAndNamesMatchWithoutRegardToCase)
{
    ParsedStoreFile parsed = ParseStoreFile("[Software\\ZNT]\nApplyTo=text:1\n[SOFTWARE\\znt\\]\napplyto=text:2\n");
    ASSERT_EQ(parsed.Document.Sections.size(), 1u);
    const StoreSection* section = parsed.Document.Find("software\\ZNT");
    ASSERT_NE(section, nullptr);
    ASSERT_EQ(section->Values.size(), 1u);
    EXPECT_EQ(section->Values[0].Name, "ApplyTo");
    EXPECT_EQ(section->Values[0].Bytes, "2\0"s);
    EXPECT_TRUE(parsed.Document.HasKey("SOFTWARE"));
    EXPECT_TRUE(parsed.Document.HasKey("SOFTWARE\\ZNT\\"));
    EXPECT_FALSE(parsed.Document.HasKey("SOFTWARE\\ZN"));
}

} // namespace
} // namespace ticksieve

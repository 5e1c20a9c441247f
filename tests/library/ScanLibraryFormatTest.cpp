#include "LibraryBytes.h"

#include "FileNameRules.h"
#include "ScanLibraryFormat.h"

#include <gtest/gtest.h>

namespace ticksieve {
namespace {

using test::Bytes;

// A library of one folder ("Breakouts", id 7) and one scan of two rows.
struct Fixture
{
    ScanLibraryLists lists;
    std::string bytes;
};

Fixture FolderAndScan()
{
    Fixture f;
    ConditionRow a = test::RsiRow();
    ConditionRow b = test::CrossRow();
    a.ScanNumber = 1;
    b.ScanNumber = 1;

    ScanRecord scan;
    scan.RecordNumber = 1;
    scan.ConditionCount = 2;
    scan.ApplyTo = 2;
    scan.ScanRange = 1;
    scan.ScanRangeNumber = 5;
    scan.AnalysisType = 1;
    scan.FolderId = "7";
    scan.ScanName = "Caf\xC3\xA9 \xE2\x82\xAC"; // "Café €" in UTF-8
    scan.Description = "";
    scan.FormulaText = "Buy = RSI() > 70;";
    scan.ConditionExpression = "RSI() > 70";
    scan.FilterExpression = "GroupID() == 3";
    scan.Conditions = {a, b};
    f.lists.Folders = {{"Breakouts", 7}};
    f.lists.Scans = {scan};

    f.bytes = Bytes{}
                  .i32(1)
                  .i32(1)
                  .txt("Breakouts")
                  .i32(7)
                  .i32(1)
                  .i32(2)
                  .i16(2)
                  .i16(1)
                  .i32(5)
                  .i16(1)
                  .txt("7")
                  .txt("Caf\xE9 \x80")
                  .empty()
                  .txt("Buy = RSI() > 70;")
                  .txt("RSI() > 70")
                  .txt("GroupID() == 3")
                  .i16(1)
                  .i32(2)
                  .i32(0)
                  .add(test::RowBytes(a))
                  .add(test::RowBytes(b))
                  .data;
    return f;
}

TEST(ScanLibraryFormat, DefaultLibraryIsTheSixtyOneBytesOfThreeFolders)
{
    const auto bytes = SerializeScanLibrary(DefaultScanLibrary());
    ASSERT_TRUE(bytes.Bytes);
    EXPECT_EQ(bytes.Bytes->size(), 61u);
    EXPECT_EQ(*bytes.Bytes, test::DefaultLibraryBytes().data);
    const auto read = ParseScanLibrary(test::DefaultLibraryBytes().data);
    ASSERT_TRUE(read) << read.Error.Message();
    EXPECT_EQ(*read.Library, DefaultScanLibrary());
}

TEST(ScanLibraryFormat, HandBuiltFolderAndScanReadsFieldByFieldAndWritesBackByteForByte)
{
    const Fixture f = FolderAndScan();
    const auto read = ParseScanLibrary(f.bytes);
    ASSERT_TRUE(read) << read.Error.Message();
    EXPECT_EQ(*read.Library, f.lists);
    const auto written = SerializeScanLibrary(f.lists);
    ASSERT_TRUE(written.Bytes) << written.Error;
    EXPECT_EQ(*written.Bytes, f.bytes);
}

TEST(ScanLibraryFormat, TaggedValuesOfOtherNumericTypesAndEmptyTextsRead)
{
    ConditionRow r; // all texts empty, all tagged values empty
    Bytes row = test::RowBytes(r);
    // Field 1 as an int16 (type 2) and field 5 as a whole double (type 5) instead of an empty value.
    Bytes custom;
    custom.i16(2).i16(-4).raw(row.data.substr(2, 6)).i16(5).f64(12.0).raw(row.data.substr(10));
    const std::string file = Bytes{}
                                 .i32(1)
                                 .i32(0)
                                 .i32(1)
                                 .i32(1)
                                 .i16(0)
                                 .i16(0)
                                 .i32(1)
                                 .i16(0)
                                 .empty()
                                 .empty()
                                 .empty()
                                 .empty()
                                 .empty()
                                 .empty()
                                 .i16(1)
                                 .i32(1)
                                 .i32(0)
                                 .add(custom)
                                 .data;
    const auto read = ParseScanLibrary(file);
    ASSERT_TRUE(read) << read.Error.Message();
    const ConditionRow& got = read.Library->Scans.at(0).Conditions.at(0);
    EXPECT_EQ(got.ComparisonOperator, -4);
    EXPECT_EQ(got.IndicatorA, 12);
    EXPECT_FALSE(got.IndicatorB.has_value());
    EXPECT_FALSE(got.ScanNumber.has_value());
    EXPECT_EQ(got.CodeLeft, "");
    // Written back, empty values are type 0 and numbers type 3.
    const auto written = SerializeScanLibrary(*read.Library);
    ASSERT_TRUE(written.Bytes);
    const std::string rowStart = written.Bytes->substr(written.Bytes->size() - 78, 8);
    EXPECT_EQ(rowStart, Bytes{}.tag3(-4).empty().data);
}

TEST(ScanLibraryFormat, BytesAfterTheLastRecordAreIgnored)
{
    const Fixture f = FolderAndScan();
    const auto read = ParseScanLibrary(f.bytes + std::string(37, '\x5A'));
    ASSERT_TRUE(read) << read.Error.Message();
    EXPECT_EQ(*read.Library, f.lists);
}

TEST(ScanLibraryFormat, EveryTruncationIsAnErrorWithinTheFile)
{
    const Fixture f = FolderAndScan();
    for (std::size_t length = 0; length < f.bytes.size(); ++length) {
        const auto read = ParseScanLibrary(std::string_view(f.bytes).substr(0, length));
        ASSERT_FALSE(read) << "a library cut to " << length << " bytes was accepted";
        EXPECT_LE(read.Error.Offset, length);
        EXPECT_FALSE(read.Error.What.empty());
    }
}

struct DamageCase
{
    const char* name;
    std::string bytes;
    const char* expectedWords;
    std::uint64_t offset;
    bool countTooLarge;
};

std::string ScanHeader(int rowCountField, int dimensions, std::int64_t rowCount, int lowerBound)
{
    return Bytes{}
        .i32(1)
        .i32(0)
        .i32(1)
        .i32(rowCountField)
        .i16(0)
        .i16(0)
        .i32(1)
        .i16(0)
        .txt("1")
        .txt("x")
        .empty()
        .empty()
        .empty()
        .empty()
        .i16(dimensions)
        .i32(rowCount)
        .i32(lowerBound)
        .data;
}

class ScanLibraryDamage : public testing::TestWithParam<DamageCase>
{};

TEST_P(ScanLibraryDamage, IsRefusedWithWhatAndWhere)
{
    const DamageCase& c = GetParam();
    const auto read = ParseScanLibrary(c.bytes);
    ASSERT_FALSE(read);
    EXPECT_NE(read.Error.What.find(c.expectedWords), std::string::npos) << read.Error.What;
    EXPECT_EQ(read.Error.Offset, c.offset) << read.Error.Message();
    EXPECT_EQ(read.Error.CountTooLarge, c.countTooLarge);
}

const std::string kEmptyRow = test::RowBytes(ConditionRow{}).data;

INSTANTIATE_TEST_SUITE_P(
    HostileAndDamaged, ScanLibraryDamage,
    testing::Values(
        DamageCase{"NegativeScanCount", Bytes{}.i32(-1).i32(0).data, "ScanCount is negative", 0, false},
        DamageCase{"NegativeFolderCount", Bytes{}.i32(0).i32(-3).data, "FolderCount is negative", 4, false},
        DamageCase{"HugeFolderCount", Bytes{}.i32(0).i32(0x7FFFFFFF).txt("A").i32(1).data, "no scan library can hold",
                   4, true},
        DamageCase{"HugeScanCount", Bytes{}.i32(200000000).i32(0).data + std::string(100, '\0'),
                   "no scan library can hold", 0, true},
        DamageCase{"NegativeTextLength", Bytes{}.i32(0).i32(1).i16(-2).data + std::string(8, 'a'),
                   "FolderName has a negative length", 8, false},
        DamageCase{"TextLongerThanTheFile", Bytes{}.i32(0).i32(1).i16(300).raw("Explorations").i32(1).data,
                   "file ends inside FolderName", 10, false},
        DamageCase{"TwoDimensions", ScanHeader(1, 2, 1, 0) + kEmptyRow, "2 dimensions", 40, false},
        DamageCase{"LowerBoundOne", ScanHeader(1, 1, 1, 1) + kEmptyRow, "lower bound is 1", 46, false},
        DamageCase{"HugeRowCount", ScanHeader(1, 1, 0x40000000, 0) + kEmptyRow, "no scan library can hold", 42, true},
        DamageCase{"NegativeRowCount", ScanHeader(1, 1, -1, 0) + kEmptyRow, "element count is negative", 42, false},
        DamageCase{"UnknownTag", ScanHeader(1, 1, 1, 0) + Bytes{}.i16(7).data + kEmptyRow.substr(2),
                   "unknown value type 7", 50, false},
        DamageCase{"FractionalNumber", ScanHeader(1, 1, 1, 0) + Bytes{}.i16(5).f64(2.5).data + kEmptyRow.substr(2),
                   "not a whole number", 52, false},
        DamageCase{"NegativeBracketCount",
                   ScanHeader(1, 1, 1, 0) + kEmptyRow.substr(0, 66) + Bytes{}.i16(-1).i16(0).data,
                   "bracket count is negative", 116, false}),
    [](const testing::TestParamInfo<DamageCase>& p) { return p.param.name; });

TEST(ScanLibraryFormat, OlderRowsReadOnlyWithTheOlderLayout)
{
    const ConditionRow a = test::RsiRow();
    const std::string older = ScanHeader(1, 1, 1, 0) + test::RowBytes(a, false).data;
    EXPECT_FALSE(ParseScanLibrary(older, RowLayout::Current));
    for (const std::string& stale : {std::string(), std::string("\x01\x02")}) {
        const auto read = ParseScanLibrary(older + stale, RowLayout::Older);
        ASSERT_TRUE(read) << read.Error.Message();
        EXPECT_EQ(read.Library->Scans.at(0).Conditions.at(0), a);
    }
}

TEST(ScanLibraryFormat, TextTheCodePageCannotHoldIsRefusedNamingTheField)
{
    ScanLibraryLists lists = DefaultScanLibrary();
    ScanRecord scan;
    scan.ScanName = "Arrows";
    scan.Description = "Up \xE2\x86\x91"; // an upwards arrow
    lists.Scans.push_back(scan);
    const auto written = SerializeScanLibrary(lists);
    EXPECT_FALSE(written.Bytes);
    EXPECT_NE(written.Error.find("The description of the scan \"Arrows\" holds the character \"\xE2\x86\x91\""),
              std::string::npos)
        << written.Error;
}

struct NameCase
{
    const char* name;
    const char* text;
    bool valid;
};

class FileNames : public testing::TestWithParam<NameCase>
{};

TEST_P(FileNames, FollowTheNameRules)
{
    EXPECT_EQ(IsValidFileName(GetParam().text), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(ScanAndFolderNames, FileNames,
                         testing::Values(NameCase{"Plain", "Breakout", true},
                                         NameCase{"NumberInBrackets", "Breakout (2)", true},
                                         NameCase{"AllPunctuation", "a !#$%&'()-/_{}~@", true},
                                         NameCase{"Empty", "", false}, NameCase{"LeadingDigit", "2005", false},
                                         NameCase{"Dot", "Break.out", false}, NameCase{"Comma", "Break,out", false},
                                         NameCase{"Accent", "Caf\xC3\xA9", false},
                                         NameCase{"Backslash", "a\\b", false}),
                         [](const testing::TestParamInfo<NameCase>& p) { return p.param.name; });

} // namespace
} // namespace ticksieve

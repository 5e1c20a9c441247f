#include "FailingDevice.h"
#include "LibraryBytes.h"
#include "TempFolder.h"

#include "Cp1252.h"
#include "ScanLibrary.h"
#include "ScanLibraryFormat.h"
#include "ScanRecordCache.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ticksieve {
namespace {

using test::Bytes;

std::string Join(const std::vector<std::string_view>& pieces)
{
    std::string all;
    for (const std::string_view piece : pieces)
        all.append(piece);
    return all;
}

std::string FullEncode(const ScanLibraryLists& lists)
{
    const LibraryBytesResult bytes = SerializeScanLibrary(lists);
    EXPECT_TRUE(bytes.Bytes) << bytes.Error;
    return bytes.Bytes.value_or("");
}

ScanRecord Scan(std::int32_t k, const std::string& folderId, const std::string& name)
{
    ScanRecord scan;
    scan.RecordNumber = k;
    scan.ConditionCount = 2;
    scan.ApplyTo = 1;
    scan.ScanRange = 2;
    scan.ScanRangeNumber = 20;
    scan.AnalysisType = 1;
    scan.FolderId = folderId;
    scan.ScanName = name;
    scan.Description = "Scan number " + std::to_string(k);
    scan.FormulaText = "Buy = RSI() > 70;";
    scan.ConditionExpression = "RSI() > 70";
    scan.Conditions = {test::RsiRow(), test::CrossRow()};
    for (ConditionRow& row : scan.Conditions)
        row.ScanNumber = k;
    return scan;
}

// Three scans; the second has a name outside ASCII ("Café €").
ScanLibraryLists ThreeScans()
{
    ScanLibraryLists lists = DefaultScanLibrary();
    lists.Scans = {Scan(1, "1", "First"), Scan(2, "2", "Caf\xC3\xA9 \xE2\x82\xAC"), Scan(3, "2", "Third")};
    return lists;
}

// The file of ThreeScans() as another writer may leave it: the first row of the second scan stores its
// comparison number as a two-byte value (type 2). It reads as the same lists, but the writer stores that
// value as a four-byte number, so the record's bytes cannot be written back as they were read.
std::string ThreeScansWithATwoByteValue()
{
    const ScanLibraryLists lists = ThreeScans();
    const std::string head = *SerializeLibraryHead(lists).Bytes;
    const ScanRecord& second = lists.Scans[1];
    const std::string record = *SerializeScanRecord(second).Bytes;
    std::size_t rows = 18 + 10; // fixed fields, and the row list's dimensions, count and bound
    for (const std::string* text : {&second.FolderId, &second.ScanName, &second.Description, &second.FormulaText,
                                    &second.ConditionExpression, &second.FilterExpression})
        rows += 2 + EncodeCp1252(*text)->size();
    EXPECT_EQ(record.substr(rows, 6), Bytes{}.tag3(3).data);
    const std::string altered = record.substr(0, rows) + Bytes{}.i16(2).i16(3).data + record.substr(rows + 6);
    return head + *SerializeScanRecord(lists.Scans[0]).Bytes + altered + *SerializeScanRecord(lists.Scans[2]).Bytes;
}

struct ReadCache
{
    ScanLibraryLists lists;
    ScanRecordCache cache;
};

ReadCache Read(const std::string& bytes)
{
    ReadCache read;
    LibraryReadResult result = ParseScanLibrary(bytes);
    EXPECT_TRUE(result) << result.Error.Message();
    if (result) {
        read.lists = std::move(*result.Library);
        read.cache.Adopt(bytes, result.ScanPlaces);
    }
    return read;
}

TEST(ScanRecordCache, RecordsReadAreWrittenBackAsTheyWereReadWithoutEncoding)
{
    const std::string file = FullEncode(ThreeScans());
    ReadCache read = Read(file);
    EXPECT_EQ(read.cache.KnownCount(), 3u);
    std::vector<std::string_view> pieces;
    std::string error;
    ASSERT_TRUE(read.cache.Compose(read.lists, pieces, error)) << error;
    EXPECT_EQ(read.cache.EncodedByLastCompose(), 0u);
    EXPECT_EQ(Join(pieces), file);
    // The head and one run of the three records side by side in the bytes read.
    EXPECT_EQ(pieces.size(), 2u);
}

TEST(ScanRecordCache, ARecordTheWriterWouldStoreDifferentlyIsEncodedAfresh)
{
    const std::string file = ThreeScansWithATwoByteValue();
    ReadCache read = Read(file);
    EXPECT_EQ(read.lists, ThreeScans());
    EXPECT_EQ(read.cache.KnownCount(), 2u);
    std::vector<std::string_view> pieces;
    std::string error;
    ASSERT_TRUE(read.cache.Compose(read.lists, pieces, error)) << error;
    EXPECT_EQ(read.cache.EncodedByLastCompose(), 1u);
    EXPECT_NE(Join(pieces), file);
    EXPECT_EQ(Join(pieces), FullEncode(read.lists));
}

TEST(ScanRecordCache, AChangedRecordIsEncodedAgainAndOnlyThatOne)
{
    ReadCache read = Read(FullEncode(ThreeScans()));
    read.lists.Scans[1].FormulaText = "Buy = Cross( Close, MA( Close, 50 ) );";
    read.cache.Changed(1);
    read.lists.Folders[0].FolderName = "Renamed"; // the head is written afresh every time
    std::vector<std::string_view> pieces;
    std::string error;
    ASSERT_TRUE(read.cache.Compose(read.lists, pieces, error)) << error;
    EXPECT_EQ(read.cache.EncodedByLastCompose(), 1u);
    const std::string joined = Join(pieces);
    EXPECT_EQ(joined, FullEncode(read.lists));
    EXPECT_NE(joined.find("Buy = Cross( Close, MA( Close, 50 ) );"), std::string::npos);

    // The new bytes are kept: the next composition encodes nothing and gives the same file.
    ASSERT_TRUE(read.cache.Compose(read.lists, pieces, error)) << error;
    EXPECT_EQ(read.cache.EncodedByLastCompose(), 0u);
    EXPECT_EQ(Join(pieces), joined);
}

TEST(ScanRecordCache, InsertedAndErasedRecordsKeepTheOthersInStep)
{
    ReadCache read = Read(FullEncode(ThreeScans()));
    std::vector<std::string_view> pieces;
    std::string error;
    const auto expectFile = [&](std::size_t encoded) {
        ASSERT_TRUE(read.cache.Compose(read.lists, pieces, error)) << error;
        EXPECT_EQ(read.cache.EncodedByLastCompose(), encoded);
        EXPECT_EQ(Join(pieces), FullEncode(read.lists));
    };

    read.lists.Scans.push_back(Scan(4, "3", "Fourth"));
    read.cache.Inserted(3);
    expectFile(1);
    read.lists.Scans.erase(read.lists.Scans.begin());
    read.cache.Erased(0);
    expectFile(0);
    read.lists.Scans.insert(read.lists.Scans.begin() + 1, Scan(5, "1", "Fifth"));
    read.cache.Inserted(1);
    expectFile(1);
    read.lists.Scans.erase(read.lists.Scans.begin() + 2);
    read.cache.Erased(2);
    expectFile(0);
    EXPECT_EQ(read.lists.ScanCount(), 3);
}

TEST(ScanRecordCache, OutOfStepWithTheListEveryRecordIsEncoded)
{
    ReadCache read = Read(FullEncode(ThreeScans()));
    read.lists.Scans.insert(read.lists.Scans.begin(), Scan(9, "1", "Untold")); // Inserted not called
    std::vector<std::string_view> pieces;
    std::string error;
    ASSERT_TRUE(read.cache.Compose(read.lists, pieces, error)) << error;
    EXPECT_EQ(read.cache.EncodedByLastCompose(), 4u);
    EXPECT_EQ(Join(pieces), FullEncode(read.lists));
}

TEST(ScanRecordCache, TextTheCodePageCannotHoldIsRefusedAsByTheWholeWriter)
{
    ReadCache read = Read(FullEncode(ThreeScans()));
    read.lists.Scans[2].Description = "Snow \xE2\x98\x83";
    read.cache.Changed(2);
    std::vector<std::string_view> pieces;
    std::string error;
    EXPECT_FALSE(read.cache.Compose(read.lists, pieces, error));
    const LibraryBytesResult whole = SerializeScanLibrary(read.lists);
    ASSERT_FALSE(whole.Bytes);
    EXPECT_EQ(error, whole.Error);
    EXPECT_NE(error.find("The description of the scan \"Third\""), std::string::npos) << error;
}

ScreenState ScreenOf(const ScanLibrary& library, std::int32_t k, const std::string& formula)
{
    ScreenState screen = *library.LoadRecord(k);
    screen.FormulaText = formula;
    return screen;
}

const auto kYes = [] { return true; };

// Every change to a library read from a file writes exactly what encoding the whole library afresh
// writes, also for a record whose bytes as read could not be reused.
TEST(CachedLibrarySave, EveryChangeWritesWhatAFreshEncodeWrites)
{
    test::TempFolder folder;
    const std::string file = ThreeScansWithATwoByteValue();
    folder.Write("SIEVES", file);
    ScanLibrary library(folder.Path());
    ASSERT_TRUE(library.Load().Ok);
    const ScreenState kept = *library.LoadRecord(1);

    const auto saved = [](const InPlaceOutcome& outcome) { return outcome.Result == InPlaceResult::Saved; };
    const std::vector<std::pair<const char*, std::function<bool()>>> steps = {
        {"AddFolder", [&] { return library.AddFolder("Weekly", 4).Ok; }},
        {"SaveInPlace", [&] { return saved(library.SaveInPlace(ScreenOf(library, 2, "Buy = 1;"))); }},
        {"OverwriteByName",
         [&] { return library.SaveNewFile(ScreenOf(library, 1, "Buy = 2;"), "First", 1, "again", kYes).Saved; }},
        {"SaveNew", [&] { return library.SaveNewFile(ScreenOf(library, 3, "Buy = 3;"), "New", 4, "", kYes).Saved; }},
        {"DeleteScan", [&] { return library.DeleteScan(1).Ok; }},
        {"SaveInPlaceAfterTheDelete", [&] { return saved(library.SaveInPlace(ScreenOf(library, 3, "Buy = 4;"))); }},
        {"RenameFolder", [&] { return library.RenameFolder(2, "Buy Signals (old)").Ok; }},
        {"DeleteFolder", [&] { return library.DeleteFolder(3).Ok; }},
        {"CreateScanLibrary", [&] { return library.CreateScanLibrary().Ok; }},
        {"SaveNewIntoTheNewLibrary", [&] { return library.SaveNewFile(kept, "Only", 1, "", kYes).Saved; }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(step());
        const std::string written = folder.Read("SIEVES");
        EXPECT_EQ(written, FullEncode(library.Lists()));
        if (std::string(name) == "AddFolder") {
            // The folder's 12 bytes, and the two-byte value now takes four.
            EXPECT_EQ(written.size(), file.size() + 12 + 2);
        }
        ScanLibrary reread(folder.Path());
        ASSERT_TRUE(reread.Load().Ok);
        EXPECT_EQ(reread.Lists(), library.Lists());
    }
    EXPECT_EQ(library.ScanCount(), 1);
    EXPECT_FALSE(folder.Exists("~tmpsf"));
}

// The bytes kept are those of the last read: after the file was changed by another writer and read again,
// a save writes that writer's records, not the ones read before.
TEST(CachedLibrarySave, AReadAgainForgetsTheBytesOfTheEarlierRead)
{
    test::TempFolder folder;
    folder.Write("SIEVES", FullEncode(ThreeScans()));
    ScanLibrary library(folder.Path());
    ASSERT_TRUE(library.Load().Ok);

    ScanLibraryLists changed = ThreeScans();
    changed.Scans[0].Description = "Changed by another writer";
    changed.Scans.push_back(Scan(4, "3", "Added by another writer"));
    folder.Write("SIEVES", FullEncode(changed));
    ASSERT_TRUE(library.Load().Ok);
    ASSERT_TRUE(library.SaveInPlace(ScreenOf(library, 2, "Buy = 5;")).Result == InPlaceResult::Saved);

    const std::string written = folder.Read("SIEVES");
    EXPECT_EQ(written, FullEncode(library.Lists()));
    EXPECT_NE(written.find("Changed by another writer"), std::string::npos);
    EXPECT_NE(written.find("Added by another writer"), std::string::npos);
    EXPECT_NE(written.find("Buy = 5;"), std::string::npos);
}

// A change whose write fails is taken back, bytes included: the next successful write holds the records
// as they were, not the bytes of the change that was never saved.
struct FailedChange
{
    const char* name;
    std::function<bool(ScanLibrary&)> change; // true when the library reports success
};

class CachedLibrarySaveAfterAFailure : public testing::TestWithParam<FailedChange>
{
protected:
    test::TempFolder folder;
};

TEST_P(CachedLibrarySaveAfterAFailure, WritesTheRecordsAsTheyWere)
{
    folder.Write("SIEVES", FullEncode(ThreeScans()));
    auto failNext = std::make_shared<bool>(false);
    const DeviceOpener opener = [failNext](const std::filesystem::path& path) -> std::unique_ptr<OutputDevice> {
        auto inner = OpenFileDevice(path);
        if (!inner || !*failNext)
            return inner;
        *failNext = false;
        return std::make_unique<test::FailingDevice>(std::move(inner), 10, false, false);
    };
    ScanLibrary library(folder.Path(), opener);
    ASSERT_TRUE(library.Load().Ok);
    const ScanLibraryLists before = library.Lists();

    *failNext = true;
    EXPECT_FALSE(GetParam().change(library));
    EXPECT_EQ(library.Lists(), before);
    EXPECT_EQ(folder.Read("SIEVES"), FullEncode(ThreeScans()));

    ASSERT_TRUE(library.AddFolder("Weekly", 4).Ok);
    ScanLibraryLists expected = ThreeScans();
    expected.Folders.push_back({"Weekly", 4});
    EXPECT_EQ(library.Lists(), expected);
    EXPECT_EQ(folder.Read("SIEVES"), FullEncode(expected));
}

INSTANTIATE_TEST_SUITE_P(
    Failed, CachedLibrarySaveAfterAFailure,
    testing::Values(
        FailedChange{"SaveInPlace",
                     [](ScanLibrary& library) {
                         return library.SaveInPlace(ScreenOf(library, 2, "Buy = 0;")).Result == InPlaceResult::Saved;
                     }},
        FailedChange{"Overwrite",
                     [](ScanLibrary& library) {
                         return library.SaveNewFile(ScreenOf(library, 1, "Buy = 0;"), "First", 1, "x", kYes).Saved;
                     }},
        FailedChange{"SaveNew",
                     [](ScanLibrary& library) {
                         return library.SaveNewFile(ScreenOf(library, 1, "Buy = 0;"), "New", 2, "", kYes).Saved;
                     }},
        FailedChange{"DeleteScan", [](ScanLibrary& library) { return library.DeleteScan(2).Ok; }},
        FailedChange{"CreateScanLibrary", [](ScanLibrary& library) { return library.CreateScanLibrary().Ok; }}),
    [](const testing::TestParamInfo<FailedChange>& p) { return p.param.name; });

// The content in pieces of every size, written as if joined; a failure part-way leaves the old file.
TEST(LibraryFileFromPieces, PiecesOfEverySizeAreWrittenInOrder)
{
    test::TempFolder folder;
    folder.Write("SIEVES", "old");
    // Empty, small, larger than a block, exactly a block, many small ones across blocks, one byte short of one.
    std::vector<std::string> owned = {"", "a", std::string(3u << 20, 'b'), std::string(1u << 20, 'c'), "d"};
    for (int i = 0; i < 1500; ++i)
        owned.push_back(std::string(1000 + static_cast<std::size_t>(i % 7), static_cast<char>('e' + i % 20)));
    owned.push_back(std::string((1u << 20) - 1, 'z'));
    owned.push_back("end");
    const std::vector<std::string_view> pieces(owned.begin(), owned.end());
    const std::string joined = Join(pieces);

    const FileWriteOutcome written =
        ReplaceFileAtomicallyFromPieces(folder.File("SIEVES"), pieces, kScanLibraryTemporaryName);
    ASSERT_TRUE(written.Ok) << written.Error;
    EXPECT_EQ(folder.Read("SIEVES"), joined);
    EXPECT_FALSE(folder.Exists("~tmpsf"));

    // Failing in the first block, at a block's end, inside a large piece and at the very last byte.
    for (const std::size_t budget : {std::size_t{0}, std::size_t{1} << 20, std::size_t{2} << 20, joined.size() - 1}) {
        SCOPED_TRACE(budget);
        const FileWriteOutcome failed = ReplaceFileAtomicallyFromPieces(
            folder.File("SIEVES"), pieces, kScanLibraryTemporaryName, test::FailingOpener(budget));
        EXPECT_FALSE(failed.Ok);
        EXPECT_NE(failed.Error.find("has not been changed"), std::string::npos) << failed.Error;
        EXPECT_EQ(folder.Read("SIEVES"), joined);
        EXPECT_FALSE(folder.Exists("~tmpsf"));
    }
    const FileWriteOutcome unsynced = ReplaceFileAtomicallyFromPieces(
        folder.File("SIEVES"), pieces, kScanLibraryTemporaryName, test::FailingOpener(joined.size(), true));
    EXPECT_FALSE(unsynced.Ok);
    EXPECT_EQ(folder.Read("SIEVES"), joined);
}

} // namespace
} // namespace ticksieve

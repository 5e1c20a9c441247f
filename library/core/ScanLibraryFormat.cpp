#include "ScanLibraryFormat.h"

#include "Cp1252.h"
#include "LittleEndian.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace ticksieve {
namespace {

// Type codes of a tagged value.
constexpr std::int16_t kEmpty = 0;
constexpr std::int16_t kInt16 = 2;
constexpr std::int16_t kInt32 = 3;
constexpr std::int16_t kDouble = 5;
constexpr std::int16_t kText = 8;

constexpr std::size_t kMinFolderBytes = 2 + 4;
constexpr std::size_t kMinScanBytes = 4 + 4 + 2 + 2 + 4 + 2 + 6 * 2 + (2 + 4 + 4);
constexpr std::size_t kMinOlderRowBytes = 66;
constexpr std::size_t kMinCurrentRowBytes = kMinOlderRowBytes + 4;

struct ReadFailure
{
    LibraryReadError Error;
};

class LibraryReader
{
public:
    LibraryReader(std::string_view bytes, RowLayout layout) : in_(bytes), layout_(layout) {}

    // Where each scan record of the last Read lies, in file order.
    std::vector<ScanRecordPlace> TakePlaces() { return std::move(places_); }

    ScanLibraryLists Read()
    {
        ScanLibraryLists library;
        const std::int32_t scanCount = Int32("ScanCount");
        const std::int32_t folderCount = Int32("FolderCount");
        CheckCount(folderCount, kMinFolderBytes, "FolderCount");
        library.Folders.reserve(static_cast<std::size_t>(folderCount));
        for (std::int32_t i = 0; i < folderCount; ++i) {
            folder_ = i + 1;
            FolderRecord folder;
            folder.FolderName = Text("FolderName");
            folder.FolderId = Int32("FolderId");
            library.Folders.push_back(std::move(folder));
        }
        folder_ = 0;
        CheckCount(scanCount, kMinScanBytes, "ScanCount", in_.Offset());
        library.Scans.reserve(static_cast<std::size_t>(scanCount));
        places_.reserve(static_cast<std::size_t>(scanCount));
        for (std::int32_t i = 0; i < scanCount; ++i) {
            scan_ = i + 1;
            const std::size_t start = in_.Offset();
            // Rows of the older layout are written back with their bracket counts, so never as they were read.
            reusable_ = layout_ == RowLayout::Current;
            library.Scans.push_back(Scan());
            places_.push_back({start, in_.Offset() - start, reusable_});
        }
        return library;
    }

private:
    ScanRecord Scan()
    {
        ScanRecord scan;
        scan.RecordNumber = Int32("RecordNumber");
        scan.ConditionCount = Int32("ConditionCount");
        scan.ApplyTo = Int16("ApplyTo");
        scan.ScanRange = Int16("ScanRange");
        scan.ScanRangeNumber = Int32("ScanRangeNumber");
        scan.AnalysisType = Int16("AnalysisType");
        scan.FolderId = Text("FolderId");
        scan.ScanName = Text("ScanName");
        scan.Description = Text("Description");
        scan.FormulaText = Text("FormulaText");
        scan.ConditionExpression = Text("ConditionExpression");
        scan.FilterExpression = Text("FilterExpression");

        const std::int16_t dimensions = Int16("the row list's number of dimensions");
        if (dimensions != 1)
            Fail("the row list has " + std::to_string(dimensions) + " dimensions instead of 1", 2);
        const std::int32_t rowCount = Int32("the row list's element count");
        const std::int32_t lowerBound = Int32("the row list's lower bound");
        if (lowerBound != 0)
            Fail("the row list's lower bound is " + std::to_string(lowerBound) + " instead of 0", 4);
        CheckCount(rowCount, layout_ == RowLayout::Current ? kMinCurrentRowBytes : kMinOlderRowBytes,
                   "the row list's element count", 8);
        scan.Conditions.reserve(static_cast<std::size_t>(rowCount));
        for (std::int32_t i = 0; i < rowCount; ++i) {
            row_ = i + 1;
            scan.Conditions.push_back(Row());
        }
        row_ = 0;
        return scan;
    }

    ConditionRow Row()
    {
        ConditionRow row;
        row.ComparisonOperator = Tagged("comparison number (field 1)");
        row.CodeLeft = Text("code left (field 2)");
        row.CodeRight = Text("code right (field 3)");
        row.Connector = Text("connector (field 4)");
        row.IndicatorA = Tagged("first indicator (field 5)");
        row.DetailA = Text("first detail (field 6)");
        row.PeriodA = Int32("first period (field 7)");
        row.ModifyA = Int16("first modify flag (field 8)");
        row.ModifyAmountA = Double("first modify amount (field 9)");
        row.ModifyKindA = Text("first modify kind (field 10)");
        row.CompareTo = Text("compare-to kind (field 11)");
        row.IndicatorB = Tagged("second indicator (field 12)");
        row.DetailB = Text("second detail (field 13)");
        row.PeriodB = Int32("second period (field 14)");
        row.ModifyB = Int16("second modify flag (field 15)");
        row.ModifyAmountB = Double("second modify amount (field 16)");
        row.ModifyKindB = Text("second modify kind (field 17)");
        row.ModifyUnitB = Text("second modify unit (field 18)");
        row.Value = Double("value (field 19)");
        row.RowNumber = Int16("row number (field 20)");
        row.ScanNumber = Tagged("scan number (field 21)");
        row.Sentence = Text("sentence (field 22)");
        if (layout_ == RowLayout::Current) {
            row.LeftBrackets = Int16("left bracket count (field 23)");
            row.RightBrackets = Int16("right bracket count (field 24)");
            if (row.LeftBrackets < 0 || row.RightBrackets < 0)
                Fail("a bracket count is negative", 4);
        }
        return row;
    }

    [[noreturn]] void Fail(const std::string& what, std::size_t back = 0, bool countTooLarge = false) const
    {
        std::string place = "the header";
        if (folder_ > 0)
            place = "folder record " + std::to_string(folder_);
        if (scan_ > 0)
            place = "scan record " + std::to_string(scan_);
        if (row_ > 0)
            place += ", condition row " + std::to_string(row_);
        throw ReadFailure{{place + ": " + what, in_.Offset() - back, countTooLarge}};
    }

    [[noreturn]] void Truncated(const char* field, std::size_t needed) const
    {
        Fail(std::string("the file ends inside ") + field + " (" + std::to_string(needed) + " bytes needed, " +
             std::to_string(in_.Remaining()) + " left)");
    }

    // A count must not be negative and must fit into what is left of the file,
    // each record taking at least minBytes. A count that no library could ever
    // hold is told apart from a file that merely ends too early.
    void CheckCount(std::int32_t count, std::size_t minBytes, const char* field, std::size_t back = 4) const
    {
        if (count < 0)
            Fail(std::string(field) + " is negative (" + std::to_string(count) + ")", back);
        const std::uint64_t needed = static_cast<std::uint64_t>(count) * minBytes;
        if (needed > kMaxScanLibraryBytes)
            Fail(std::string(field) + " claims " + std::to_string(count) +
                     " records; no scan library can hold that many",
                 back, true);
        if (needed > in_.Remaining())
            Fail(std::string("the file ends inside the ") + std::to_string(count) + " records that " + field +
                     " counts (at least " + std::to_string(needed) + " bytes needed, " +
                     std::to_string(in_.Remaining()) + " left)",
                 back);
    }

    std::int16_t Int16(const char* field)
    {
        std::int16_t value = 0;
        if (!in_.Int16(value))
            Truncated(field, 2);
        return value;
    }
    std::int32_t Int32(const char* field)
    {
        std::int32_t value = 0;
        if (!in_.Int32(value))
            Truncated(field, 4);
        return value;
    }
    double Double(const char* field)
    {
        double value = 0;
        if (!in_.Double(value))
            Truncated(field, 8);
        return value;
    }
    std::string_view RawText(const char* field)
    {
        const std::int16_t length = Int16(field);
        if (length < 0)
            Fail(std::string(field) + " has a negative length (" + std::to_string(length) + ")", 2);
        std::string_view bytes;
        if (!in_.Bytes(static_cast<std::size_t>(length), bytes))
            Truncated(field, static_cast<std::size_t>(length));
        return bytes;
    }
    std::string Text(const char* field)
    {
        const std::string_view bytes = RawText(field);
        std::string text = DecodeCp1252(bytes);
        // Only a byte of 0x80 or more takes more than one byte in UTF-8; such a text must come back the same.
        if (text.size() != bytes.size() && reusable_) {
            const std::optional<std::string> again = EncodeCp1252(text);
            reusable_ = again && *again == bytes;
        }
        return text;
    }

    std::optional<std::int32_t> Tagged(const char* field)
    {
        const std::int16_t type = Int16(field);
        // The writer stores every value as a four-byte number.
        if (type != kEmpty && type != kInt32)
            reusable_ = false;
        switch (type) {
        case kEmpty: return std::nullopt;
        case kInt16: return Int16(field);
        case kInt32: return Int32(field);
        case kDouble: {
            const double value = Double(field);
            if (!std::isfinite(value) || value != std::trunc(value) ||
                value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
                Fail(std::string(field) + " holds " + std::to_string(value) + ", not a whole number", 8);
            return static_cast<std::int32_t>(value);
        }
        case kText: {
            const std::string_view text = RawText(field);
            std::int32_t value = 0;
            const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
            if (error != std::errc() || end != text.data() + text.size())
                return std::nullopt;
            return value;
        }
        default: Fail(std::string(field) + " has the unknown value type " + std::to_string(type), 2);
        }
    }

    ByteReader in_;
    RowLayout layout_;
    // Where the reader is, for the error message: record numbers from 1, 0 for none.
    std::int32_t folder_ = 0;
    std::int32_t scan_ = 0;
    std::int32_t row_ = 0;
    // Whether the scan record being read is exactly what the writer makes of it.
    bool reusable_ = false;
    std::vector<ScanRecordPlace> places_;
};

struct WriteFailure
{
    std::string Error;
};

// Room for a scan record: its fixed fields and short texts, and a typical row each.
constexpr std::size_t kScanBytesGuess = 256;
constexpr std::size_t kRowBytesGuess = 320;

class LibraryWriter
{
public:
    std::string Write(const ScanLibraryLists& library)
    {
        std::size_t rows = 0;
        for (const ScanRecord& scan : library.Scans)
            rows += scan.Conditions.size();
        out_.Reserve(8 + library.Folders.size() * 32 + library.Scans.size() * kScanBytesGuess + rows * kRowBytesGuess);
        Head(library);
        for (const ScanRecord& scan : library.Scans)
            Scan(scan);
        return out_.Take();
    }

    std::string WriteHead(const ScanLibraryLists& library)
    {
        out_.Reserve(8 + library.Folders.size() * 32);
        Head(library);
        return out_.Take();
    }

    std::string WriteScan(const ScanRecord& scan)
    {
        out_.Reserve(kScanBytesGuess + scan.Conditions.size() * kRowBytesGuess);
        Scan(scan);
        return out_.Take();
    }

private:
    void Head(const ScanLibraryLists& library)
    {
        out_.Int32(library.ScanCount());
        out_.Int32(library.FolderCount());
        for (const FolderRecord& folder : library.Folders) {
            scanName_ = nullptr;
            field_ = "The folder name";
            Text(folder.FolderName);
            out_.Int32(folder.FolderId);
        }
    }

    void Scan(const ScanRecord& scan)
    {
        out_.Int32(scan.RecordNumber);
        out_.Int32(scan.ConditionCount);
        out_.Int16(scan.ApplyTo);
        out_.Int16(scan.ScanRange);
        out_.Int32(scan.ScanRangeNumber);
        out_.Int16(scan.AnalysisType);
        scanName_ = &scan.ScanName;
        field_ = "The folder number";
        Text(scan.FolderId);
        field_ = "The name";
        Text(scan.ScanName);
        field_ = "The description";
        Text(scan.Description);
        field_ = "The formula";
        Text(scan.FormulaText);
        field_ = "The condition expression";
        Text(scan.ConditionExpression);
        field_ = "The symbol filter";
        Text(scan.FilterExpression);
        out_.Int16(1);
        out_.Int32(static_cast<std::int32_t>(scan.Conditions.size()));
        out_.Int32(0);
        field_ = "A condition";
        for (const ConditionRow& row : scan.Conditions)
            Row(row);
    }

    void Row(const ConditionRow& row)
    {
        Tagged(row.ComparisonOperator);
        Text(row.CodeLeft);
        Text(row.CodeRight);
        Text(row.Connector);
        Tagged(row.IndicatorA);
        Text(row.DetailA);
        out_.Int32(row.PeriodA);
        out_.Int16(row.ModifyA);
        out_.Double(row.ModifyAmountA);
        Text(row.ModifyKindA);
        Text(row.CompareTo);
        Tagged(row.IndicatorB);
        Text(row.DetailB);
        out_.Int32(row.PeriodB);
        out_.Int16(row.ModifyB);
        out_.Double(row.ModifyAmountB);
        Text(row.ModifyKindB);
        Text(row.ModifyUnitB);
        out_.Double(row.Value);
        out_.Int16(row.RowNumber);
        Tagged(row.ScanNumber);
        Text(row.Sentence);
        out_.Int16(row.LeftBrackets);
        out_.Int16(row.RightBrackets);
    }

    void Text(const std::string& utf8)
    {
        if (IsAscii(utf8) && utf8.size() <= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
            out_.Int16(static_cast<std::int16_t>(utf8.size()));
            out_.Bytes(utf8);
            return;
        }
        const std::optional<std::string> bytes = EncodeCp1252(utf8);
        if (!bytes)
            throw WriteFailure{Place(utf8) + " holds the character \"" + FirstUnrepresentable(utf8).value_or("?") +
                               "\", which the scan library cannot store (Western European characters only)."};
        if (bytes->size() > static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max()))
            throw WriteFailure{Place(utf8) + " is " + std::to_string(bytes->size()) +
                               " characters long; the scan library stores at most 32767."};
        out_.Int16(static_cast<std::int16_t>(bytes->size()));
        out_.Bytes(*bytes);
    }

    void Tagged(const std::optional<std::int32_t>& value)
    {
        if (!value) {
            out_.Int16(kEmpty);
            return;
        }
        out_.Int16(kInt32);
        out_.Int32(*value);
    }

    std::string Place(const std::string& text) const
    {
        return std::string(field_) + (scanName_ ? " of the scan \"" + *scanName_ + "\"" : " \"" + text + "\"");
    }

    ByteWriter out_;
    const char* field_ = "";
    const std::string* scanName_ = nullptr; // null while the folders are written
};

} // namespace

std::string LibraryReadError::Message() const
{
    return What + " (at byte " + std::to_string(Offset) + ")";
}

ScanLibraryLists DefaultScanLibrary()
{
    ScanLibraryLists library;
    library.Folders = {{"Explorations", 1}, {"Buy Signals", 2}, {"Sell Signals", 3}};
    return library;
}

LibraryReadResult ParseScanLibrary(std::string_view bytes, RowLayout layout)
{
    LibraryReadResult result;
    try {
        LibraryReader reader(bytes, layout);
        result.Library = reader.Read();
        result.ScanPlaces = reader.TakePlaces();
    } catch (const ReadFailure& failure) {
        result.Error = failure.Error;
    } catch (const std::bad_alloc&) {
        result.Error = {"there is not enough memory to hold the library's records", 0, true};
    }
    return result;
}

template <typename Write> LibraryBytesResult Serialize(const Write& write)
{
    LibraryBytesResult result;
    try {
        LibraryWriter writer;
        result.Bytes = write(writer);
    } catch (const WriteFailure& failure) {
        result.Error = failure.Error;
    }
    return result;
}

LibraryBytesResult SerializeScanLibrary(const ScanLibraryLists& library)
{
    return Serialize([&](LibraryWriter& writer) { return writer.Write(library); });
}

LibraryBytesResult SerializeLibraryHead(const ScanLibraryLists& library)
{
    return Serialize([&](LibraryWriter& writer) { return writer.WriteHead(library); });
}

LibraryBytesResult SerializeScanRecord(const ScanRecord& scan)
{
    return Serialize([&](LibraryWriter& writer) { return writer.WriteScan(scan); });
}

} // namespace ticksieve

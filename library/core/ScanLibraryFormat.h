#pragma once

#include "ScanRecords.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve {

// The largest library the program reads: about nine times a library of 10,000
// scans of ten conditions. Larger files and counts that would need more are refused.
inline constexpr std::uint64_t kMaxScanLibraryBytes = std::uint64_t{256} << 20;

// Rows of the current layout end with the two bracket counts; rows of the
// older layout end after the sentence.
enum class RowLayout
{
    Current,
    Older
};

struct LibraryReadError
{
    std::string What;           // what was wrong, naming the record and field
    std::uint64_t Offset = 0;   // byte position in the file where it was found
    bool CountTooLarge = false; // a count claims more records than any library could hold

    // "<What> (at byte <Offset>)"
    std::string Message() const;
};

// Where one scan record lies in the bytes it was read from. Reusable when writing the record back gives
// exactly these bytes: it was read in the current layout, every tagged value was a four-byte number and
// every text comes back the same through the code page.
struct ScanRecordPlace
{
    std::size_t Offset = 0;
    std::size_t Size = 0;
    bool Reusable = false;
};

// A whole library or the reason there is none; never a part of one.
struct LibraryReadResult
{
    std::optional<ScanLibraryLists> Library;
    LibraryReadError Error;
    std::vector<ScanRecordPlace> ScanPlaces; // one for each scan record, when the library was read

    explicit operator bool() const { return Library.has_value(); }
};

// Reads library bytes. Bytes after the last scan record are accepted and ignored.
LibraryReadResult ParseScanLibrary(std::string_view bytes, RowLayout layout = RowLayout::Current);

struct LibraryBytesResult
{
    std::optional<std::string> Bytes;
    std::string Error; // names the text that the single-byte code page cannot hold
};

// The library in the current layout. Fails only when a text holds a character
// that Windows-1252 cannot hold or is longer than a text field can count.
LibraryBytesResult SerializeScanLibrary(const ScanLibraryLists& library);

// The same bytes in parts: the head (the two counts and the folder records) and then each scan record.
// Their concatenation is what SerializeScanLibrary writes.
LibraryBytesResult SerializeLibraryHead(const ScanLibraryLists& library);
LibraryBytesResult SerializeScanRecord(const ScanRecord& scan);

} // namespace ticksieve

// The scan library reader: any bytes are read or refused; a library that was read writes back into bytes that
// read as the same library (the same folders and scans, and the same bytes when written again).
#include "FuzzCheck.h"
#include "ScanLibraryFormat.h"

#include <cstddef>
#include <cstdint>

using namespace ticksieve;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    for (RowLayout layout : {RowLayout::Current, RowLayout::Older}) {
        LibraryReadResult read = ParseScanLibrary(bytes, layout);
        if (!read) {
            FUZZ_CHECK(!read.Error.What.empty());
            continue;
        }
        FUZZ_CHECK(read.ScanPlaces.size() == read.Library->Scans.size());
        for (const ScanRecordPlace& place : read.ScanPlaces) {
            FUZZ_CHECK(place.Offset + place.Size <= size);
        }
        const LibraryBytesResult written = SerializeScanLibrary(*read.Library);
        FUZZ_CHECK(written.Bytes.has_value()); // every text read through the code page can be written back
        const LibraryReadResult again = ParseScanLibrary(*written.Bytes);
        FUZZ_CHECK(again);
        // Numbers are kept bit for bit, NaN included (which compares unequal to itself): the libraries are
        // compared through their bytes, their folders and counts directly.
        FUZZ_CHECK(again.Library->Folders == read.Library->Folders);
        FUZZ_CHECK(again.Library->Scans.size() == read.Library->Scans.size());
        const LibraryBytesResult rewritten = SerializeScanLibrary(*again.Library);
        FUZZ_CHECK(rewritten.Bytes == written.Bytes);
    }
    return 0;
}

// The settings file reader: what was read writes back into a file that reads whole (no damaged line) as the
// same keys and values, and writing that again gives the same text.
#include "FuzzCheck.h"
#include "StoreFile.h"

#include <cstddef>
#include <cstdint>

using namespace ticksieve;

namespace {

bool SameDocument(const StoreDocument& a, const StoreDocument& b)
{
    if (a.Sections.size() != b.Sections.size()) {
        return false;
    }
    for (std::size_t s = 0; s < a.Sections.size(); ++s) {
        const StoreSection& x = a.Sections[s];
        const StoreSection& y = b.Sections[s];
        if (x.Path != y.Path || x.Values.size() != y.Values.size()) {
            return false;
        }
        for (std::size_t v = 0; v < x.Values.size(); ++v) {
            const StoredEntry& e = x.Values[v];
            const StoredEntry& f = y.Values[v];
            if (e.Name != f.Name || e.Kind != f.Kind || e.Bytes != f.Bytes || e.Number != f.Number) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const ParsedStoreFile read = ParseStoreFile(std::string_view(reinterpret_cast<const char*>(data), size));
    for (std::size_t i = 1; i < read.DamagedLines.size(); ++i) {
        FUZZ_CHECK(read.DamagedLines[i - 1] < read.DamagedLines[i]);
    }
    for (const StoreSection& section : read.Document.Sections) {
        FUZZ_CHECK(read.Document.Find(section.Path) == &section);
        for (const StoredEntry& entry : section.Values) {
            FUZZ_CHECK(section.Find(entry.Name) == &entry);
        }
    }
    const std::string written = WriteStoreFile(read.Document);
    const ParsedStoreFile again = ParseStoreFile(written);
    FUZZ_CHECK(again.DamagedLines.empty());
    FUZZ_CHECK(SameDocument(again.Document, read.Document));
    FUZZ_CHECK(WriteStoreFile(again.Document) == written);
    return 0;
}

// The quotes database reader: any file in the database's place is refused with a DatabaseError or read; what
// is read is whole (a series per symbol, arrays of one length, dates in order) and its category names and
// watchlist flags stay within what the file holds.
#include "FuzzCheck.h"
#include "engine/QuotesDatabase.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace ticksieve::engine;
namespace fs = std::filesystem;

namespace {

// A folder of this process, on a memory file system where there is one; removed at the end. Never destroyed,
// so that the removal at exit can still name it.
const fs::path& Folder()
{
    static const fs::path* folder = [] {
        const char* shm = "/dev/shm";
        const fs::path base = fs::is_directory(shm) ? fs::path(shm) : fs::temp_directory_path();
        auto* f = new fs::path(base / ("ticksieve-fuzz-quotes-" + std::to_string(::getpid())));
        fs::create_directories(*f);
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(Folder(), ignored);
        });
        return f;
    }();
    return *folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fs::path& folder = Folder();
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        fs::remove(entry.path(), ignored); // the file and any journal left by the last input
    }
    {
        std::ofstream out(folder / QuotesDatabase::FileName, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    try {
        auto db = QuotesDatabase::Open(folder);
        const auto snap = db->Snapshot();
        FUZZ_CHECK(snap->Quotes.size() == snap->Symbols.size());
        FUZZ_CHECK(snap->InList.size() == snap->Symbols.size());
        FUZZ_CHECK(snap->NullFree.size() == snap->Symbols.size());
        for (const QuoteSeries& q : snap->Quotes) {
            const std::size_t n = q.Size();
            FUZZ_CHECK(q.Open.size() == n && q.High.size() == n && q.Low.size() == n && q.Close.size() == n &&
                       q.Volume.size() == n && q.OpenInt.size() == n);
            for (std::size_t i = 1; i < n; ++i) {
                FUZZ_CHECK(q.Dates[i - 1] < q.Dates[i]);
            }
        }
        FUZZ_CHECK(snap->Names.size() == 5);
        for (const auto& names : snap->Names) {
            FUZZ_CHECK(names.size() <= 65536);
        }
        for (const auto& flags : snap->InList) {
            FUZZ_CHECK(flags.size() <= 65536);
        }
        db->SymbolList();
        db->Label();
    } catch (const DatabaseError& e) {
        FUZZ_CHECK(e.what()[0] != '\0');
    }
    return 0;
}

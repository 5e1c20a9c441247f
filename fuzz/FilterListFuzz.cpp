// The filter list reader: a list that was read writes back into a file that reads as the same list with the
// same filter expression.
#include "FilterFile.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace ticksieve;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const FilterFileReading read = ReadFilterFileText(std::string_view(reinterpret_cast<const char*>(data), size));
    if (read.Damaged) {
        FUZZ_CHECK(read.Line >= 1 && !read.Problem.empty());
        return 0;
    }
    const std::string written = FilterFileText(read.List);
    const FilterFileReading again = ReadFilterFileText(written);
    FUZZ_CHECK(!again.Damaged);
    FUZZ_CHECK(again.List == read.List);
    FUZZ_CHECK(again.Expression == read.Expression);
    FUZZ_CHECK(FilterFileText(again.List) == written);
    return 0;
}

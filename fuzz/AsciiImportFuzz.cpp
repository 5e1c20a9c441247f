// The ASCII quotes reader: every line is taken or reported, never both; what is taken is a series per ticker
// with valid dates in strictly rising order, finite numbers, and prices not below zero.
#include "FuzzCheck.h"
#include "engine/AsciiImport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <set>

using namespace ticksieve::engine;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1) {
        return 0;
    }
    // The first byte chooses the options; the rest is the file.
    ImportOptions options;
    options.Order = static_cast<DateOrder>(data[0] % 4);
    options.Separator = "\0,;\t"[(data[0] >> 2) % 4];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    const ParsedQuotes parsed = ParseAsciiQuotes(text, "FILE", options, "file.txt");
    FUZZ_CHECK(parsed.RejectedTotal >= parsed.Rejected.size());
    std::set<std::string> tickers;
    for (const auto& [ticker, q] : parsed.Series) {
        FUZZ_CHECK(!ticker.empty() && tickers.insert(ticker).second);
        FUZZ_CHECK(q.Size() > 0);
        for (std::size_t i = 0; i < q.Size(); ++i) {
            FUZZ_CHECK(IsValidDate(q.Dates[i]));
            FUZZ_CHECK(i == 0 || q.Dates[i - 1] < q.Dates[i]);
            for (double price : {q.Open[i], q.High[i], q.Low[i], q.Close[i]}) {
                FUZZ_CHECK(std::isfinite(price) && price >= 0);
            }
            FUZZ_CHECK(std::isfinite(q.Volume[i]) && std::isfinite(q.OpenInt[i]));
        }
    }
    for (const RejectedLine& r : parsed.Rejected) {
        FUZZ_CHECK(r.Line >= 1 && !r.Reason.empty());
    }
    return 0;
}

// The Windows-1252 codec: every byte sequence survives a decode and an encode; a UTF-8 text that encodes comes
// back from the bytes unchanged, and the replacing encoder agrees with the exact one where that succeeds.
#include "Cp1252.h"
#include "FuzzCheck.h"

#include <cstddef>
#include <cstdint>

using namespace ticksieve;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::string decoded = DecodeCp1252(bytes);
    FUZZ_CHECK(IsRepresentable(decoded));
    FUZZ_CHECK(EncodeCp1252(decoded) == std::string(bytes));
    FUZZ_CHECK(IsAscii(bytes) == (decoded == bytes));

    // The same bytes taken as UTF-8.
    const std::optional<std::string> encoded = EncodeCp1252(bytes);
    FUZZ_CHECK(encoded.has_value() == IsRepresentable(bytes));
    FUZZ_CHECK(encoded.has_value() == !FirstUnrepresentable(bytes).has_value());
    const std::string replaced = EncodeCp1252Replacing(bytes);
    if (encoded) {
        FUZZ_CHECK(DecodeCp1252(*encoded) == bytes);
        FUZZ_CHECK(replaced == *encoded);
    } else {
        FUZZ_CHECK(replaced.find('?') != std::string::npos);
    }
    return 0;
}

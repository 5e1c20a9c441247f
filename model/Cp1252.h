#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ticksieve {

// The program's files (the filter list, the scan library, the formula files) hold single-byte
// Windows-1252 text on every system, so that they move between systems intact. Texts inside the
// program are UTF-8; these functions convert at the file boundary.

// True when every byte is below 0x80: the same text in UTF-8 and in the code page.
bool IsAscii(std::string_view text);

// UTF-8 of the given Windows-1252 bytes. Every byte has a meaning: the five bytes the code page
// leaves unassigned become the control characters of the same number, as on Windows, so every
// byte sequence survives a decode and an encode unchanged.
std::string DecodeCp1252(std::string_view bytes);

// Windows-1252 bytes of a UTF-8 text; empty when the text is not valid UTF-8 or holds a character
// the code page cannot hold.
std::optional<std::string> EncodeCp1252(std::string_view utf8);

// Windows-1252 bytes of a UTF-8 text in which every character the code page cannot hold, and every
// byte of invalid UTF-8, becomes "?".
std::string EncodeCp1252Replacing(std::string_view utf8);

// True when EncodeCp1252 would succeed.
bool IsRepresentable(std::string_view utf8);

// The first character (as UTF-8) that the code page cannot hold, or empty when there is none;
// invalid UTF-8 is reported as the offending byte.
std::optional<std::string> FirstUnrepresentable(std::string_view utf8);

} // namespace ticksieve

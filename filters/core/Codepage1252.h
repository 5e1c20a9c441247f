#pragma once

#include <string>
#include <string_view>

namespace ticksieve {

// The filter list file is single-byte text in the Windows-1252 code page; the program works in UTF-8.
// The five bytes that code page leaves undefined map to the C1 controls of the same value, so every
// byte sequence survives a read and a write unchanged.
std::string Utf8FromCodepage1252(std::string_view bytes);

// Characters the code page cannot hold (and invalid UTF-8) become "?".
std::string Codepage1252FromUtf8(std::string_view utf8);

// True when every character of the UTF-8 text has a Windows-1252 byte.
bool FitsCodepage1252(std::string_view utf8);

} // namespace ticksieve

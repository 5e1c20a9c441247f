#include "Cp1252.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace ticksieve {
namespace {

// Code points of the bytes 0x80..0x9F; the unassigned ones map to themselves.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char32_t CodePointOf(unsigned char byte)
{
    if (byte >= 0x80 && byte <= 0x9F)
        return kHighControls[byte - 0x80u];
    return byte;
}

std::optional<unsigned char> ByteOf(char32_t cp)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<unsigned char>(cp);
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == cp)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

void AppendUtf8(std::string& out, char32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one UTF-8 character at pos; returns its length, 0 when the bytes are not valid UTF-8
// (overlong forms and surrogates included).
std::size_t NextCodePoint(std::string_view text, std::size_t pos, char32_t& cp)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    std::size_t length = 0;
    char32_t minimum = 0;
    if (lead < 0x80) {
        cp = lead;
        return 1;
    }
    if ((lead & 0xE0) == 0xC0) {
        length = 2;
        cp = lead & 0x1Fu;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        cp = lead & 0x0Fu;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        cp = lead & 0x07u;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(text[pos + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return length;
}

// The bytes of the text; a character without a byte (or an invalid byte) gives `replacement`, or ends
// the encoding with nullopt when there is none.
std::optional<std::string> Encode(std::string_view utf8, std::optional<char> replacement)
{
    if (IsAscii(utf8))
        return std::string(utf8);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = NextCodePoint(utf8, pos, cp);
        const auto byte = length == 0 ? std::nullopt : ByteOf(cp);
        if (!byte && !replacement)
            return std::nullopt;
        out += byte ? static_cast<char>(*byte) : *replacement;
        pos += length == 0 ? 1 : length;
    }
    return out;
}

} // namespace

bool IsAscii(std::string_view text)
{
    // Eight bytes at a time: any byte of 0x80 or more sets one of the high bits.
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        if (word & 0x8080808080808080ull)
            return false;
    }
    for (char c : text.substr(i))
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

std::string DecodeCp1252(std::string_view bytes)
{
    if (IsAscii(bytes))
        return std::string(bytes);
    std::string out;
    out.reserve(bytes.size());
    for (char c : bytes)
        AppendUtf8(out, CodePointOf(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> FirstUnrepresentable(std::string_view utf8)
{
    if (IsAscii(utf8))
        return std::nullopt;
    for (std::size_t pos = 0; pos < utf8.size();) {
        char32_t cp = 0;
        const std::size_t length = NextCodePoint(utf8, pos, cp);
        if (length == 0)
            return std::string(utf8.substr(pos, 1));
        if (!ByteOf(cp))
            return std::string(utf8.substr(pos, length));
        pos += length;
    }
    return std::nullopt;
}

std::optional<std::string> EncodeCp1252(std::string_view utf8)
{
    return Encode(utf8, std::nullopt);
}

std::string EncodeCp1252Replacing(std::string_view utf8)
{
    return *Encode(utf8, '?');
}

bool IsRepresentable(std::string_view utf8)
{
    return !FirstUnrepresentable(utf8).has_value();
}

} // namespace ticksieve

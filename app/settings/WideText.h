#pragma once
// UTF-8 (inside the program) to and from UTF-16 (the Windows wide calls). Windows only.

#include <windows.h>

#include <string>

namespace ticksieve {

inline std::wstring WideText(const std::string& text)
{
    if (text.empty())
        return {};
    int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// `length` characters of `text`, zeros included.
inline std::string Utf8Text(const wchar_t* text, std::size_t length)
{
    if (length == 0)
        return {};
    int size = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), narrow.data(), size, nullptr, nullptr);
    return narrow;
}

inline std::string Utf8Text(const std::wstring& text)
{
    return Utf8Text(text.data(), text.size());
}

} // namespace ticksieve

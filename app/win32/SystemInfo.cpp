#include "SystemInfo.h"

#include "WideText.h"

#include <windows.h>

#include <cstring>

namespace ticksieve::win32 {

namespace {

constexpr DWORD BufferCharacters = 1024;

HKEY RootHandle(RootKey root)
{
    return root == RootKey::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

bool IsFile(const std::string& path)
{
    DWORD attributes = ::GetFileAttributesW(WideText(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool GetKeyValue(RootKey root, const std::string& keyName, const std::string& valueName, std::string& output)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(RootHandle(root), WideText(keyName).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        output.clear();
        return false;
    }
    wchar_t buffer[BufferCharacters] = {};
    DWORD type = 0;
    DWORD bytes = sizeof buffer;
    if (::RegQueryValueExW(key, WideText(valueName).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &bytes) !=
        ERROR_SUCCESS) {
        output.clear();
        ::RegCloseKey(key);
        return false;
    }
    std::size_t k = bytes / sizeof(wchar_t);
    std::size_t kept = (k > 0 && buffer[k - 1] == L'\0') ? k - 1 : k;
    if (type == REG_SZ || type == REG_EXPAND_SZ) {
        output = Utf8Text(buffer, kept);
    } else if (type == REG_DWORD) {
        std::int32_t number = 0;
        std::memcpy(&number, buffer, sizeof number);
        output = std::to_string(number);
    }
    ::RegCloseKey(key);
    return true;
}

std::optional<std::string> SysInfoToolPath(RootKey root)
{
    std::string path;
    if (GetKeyValue(root, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path))
        return path;
    std::string folder;
    if (GetKeyValue(root, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO", folder)) {
        std::string tool = folder + "\\MSINFO32.EXE";
        if (IsFile(tool))
            return tool;
    }
    return std::nullopt;
}

bool StartSysInfo(RootKey root)
{
    std::optional<std::string> tool = SysInfoToolPath(root);
    if (!tool)
        return false;
    std::wstring commandLine = L"\"" + WideText(*tool) + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_SHOWNORMAL;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &process))
        return false;
    ::AllowSetForegroundWindow(process.dwProcessId);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

} // namespace ticksieve::win32

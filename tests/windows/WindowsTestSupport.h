#pragma once
// What the Windows tests share: the helper programs beside the test, the registration of
// the automation double, and a second process with windows.

#include "BrokerDouble.h"
#include "WideText.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ticksieve::wintest {

// A program built beside the running test.
inline std::wstring ExeBeside(const std::wstring& name)
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    return folder.substr(0, folder.find_last_of(L"\\/") + 1) + name;
}

// Tests that change the machine's registrations or the program's own settings run only
// in a wine prefix, which is thrown away afterwards.
inline bool UnderWine()
{
    HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}

inline LSTATUS SetDefaultValue(HKEY root, const std::wstring& key, const std::wstring& value)
{
    return ::RegSetKeyValueW(root, key.c_str(), nullptr, REG_SZ, value.c_str(),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

// The automation double registered under the machine's classes (per-user classes are not
// used by every COM runtime) for a program identifier, with its call log; removed again
// when this object goes.
class DoubleRegistration
{
public:
    static inline const std::wstring ClassesKey = L"SOFTWARE\\Classes\\";

    explicit DoubleRegistration(std::filesystem::path log) : log_(std::move(log))
    {
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
    }
    ~DoubleRegistration()
    {
        for (const std::wstring& progId : progIds_)
            ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (ClassesKey + progId).c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, ClassKey().c_str());
        std::error_code ignored;
        std::filesystem::remove(log_, ignored);
    }
    DoubleRegistration(const DoubleRegistration&) = delete;
    DoubleRegistration& operator=(const DoubleRegistration&) = delete;

    // False when this user may not register classes for the machine.
    bool Register(const std::string& progId, const std::wstring& options = L"")
    {
        if (SetDefaultValue(HKEY_LOCAL_MACHINE, ClassesKey + WideText(progId) + L"\\CLSID", BrokerDoubleClassIdText) !=
            ERROR_SUCCESS)
            return false;
        progIds_.push_back(WideText(progId));
        return SetServer(L"\"" + ExeBeside(L"broker-double.exe") + L"\" \"" + log_.wstring() + L"\"" + options) &&
               SetDefaultValue(HKEY_LOCAL_MACHINE, ClassKey() + L"\\ProgID", WideText(progId)) == ERROR_SUCCESS;
    }
    bool SetServer(const std::wstring& commandLine)
    {
        return SetDefaultValue(HKEY_LOCAL_MACHINE, ClassKey() + L"\\LocalServer32", commandLine) == ERROR_SUCCESS;
    }

    // The calls the double answered, without its first line.
    std::vector<std::string> Calls() const
    {
        std::ifstream in(log_);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        if (!lines.empty() && lines.front().rfind("Started ", 0) == 0)
            lines.erase(lines.begin());
        return lines;
    }

    // Ends the double's process, as if the host had crashed.
    bool KillServer() const
    {
        std::ifstream in(log_);
        std::string word;
        DWORD process = 0;
        in >> word >> process;
        HANDLE server = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process);
        if (!server)
            return false;
        bool killed = ::TerminateProcess(server, 1);
        ::WaitForSingleObject(server, 5000);
        ::CloseHandle(server);
        return killed;
    }

private:
    static std::wstring ClassKey() { return ClassesKey + L"CLSID\\" + BrokerDoubleClassIdText; }

    std::filesystem::path log_;
    std::vector<std::wstring> progIds_;
};

// A second process showing top-level windows ("<state>:<title>", see WindowHelper.cpp).
class HelperWindows
{
public:
    explicit HelperWindows(const std::vector<std::wstring>& windows)
    {
        std::wstring commandLine = L"\"" + ExeBeside(L"window-helper.exe") + L"\"";
        for (const std::wstring& window : windows)
            commandLine += L" \"" + window + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        started_ = ::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                    &process_);
    }
    ~HelperWindows() { End(); }
    HelperWindows(const HelperWindows&) = delete;
    HelperWindows& operator=(const HelperWindows&) = delete;

    bool Started() const { return started_; }
    DWORD ProcessId() const { return process_.dwProcessId; }
    // Ends the process; its windows go with it.
    void End()
    {
        if (!started_)
            return;
        ::TerminateProcess(process_.hProcess, 0);
        ::WaitForSingleObject(process_.hProcess, 5000);
        ::CloseHandle(process_.hProcess);
        ::CloseHandle(process_.hThread);
        started_ = false;
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
};

// Waits up to five seconds for `ready`.
template <typename Condition> bool WaitFor(Condition ready)
{
    for (int i = 0; i < 200; ++i) {
        if (ready())
            return true;
        ::Sleep(25);
    }
    return ready();
}

} // namespace ticksieve::wintest

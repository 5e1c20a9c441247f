#include "SystemInfo.h"
#include "WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <filesystem>
#include <fstream>

namespace ticksieve {
namespace {

using namespace std::string_literals;

// The look-ups read the keys under the root they are given; the tests use the current user's.
class SystemInfoTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\Microsoft\\Shared Tools Location");
        ::RegDeleteTreeW(HKEY_CURRENT_USER, L"SOFTWARE\\TickSieve Tests\\About");
        if (!folder.empty())
            std::filesystem::remove_all(folder);
    }

    static void Put(const std::wstring& key, const std::wstring& name, DWORD type, const void* data, DWORD bytes)
    {
        ASSERT_EQ(::RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), name.c_str(), type, data, bytes), ERROR_SUCCESS);
    }
    static void PutText(const std::wstring& key, const std::wstring& name, const std::wstring& text)
    {
        Put(key, name, REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }

    std::wstring folder;
};

TEST_F(SystemInfoTest, GetKeyValueReadsTextAndNumbers)
{
    const std::wstring key = L"SOFTWARE\\TickSieve Tests\\About";
    PutText(key, L"Text", L"C:\\Tools\\msinfo32.exe");
    Put(key, L"Bare", REG_SZ, L"ab", 2 * sizeof(wchar_t));
    DWORD number = 42;
    Put(key, L"Number", REG_DWORD, &number, sizeof number);
    Put(key, L"Binary", REG_BINARY, "\x01", 1);
    const std::wstring longest(1023, L'x');
    PutText(key, L"Longest", longest);
    PutText(key, L"TooLong", longest + L"yz");

    std::string out = "unchanged";
    EXPECT_TRUE(win32::GetKeyValue(RootKey::CurrentUser, "SOFTWARE\\TickSieve Tests\\About", "Text", out));
    EXPECT_EQ(out, "C:\\Tools\\msinfo32.exe");
    EXPECT_TRUE(win32::GetKeyValue(RootKey::CurrentUser, "SOFTWARE\\TickSieve Tests\\About", "Bare", out));
    EXPECT_EQ(out, "ab");
    EXPECT_TRUE(win32::GetKeyValue(RootKey::CurrentUser, "SOFTWARE\\TickSieve Tests\\About", "Number", out));
    EXPECT_EQ(out, "42");
    out = "unchanged";
    EXPECT_TRUE(win32::GetKeyValue(RootKey::CurrentUser, "SOFTWARE\\TickSieve Tests\\About", "Binary", out));
    EXPECT_EQ(out, "unchanged") << "other kinds leave the output alone";
    EXPECT_TRUE(win32::GetKeyValue(RootKey::CurrentUser, "SOFTWARE\\TickSieve Tests\\About", "Longest", out));
    EXPECT_EQ(out, std::string(1023, 'x')) << "1,023 characters and the zero fill the buffer";
    EXPECT_FALSE(win32::GetKeyValue(RootKey::CurrentUser, "SOFTWARE\\TickSieve Tests\\About", "TooLong", out));
    EXPECT_EQ(out, "");
    out = "x";
    EXPECT_FALSE(win32::GetKeyValue(RootKey::CurrentUser, "SOFTWARE\\TickSieve Tests\\About", "Missing", out));
    EXPECT_EQ(out, "");
    out = "x";
    EXPECT_FALSE(win32::GetKeyValue(RootKey::CurrentUser, "SOFTWARE\\TickSieve Tests\\Nowhere", "Text", out));
    EXPECT_EQ(out, "");
}

TEST_F(SystemInfoTest, ToolPathComesFromThePathValueWithoutCheckingTheFile)
{
    EXPECT_EQ(win32::SysInfoToolPath(RootKey::CurrentUser), std::nullopt);
    PutText(L"SOFTWARE\\Microsoft\\Shared Tools Location", L"MSINFO", L"C:\\nowhere");
    EXPECT_EQ(win32::SysInfoToolPath(RootKey::CurrentUser), std::nullopt) << "no MSINFO32.EXE in the folder";
    PutText(L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", L"PATH", L"C:\\does not exist\\msinfo32.exe");
    EXPECT_EQ(win32::SysInfoToolPath(RootKey::CurrentUser), "C:\\does not exist\\msinfo32.exe");
}

TEST_F(SystemInfoTest, ToolInTheLocationFolderIsUsedWhenTheFileExists)
{
    wchar_t temp[MAX_PATH] = {};
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    folder = std::wstring(temp) + L"TickSieve-sysinfo-" + std::to_wstring(::GetCurrentProcessId());
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    PutText(L"SOFTWARE\\Microsoft\\Shared Tools Location", L"MSINFO", folder);
    EXPECT_EQ(win32::SysInfoToolPath(RootKey::CurrentUser), std::nullopt);
    std::ofstream(std::filesystem::path(folder + L"\\MSINFO32.EXE")) << "MZ";
    EXPECT_EQ(win32::SysInfoToolPath(RootKey::CurrentUser), Utf8Text(folder) + "\\MSINFO32.EXE");
}

TEST_F(SystemInfoTest, StartSysInfoStartsTheToolOrSaysItCannot)
{
    EXPECT_FALSE(win32::StartSysInfo(RootKey::CurrentUser)) << "no tool registered";
    PutText(L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", L"PATH", L"C:\\nowhere\\msinfo32.exe");
    EXPECT_FALSE(win32::StartSysInfo(RootKey::CurrentUser)) << "the registered tool is not there";
    wchar_t system[MAX_PATH] = {};
    ASSERT_GT(::GetSystemDirectoryW(system, MAX_PATH), 0u);
    PutText(L"SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", L"PATH", std::wstring(system) + L"\\hostname.exe");
    EXPECT_TRUE(win32::StartSysInfo(RootKey::CurrentUser));
}

} // namespace
} // namespace ticksieve

#include "RegistryStore.h"
#include "MessageRecorder.h"
#include "ProgramSettings.h"
#include "WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace ticksieve {
namespace {

using namespace std::string_literals;

// Every test works in a branch of its own under the current user and removes it after.
class RegistryStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = "Registry-" + std::to_string(::GetCurrentProcessId());
        branch = L"SOFTWARE\\TickSieve Tests\\" + WideText(program);
        settings.SetRootKey(RootKey::CurrentUser);
        settings.SetRegBase("TickSieve Tests");
        settings.SetProgram(program);
        settings.SetSection("Settings\\");
    }
    void TearDown() override { ::RegDeleteTreeW(HKEY_CURRENT_USER, branch.c_str()); }

    // Stores a value the way another program might, bypassing the store.
    void PutRaw(const std::wstring& name, DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, (branch + L"\\Settings").c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                    nullptr, &key, nullptr),
                  ERROR_SUCCESS);
        ASSERT_EQ(::RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), bytes), ERROR_SUCCESS);
        ::RegCloseKey(key);
    }

    // The raw value: its type and bytes.
    std::pair<DWORD, std::string> GetRaw(const std::wstring& section, const std::wstring& name)
    {
        BYTE data[512] = {};
        DWORD type = 0, bytes = sizeof data;
        LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, (branch + L"\\" + section).c_str(), name.c_str(),
                                        RRF_RT_ANY | RRF_NOEXPAND, &type, data, &bytes);
        if (status != ERROR_SUCCESS)
            return {REG_NONE, "missing"};
        return {type, std::string(reinterpret_cast<char*>(data), bytes)};
    }

    std::string program;
    std::wstring branch;
    RegistryStore store;
    test::MessageRecorder messages;
    CProgramSettings settings{store, messages};
};

std::string WideBytes(const std::wstring& text)
{
    return std::string(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
}

TEST_F(RegistryStoreTest, TextIsZeroTerminatedAndNumbersAreDWords)
{
    settings.WriteEntry("ApplyTo", "3");
    settings.WriteDWordEntry("Count", 3);
    settings.WriteDWordEntry("Negative", -2);
    EXPECT_EQ(GetRaw(L"Settings", L"ApplyTo"), std::make_pair(DWORD{REG_SZ}, WideBytes(L"3")));
    EXPECT_EQ(GetRaw(L"Settings", L"Count"), std::make_pair(DWORD{REG_DWORD}, "\x03\0\0\0"s));
    EXPECT_EQ(settings.ReadEntry("ApplyTo", "0"), "3");
    EXPECT_EQ(settings.ReadEntry("Count", "0"), "3");
    EXPECT_EQ(settings.ReadEntry("Negative", "0"), "-2");
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(RegistryStoreTest, MissingEmptyAndForeignKindsReadAsTheDefault)
{
    EXPECT_EQ(settings.ReadEntry("Range", "1"), "1") << "no key";
    settings.WriteEntry("Range", "");
    EXPECT_EQ(GetRaw(L"Settings", L"Range"), std::make_pair(DWORD{REG_SZ}, WideBytes(L"")));
    EXPECT_EQ(settings.ReadEntry("Range", "1"), "1");
    PutRaw(L"NoBytes", REG_SZ, L"", 0);
    EXPECT_EQ(settings.ReadEntry("NoBytes", "d"), "d");
    PutRaw(L"Binary", REG_BINARY, "\x01\x02", 2);
    EXPECT_EQ(settings.ReadEntry("Binary", "d"), "d");
    EXPECT_EQ(settings.ReadEntry("RangeNumber", "1"), "1") << "no value";
}

TEST_F(RegistryStoreTest, TextWithoutTerminatingZeroComesBackWhole)
{
    PutRaw(L"Bare", REG_SZ, L"abc", 3 * sizeof(wchar_t));
    PutRaw(L"Terminated", REG_SZ, L"abc", 4 * sizeof(wchar_t));
    DWORD all = 0xFFFFFFFF;
    PutRaw(L"AllBits", REG_DWORD, &all, sizeof all);
    EXPECT_EQ(settings.ReadEntry("Bare", ""), "abc");
    EXPECT_EQ(settings.ReadEntry("Terminated", ""), "abc");
    EXPECT_EQ(settings.ReadEntry("AllBits", ""), "-1");
}

TEST_F(RegistryStoreTest, WriteCreatesTheSectionAndEveryKeyAbove)
{
    settings.SetSection("Settings\\Indicator\\34");
    settings.WriteEntry("2", "14");
    EXPECT_EQ(GetRaw(L"Settings\\Indicator\\34", L"2"), std::make_pair(DWORD{REG_SZ}, WideBytes(L"14")));
    EXPECT_EQ(settings.ReadEntry("2", "9"), "14");
}

TEST_F(RegistryStoreTest, TrailingBackslashAndLetterCaseNameTheSameValue)
{
    settings.SetSection("Settings");
    settings.WriteEntry("MinOnScan", "0");
    settings.SetSection("Settings\\");
    EXPECT_EQ(settings.ReadEntry("MinOnScan", "1"), "0");
    EXPECT_EQ(settings.ReadEntry("MINONSCAN", "1"), "0");
}

TEST_F(RegistryStoreTest, TextOutsideAsciiSurvives)
{
    const std::string text = "D\xC3\xA9mo \xCE\xA9 \xE2\x82\xAC";
    settings.WriteEntry("Name", text);
    EXPECT_EQ(GetRaw(L"Settings", L"Name"), std::make_pair(DWORD{REG_SZ}, WideBytes(L"D\u00e9mo \u03a9 \u20ac")));
    EXPECT_EQ(settings.ReadEntry("Name", ""), text);
}

TEST_F(RegistryStoreTest, FreshObjectAddressesTheMachineRoot)
{
    CProgramSettings fresh(store, messages);
    EXPECT_EQ(fresh.KeyPath(), "SOFTWARE\\\\\\Settings");
    EXPECT_EQ(fresh.ReadEntry("Nothing", "d"), "d");
    EXPECT_TRUE(messages.Messages.empty());
}

} // namespace
} // namespace ticksieve

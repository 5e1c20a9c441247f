#include "RegistryStore.h"

#include "WideText.h"

#include <windows.h>

#include <cstring>

namespace ticksieve {

namespace {

// Rights of every settings key: read and set values, create and list subkeys.
constexpr REGSAM KeyRights = KEY_QUERY_VALUE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_ENUMERATE_SUB_KEYS;

std::wstring Wide(const std::string& text)
{
    return WideText(text);
}

std::string Narrow(const wchar_t* text, std::size_t length)
{
    return Utf8Text(text, length);
}

HKEY RootHandle(RootKey root)
{
    return root == RootKey::CurrentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// The registry takes no empty path parts; "Settings\" and "Settings" name one key.
std::wstring RegistryPath(const std::string& path)
{
    return Wide(NormalKeyPath(path));
}

class RegistryKey : public SettingsKey
{
public:
    explicit RegistryKey(HKEY key) : key_(key) {}
    ~RegistryKey() override { ::RegCloseKey(key_); }
    RegistryKey(const RegistryKey&) = delete;
    RegistryKey& operator=(const RegistryKey&) = delete;

    StoreCode QueryValue(const std::string& name, ValueInfo& info) override
    {
        DWORD type = 0, bytes = 0;
        LSTATUS status = ::RegQueryValueExW(key_, Wide(name).c_str(), nullptr, &type, nullptr, &bytes);
        if (status != ERROR_SUCCESS)
            return status;
        if (type == REG_SZ || type == REG_EXPAND_SZ) {
            info.Kind = ValueKind::Text;
            info.Size = (bytes + 1) / sizeof(wchar_t);
        } else if (type == REG_DWORD) {
            info.Kind = ValueKind::DWord;
            info.Size = bytes;
        } else {
            info.Kind = ValueKind::Other;
            info.Size = bytes;
        }
        return ERROR_SUCCESS;
    }

    StoreCode ReadText(const std::string& name, std::size_t size, std::string& text) override
    {
        std::wstring buffer(size, L'\0');
        DWORD type = 0;
        auto bytes = static_cast<DWORD>(size * sizeof(wchar_t));
        LSTATUS status = ::RegQueryValueExW(key_, Wide(name).c_str(), nullptr, &type,
                                            reinterpret_cast<BYTE*>(buffer.data()), &bytes);
        if (status != ERROR_SUCCESS)
            return status;
        if (type != REG_SZ && type != REG_EXPAND_SZ)
            return ERROR_INVALID_DATA;
        // The characters read, a terminating zero included when the value has one.
        text = Narrow(buffer.data(), bytes / sizeof(wchar_t));
        return ERROR_SUCCESS;
    }

    StoreCode ReadDWord(const std::string& name, std::int32_t& value) override
    {
        DWORD type = 0, number = 0, bytes = sizeof number;
        LSTATUS status =
            ::RegQueryValueExW(key_, Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&number), &bytes);
        if (status != ERROR_SUCCESS)
            return status;
        if (type != REG_DWORD || bytes != sizeof number)
            return ERROR_INVALID_DATA;
        std::memcpy(&value, &number, sizeof value);
        return ERROR_SUCCESS;
    }

    StoreCode SetText(const std::string& name, const std::string& bytes) override
    {
        std::wstring text = Wide(bytes); // carries the terminating zero when `bytes` does
        return ::RegSetValueExW(key_, Wide(name).c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                                static_cast<DWORD>(text.size() * sizeof(wchar_t)));
    }

    StoreCode SetDWord(const std::string& name, std::int32_t value) override
    {
        DWORD number = 0;
        std::memcpy(&number, &value, sizeof number);
        return ::RegSetValueExW(key_, Wide(name).c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                                sizeof number);
    }

private:
    HKEY key_;
};

} // namespace

StoreCode RegistryStore::OpenKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key)
{
    HKEY handle = nullptr;
    LSTATUS status = ::RegOpenKeyExW(RootHandle(root), RegistryPath(path).c_str(), 0, KeyRights, &handle);
    if (status != ERROR_SUCCESS)
        return status;
    key = std::make_unique<RegistryKey>(handle);
    return ERROR_SUCCESS;
}

StoreCode RegistryStore::CreateKey(RootKey root, const std::string& path, std::unique_ptr<SettingsKey>& key)
{
    HKEY handle = nullptr;
    LSTATUS status = ::RegCreateKeyExW(RootHandle(root), RegistryPath(path).c_str(), 0, nullptr,
                                       REG_OPTION_NON_VOLATILE, KeyRights, nullptr, &handle, nullptr);
    if (status != ERROR_SUCCESS)
        return status;
    key = std::make_unique<RegistryKey>(handle);
    return ERROR_SUCCESS;
}

} // namespace ticksieve

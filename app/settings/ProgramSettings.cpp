#include "ProgramSettings.h"

#include <exception>
#include <new>

namespace ticksieve {

namespace {

// Numbers of the failures that do not come from the store itself.
constexpr long OutOfMemoryNumber = 7;
constexpr long InternalErrorNumber = 51;

} // namespace

CProgramSettings::CProgramSettings(SettingsStore& store, SettingsMessageSink& messages)
    : store_(store), messages_(messages)
{}

std::string CProgramSettings::KeyPath() const
{
    return mainBranch_ + "\\" + regBase_ + "\\" + program_ + "\\" + section_;
}

// Called from inside a catch block: shows the failure being handled under the operation's name.
void CProgramSettings::Report(const std::string& operation)
{
    long number = InternalErrorNumber;
    std::string description = "Internal error";
    try {
        throw;
    } catch (const SettingsError& e) {
        number = e.Number();
        description = e.what();
    } catch (const std::bad_alloc&) {
        number = OutOfMemoryNumber;
        description = "Out of memory";
    } catch (const std::exception& e) {
        description = e.what();
    } catch (...) {
    }
    messages_.ShowMessage(operation, "Error: " + std::to_string(number) + ". " + description);
}

std::string CProgramSettings::ReadEntry(const std::string& key, const std::string& defaultValue)
{
    try {
        StoredValue value = GetKeyValue(rootKey_, KeyPath(), key);
        std::string text;
        if (const auto* stored = std::get_if<std::string>(&value))
            text = *stored;
        else if (const auto* number = std::get_if<std::int32_t>(&value))
            text = std::to_string(*number);
        return text.empty() ? defaultValue : text;
    } catch (...) {
        Report("ReadEntry");
        return {};
    }
}

void CProgramSettings::WriteEntry(const std::string& key, const std::string& value)
{
    try {
        SetKeyValue(rootKey_, KeyPath(), key, value, Kind::Text);
    } catch (...) {
        Report("WriteEntry");
    }
}

void CProgramSettings::WriteDWordEntry(const std::string& key, std::int32_t value)
{
    try {
        SetKeyValue(rootKey_, KeyPath(), key, value, Kind::DWord);
    } catch (...) {
        Report("WriteEntry");
    }
}

StoredValue CProgramSettings::GetKeyValue(ticksieve::RootKey root, const std::string& path, const std::string& name)
{
    StoredValue result;
    try {
        std::unique_ptr<SettingsKey> key;
        if (store_.OpenKey(root, path, key) != StoreOk || !key)
            return result;
        ValueInfo info;
        if (key->QueryValue(name, info) != StoreOk)
            return result;
        if (info.Kind == ValueKind::Text) {
            std::string buffer(info.Size, '\0');
            if (key->ReadText(name, info.Size, buffer) == StoreOk) {
                if (!buffer.empty() && buffer.back() == '\0')
                    buffer.pop_back();
                result = std::move(buffer);
            }
        } else if (info.Kind == ValueKind::DWord) {
            std::int32_t number = 0;
            if (key->ReadDWord(name, number) == StoreOk)
                result = number;
        }
    } catch (...) {
        Report("GetKeyValue");
    }
    return result;
}

void CProgramSettings::SetKeyValue(ticksieve::RootKey root, const std::string& path, const std::string& name,
                                   const StoredValue& value, Kind kind)
{
    try {
        std::unique_ptr<SettingsKey> key;
        if (store_.CreateKey(root, path, key) != StoreOk || !key)
            return;
        if (kind == Kind::Text) {
            std::string bytes = std::get<std::string>(value);
            bytes += '\0';
            key->SetText(name, bytes);
        } else {
            key->SetDWord(name, std::get<std::int32_t>(value));
        }
    } catch (...) {
        Report("SetKeyValue");
    }
}

} // namespace ticksieve

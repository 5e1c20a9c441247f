#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace ticksieve {

// The two roots the system-information look-up reads from.
enum class InfoRoot
{
    LocalMachine,
    CurrentUser
};

// Kinds of a stored value, as the look-up tells them apart.
enum class InfoValueKind
{
    Text,
    Number,
    Other
};

// Read access to the system's registry. On systems without one, NoSystemRegistry answers every look-up as
// missing. The Windows implementation reads the value into a buffer of 1024 characters and turns it into text
// with RegistryValueText.
class SystemRegistry
{
public:
    virtual ~SystemRegistry() = default;
    // True when the value was read; `output` then holds its text (a number as decimal text). On failure `output`
    // is emptied and the result is false.
    virtual bool GetKeyValue(InfoRoot root, const std::string& keyName, const std::string& valueName,
                             std::string& output) const = 0;
};

class NoSystemRegistry : public SystemRegistry
{
public:
    bool GetKeyValue(InfoRoot, const std::string&, const std::string&, std::string& output) const override
    {
        output.clear();
        return false;
    }
};

// The text of a value read into `buffer` with `size` bytes returned: a text loses its terminating zero, a
// number (4 bytes, little-endian) becomes decimal text, any other kind leaves `output` unchanged.
void RegistryValueText(InfoValueKind kind, const char* buffer, std::size_t size, std::string& output);

// What starting the system information tool needs from the system.
struct SystemInfoSystem
{
    const SystemRegistry& Registry;
    std::function<bool(const std::string& path)> FileExists;
    std::function<bool(const std::string& path)> StartProgram; // false when the program could not be started
};

inline const char* const SystemInfoUnavailable = "System Information Is Unavailable At This Time";

// Finds and starts the system information tool: the path the registry names for it, else the tool in the folder
// the registry names when the file is there. False when there is none or it could not be started; the caller
// then shows SystemInfoUnavailable.
bool StartSysInfo(const SystemInfoSystem& system);

} // namespace ticksieve

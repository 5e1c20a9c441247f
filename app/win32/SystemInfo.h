#pragma once
// The about window's registry look-ups and the start of the system information tool.
// Windows only; elsewhere the tool is not available.

#include "SettingsStore.h"

#include <optional>
#include <string>

namespace ticksieve::win32 {

// Reads `valueName` of the key `keyName` under `root` into `output`: a text without its
// terminating zero, a 32-bit number as decimal text; any other kind leaves `output` as it
// was. False (and `output` emptied) when the key or the value cannot be read, which
// includes values longer than the 1,024-character buffer.
bool GetKeyValue(RootKey root, const std::string& keyName, const std::string& valueName, std::string& output);

// Where the system information tool is: the "PATH" value of "...\Shared Tools\MSINFO" as
// it stands, else "MSINFO32.EXE" in the folder "...\Shared Tools Location"\"MSINFO" when
// that file exists; nothing otherwise.
std::optional<std::string> SysInfoToolPath(RootKey root = RootKey::LocalMachine);

// Starts the tool with a normal window that gets the focus. False when there is none or it
// could not be started: the caller then says the tool is unavailable.
bool StartSysInfo(RootKey root = RootKey::LocalMachine);

} // namespace ticksieve::win32

#include "SystemInfo.h"

#include <cstdint>

namespace ticksieve {

void RegistryValueText(InfoValueKind kind, const char* buffer, std::size_t size, std::string& output)
{
    switch (kind) {
    case InfoValueKind::Text:
        if (size > 0 && buffer[size - 1] == '\0')
            --size;
        output.assign(buffer, size);
        return;
    case InfoValueKind::Number: {
        if (size < 4)
            return;
        std::uint32_t bits = 0;
        for (int i = 3; i >= 0; --i)
            bits = (bits << 8) | static_cast<unsigned char>(buffer[i]);
        output = std::to_string(static_cast<std::int32_t>(bits));
        return;
    }
    case InfoValueKind::Other: return;
    }
}

bool StartSysInfo(const SystemInfoSystem& system)
{
    std::string path;
    if (system.Registry.GetKeyValue(InfoRoot::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools\\MSINFO", "PATH", path))
        return system.StartProgram(path);
    std::string folder;
    if (system.Registry.GetKeyValue(InfoRoot::LocalMachine, "SOFTWARE\\Microsoft\\Shared Tools Location", "MSINFO",
                                    folder)) {
        const std::string tool = folder + "\\MSINFO32.EXE";
        if (system.FileExists(tool))
            return system.StartProgram(tool);
    }
    return false;
}

} // namespace ticksieve

#pragma once

#include "AtomicFile.h"

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>

namespace ticksieve {

enum class ConversionStatus
{
    Converted,        // the older rows now carry bracket counts
    NothingToConvert, // the library holds no scans
    AlreadyCurrent,   // the library reads in the current layout; it is left alone
    OutOfMemory,      // the record counts cannot be held; the file was not touched
    Unreadable,       // neither layout reads the file; it was not touched
    WriteFailed,      // the converted library could not be written; the file was not touched
};

struct ConversionOutcome
{
    ConversionStatus Status = ConversionStatus::Unreadable;
    std::string Message;
};

// Rewrites a library of the older row layout in the current one, with both
// bracket counts 0 in every row. A library that reads in the current layout is
// never converted.
ConversionOutcome ConvertScanLibrary(const std::filesystem::path& libraryPath, const DeviceOpener& opener = {});

struct UpgradeEnvironment
{
    std::function<std::string()> TimeOfDay; // "hhmmss"; the local time when empty
    DeviceOpener Opener;                    // the real file system when empty
    std::ostream* Log = nullptr;            // failures are described here; standard error when null
};

// The "I" job: backs the library up as "SIEVE.hhmmss" (never over an existing
// file) and converts it. When the conversion runs out of memory the backup is
// copied back and removed. Returns 0 when there was nothing to do or the
// conversion succeeded, 1 otherwise.
int RunLibraryUpgradeJob(const std::filesystem::path& programFolder);
int RunLibraryUpgradeJob(const std::filesystem::path& programFolder, const UpgradeEnvironment& environment);

// "hhmmss" of the current local time.
std::string CurrentTimeOfDay();

} // namespace ticksieve

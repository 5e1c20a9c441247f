#include "LibraryUpgrade.h"

#include "ScanLibrary.h"
#include "ScanLibraryFormat.h"

#include <chrono>
#include <ctime>
#include <iostream>
#include <system_error>

namespace ticksieve {

ConversionOutcome ConvertScanLibrary(const std::filesystem::path& libraryPath, const DeviceOpener& opener)
{
    const FileReadOutcome file = ReadScanLibraryFile(libraryPath);
    if (!file.Ok())
        return {ConversionStatus::Unreadable, file.Error};

    const LibraryReadResult older = ParseScanLibrary(file.Bytes, RowLayout::Older);
    if (older && older.Library->Scans.empty())
        return {ConversionStatus::NothingToConvert, {}};
    if (ParseScanLibrary(file.Bytes, RowLayout::Current))
        return {ConversionStatus::AlreadyCurrent, {}};
    if (!older) {
        const ConversionStatus status =
            older.Error.CountTooLarge ? ConversionStatus::OutOfMemory : ConversionStatus::Unreadable;
        return {status, "The scan library " + libraryPath.string() + " cannot be read: " + older.Error.Message() + "."};
    }

    // The reader leaves the bracket counts of older rows at 0.
    const LibraryBytesResult bytes = SerializeScanLibrary(*older.Library);
    if (!bytes.Bytes)
        return {ConversionStatus::WriteFailed, bytes.Error};
    const FileWriteOutcome written =
        ReplaceFileAtomically(libraryPath, *bytes.Bytes, kScanLibraryTemporaryName, opener);
    if (!written.Ok)
        return {ConversionStatus::WriteFailed, written.Error};
    return {ConversionStatus::Converted, {}};
}

std::string CurrentTimeOfDay()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char text[8] = {};
    std::strftime(text, sizeof text, "%H%M%S", &local);
    return text;
}

int RunLibraryUpgradeJob(const std::filesystem::path& programFolder)
{
    return RunLibraryUpgradeJob(programFolder, {});
}

int RunLibraryUpgradeJob(const std::filesystem::path& programFolder, const UpgradeEnvironment& environment)
{
    std::ostream& log = environment.Log ? *environment.Log : std::cerr;
    const std::filesystem::path library = programFolder / kScanLibraryFileName;
    std::error_code error;
    if (!std::filesystem::is_regular_file(library, error))
        return 0;

    if (FileIsReadOnly(library)) {
        // The conversion refuses to replace it; nothing is backed up for a file that stays as it is.
        const ConversionOutcome outcome = ConvertScanLibrary(library, environment.Opener);
        if (outcome.Status == ConversionStatus::AlreadyCurrent || outcome.Status == ConversionStatus::NothingToConvert)
            return 0;
        log << "The scan library " << library.string() << " was not converted: "
            << (outcome.Status == ConversionStatus::WriteFailed ? std::string("the file is read-only.")
                                                                : outcome.Message)
            << " It has been left as it is.\n";
        return 1;
    }

    const std::string time = environment.TimeOfDay ? environment.TimeOfDay() : CurrentTimeOfDay();
    const std::filesystem::path backup = programFolder / ("SIEVE." + time);
    if (!std::filesystem::copy_file(library, backup, std::filesystem::copy_options::none, error)) {
        log << "The scan library was not converted: the backup copy " << backup.string() << " could not be made ("
            << error.message() << ").\n";
        return 1;
    }

    const ConversionOutcome outcome = ConvertScanLibrary(library, environment.Opener);
    switch (outcome.Status) {
    case ConversionStatus::Converted:
    case ConversionStatus::NothingToConvert:
    case ConversionStatus::AlreadyCurrent: return 0;
    case ConversionStatus::OutOfMemory: {
        // Put the saved copy back and remove it, as after a conversion that never started.
        const FileReadOutcome saved = ReadScanLibraryFile(backup);
        const FileWriteOutcome restored =
            saved.Ok() ? ReplaceFileAtomically(library, saved.Bytes, kScanLibraryTemporaryName, environment.Opener)
                       : FileWriteOutcome{false, saved.Error, {}};
        if (restored.Ok)
            std::filesystem::remove(backup, error);
        log << outcome.Message << "\n";
        if (!restored.Ok)
            log << "The backup " << backup.string() << " has been kept: " << restored.Error << "\n";
        return 1;
    }
    case ConversionStatus::Unreadable:
    case ConversionStatus::WriteFailed:
        log << outcome.Message << "\nThe backup " << backup.string() << " has been kept.\n";
        return 1;
    }
    return 1;
}

} // namespace ticksieve

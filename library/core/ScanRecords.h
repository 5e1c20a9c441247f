#pragma once

#include "ConditionRow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ticksieve {

// A folder of the open/save window's tree; its tree key is "X" + FolderId.
struct FolderRecord
{
    std::string FolderName;
    std::int32_t FolderId = 0;

    bool operator==(const FolderRecord&) const = default;
};

// One saved scan or exploration, in file order.
struct ScanRecord
{
    std::int32_t RecordNumber = 0; // position (from 1) when last saved as a new or overwritten scan
    std::int32_t ConditionCount = 0;
    std::int16_t ApplyTo = 0;
    std::int16_t ScanRange = 0;
    std::int32_t ScanRangeNumber = 0;
    std::int16_t AnalysisType = 0;
    std::string FolderId; // the owning folder's FolderId in decimal
    std::string ScanName;
    std::string Description;
    std::string FormulaText;
    std::string ConditionExpression;
    std::string FilterExpression;
    std::vector<ConditionRow> Conditions;

    bool operator==(const ScanRecord&) const = default;
};

// The library in memory: folders 1..FolderCount and scans 1..ScanCount.
struct ScanLibraryLists
{
    std::vector<FolderRecord> Folders;
    std::vector<ScanRecord> Scans;

    std::int32_t FolderCount() const { return static_cast<std::int32_t>(Folders.size()); }
    std::int32_t ScanCount() const { return static_cast<std::int32_t>(Scans.size()); }

    bool operator==(const ScanLibraryLists&) const = default;
};

// The library a fresh installation starts with: three folders named after the kinds of analysis.
ScanLibraryLists DefaultScanLibrary();

} // namespace ticksieve

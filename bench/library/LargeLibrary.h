#pragma once

#include "ScanLibrary.h"
#include "ScanLibraryFormat.h"
#include "ScanRecords.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace ticksieve::bench {

// 10,000 scans of ten conditions each, spread over 20 folders.
inline ScanLibraryLists LargeLibrary()
{
    ScanLibraryLists lists;
    for (int f = 1; f <= 20; ++f)
        lists.Folders.push_back({"Folder " + std::to_string(f), f});
    ConditionRow row;
    row.ComparisonOperator = 3;
    row.CodeLeft = "EMA( Close, 20 )";
    row.CodeRight = "> Ref( MA( Close, 50 ), -2 ) * 1.05";
    row.Connector = "AND";
    row.IndicatorA = 2;
    row.DetailA = "Exponential";
    row.PeriodA = 20;
    row.CompareTo = "Indicator";
    row.IndicatorB = 2;
    row.DetailB = "Simple";
    row.PeriodB = 2;
    row.ModifyB = 1;
    row.ModifyAmountB = 5;
    row.ModifyKindB = "Increase";
    row.ModifyUnitB = "Percent";
    row.Sentence = "AND The 20 bar exponential moving average is greater than the 50 bar simple moving average";
    for (int s = 1; s <= 10000; ++s) {
        ScanRecord scan;
        scan.RecordNumber = s;
        scan.ConditionCount = 10;
        scan.FolderId = std::to_string(1 + s % 20);
        scan.ScanName = "Scan " + std::to_string(s);
        scan.Description = "A scan kept for the timing of the library";
        scan.FormulaText = "Filter = EMA( Close, 20 ) > MA( Close, 50 );\nAddColumn( Close, \"Close\" );";
        scan.ConditionExpression = "EMA( Close, 20 ) > MA( Close, 50 )";
        for (int r = 1; r <= 10; ++r) {
            row.RowNumber = static_cast<std::int16_t>(r);
            row.ScanNumber = s;
            scan.Conditions.push_back(row);
        }
        lists.Scans.push_back(std::move(scan));
    }
    return lists;
}

// A program folder holding that library.
inline std::filesystem::path WriteLargeLibrary()
{
    auto folder = std::filesystem::temp_directory_path() / "ticksieve-library-bench";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / kScanLibraryFileName, std::ios::binary) << *SerializeScanLibrary(LargeLibrary()).Bytes;
    return folder;
}

} // namespace ticksieve::bench

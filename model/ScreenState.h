#pragma once

#include "ConditionRow.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ticksieve {

// Everything a scan library record keeps about the main window's screen, and
// everything that opening a record puts back.
//
// The main window gives its current screen with CurrentScreen() and takes a
// stored one with LoadScreen(). Loading a screen means, in this order:
//   1. clear the window as Clear All does (this also empties ScanName);
//   2. set ApplyTo, ScanRangeNumber (also its decimal text into txtRange), ScanRange and AnalysisType,
//      each selecting its option button;
//   3. put FormulaText into the formula box, ConditionExpression into the shared condition text and
//      FilterExpression into the filter text, then colour the formula box with drawing suspended;
//   4. make the condition list a copy of Rows, write each row's Sentence into column 0 of grid line i
//      and set GridCount to the number of rows;
//   5. set ScanName (which also sets the caption) and select the first grid line as a click on it would.
struct ScreenState
{
    // The condition rows in grid order (the condition list, without a waiting connector line).
    std::vector<ConditionRow> Rows;

    // Column-0 texts of the grid lines in use (GridCount of them), a waiting connector line
    // ("AND " / "OR ") included. Filled by CurrentScreen(); LoadScreen() ignores it and uses the
    // rows' sentences. May be left empty, in which case Rows alone decides what is saved.
    std::vector<std::string> GridLines;

    std::int32_t AnalysisType = 0;    // 0 exploration, 1 buy scan, 2 sell scan
    std::int32_t ApplyTo = 0;         // 0 all tickers, 1 current ticker, 2 use the symbol filter
    std::int32_t ScanRange = 0;       // 0 all bars, 1 last n bars, 2 last n days
    std::int32_t ScanRangeNumber = 1; // n of the range

    std::string FormulaText;         // the formula box's text
    std::string FilterExpression;    // the symbol-filter term
    std::string ConditionExpression; // the joined AFL of the rows
    std::string ScanName;            // name of the open scan, empty for an unsaved screen

    bool operator==(const ScreenState&) const = default;
};

} // namespace ticksieve

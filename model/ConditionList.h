#pragma once

#include "ConditionRow.h"

#include <optional>
#include <string>
#include <vector>

namespace ticksieve {

// The rows of the screen in grid order (row i is grid line i) and the state
// the editor and the grid keep about them.
struct ConditionList
{
    std::vector<ConditionRow> Rows;

    int GridCount = 0;                // grid lines in use, including a waiting connector line
    std::string GridMode = "ADD";     // "ADD" writes line GridCount - 1, "EDIT" writes SelectedRow
    std::string GridOperator = "AND"; // connector stored into rows written from now on
    std::optional<int> SelectedRow;   // line being edited in "EDIT" mode

    // Every store makes the list exactly GridCount rows long: surviving rows
    // keep their contents, rows past the end are dropped, new rows are fresh.
    void ResizeToGridCount() { Rows.resize(GridCount > 0 ? static_cast<std::size_t>(GridCount) : 0u); }

    // The row a store writes: GridCount - 1 in "ADD" mode, SelectedRow in "EDIT" mode.
    // Empty when that index does not exist.
    std::optional<int> StoreIndex() const
    {
        const int index = GridMode == "EDIT" ? SelectedRow.value_or(-1) : GridCount - 1;
        if (index < 0 || index >= static_cast<int>(Rows.size()))
            return std::nullopt;
        return index;
    }

    // Back to the empty screen (start-up, Clear All, removing the only condition).
    void Clear()
    {
        Rows.clear();
        GridCount = 0;
        GridMode = "ADD";
        SelectedRow.reset();
    }
};

} // namespace ticksieve

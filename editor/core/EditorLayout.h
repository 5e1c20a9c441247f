#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace ticksieve {

// One property change of an editor layout, on the control of that name.
struct LayoutChange
{
    std::string_view Control;
    std::optional<bool> Visible; // shown / hidden; empty: untouched
    std::optional<bool> Enabled; // on / off; empty: untouched
    bool Emptied = false;        // the list loses its entries (before any enabling)
};

// The states of the condition editor, each named after what it shows.
enum class EditorMode
{
    NothingChosen,        // only the first operand's list is on
    FirstOperandChosen,   // A's bar count, modifier and comparison are on; what follows is off
    Crossing,             // B's list is on; B has no bar count of its own
    CompareChooseTarget,  // the compare-to list is on; B's list and bar count are shown, off
    CompareWithIndicator, // B's list and its own bar count are shown, off until B's list fills
    WithValue,            // the value box in place of B
    HasBeenChooseTarget,  // the compare-to list is on; B and the value box are hidden
    ReachedValue,         // the value box; the compare-to list is off
    LowestHighest,        // neither B nor a value: the compare-to frame is off
    HasBeenWithIndicator, // B's list is on; B has no bar count of its own
};

// The changes of an editor mode, in the order they are made; empty for a value
// outside the enumeration. Controls a layout does not list keep their state.
const std::vector<LayoutChange>& EditorLayout(EditorMode mode);

} // namespace ticksieve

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

// The changes of editor layout `mode` (0..9), in the order they are made; empty
// for any other mode. Controls a layout does not list keep their state.
//   0 nothing chosen, 1 first operand chosen, 2 crossing, 3 compare before picking
//   indicator or value, 4 compare with an indicator, 5 a plain value, 6 has-been
//   before picking, 7 reached (value only), 8 lowest/highest, 9 has-been with an indicator.
const std::vector<LayoutChange>& EditorLayout(int mode);

} // namespace ticksieve

#include "EditorLayout.h"

#include <array>

namespace ticksieve {

namespace {

constexpr std::optional<bool> on = true;
constexpr std::optional<bool> off = false;
constexpr std::optional<bool> shown = true;
constexpr std::optional<bool> hidden = false;
constexpr std::optional<bool> keep = std::nullopt;

// Cells of the layout table; a cell naming several controls applies to each, in order.
struct Cell
{
    std::optional<bool> Visible;
    std::optional<bool> Enabled;
    bool Emptied = false;
};
constexpr Cell untouched{keep, keep};

// Columns, in the order the changes are made.
constexpr std::array<std::array<std::string_view, 3>, 16> kColumns{{
    {"frame1"},
    {"Frame2"},
    {"frame3"},
    {"frame4"},
    {"cboCT"},
    {"cboCO"},
    {"cboIA2"},
    {"txtTP1", "lblTP1"},
    {"txtTP2", "lblTP2"},
    {"cboED1"},
    {"cboED2"},
    {"chkModify2"},
    {"cboModify2", "lblModify2", "txtModify2"},
    {"cboModifyED2"},
    {"chkModify1"},
    {"cboModify1", "lblModify1", "txtModify1"},
}};

using Row = std::array<Cell, 16>;

// clang-format off
// One row per EditorMode, in its order.
const std::array<Row, 10> kLayouts{{
    //  frame1         Frame2         frame3         frame4          cboCT               cboCO          cboIA2          TP1            TP2              cboED1          cboED2          chkModify2      modifier B      cboModifyED2    chkModify1     modifier A
    {{ {keep, on},     {keep, off},   {keep, off},   {hidden, keep}, {keep, off},        {keep, off},   {shown, off},   {keep, off},   {keep, off},     {hidden, keep}, {hidden, keep}, {shown, off},   {shown, off},   {shown, off},   {keep, off},   {keep, off} }},
    {{ untouched,      {keep, on},    {keep, off},   {hidden, keep}, {keep, off, true},  untouched,     {shown, off},   {keep, on},    {keep, off},     {hidden, keep}, {hidden, keep}, {shown, off},   {shown, keep},  {shown, keep},  {keep, on},    untouched   }},
    {{ untouched,      untouched,     {keep, on},    {hidden, keep}, {keep, off},        untouched,     {shown, on},    untouched,     {hidden, keep},  untouched,      {hidden, keep}, {shown, off},   {shown, off},   {shown, keep},  untouched,     untouched   }},
    {{ untouched,      untouched,     {keep, on},    {hidden, keep}, {keep, on},         untouched,     {shown, off},   untouched,     {shown, off},    untouched,      {hidden, keep}, {shown, off},   {shown, off},   {shown, off},   untouched,     untouched   }},
    {{ untouched,      untouched,     {keep, on},    {hidden, keep}, untouched,          untouched,     {shown, off},   untouched,     {shown, off},    untouched,      {hidden, keep}, {shown, off},   {shown, off},   {shown, off},   untouched,     untouched   }},
    {{ untouched,      untouched,     {keep, on},    {shown, keep},  untouched,          untouched,     {hidden, keep}, untouched,     {hidden, off},   untouched,      {hidden, keep}, {hidden, keep}, {hidden, keep}, {hidden, keep}, untouched,     untouched   }},
    {{ untouched,      untouched,     {keep, on},    {hidden, keep}, {keep, on},         untouched,     {hidden, off},  untouched,     {hidden, off},   untouched,      {hidden, keep}, {hidden, keep}, {hidden, keep}, {hidden, keep}, untouched,     untouched   }},
    {{ untouched,      untouched,     {keep, on},    {shown, keep},  {keep, off},        untouched,     {hidden, keep}, untouched,     {hidden, off},   untouched,      {hidden, keep}, {hidden, keep}, {hidden, keep}, {hidden, keep}, untouched,     untouched   }},
    {{ untouched,      untouched,     {keep, off},   {hidden, keep}, {keep, off},        untouched,     {hidden, keep}, untouched,     {hidden, off},   untouched,      {hidden, keep}, {hidden, keep}, {hidden, keep}, {hidden, keep}, untouched,     untouched   }},
    {{ untouched,      untouched,     {keep, on},    {hidden, keep}, {keep, on},         untouched,     {shown, on},    untouched,     {hidden, keep},  untouched,      {hidden, keep}, {shown, off},   {shown, off},   {shown, off},   untouched,     untouched   }},
}};
// clang-format on

std::vector<LayoutChange> Expand(const Row& row)
{
    std::vector<LayoutChange> changes;
    for (std::size_t column = 0; column < kColumns.size(); ++column) {
        const Cell& cell = row[column];
        for (std::string_view control : kColumns[column]) {
            if (control.empty())
                break;
            if (cell.Visible || cell.Enabled || cell.Emptied)
                changes.push_back({control, cell.Visible, cell.Enabled, cell.Emptied});
        }
    }
    return changes;
}

} // namespace

const std::vector<LayoutChange>& EditorLayout(EditorMode mode)
{
    static const std::array<std::vector<LayoutChange>, 10> layouts = [] {
        std::array<std::vector<LayoutChange>, 10> expanded;
        for (std::size_t layout = 0; layout < expanded.size(); ++layout)
            expanded[layout] = Expand(kLayouts[layout]);
        return expanded;
    }();
    static const std::vector<LayoutChange> none;
    const auto row = static_cast<std::size_t>(mode);
    return row < layouts.size() ? layouts[row] : none;
}

} // namespace ticksieve

#pragma once

#include "ControlLook.h"
#include "EditorState.h"
#include "ScreenState.h"
#include "WorkingValues.h"

#include <optional>
#include <string>
#include <vector>

namespace ticksieve {

// Everything the main window shows of a screen, as a plain value: one state of
// the undo history. Screen is what a saved scan keeps (its GridLines hold the
// lines in use, a waiting connector line too) and is put back the way a saved
// scan is opened; the rest is what a saved scan does not keep.
struct ScreenSnapshot
{
    ScreenState Screen;
    int GridLineCount = 0; // lines the grid shows, the empty ones below the last in use included
    int CurrentLine = 0;
    std::string GridMode;
    std::string GridOperator;
    std::optional<int> SelectedRow;
    EditorState Editor;
    std::string TP1Caption;              // "Bars:" or "1st Bar", set by the last comparison chosen
    std::vector<ControlLook> EditorLook; // the editor's controls and frames, by name
    WorkingValues Working;
    std::string RangeText; // the range box as typed, which may not be a number yet

    bool operator==(const ScreenSnapshot&) const = default;
};

} // namespace ticksieve

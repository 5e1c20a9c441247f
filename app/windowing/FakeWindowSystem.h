#pragma once
// A scripted desktop for tests: a list of top-level windows and a record of every change.

#include "WindowSystem.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ticksieve {

class FakeWindowSystem : public WindowSystem
{
public:
    // Top-level windows, the top-most first.
    std::vector<TopLevelWindow> windows;
    // Windows that exist but are hidden.
    std::set<WindowHandle> hidden;
    // Windows that are minimised (they still count as visible).
    std::set<WindowHandle> minimised;
    // Current parent of each re-parented window (0 = top level).
    std::map<WindowHandle, WindowHandle> parents;
    bool refuseReparent = false;
    // Every change, in order: "SetParent(<child>,<parent>)", "Focus(<w>)", "Freeze", "Unfreeze".
    std::vector<std::string> calls;

    std::vector<TopLevelWindow> TopLevelWindows() override { return windows; }
    bool IsWindowVisible(WindowHandle window) override
    {
        if (window == 0 || hidden.count(window) != 0)
            return false;
        if (parents.count(window) != 0)
            return true;
        return std::any_of(windows.begin(), windows.end(), [&](const TopLevelWindow& w) { return w.handle == window; });
    }
    bool SetParent(WindowHandle child, WindowHandle parent) override
    {
        calls.push_back("SetParent(" + std::to_string(child) + "," + std::to_string(parent) + ")");
        if (refuseReparent)
            return false;
        parents[child] = parent;
        return true;
    }
    void Focus(WindowHandle window) override { calls.push_back("Focus(" + std::to_string(window) + ")"); }
    void FreezeDesktopDrawing(bool freeze) override { calls.push_back(freeze ? "Freeze" : "Unfreeze"); }

    // The host window closes: it disappears from the desktop.
    void Destroy(WindowHandle window)
    {
        windows.erase(std::remove_if(windows.begin(), windows.end(),
                                     [&](const TopLevelWindow& w) { return w.handle == window; }),
                      windows.end());
        parents.erase(window);
    }
};

} // namespace ticksieve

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
    // Each host's client area in its own coordinates; a host without one reports none.
    std::map<WindowHandle, WindowRect> clientAreas;
    // Window geometry on the screen; a docked window gets its host's client area.
    std::map<WindowHandle, WindowRect> geometry;
    // The host an undocked window was placed beside (0 for none).
    std::map<WindowHandle, WindowHandle> undockedBeside;
    // Every change, in order: "SetParent(<child>,<parent>)", "Focus(<w>)", "Freeze", "Unfreeze",
    // "HideUntilHostActive(<w>)".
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
        if (parent != 0)
            Fit(child);
        return true;
    }
    bool Undock(WindowHandle child, WindowHandle host) override
    {
        undockedBeside[child] = host;
        return SetParent(child, 0);
    }
    using WindowSystem::Undock;
    std::optional<WindowRect> ClientArea(WindowHandle host) override
    {
        auto it = clientAreas.find(host);
        return it == clientAreas.end() ? std::nullopt : std::optional<WindowRect>(it->second);
    }
    std::optional<WindowRect> Geometry(WindowHandle window) override
    {
        auto it = geometry.find(window);
        return it == geometry.end() ? std::nullopt : std::optional<WindowRect>(it->second);
    }
    bool HideUntilHostActive(WindowHandle child) override
    {
        calls.push_back("HideUntilHostActive(" + std::to_string(child) + ")");
        auto it = parents.find(child);
        if (it == parents.end() || it->second == 0)
            return false;
        hidden.insert(child);
        return true;
    }
    void Focus(WindowHandle window) override { calls.push_back("Focus(" + std::to_string(window) + ")"); }
    void FreezeDesktopDrawing(bool freeze) override { calls.push_back(freeze ? "Freeze" : "Unfreeze"); }

    // The host's client area changes (resized, laid out anew): its docked windows follow.
    void ChangeClientArea(WindowHandle host, WindowRect area)
    {
        clientAreas[host] = area;
        for (const auto& [child, parent] : parents)
            if (parent == host)
                Fit(child);
    }
    // The user goes back to the host: windows put aside for a run come back.
    void ActivateHost(WindowHandle host)
    {
        for (const auto& [child, parent] : parents)
            if (parent == host)
                hidden.erase(child);
    }

    // The host window closes: it disappears from the desktop.
    void Destroy(WindowHandle window)
    {
        windows.erase(
            std::remove_if(windows.begin(), windows.end(), [&](const TopLevelWindow& w) { return w.handle == window; }),
            windows.end());
        parents.erase(window);
    }

private:
    void Fit(WindowHandle child)
    {
        const WindowHandle host = parents[child];
        const auto area = ClientArea(host);
        if (!area)
            return;
        const WindowRect hostRect = geometry.count(host) != 0 ? geometry[host] : WindowRect{};
        geometry[child] = {hostRect.x + area->x, hostRect.y + area->y, area->width, area->height};
    }
};

} // namespace ticksieve

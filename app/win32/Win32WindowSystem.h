#pragma once

#include "WindowSystem.h"

#include <map>
#include <optional>

namespace ticksieve {

// A rectangle in a window's client coordinates.
struct ClientRectangle
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ClientRectangle&, const ClientRectangle&) = default;
};

// The window-system operations on Windows: the desktop's children in Z order, their
// titles through GetWindowText, re-parenting with SetParent, the desktop-wide drawing
// freeze with LockWindowUpdate.
//
// A window of this thread docked into a host's window becomes a child window without a frame
// that fills the host's client area and follows it (polled a few times a second): the host's
// client rectangle, less a visible status bar at its bottom. Undocking gives it back its frame.
class Win32WindowSystem : public WindowSystem
{
public:
    ~Win32WindowSystem() override;

    std::vector<TopLevelWindow> TopLevelWindows() override;
    bool IsWindowVisible(WindowHandle window) override;
    bool SetParent(WindowHandle child, WindowHandle parent) override;
    void Focus(WindowHandle window) override;
    void FreezeDesktopDrawing(bool freeze) override;

    // The part of `host`'s client area a docked window fills (`ignored`, the docked window itself,
    // is not taken for a status bar); nothing when `host` is no window.
    static std::optional<ClientRectangle> DockArea(WindowHandle host, WindowHandle ignored = 0);

private:
    // The styles our docked windows had as top-level windows.
    std::map<WindowHandle, std::pair<long long, long long>> undockedStyles_;
};

} // namespace ticksieve

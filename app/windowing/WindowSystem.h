#pragma once
// The window-system operations TickSieve needs beside the host: enumerate top-level
// windows with their titles, test visibility, re-parent a window so that it fills the
// host's client area, give the focus.
// Toolkit-free; implemented for X11 and Win32, and by FakeWindowSystem for tests.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ticksieve {

// A native window handle (an X11 window id, a Win32 HWND); 0 is no window.
using WindowHandle = std::uint64_t;

struct TopLevelWindow
{
    WindowHandle handle = 0;
    std::string title; // UTF-8
};

// A rectangle in some window's own coordinates: the top-left corner, then the size.
struct WindowRect
{
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// The client area of a host that does not publish one: its window below a menu bar this high.
inline constexpr int kDefaultMenuBarHeight = 30;

// The client area of a host window of `width` x `height` that does not publish one.
WindowRect DefaultClientArea(int width, int height);

// Longest title the search reads; longer titles are cut to this many characters.
inline constexpr std::size_t kMaxTitleCharacters = 254;

// True when `title` matches `pattern`: "*" matches any run of characters (also none),
// every other character matches itself, case-sensitive. Characters are UTF-8 code points.
bool TitleMatches(std::string_view title, std::string_view pattern);

// `title` cut to at most `maxCharacters` UTF-8 code points.
std::string TruncateTitle(std::string_view title, std::size_t maxCharacters = kMaxTitleCharacters);

class WindowSystem
{
public:
    virtual ~WindowSystem() = default;

    // The top-level windows of the desktop in Z order, the top-most first.
    virtual std::vector<TopLevelWindow> TopLevelWindows() = 0;
    // True for a window that exists and is shown; a minimised window counts as visible.
    // False for 0, a destroyed window or a hidden one.
    virtual bool IsWindowVisible(WindowHandle window) = 0;
    // Makes `child` a child window of `parent`, or a top-level window again when `parent` is 0.
    // Returns false when it could not be done.
    virtual bool SetParent(WindowHandle child, WindowHandle parent) = 0;
    // Gives `window` the keyboard focus.
    virtual void Focus(WindowHandle window) = 0;
    // Suspends (true) or resumes (false) drawing of the desktop around a re-parenting.
    // Systems that draw without flicker anyway do nothing.
    virtual void FreezeDesktopDrawing(bool /*freeze*/) {}

    // The host's client area: the part of `host` a docked window fills, in `host`'s own
    // coordinates. On X11 it is the rectangle the host publishes in its _TICKSIEVE_CLIENT_AREA
    // property, else DefaultClientArea of its size; on Win32 the client rectangle less a status
    // bar at its bottom. Empty when `host` is no window (or the system cannot tell).
    virtual std::optional<WindowRect> ClientArea(WindowHandle /*host*/) { return std::nullopt; }
    // `window`'s geometry in its parent's coordinates (the screen's for a top-level window,
    // without the window manager's frame); empty when it is no window (or the system cannot tell).
    virtual std::optional<WindowRect> Geometry(WindowHandle /*window*/) { return std::nullopt; }
    // Takes a docked window out of sight while a run shows its results, and brings it back when
    // the user goes back to its host's window after having left it: the host becomes the active
    // window again (on X11 without a window manager: the pointer comes back into it).
    // False when `child` is not docked or the system cannot do it.
    virtual bool HideUntilHostActive(WindowHandle /*child*/) { return false; }

    // Brings `window` to the user: a top-level window is restored when minimised, raised and made
    // the active window; a docked window comes back into sight and its host comes to the front.
    virtual void BringToFront(WindowHandle window) { Focus(window); }

    // The first top-level window, in Z order, whose title (cut to kMaxTitleCharacters)
    // matches `pattern`; 0 when none does.
    WindowHandle FindWindowByTitle(std::string_view pattern);
    // Re-parents `child` into `parent` (docking). The docked window fills the parent's ClientArea
    // and follows every change of it (the host resized, its layout changed) until it is undocked
    // or the host goes.
    bool Dock(WindowHandle child, WindowHandle parent) { return SetParent(child, parent); }
    // Makes `child` a top-level window again. With a `host`, it is placed fully on the screen and
    // clear of the host's menu bar, over the host's client area as far as the screen allows.
    virtual bool Undock(WindowHandle child, WindowHandle /*host*/) { return SetParent(child, 0); }
    bool Undock(WindowHandle child) { return Undock(child, 0); }
};

} // namespace ticksieve

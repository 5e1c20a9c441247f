#pragma once
// The window-system operations TickSieve needs beside the host: enumerate top-level
// windows with their titles, test visibility, re-parent a window, give the focus.
// Toolkit-free; implemented for X11 and Win32, and by FakeWindowSystem for tests.

#include <cstdint>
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

    // The first top-level window, in Z order, whose title (cut to kMaxTitleCharacters)
    // matches `pattern`; 0 when none does.
    WindowHandle FindWindowByTitle(std::string_view pattern);
    // Re-parents `child` into `parent` (docking).
    bool Dock(WindowHandle child, WindowHandle parent) { return SetParent(child, parent); }
    // Makes `child` a top-level window again.
    bool Undock(WindowHandle child) { return SetParent(child, 0); }
};

} // namespace ticksieve

#include "Win32WindowSystem.h"

#include "WideText.h"

#include <windows.h>

namespace ticksieve {

namespace {

HWND Hwnd(WindowHandle handle)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

WindowHandle Handle(HWND window)
{
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

} // namespace

std::vector<TopLevelWindow> Win32WindowSystem::TopLevelWindows()
{
    std::vector<TopLevelWindow> windows;
    for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); window;
         window = ::GetWindow(window, GW_HWNDNEXT)) {
        // Room for the longest title the search reads and its terminating zero.
        wchar_t title[kMaxTitleCharacters + 1] = {};
        int length = ::GetWindowTextW(window, title, static_cast<int>(kMaxTitleCharacters + 1));
        windows.push_back({Handle(window), Utf8Text(title, length > 0 ? static_cast<std::size_t>(length) : 0)});
    }
    return windows;
}

bool Win32WindowSystem::IsWindowVisible(WindowHandle window)
{
    // A minimised window keeps its visible style, so it counts as visible.
    return window != 0 && ::IsWindow(Hwnd(window)) && ::IsWindowVisible(Hwnd(window));
}

bool Win32WindowSystem::SetParent(WindowHandle child, WindowHandle parent)
{
    if (child == 0 || !::IsWindow(Hwnd(child)))
        return false;
    // SetParent returns the previous parent, which is no window for a top-level window.
    ::SetLastError(ERROR_SUCCESS);
    HWND previous = ::SetParent(Hwnd(child), parent ? Hwnd(parent) : nullptr);
    return previous != nullptr || ::GetLastError() == ERROR_SUCCESS;
}

void Win32WindowSystem::Focus(WindowHandle window)
{
    ::SetFocus(Hwnd(window));
}

void Win32WindowSystem::FreezeDesktopDrawing(bool freeze)
{
    ::LockWindowUpdate(freeze ? ::GetDesktopWindow() : nullptr);
}

} // namespace ticksieve

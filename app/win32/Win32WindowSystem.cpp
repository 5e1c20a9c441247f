#include "Win32WindowSystem.h"

#include "WideText.h"

#include <windows.h>

#include <cwchar>

namespace ticksieve {

namespace {

// The timer on a docked window that keeps it over its host's client area.
constexpr UINT_PTR kFollowTimer = 0x7153;
constexpr UINT kFollowIntervalMs = 200;

HWND Hwnd(WindowHandle handle)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

WindowHandle Handle(HWND window)
{
    return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(window));
}

bool OfThisThread(HWND window)
{
    return ::GetWindowThreadProcessId(window, nullptr) == ::GetCurrentThreadId();
}

void FillDockArea(HWND child)
{
    HWND host = ::GetAncestor(child, GA_PARENT);
    if (!host || host == ::GetDesktopWindow() || ::IsIconic(child))
        return;
    const auto area = Win32WindowSystem::DockArea(Handle(host), Handle(child));
    if (!area)
        return;
    RECT now{};
    ::GetWindowRect(child, &now);
    ::MapWindowPoints(nullptr, host, reinterpret_cast<POINT*>(&now), 2);
    const ClientRectangle current{now.left, now.top, now.right - now.left, now.bottom - now.top};
    if (current != *area)
        ::SetWindowPos(child, nullptr, area->x, area->y, area->width, area->height,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void CALLBACK FollowHost(HWND child, UINT, UINT_PTR, DWORD)
{
    HWND host = ::GetAncestor(child, GA_PARENT);
    if (!host || host == ::GetDesktopWindow()) {
        ::KillTimer(child, kFollowTimer);
        return;
    }
    FillDockArea(child);
}

} // namespace

Win32WindowSystem::~Win32WindowSystem()
{
    for (const auto& [window, styles] : undockedStyles_)
        if (::IsWindow(Hwnd(window)))
            ::KillTimer(Hwnd(window), kFollowTimer);
}

std::vector<TopLevelWindow> Win32WindowSystem::TopLevelWindows()
{
    std::vector<TopLevelWindow> windows;
    for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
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

std::optional<ClientRectangle> Win32WindowSystem::DockArea(WindowHandle host, WindowHandle ignored)
{
    HWND hostWindow = Hwnd(host);
    RECT client{};
    if (host == 0 || !::IsWindow(hostWindow) || !::GetClientRect(hostWindow, &client))
        return std::nullopt;
    // A status bar along the bottom of the client area stays uncovered.
    for (HWND child = ::GetWindow(hostWindow, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        wchar_t className[64] = {};
        if (child == Hwnd(ignored) || !::IsWindowVisible(child) ||
            ::GetClassNameW(child, className, static_cast<int>(std::size(className))) == 0 ||
            ::_wcsicmp(className, L"msctls_statusbar32") != 0)
            continue;
        RECT bar{};
        ::GetWindowRect(child, &bar);
        ::MapWindowPoints(nullptr, hostWindow, reinterpret_cast<POINT*>(&bar), 2);
        if (bar.bottom >= client.bottom && bar.top > client.top && bar.top < client.bottom)
            client.bottom = bar.top;
    }
    return ClientRectangle{client.left, client.top, client.right - client.left, client.bottom - client.top};
}

bool Win32WindowSystem::SetParent(WindowHandle child, WindowHandle parent)
{
    HWND window = Hwnd(child);
    if (child == 0 || !::IsWindow(window) || (parent != 0 && !::IsWindow(Hwnd(parent))))
        return false;
    // Only a window of this thread gets the child styles and the follower; another program's
    // window is only re-parented.
    const bool own = OfThisThread(window);
    if (own && parent != 0 && !undockedStyles_.count(child)) {
        const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
        const LONG_PTR extended = ::GetWindowLongPtrW(window, GWL_EXSTYLE);
        undockedStyles_[child] = {style, extended};
        const LONG_PTR frame = WS_POPUP | WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
        ::SetWindowLongPtrW(window, GWL_STYLE, (style & ~frame) | WS_CHILD | WS_CLIPSIBLINGS);
        ::SetWindowLongPtrW(window, GWL_EXSTYLE, extended & ~static_cast<LONG_PTR>(WS_EX_APPWINDOW));
    }
    // SetParent returns the previous parent, which is no window for a top-level window.
    ::SetLastError(ERROR_SUCCESS);
    HWND previous = ::SetParent(window, parent ? Hwnd(parent) : nullptr);
    const bool done = previous != nullptr || ::GetLastError() == ERROR_SUCCESS;
    if (!own)
        return done;
    if (parent != 0) {
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        FillDockArea(window);
        ::SetTimer(window, kFollowTimer, kFollowIntervalMs, &FollowHost);
    } else if (auto saved = undockedStyles_.find(child); saved != undockedStyles_.end()) {
        ::KillTimer(window, kFollowTimer);
        ::SetWindowLongPtrW(window, GWL_STYLE, static_cast<LONG_PTR>(saved->second.first));
        ::SetWindowLongPtrW(window, GWL_EXSTYLE, static_cast<LONG_PTR>(saved->second.second));
        undockedStyles_.erase(saved);
        ::SetWindowPos(window, nullptr, 0, 0, 0, 0,
                       SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    }
    return done;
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

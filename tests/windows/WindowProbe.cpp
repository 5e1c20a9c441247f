// Prints the windows the end-to-end test checks, one line each:
//   window-probe                    every visible top-level window
//   window-probe <title>            the top-level window with that title and its direct children
//   window-probe --move <title> <x> <y> <width> <height>    moves and sizes that window
//   window-probe --close <title>    asks that window to close (as its close box does)
// A line reads "<handle> <visible 0|1> <x> <y> <width> <height> <class>|<title>", the rectangle
// in screen coordinates; a child's line is indented by two spaces, and the top-level window's
// client area follows as "client <x> <y> <width> <height>" (screen coordinates).
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Utf8(const std::wstring& text)
{
    if (text.empty())
        return {};
    int size =
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

void Print(HWND window, const char* indent)
{
    wchar_t title[256] = {};
    wchar_t className[128] = {};
    ::GetWindowTextW(window, title, 256);
    ::GetClassNameW(window, className, 128);
    RECT rect{};
    ::GetWindowRect(window, &rect);
    std::printf("%s%llu %d %ld %ld %ld %ld %s|%s\n", indent,
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)),
                ::IsWindowVisible(window) ? 1 : 0, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                Utf8(className).c_str(), Utf8(title).c_str());
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc >= 3 && (std::wstring(argv[1]) == L"--move" || std::wstring(argv[1]) == L"--close")) {
        HWND window = ::FindWindowW(nullptr, argv[2]);
        if (!window)
            return 1;
        if (std::wstring(argv[1]) == L"--close")
            return ::PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0) ? 0 : 1;
        if (argc < 7)
            return 2;
        return ::SetWindowPos(window, nullptr, _wtoi(argv[3]), _wtoi(argv[4]), _wtoi(argv[5]), _wtoi(argv[6]),
                              SWP_NOZORDER | SWP_NOACTIVATE)
                   ? 0
                   : 1;
    }
    for (HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD); window; window = ::GetWindow(window, GW_HWNDNEXT)) {
        if (argc < 2) {
            if (::IsWindowVisible(window))
                Print(window, "");
            continue;
        }
        wchar_t title[256] = {};
        ::GetWindowTextW(window, title, 256);
        if (std::wstring(title) != argv[1])
            continue;
        Print(window, "");
        RECT client{};
        ::GetClientRect(window, &client);
        ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
        std::printf("client %ld %ld %ld %ld\n", client.left, client.top, client.right - client.left,
                    client.bottom - client.top);
        for (HWND child = ::GetWindow(window, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT))
            Print(child, "  ");
        break;
    }
    ::LocalFree(argv);
    std::fflush(stdout);
    return 0;
}

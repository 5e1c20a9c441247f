// A second process with top-level windows for the window tests:
//   window-helper <state>:<title> ...    state is shown, minimised, hidden, or status (shown,
//                                        with a status bar along its bottom)
// It keeps its windows until it is ended.
#include <windows.h>

#include <commctrl.h>
#include <shellapi.h>

#include <string>

namespace {

LRESULT CALLBACK HelperProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A status bar places itself along the bottom when its parent's size changes.
    if (message == WM_SIZE)
        if (HWND bar = ::FindWindowExW(window, nullptr, STATUSCLASSNAMEW, nullptr))
            ::SendMessageW(bar, WM_SIZE, 0, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = HelperProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = L"TickSieveTestHelper";
    ::RegisterClassW(&windowClass);
    for (int i = 1; i < argc; ++i) {
        std::wstring argument = argv[i];
        std::size_t colon = argument.find(L':');
        if (colon == std::wstring::npos)
            continue;
        std::wstring state = argument.substr(0, colon);
        HWND window = ::CreateWindowExW(0, windowClass.lpszClassName, argument.substr(colon + 1).c_str(),
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 10, 10, 400, 300, nullptr, nullptr,
                                        instance, nullptr);
        if (state == L"status") {
            INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
            ::InitCommonControlsEx(&controls);
            ::CreateWindowExW(0, STATUSCLASSNAMEW, L"Ready", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window, nullptr,
                              instance, nullptr);
        }
        if (state == L"shown" || state == L"status")
            ::ShowWindow(window, SW_SHOWNORMAL);
        else if (state == L"minimised")
            ::ShowWindow(window, SW_SHOWMINIMIZED);
    }
    ::LocalFree(argv);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    return 0;
}

// A second process with top-level windows for the window tests:
//   window-helper <state>:<title> ...    state is shown, minimised or hidden
// It keeps its windows until it is ended.
#include <windows.h>

#include <shellapi.h>

#include <string>

namespace {

LRESULT CALLBACK HelperProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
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
        if (state == L"shown")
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

// A double of the host application on Windows, to dock TickSieve into and run it against:
//   host-double --database <folder> [--log <file>]     the host, with that database open
//   host-double --register | --unregister              its automation class for this machine
// Its main window is titled "AmiBroker - <database folder's name>", with a menu bar (File,
// Tools, Help) and a status bar; the Tools menu lists the host's custom tools from the current
// user's registry ("SOFTWARE\TJP\Broker\Custom Tools", read each time the menu opens) and starts
// the one chosen. While it runs it serves "Broker.Application" (DatabasePath, Version 5.00,
// Analysis; see BrokerDoubleObjects.h) to every client. Its "Analysis" window shows what arrived:
// the formula file's path and text at LoadFormula, then every call in order; the status bar shows
// the last call. The log file gets "Started <process id>", each call, and "Closed" at the end.
// Closing the main window ends the program.
#include "BrokerDoubleObjects.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace ticksieve::wintest;

namespace {

// {0D7C1D8E-5B53-4F0B-9C61-2E4A7B9D1F35}
constexpr CLSID HostDoubleClassId = {0x0d7c1d8e, 0x5b53, 0x4f0b, {0x9c, 0x61, 0x2e, 0x4a, 0x7b, 0x9d, 0x1f, 0x35}};
constexpr const wchar_t* HostDoubleClassIdText = L"{0D7C1D8E-5B53-4F0B-9C61-2E4A7B9D1F35}";
constexpr const wchar_t* ProgId = L"Broker.Application";
constexpr const wchar_t* ToolsKey = L"SOFTWARE\\TJP\\Broker\\Custom Tools";

constexpr UINT kExitCommand = 100;
constexpr UINT kAboutCommand = 101;
constexpr UINT kFirstToolCommand = 1000;
constexpr UINT kMaxTools = 100;

HWND mainWindow = nullptr;
HWND statusBar = nullptr;
HWND analysisWindow = nullptr;
HWND analysisText = nullptr;
HMENU toolsMenu = nullptr;
FILE* logFile = nullptr;
int callCount = 0;

struct Tool
{
    std::wstring name, command, arguments, folder;
};
std::vector<Tool> tools;

std::wstring Wide(const std::string& text, UINT codePage)
{
    if (text.empty())
        return {};
    int size = ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::wstring ProgramPath()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// Edit controls break lines at CR LF only.
std::wstring WithCrLf(const std::wstring& text)
{
    std::wstring out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == L'\n' && (i == 0 || text[i - 1] != L'\r'))
            out += L'\r';
        out += text[i];
    }
    return out;
}

void Show(const std::wstring& text)
{
    if (!analysisText)
        return;
    const int end = ::GetWindowTextLengthW(analysisText);
    ::SendMessageW(analysisText, EM_SETSEL, static_cast<WPARAM>(end), static_cast<LPARAM>(end));
    ::SendMessageW(analysisText, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(WithCrLf(text).c_str()));
}

void Log(const std::string& line)
{
    if (logFile) {
        std::fprintf(logFile, "%s\n", line.c_str());
        std::fflush(logFile);
    }
}

void OnCall(const std::string& line)
{
    Log(line);
    ++callCount;
    // The database is read every second by a client's watch: counted, not listed.
    if (line != "DatabasePath")
        Show(std::to_wstring(callCount) + L". " + Wide(line, CP_UTF8) + L"\r\n");
    const std::wstring status = L"Last call: " + Wide(line, CP_UTF8) + L" (" + std::to_wstring(callCount) + L" calls)";
    if (statusBar)
        ::SendMessageW(statusBar, SB_SETTEXTW, 0, reinterpret_cast<LPARAM>(status.c_str()));
}

void OnFormulaLoaded(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Show(L"Formula file: " + path + L"\r\n" +
         (in || in.eof() ? Wide(bytes, CP_ACP) : std::wstring(L"(cannot be read)")) + L"\r\n---\r\n");
}

std::wstring ReadText(HKEY key, const std::wstring& name)
{
    DWORD type = 0, size = 0;
    if (::RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
        return {};
    if (type == REG_DWORD) {
        DWORD number = 0;
        size = sizeof number;
        ::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size);
        return std::to_wstring(number);
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return {};
    std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
    size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (::RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size) !=
        ERROR_SUCCESS)
        return {};
    text.resize(::wcsnlen(text.c_str(), text.size()));
    return text;
}

// The custom tools as the host keeps them: "Count", then "<i>Name", "<i>Command", "<i>Args" and
// "<i>InitDir" for each; a count that is not a number lists nothing.
void ReadTools()
{
    tools.clear();
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, ToolsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    wchar_t* end = nullptr;
    const std::wstring countText = ReadText(key, L"Count");
    const unsigned long count = std::wcstoul(countText.c_str(), &end, 10);
    for (unsigned long i = 0; !countText.empty() && *end == L'\0' && i < count && i < kMaxTools; ++i) {
        const std::wstring prefix = std::to_wstring(i);
        tools.push_back({ReadText(key, prefix + L"Name"), ReadText(key, prefix + L"Command"),
                         ReadText(key, prefix + L"Args"), ReadText(key, prefix + L"InitDir")});
    }
    ::RegCloseKey(key);
}

void FillToolsMenu()
{
    ReadTools();
    while (::GetMenuItemCount(toolsMenu) > 0)
        ::DeleteMenu(toolsMenu, 0, MF_BYPOSITION);
    for (std::size_t i = 0; i < tools.size(); ++i)
        ::AppendMenuW(toolsMenu, MF_STRING, kFirstToolCommand + i, tools[i].name.c_str());
    if (tools.empty())
        ::AppendMenuW(toolsMenu, MF_STRING | MF_GRAYED, 0, L"(no tools)");
}

void StartTool(std::size_t index)
{
    if (index >= tools.size())
        return;
    const Tool& tool = tools[index];
    std::wstring commandLine = L"\"" + tool.command + L"\"";
    if (!tool.arguments.empty())
        commandLine += L" " + tool.arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                         tool.folder.empty() ? nullptr : tool.folder.c_str(), &startup, &process)) {
        ::CloseHandle(process.hThread);
        ::CloseHandle(process.hProcess);
        Log("Tool started: " + Utf8(tool.name));
    } else {
        ::MessageBoxW(mainWindow, (L"Cannot start " + tool.command).c_str(), L"AmiBroker", MB_ICONERROR);
    }
}

LRESULT CALLBACK MainProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_SIZE:
        if (statusBar)
            ::SendMessageW(statusBar, WM_SIZE, 0, 0);
        return 0;
    case WM_INITMENUPOPUP:
        if (reinterpret_cast<HMENU>(wParam) == toolsMenu)
            FillToolsMenu();
        return 0;
    case WM_COMMAND: {
        const UINT command = LOWORD(wParam);
        if (command == kExitCommand)
            ::PostMessageW(window, WM_CLOSE, 0, 0);
        else if (command == kAboutCommand)
            ::MessageBoxW(window, L"Host double for TickSieve's Windows tests.", L"About", MB_OK);
        else if (command >= kFirstToolCommand && command < kFirstToolCommand + kMaxTools)
            StartTool(command - kFirstToolCommand);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        HDC dc = ::BeginPaint(window, &paint);
        RECT client;
        ::GetClientRect(window, &client);
        ::SetBkMode(dc, TRANSPARENT);
        ::DrawTextW(dc, L"Host double: a docked program fills this area.", -1, &client,
                    DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        ::EndPaint(window, &paint);
        return 0;
    }
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
    default: return ::DefWindowProcW(window, message, wParam, lParam);
    }
}

LRESULT CALLBACK AnalysisProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_SIZE && analysisText) {
        ::MoveWindow(analysisText, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        return 0;
    }
    if (message == WM_CLOSE) { // the analysis window only hides, as the host's own does
        ::ShowWindow(window, SW_HIDE);
        return 0;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}

LSTATUS SetDefault(const std::wstring& key, const std::wstring& value)
{
    return ::RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, value.c_str(),
                             static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

int Register(bool add)
{
    const std::wstring classes = L"SOFTWARE\\Classes\\";
    const std::wstring classKey = classes + L"CLSID\\" + HostDoubleClassIdText;
    if (!add) {
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, (classes + ProgId).c_str());
        ::RegDeleteTreeW(HKEY_LOCAL_MACHINE, classKey.c_str());
        return 0;
    }
    const bool done = SetDefault(classes + ProgId + L"\\CLSID", HostDoubleClassIdText) == ERROR_SUCCESS &&
                      SetDefault(classKey + L"\\ProgID", ProgId) == ERROR_SUCCESS &&
                      SetDefault(classKey + L"\\LocalServer32", L"\"" + ProgramPath() + L"\"") == ERROR_SUCCESS;
    return done ? 0 : 1;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    std::wstring database, logPath;
    for (int i = 1; i < argc; ++i) {
        const std::wstring argument = argv[i];
        if (argument == L"--register" || argument == L"--unregister")
            return Register(argument == L"--register");
        if (argument == L"--database" && i + 1 < argc)
            database = argv[++i];
        else if (argument == L"--log" && i + 1 < argc)
            logPath = argv[++i];
    }
    ::LocalFree(argv);
    if (database.empty()) {
        // Started by COM (with -Embedding): the database beside the program.
        const std::wstring program = ProgramPath();
        database = program.substr(0, program.find_last_of(L'\\')) + L"\\Data";
    }
    while (database.size() > 3 && (database.back() == L'\\' || database.back() == L'/'))
        database.pop_back();
    const std::wstring databaseName = database.substr(database.find_last_of(L"\\/") + 1);
    if (!logPath.empty())
        logFile = ::_wfopen(logPath.c_str(), L"ab"); // lines end with LF alone

    // The host's formula folder, where TickSieve writes its formula file.
    const std::wstring program = ProgramPath();
    ::CreateDirectoryW((program.substr(0, program.find_last_of(L'\\')) + L"\\Formulas").c_str(), nullptr);
    for (std::size_t slash = database.find_first_of(L"\\/", 3);; slash = database.find_first_of(L"\\/", slash + 1)) {
        ::CreateDirectoryW(database.substr(0, slash).c_str(), nullptr);
        if (slash == std::wstring::npos)
            break;
    }

    doubleBehaviour.databasePath = database + L"\\";
    doubleBehaviour.endWithLastObject = false;
    doubleBehaviour.log = OnCall;
    doubleBehaviour.formulaLoaded = OnFormulaLoaded;

    HINSTANCE instance = ::GetModuleHandleW(nullptr);
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    ::InitCommonControlsEx(&controls);
    WNDCLASSW mainClass{};
    mainClass.lpfnWndProc = MainProcedure;
    mainClass.hInstance = instance;
    mainClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    mainClass.hbrBackground = ::CreateSolidBrush(RGB(0x9a, 0xb8, 0xd8));
    mainClass.lpszClassName = L"TickSieveHostDouble";
    ::RegisterClassW(&mainClass);
    WNDCLASSW analysisClass{};
    analysisClass.lpfnWndProc = AnalysisProcedure;
    analysisClass.hInstance = instance;
    analysisClass.hCursor = mainClass.hCursor;
    analysisClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    analysisClass.lpszClassName = L"TickSieveHostDoubleAnalysis";
    ::RegisterClassW(&analysisClass);

    HMENU menuBar = ::CreateMenu();
    HMENU fileMenu = ::CreatePopupMenu();
    ::AppendMenuW(fileMenu, MF_STRING, kExitCommand, L"E&xit");
    toolsMenu = ::CreatePopupMenu();
    HMENU helpMenu = ::CreatePopupMenu();
    ::AppendMenuW(helpMenu, MF_STRING, kAboutCommand, L"&About");
    ::AppendMenuW(menuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(fileMenu), L"&File");
    ::AppendMenuW(menuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(toolsMenu), L"&Tools");
    ::AppendMenuW(menuBar, MF_POPUP, reinterpret_cast<UINT_PTR>(helpMenu), L"&Help");
    FillToolsMenu();

    mainWindow =
        ::CreateWindowExW(0, mainClass.lpszClassName, (L"AmiBroker - " + databaseName).c_str(),
                          WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 900, 700, nullptr, menuBar, instance, nullptr);
    statusBar = ::CreateWindowExW(0, STATUSCLASSNAMEW, L"Ready", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, mainWindow, nullptr,
                                  instance, nullptr);
    analysisWindow = ::CreateWindowExW(0, analysisClass.lpszClassName, L"Analysis", WS_OVERLAPPEDWINDOW, 1080, 0, 480,
                                       760, mainWindow, nullptr, instance, nullptr);
    analysisText = ::CreateWindowExW(0, L"EDIT", L"",
                                     WS_CHILD | WS_VISIBLE | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL,
                                     0, 0, 0, 0, analysisWindow, nullptr, instance, nullptr);
    ::SendMessageW(analysisText, WM_SETFONT, reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    RECT analysisClient;
    ::GetClientRect(analysisWindow, &analysisClient);
    ::MoveWindow(analysisText, 0, 0, analysisClient.right, analysisClient.bottom, FALSE);
    if (!mainWindow || !statusBar || !analysisWindow)
        return 4;
    ::ShowWindow(analysisWindow, SW_SHOWNOACTIVATE);
    ::ShowWindow(mainWindow, SW_SHOWNORMAL);
    ::UpdateWindow(mainWindow);

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    DoubleFactory factory;
    DWORD cookie = 0;
    if (FAILED(::CoRegisterClassObject(HostDoubleClassId, &factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie)))
        return 5;
    Log("Started " + std::to_string(::GetCurrentProcessId()));
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }
    ::CoRevokeClassObject(cookie);
    // Clients still holding objects get errors from now on, as from a host that closed.
    ::CoDisconnectObject(&factory, 0);
    ::CoUninitialize();
    Log("Closed");
    if (logFile)
        std::fclose(logFile);
    return 0;
}

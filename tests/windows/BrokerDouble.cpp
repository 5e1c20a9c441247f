// A stand-in for the host's automation object, as an out-of-process COM server:
//   broker-double <log file> [--without=<member>] [--fail=<member>]
// It records every call it answers, one line each, in the log file (UTF-8), after a first
// line "Started <process id>". A member named by --without is unknown to it; one named by
// --fail answers with an error of its own. Each object creation starts a process of its
// own, which ends when its last object is released.
#include "BrokerDouble.h"
#include "BrokerDoubleObjects.h"

#include <shellapi.h>

#include <cstdio>
#include <string>

using namespace ticksieve::wintest;

int main()
{
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &argc);
    if (argc < 2)
        return 2;
    FILE* logFile = ::_wfopen(argv[1], L"a");
    if (!logFile)
        return 3;
    for (int i = 2; i < argc; ++i) {
        std::wstring argument = argv[i];
        if (argument.rfind(L"--without=", 0) == 0)
            doubleBehaviour.unknownMembers.insert(argument.substr(10));
        else if (argument.rfind(L"--fail=", 0) == 0)
            doubleBehaviour.failingMembers.insert(argument.substr(7));
    }
    ::LocalFree(argv);
    doubleBehaviour.log = [logFile](const std::string& line) {
        std::fprintf(logFile, "%s\n", line.c_str());
        std::fflush(logFile);
    };

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    DoubleFactory factory;
    DWORD cookie = 0;
    if (FAILED(::CoRegisterClassObject(BrokerDoubleClassId, &factory, CLSCTX_LOCAL_SERVER, REGCLS_SINGLEUSE, &cookie)))
        return 4;
    doubleBehaviour.log("Started " + std::to_string(::GetCurrentProcessId()));
    // Never outlive a test run that forgot it.
    ::SetTimer(nullptr, 0, 60000, nullptr);
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (message.message == WM_TIMER && !message.hwnd)
            break;
        ::DispatchMessageW(&message);
    }
    ::CoRevokeClassObject(cookie);
    ::CoUninitialize();
    std::fclose(logFile);
    return 0;
}

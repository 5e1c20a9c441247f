#pragma once
// What differs between the systems TickSieve runs on, with one implementation a system that the build
// chooses: ShellPlatformLinux.cpp (Linux: X11 windows, one program a session over the session bus) and
// ShellPlatformWin32.cpp (Windows: Win32 windows).

#include <functional>
#include <memory>

class QObject;
class QWidget;

namespace ticksieve {

class WindowSystem;

// The desktop's window system. Where windows cannot be searched (Linux without X11: offscreen, for example) one
// that never finds the host's window.
std::unique_ptr<WindowSystem> CreateWindowSystem();

// Whether the toolkit can open windows here. Without it the housekeeping jobs run without the toolkit.
bool DisplayAvailable();

// Hands a docked window that its host's window took down with it to `recovered` (called in `context`), instead
// of showing it again at once. Only X11 destroys a docked window with its host; elsewhere nothing is connected.
void ConnectDockedWindowRecovery(WindowSystem& windows, QObject* context, std::function<void(QWidget*)> recovered);

// One running program a desktop session, where the system has a session to share.
class ProgramInstance
{
public:
    virtual ~ProgramInstance() = default;
    // True for the start that runs; false when another start of the session runs already and has been asked to
    // come to the front.
    virtual bool Claim() = 0;
    // What a later start's request does.
    virtual void OnActivate(std::function<void()> activate) = 0;
};

std::unique_ptr<ProgramInstance> CreateProgramInstance();

} // namespace ticksieve

// Linux: the X11 window system when the program runs on X11, one program a session over the session bus.
#include "ShellPlatform.h"

#include "SingleInstance.h"
#include "X11WindowSystem.h"

#include <QWidget>

#include <cstdlib>

namespace ticksieve {

namespace {

// A desktop without windows, for platforms where none can be searched (offscreen, for example):
// the host's window is never found.
class NoWindowSystem : public WindowSystem
{
public:
    std::vector<TopLevelWindow> TopLevelWindows() override { return {}; }
    bool IsWindowVisible(WindowHandle) override { return false; }
    bool SetParent(WindowHandle, WindowHandle) override { return false; }
    void Focus(WindowHandle) override {}
};

} // namespace

std::unique_ptr<WindowSystem> CreateWindowSystem()
{
    if (auto x11 = X11WindowSystem::Create())
        return x11;
    return std::make_unique<NoWindowSystem>();
}

bool DisplayAvailable()
{
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

void ConnectDockedWindowRecovery(WindowSystem& windows, QObject* context, std::function<void(QWidget*)> recovered)
{
    if (auto* x11 = dynamic_cast<X11WindowSystem*>(&windows)) {
        x11->SetShowRecoveredWindows(false);
        QObject::connect(x11, &X11WindowSystem::DockedWindowRecovered, context, std::move(recovered));
    }
}

std::unique_ptr<ProgramInstance> CreateProgramInstance()
{
    return std::make_unique<SingleInstance>();
}

} // namespace ticksieve

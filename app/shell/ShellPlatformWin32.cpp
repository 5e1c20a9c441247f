// Windows: the Win32 window system; every start runs, as there is no session bus to hold a name on.
#include "ShellPlatform.h"

#include "Win32WindowSystem.h"

namespace ticksieve {

namespace {

class EveryStartRuns : public ProgramInstance
{
public:
    bool Claim() override { return true; }
    void OnActivate(std::function<void()>) override {}
};

} // namespace

std::unique_ptr<WindowSystem> CreateWindowSystem()
{
    return std::make_unique<Win32WindowSystem>();
}

bool DisplayAvailable()
{
    return true;
}

void ConnectDockedWindowRecovery(WindowSystem&, QObject*, std::function<void(QWidget*)>) {}

std::unique_ptr<ProgramInstance> CreateProgramInstance()
{
    return std::make_unique<EveryStartRuns>();
}

} // namespace ticksieve

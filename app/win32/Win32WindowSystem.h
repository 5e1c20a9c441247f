#pragma once

#include "WindowSystem.h"

namespace ticksieve {

// The window-system operations on Windows: the desktop's children in Z order, their
// titles through GetWindowText, re-parenting with SetParent, the desktop-wide drawing
// freeze with LockWindowUpdate.
class Win32WindowSystem : public WindowSystem
{
public:
    std::vector<TopLevelWindow> TopLevelWindows() override;
    bool IsWindowVisible(WindowHandle window) override;
    bool SetParent(WindowHandle child, WindowHandle parent) override;
    void Focus(WindowHandle window) override;
    void FreezeDesktopDrawing(bool freeze) override;
};

} // namespace ticksieve

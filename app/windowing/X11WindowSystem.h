#pragma once
// The window system on X11, over Qt's own xcb connection. Works with and without a
// window manager: with one, top-level windows are the window manager's client list
// and a window it manages must be released before it can be re-parented.
// A docked window fills the host's client area: the rectangle the host publishes in the
// _TICKSIEVE_CLIENT_AREA property of its top-level window (CARDINAL[4]: x, y, width, height
// in that window's coordinates), else the host window below its menu bar. It follows
// PropertyNotify of that property and ConfigureNotify of the host window.

#include "WindowSystem.h"

#include <QAbstractNativeEventFilter>
#include <QHash>
#include <QMargins>
#include <QObject>
#include <QPointer>

#include <memory>

struct xcb_connection_t;
struct xcb_enter_notify_event_t;
struct xcb_focus_in_event_t;
struct xcb_property_notify_event_t;
class QWidget;
class QWindow;

namespace ticksieve {

class X11WindowSystem : public QObject, public WindowSystem, private QAbstractNativeEventFilter
{
    Q_OBJECT
public:
    // Null when the application does not run on the xcb platform.
    static std::unique_ptr<X11WindowSystem> Create();
    ~X11WindowSystem() override;

    std::vector<TopLevelWindow> TopLevelWindows() override;
    bool IsWindowVisible(WindowHandle window) override;
    bool SetParent(WindowHandle child, WindowHandle parent) override;
    void Focus(WindowHandle window) override;
    std::optional<WindowRect> ClientArea(WindowHandle host) override;
    std::optional<WindowRect> Geometry(WindowHandle window) override;
    bool HideUntilHostActive(WindowHandle child) override;
    void BringToFront(WindowHandle window) override;
    bool Undock(WindowHandle child, WindowHandle host) override;
    using WindowSystem::Undock;

    bool HasWindowManager();
    // The window's current parent (the root for a top-level window without a window manager); 0 when it is gone.
    WindowHandle ParentOf(WindowHandle window);
    WindowHandle Root() const { return root_; }
    // Whether a window rebuilt after its host died is shown again at once (the default), or left
    // to whoever handles DockedWindowRecovered.
    void SetShowRecoveredWindows(bool show) { showRecovered_ = show; }

signals:
    // A host window that held one of our windows was destroyed; the window is a top-level window again
    // (hidden unless SetShowRecoveredWindows is on).
    void DockedWindowRecovered(QWidget* widget);

private:
    X11WindowSystem(xcb_connection_t* connection, WindowHandle root);
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;
    // What the filter does with each kind of event it watches on the host windows and the root.
    void HostConfigured(WindowHandle window);
    void PropertyChanged(const xcb_property_notify_event_t& notify);
    void FocusChanged(const xcb_focus_in_event_t& focus, bool focusIn);
    // Takes the focus back from the host for the docked window the user clicked into.
    void KeepFocusInDocked(WindowHandle window);
    void PointerCrossed(const xcb_enter_notify_event_t& crossing, bool entered);
    void HostDestroyed(WindowHandle gone);

    std::uint32_t Atom(const char* name);
    std::string Title(WindowHandle window);
    std::uint32_t WmState(WindowHandle window);
    bool Exists(WindowHandle window);
    bool Viewable(WindowHandle window);
    QWidget* OwnWidget(WindowHandle window) const;
    bool DockWidget(QWidget* widget, WindowHandle host);
    bool UndockWidget(QWidget* widget, WindowHandle host);
    void WaitUntilReleased(WindowHandle window);
    void WatchHost(WindowHandle host);
    void Recover(QWidget* widget);
    void Forget(QObject* widget);
    // Gives every window docked in `host` the host's current client area.
    void FollowClientArea(WindowHandle host);
    // A window put aside for a run comes back when its host is active again.
    void HostActivity(WindowHandle host, bool active);
    // The window docked in `host` that the pointer is over, if any.
    QWidget* DockedWidgetUnderPointer(WindowHandle host);
    // Raises a top-level window and makes it active (through the window manager when there is one).
    void Activate(WindowHandle window);
    // The frame extents (left, right, top, bottom) the window manager gives `window`; zero without one.
    QMargins FrameExtents(WindowHandle window);

    xcb_connection_t* connection_;
    WindowHandle root_;
    QHash<QByteArray, std::uint32_t> atoms_;
    // Our docked windows and the host window each sits in.
    QHash<QWidget*, WindowHandle> docked_;
    QHash<WindowHandle, QWindow*> hostWindows_;
    // Docked windows put aside for a run: false until the host has lost the focus once.
    QHash<QWidget*, bool> setAside_;
    bool showRecovered_ = true;
};

} // namespace ticksieve

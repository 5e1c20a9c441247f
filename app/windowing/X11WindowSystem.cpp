#include "X11WindowSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace ticksieve {
namespace {

constexpr std::uint32_t kWmStateNormal = 1;
constexpr std::uint32_t kWmStateIconic = 3;
// How long a window manager gets to let go of a window before it is re-parented anyway.
constexpr int kReleaseTimeoutMs = 1000;
// Room left for the host's menu bar above a docked window.
constexpr int kDockTopMargin = 30;

template <typename Reply> struct Freer
{
    void operator()(Reply* r) const { std::free(r); }
};
template <typename Reply> using ReplyPtr = std::unique_ptr<Reply, Freer<Reply>>;

xcb_window_t ToXcb(WindowHandle handle)
{
    return static_cast<xcb_window_t>(handle);
}

} // namespace

std::unique_ptr<X11WindowSystem> X11WindowSystem::Create()
{
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr)
        return nullptr;
    xcb_connection_t* connection = x11->connection();
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0)
        return nullptr;
    return std::unique_ptr<X11WindowSystem>(new X11WindowSystem(connection, screens.data->root));
}

X11WindowSystem::X11WindowSystem(xcb_connection_t* connection, WindowHandle root) : connection_(connection), root_(root)
{
    qApp->installNativeEventFilter(this);
}

X11WindowSystem::~X11WindowSystem()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
    qDeleteAll(hostWindows_);
}

std::uint32_t X11WindowSystem::Atom(const char* name)
{
    auto it = atoms_.find(name);
    if (it != atoms_.end())
        return *it;
    auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(qstrlen(name)), name);
    ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(connection_, cookie, nullptr));
    const std::uint32_t atom = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    atoms_.insert(name, atom);
    return atom;
}

namespace {

ReplyPtr<xcb_get_property_reply_t> GetProperty(xcb_connection_t* c, xcb_window_t w, std::uint32_t property,
                                              std::uint32_t type, std::uint32_t longLength = 1024)
{
    auto cookie = xcb_get_property(c, 0, w, property, type, 0, longLength);
    return ReplyPtr<xcb_get_property_reply_t>(xcb_get_property_reply(c, cookie, nullptr));
}

std::vector<xcb_window_t> WindowList(xcb_get_property_reply_t* reply)
{
    std::vector<xcb_window_t> windows;
    if (reply == nullptr || reply->format != 32)
        return windows;
    const auto* data = static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    windows.assign(data, data + count);
    return windows;
}

} // namespace

bool X11WindowSystem::HasWindowManager()
{
    const std::uint32_t check = Atom("_NET_SUPPORTING_WM_CHECK");
    auto onRoot = WindowList(GetProperty(connection_, ToXcb(root_), check, XCB_ATOM_WINDOW).get());
    if (onRoot.empty())
        return false;
    // The check window names itself; a stale property left by a window manager that ended does not.
    auto onChild = WindowList(GetProperty(connection_, onRoot.front(), check, XCB_ATOM_WINDOW).get());
    return !onChild.empty() && onChild.front() == onRoot.front();
}

std::string X11WindowSystem::Title(WindowHandle window)
{
    auto name = GetProperty(connection_, ToXcb(window), Atom("_NET_WM_NAME"), Atom("UTF8_STRING"));
    if (name && name->format == 8 && xcb_get_property_value_length(name.get()) > 0)
        return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
    auto legacy = GetProperty(connection_, ToXcb(window), XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY);
    if (legacy && legacy->format == 8)
        return QString::fromLatin1(static_cast<const char*>(xcb_get_property_value(legacy.get())),
                                   xcb_get_property_value_length(legacy.get()))
            .toStdString();
    return {};
}

std::uint32_t X11WindowSystem::WmState(WindowHandle window)
{
    const std::uint32_t wmState = Atom("WM_STATE");
    auto reply = GetProperty(connection_, ToXcb(window), wmState, wmState, 2);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

bool X11WindowSystem::Exists(WindowHandle window)
{
    if (window == 0)
        return false;
    auto cookie = xcb_get_window_attributes(connection_, ToXcb(window));
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(connection_, cookie, &error));
    std::free(error);
    return reply != nullptr;
}

bool X11WindowSystem::Viewable(WindowHandle window)
{
    auto cookie = xcb_get_window_attributes(connection_, ToXcb(window));
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(connection_, cookie, &error));
    std::free(error);
    return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<TopLevelWindow> X11WindowSystem::TopLevelWindows()
{
    std::vector<xcb_window_t> bottomToTop;
    if (HasWindowManager()) {
        bottomToTop = WindowList(GetProperty(connection_, ToXcb(root_), Atom("_NET_CLIENT_LIST_STACKING"),
                                             XCB_ATOM_WINDOW, 65536).get());
        if (bottomToTop.empty())
            bottomToTop = WindowList(
                GetProperty(connection_, ToXcb(root_), Atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 65536).get());
    } else {
        auto cookie = xcb_query_tree(connection_, ToXcb(root_));
        ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, cookie, nullptr));
        if (tree) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            const int count = xcb_query_tree_children_length(tree.get());
            for (int i = 0; i < count; ++i) {
                auto attrCookie = xcb_get_window_attributes(connection_, children[i]);
                ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
                    xcb_get_window_attributes_reply(connection_, attrCookie, nullptr));
                // Unmapped helper windows and pop-ups (override-redirect) are no application windows.
                if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE && !attributes->override_redirect)
                    bottomToTop.push_back(children[i]);
            }
        }
    }
    std::vector<TopLevelWindow> windows;
    for (auto it = bottomToTop.rbegin(); it != bottomToTop.rend(); ++it)
        windows.push_back({*it, Title(*it)});
    return windows;
}

bool X11WindowSystem::IsWindowVisible(WindowHandle window)
{
    if (window == 0)
        return false;
    auto cookie = xcb_get_window_attributes(connection_, ToXcb(window));
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_window_attributes_reply_t> reply(xcb_get_window_attributes_reply(connection_, cookie, &error));
    std::free(error);
    if (!reply)
        return false; // BadWindow: the window is gone
    if (reply->map_state == XCB_MAP_STATE_VIEWABLE)
        return true;
    // Minimised under a window manager: unmapped but Iconic, and still there.
    return WmState(window) == kWmStateIconic;
}

WindowHandle X11WindowSystem::ParentOf(WindowHandle window)
{
    auto cookie = xcb_query_tree(connection_, ToXcb(window));
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, cookie, &error));
    std::free(error);
    return tree ? tree->parent : 0;
}

QWidget* X11WindowSystem::OwnWidget(WindowHandle window) const
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->internalWinId() != 0 && static_cast<WindowHandle>(widget->internalWinId()) == window)
            return widget;
    return nullptr;
}

bool X11WindowSystem::SetParent(WindowHandle child, WindowHandle parent)
{
    if (child == 0 || !Exists(child) || (parent != 0 && !Exists(parent)))
        return false;
    if (QWidget* widget = OwnWidget(child))
        return parent == 0 ? UndockWidget(widget) : DockWidget(widget, parent);
    // Another program's window: re-parent it directly.
    xcb_reparent_window(connection_, ToXcb(child), ToXcb(parent == 0 ? root_ : parent), 0, 0);
    xcb_flush(connection_);
    return true;
}

void X11WindowSystem::WaitUntilReleased(WindowHandle window)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kReleaseTimeoutMs) {
        if (ParentOf(window) == root_ && WmState(window) != kWmStateNormal)
            return;
        QThread::msleep(5);
    }
}

bool X11WindowSystem::DockWidget(QWidget* widget, WindowHandle host)
{
    const bool wasVisible = widget->isVisible();
    const QPoint global = widget->geometry().topLeft();
    if (wasVisible) {
        widget->hide();
        if (HasWindowManager())
            WaitUntilReleased(static_cast<WindowHandle>(widget->winId()));
    }
    QWindow*& hostWindow = hostWindows_[host];
    if (hostWindow == nullptr)
        hostWindow = QWindow::fromWinId(static_cast<WId>(host));
    if (hostWindow == nullptr)
        return false;
    widget->windowHandle()->setParent(hostWindow);

    // Keep the window where it was on the screen as far as the host's client area allows, and
    // below the host's menu bar.
    QPoint local = global - hostWindow->mapToGlobal(QPoint(0, 0));
    local.setY(std::max(local.y(), kDockTopMargin));
    auto geometryCookie = xcb_get_geometry(connection_, ToXcb(host));
    ReplyPtr<xcb_get_geometry_reply_t> hostGeometry(xcb_get_geometry_reply(connection_, geometryCookie, nullptr));
    const QSize hostSize = hostGeometry ? QSize(hostGeometry->width, hostGeometry->height) : QSize();
    const QSize room = hostSize - widget->size();
    local.setX(std::clamp(local.x(), 0, std::max(0, room.width())));
    local.setY(std::clamp(local.y(), 0, std::max(0, room.height())));
    widget->move(local);
    docked_.insert(widget, host);
    WatchForDestruction(host);
    if (wasVisible)
        widget->show();
    return true;
}

bool X11WindowSystem::UndockWidget(QWidget* widget)
{
    const bool wasVisible = widget->isVisible();
    const QPoint global = widget->windowHandle()->mapToGlobal(QPoint(0, 0));
    widget->hide();
    widget->windowHandle()->setParent(nullptr);
    widget->windowHandle()->setPosition(global);
    docked_.remove(widget);
    if (wasVisible)
        widget->show();
    return true;
}

void X11WindowSystem::WatchForDestruction(WindowHandle host)
{
    // Add StructureNotify to whatever this client (Qt) already selects on the host window.
    auto cookie = xcb_get_window_attributes(connection_, ToXcb(host));
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, cookie, nullptr));
    if (!attributes)
        return;
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_, ToXcb(host), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection_);
}

bool X11WindowSystem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t")
        return false;
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_DESTROY_NOTIFY)
        return false;
    const WindowHandle gone = reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window;
    if (!hostWindows_.contains(gone))
        return false;
    // The X server destroyed our docked window with its host; Qt still believes it is shown.
    // Rebuild it as a top-level window once the current event is done.
    for (auto it = docked_.begin(); it != docked_.end(); ++it) {
        if (it.value() != gone)
            continue;
        QPointer<QWidget> widget = it.key();
        QTimer::singleShot(0, this, [this, widget] {
            if (widget)
                Recover(widget);
        });
    }
    return false;
}

void X11WindowSystem::Recover(QWidget* widget)
{
    const WindowHandle host = docked_.take(widget);
    widget->hide();
    widget->windowHandle()->destroy();
    widget->windowHandle()->setParent(nullptr);
    if (showRecovered_)
        widget->show();
    if (QWindow* hostWindow = hostWindows_.take(host))
        hostWindow->deleteLater();
    emit DockedWindowRecovered(widget);
}

void X11WindowSystem::Focus(WindowHandle window)
{
    if (QWidget* widget = OwnWidget(window)) {
        // Activating the window gives the focus back to the control that had it.
        widget->activateWindow();
        if (widget->focusWidget() == nullptr)
            widget->setFocus(Qt::OtherFocusReason);
    }
    // A window inside another program's window never gets the focus from a window manager.
    if (Viewable(window)) {
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, ToXcb(window), XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
}

} // namespace ticksieve

#include "X11WindowSystem.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace ticksieve {
namespace {

// Values of the first field of the WM_STATE property. WmState gives 0 for a window without that
// property, which differs from both.
constexpr std::uint32_t kWmStateNormal = 1;
constexpr std::uint32_t kWmStateIconic = 3;
// How long a window manager gets to let go of a window before it is re-parented anyway.
constexpr int kReleaseTimeoutMs = 1000;
// The property in which a host publishes its client area.
constexpr const char* kClientAreaProperty = "_TICKSIEVE_CLIENT_AREA";

// Replies from xcb come from malloc and belong to the caller, so they must go back through free,
// not delete.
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

// Takes the root of the first screen the server lists. The constructor is private, so
// std::make_unique cannot reach it and new is used here. The connection stays Qt's: it is borrowed
// and must not be disconnected by this class.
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

// The application object may already be gone, and the filter can only be removed while it exists.
// The QWindow wrappers left in hostWindows_ are owned here; Recover takes its wrapper out of the
// hash before deleting it, so none is deleted twice.
X11WindowSystem::~X11WindowSystem()
{
    if (qApp)
        qApp->removeNativeEventFilter(this);
    qDeleteAll(hostWindows_);
}

// Asks the server once per name and then answers from atoms_, which matters because
// nativeEventFilter looks names up while handling events. The 0 means "create it if missing", so
// an atom that no program has used yet still gets a value that later events can be compared with.
// A failed request is cached as XCB_ATOM_NONE.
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

// Copies the ids out, so the reply may be a temporary that dies at the end of the caller's
// statement. The value length is in bytes: 12 bytes make 3 windows. A null reply or another format
// gives an empty list, which callers treat like a missing property.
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

// Asks the server anew on each call, at up to two round trips, so a window manager that starts or
// ends while the program runs is noticed.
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

// Prefers the UTF-8 name and falls back to WM_NAME when that is missing or empty. The old property
// is read as Latin-1 and converted, so the result is UTF-8 either way; a window with neither gives
// an empty string.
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

// Requests the two 32-bit fields of WM_STATE and uses the first, the state. The property's type
// has the same name as the property, hence the atom passed twice. 0 stands for "no state": never
// managed, released, or gone.
std::uint32_t X11WindowSystem::WmState(WindowHandle window)
{
    const std::uint32_t wmState = Atom("WM_STATE");
    auto reply = GetProperty(connection_, ToXcb(window), wmState, wmState, 2);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 4)
        return 0;
    return *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
}

// Passing an error pointer makes the failure ours to free; freeing null is harmless when there was
// none. The answer holds for that moment only, since another program can destroy its window right
// after.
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

// Viewable means that the window and all its ancestors are mapped. Focus depends on this, because
// the server refuses the input focus to a window that is not viewable.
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
        bottomToTop = WindowList(
            GetProperty(connection_, ToXcb(root_), Atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 65536).get());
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

// Returns 0 for a window that is gone, and also for the root itself, which has no parent.
WindowHandle X11WindowSystem::ParentOf(WindowHandle window)
{
    auto cookie = xcb_query_tree(connection_, ToXcb(window));
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(connection_, cookie, &error));
    std::free(error);
    return tree ? tree->parent : 0;
}

// Docked widgets are found here too: docking re-parents the QWindow and not the QWidget, so Qt
// still counts them among its top-level widgets. internalWinId is used because winId would create
// a native window for each widget that has none yet.
QWidget* X11WindowSystem::OwnWidget(WindowHandle window) const
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->internalWinId() != 0 && static_cast<WindowHandle>(widget->internalWinId()) == window)
            return widget;
    return nullptr;
}

// A parent of 0 means "make it a top-level window". Our own widgets go through Qt, so that Qt's
// view of the parent matches the server's. A foreign window is placed at 0,0 of its new parent and
// is not entered in docked_, so it neither follows the client area nor is rebuilt when the host
// dies; true then means the request was sent, not that the server accepted it.
bool X11WindowSystem::SetParent(WindowHandle child, WindowHandle parent)
{
    if (child == 0 || !Exists(child) || (parent != 0 && !Exists(parent)))
        return false;
    if (QWidget* widget = OwnWidget(child))
        return parent == 0 ? UndockWidget(widget, 0) : DockWidget(widget, parent);
    // Another program's window: re-parent it directly.
    xcb_reparent_window(connection_, ToXcb(child), ToXcb(parent == 0 ? root_ : parent), 0, 0);
    xcb_flush(connection_);
    return true;
}

// Polls every 5 ms and blocks the calling thread meanwhile. Both signs are needed: the window is
// back under the root, and its state is no longer Normal. Re-parenting earlier would compete with
// the window manager, which may still move the window out of its frame. After the timeout it
// returns just the same and the caller goes on.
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

// The order matters. The widget is hidden first so that the window manager lets go of it, and it
// is entered in docked_ before FollowClientArea, which finds its widgets there. Events are
// selected before the area is read, so a change in between still arrives as an event. Showing
// comes last, when the size is already right.
bool X11WindowSystem::DockWidget(QWidget* widget, WindowHandle host)
{
    const bool wasVisible = widget->isVisible();
    if (wasVisible) {
        widget->hide();
        if (HasWindowManager())
            WaitUntilReleased(static_cast<WindowHandle>(widget->winId()));
    }
    // One wrapper per host, shared by all widgets docked in it. It is a reference into the hash,
    // so the new wrapper is stored by the assignment below.
    QWindow*& hostWindow = hostWindows_[host];
    if (hostWindow == nullptr)
        hostWindow = QWindow::fromWinId(static_cast<WId>(host));
    if (hostWindow == nullptr)
        return false;
    widget->windowHandle()->setParent(hostWindow);
    // Undocking removes the entry but leaves the connection, so a widget docked again gets here a
    // second time; UniqueConnection keeps Forget from being connected twice.
    if (!docked_.contains(widget))
        connect(widget, &QObject::destroyed, this, &X11WindowSystem::Forget, Qt::UniqueConnection);
    docked_.insert(widget, host);
    // Docking again ends an earlier put-aside, so host activity will not bring the window up a
    // second time.
    setAside_.remove(widget);
    WatchHost(host);
    FollowClientArea(host);
    if (wasVisible)
        widget->show();
    return true;
}

// The host serves to place the window. One that no longer exists is passed on as 0, and
// UndockWidget then uses the host the widget was docked in, if any.
bool X11WindowSystem::Undock(WindowHandle child, WindowHandle host)
{
    if (child == 0 || !Exists(child))
        return false;
    if (QWidget* widget = OwnWidget(child))
        return UndockWidget(widget, host != 0 && Exists(host) ? host : 0);
    return SetParent(child, 0);
}

// Makes the widget top-level and places it over the host's client area, or leaves it where it was
// on the screen when no host is known. A window that was put aside counts as visible and is shown
// again.
bool X11WindowSystem::UndockWidget(QWidget* widget, WindowHandle host)
{
    const bool wasVisible = widget->isVisible() || setAside_.contains(widget);
    const bool wasDocked = docked_.contains(widget);
    // Must be read before the parent is cleared, while the position is still relative to the host.
    const QPoint global = wasDocked ? widget->windowHandle()->mapToGlobal(QPoint(0, 0)) : widget->pos();
    if (host == 0)
        host = docked_.value(widget);
    widget->hide();
    widget->windowHandle()->setParent(nullptr);
    // Both entries must go before the new geometry is set; otherwise the host's next resize would
    // fit the window into the client area again.
    docked_.remove(widget);
    setAside_.remove(widget);

    // The window manager's frame goes round the window: the host's own frame is the best guess of
    // its size before the window is mapped.
    const QMargins frame = host != 0 ? FrameExtents(host) : QMargins();
    // Example: host at 100,50 with client area 0,30 800x570 and frame left 4, right 4, top 24,
    // bottom 4. The size shrinks to 792x542 and the corner moves from 100,80 to 104,104, so the
    // frame's own corner lands on 100,80.
    QRect wanted(global, widget->size());
    if (host != 0) {
        const std::optional<WindowRect> area = ClientArea(host);
        const std::optional<WindowRect> hostRect = Geometry(host);
        if (area && hostRect) {
            // The frame's top-left corner at the client area's: clear of the menu bar above it.
            wanted = QRect(hostRect->x + area->x, hostRect->y + area->y, area->width, area->height)
                         .adjusted(0, 0, -frame.left() - frame.right(), -frame.top() - frame.bottom());
            wanted.translate(frame.left(), frame.top());
        }
    }
    // Fully on the screen, frame included: cut to the screen, then moved onto it.
    QRect available;
    // The screen under the window's centre is used, or the primary one when the centre lies on
    // none. Without any screen the rectangle stays invalid and the fitting is skipped.
    if (const QScreen* screen = QGuiApplication::screenAt(wanted.center()) ? QGuiApplication::screenAt(wanted.center())
                                                                           : QGuiApplication::primaryScreen())
        available = screen->availableGeometry();
    if (available.isValid()) {
        const QRect inner = available.marginsRemoved(frame);
        const QSize minimum = widget->minimumSizeHint().expandedTo(widget->minimumSize());
        // The widget's minimum size wins over the screen size, so the window can stay larger than
        // the screen.
        wanted.setWidth(std::max(std::min(wanted.width(), inner.width()), minimum.width()));
        wanted.setHeight(std::max(std::min(wanted.height(), inner.height()), minimum.height()));
        // The 1 is added because QRect::right is the last pixel inside. With inner running from 4
        // to 1915 and a width of 792, the left edge may go up to 1124. For a window wider than the
        // screen the upper limit would fall below the lower one, which std::clamp does not allow;
        // the inner std::max prevents that and the window starts at the left edge.
        wanted.moveLeft(
            std::clamp(wanted.left(), inner.left(), std::max(inner.left(), inner.right() + 1 - wanted.width())));
        wanted.moveTop(
            std::clamp(wanted.top(), inner.top(), std::max(inner.top(), inner.bottom() + 1 - wanted.height())));
    }
    // The window's own rectangle: the window manager puts its frame round it.
    widget->setGeometry(wanted);
    if (wasVisible)
        widget->show();
    return true;
}

// Keeps dead widgets out of both hashes, whose keys are raw pointers that the loops elsewhere use
// without checking.
void X11WindowSystem::Forget(QObject* widget)
{
    // Only the address is used: the widget is being destroyed.
    docked_.remove(static_cast<QWidget*>(widget));
    setAside_.remove(static_cast<QWidget*>(widget));
}

// Gives the area in the host's own coordinates. No value means the host is 0 or gone; a property
// that is missing, malformed or empty after cutting leads to the default area instead.
std::optional<WindowRect> X11WindowSystem::ClientArea(WindowHandle host)
{
    if (host == 0)
        return std::nullopt;
    auto geometryCookie = xcb_get_geometry(connection_, ToXcb(host));
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, geometryCookie, &error));
    std::free(error);
    if (!geometry)
        return std::nullopt;
    const WindowRect whole{0, 0, geometry->width, geometry->height};
    auto reply = GetProperty(connection_, ToXcb(host), Atom(kClientAreaProperty), XCB_ATOM_CARDINAL, 4);
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_CARDINAL &&
        xcb_get_property_value_length(reply.get()) >= 16) {
        const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        // Whatever the host wrote, the area is cut to its window; an empty one counts as none.
        const std::int64_t left = std::min<std::int64_t>(v[0], whole.width);
        const std::int64_t top = std::min<std::int64_t>(v[1], whole.height);
        const std::int64_t right = std::min<std::int64_t>(left + v[2], whole.width);
        const std::int64_t bottom = std::min<std::int64_t>(top + v[3], whole.height);
        if (right > left && bottom > top)
            return WindowRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                              static_cast<int>(bottom - top)};
    }
    return DefaultClientArea(whole.width, whole.height);
}

// The position in a geometry reply is relative to the parent, which may be a window manager's
// frame. So the size comes from there, and the position from translating the window's 0,0 to the
// root.
std::optional<WindowRect> X11WindowSystem::Geometry(WindowHandle window)
{
    if (window == 0)
        return std::nullopt;
    auto geometryCookie = xcb_get_geometry(connection_, ToXcb(window));
    xcb_generic_error_t* error = nullptr;
    ReplyPtr<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(connection_, geometryCookie, &error));
    std::free(error);
    if (!geometry)
        return std::nullopt;
    auto translateCookie = xcb_translate_coordinates(connection_, ToXcb(window), ToXcb(root_), 0, 0);
    ReplyPtr<xcb_translate_coordinates_reply_t> onRoot(
        xcb_translate_coordinates_reply(connection_, translateCookie, nullptr));
    if (!onRoot)
        return std::nullopt;
    return WindowRect{onRoot->dst_x, onRoot->dst_y, geometry->width, geometry->height};
}

QMargins X11WindowSystem::FrameExtents(WindowHandle window)
{
    if (!HasWindowManager())
        return {};
    auto reply = GetProperty(connection_, ToXcb(window), Atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL, 4);
    if (!reply || reply->format != 32 || xcb_get_property_value_length(reply.get()) < 16)
        return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // A frame wider than a few hundred pixels is no frame.
    auto side = [](std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, 200)); };
    // The property lists left, right, top, bottom, while QMargins takes left, top, right, bottom.
    // Values 4, 4, 24, 4 thus become QMargins(4, 24, 4, 4).
    return QMargins(side(v[0]), side(v[2]), side(v[1]), side(v[3]));
}

// A host that is gone leaves its widgets untouched. Widgets that already fit are skipped, so the
// many ConfigureNotify events of a mere move cause no needless resizing.
void X11WindowSystem::FollowClientArea(WindowHandle host)
{
    const std::optional<WindowRect> area = ClientArea(host);
    if (!area)
        return;
    const QRect rect(area->x, area->y, area->width, area->height);
    for (auto it = docked_.begin(); it != docked_.end(); ++it)
        if (it.value() == host && it.key()->geometry() != rect)
            it.key()->setGeometry(rect);
}

// Works for our own docked widgets and refuses others. The entry starts as false, so a host that
// is active right now does not bring the window straight back: HostActivity must first report it
// inactive, which sets true, and then active. Calling this again starts the wait over.
bool X11WindowSystem::HideUntilHostActive(WindowHandle child)
{
    QWidget* widget = OwnWidget(child);
    if (widget == nullptr || !docked_.contains(widget))
        return false;
    setAside_.insert(widget, false);
    widget->hide();
    return true;
}

// The server reports the direct child of the host under the pointer. Docked windows are direct
// children, so comparing ids is enough, without any coordinates.
QWidget* X11WindowSystem::DockedWidgetUnderPointer(WindowHandle host)
{
    auto cookie = xcb_query_pointer(connection_, ToXcb(host));
    ReplyPtr<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(connection_, cookie, nullptr));
    if (!pointer || pointer->child == XCB_WINDOW_NONE)
        return nullptr;
    for (auto it = docked_.begin(); it != docked_.end(); ++it)
        if (it.value() == host && it.key()->isVisible() &&
            static_cast<WindowHandle>(it.key()->internalWinId()) == pointer->child)
            return it.key();
    return nullptr;
}

// For a docked widget it is the host that gets activated, since the window manager knows nothing
// of the child. The put-aside entry is dropped first, so the host becoming active does not show
// the window again. The focus comes last, after the activation request.
void X11WindowSystem::BringToFront(WindowHandle window)
{
    QWidget* widget = OwnWidget(window);
    if (widget != nullptr && docked_.contains(widget)) {
        setAside_.remove(widget);
        widget->show();
        Activate(docked_.value(widget));
    } else if (widget != nullptr) {
        if (widget->isMinimized())
            widget->showNormal();
        widget->show();
        widget->raise();
        Activate(static_cast<WindowHandle>(widget->winId()));
    } else {
        Activate(window);
    }
    Focus(static_cast<WindowHandle>(widget != nullptr ? widget->winId() : window));
}

void X11WindowSystem::Activate(WindowHandle window)
{
    if (!Exists(window))
        return;
    if (HasWindowManager()) {
        // Asked as a pager would: the user asked for it, so no focus-stealing rule applies.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = ToXcb(window);
        message.type = Atom("_NET_ACTIVE_WINDOW");
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root with the substructure masks, because that is where a window manager
        // listens for such requests.
        xcb_send_event(connection_, 0, ToXcb(root_),
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        // With no window manager this raises the window and nothing more; the keyboard focus is
        // left to Focus.
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection_, ToXcb(window), XCB_CONFIG_WINDOW_STACK_MODE, &above);
    }
    xcb_flush(connection_);
}

void X11WindowSystem::HostActivity(WindowHandle host, bool active)
{
    for (auto it = setAside_.begin(); it != setAside_.end();) {
        const bool inHost = docked_.value(it.key()) == host;
        if (inHost && active && it.value()) {
            QWidget* widget = it.key();
            it = setAside_.erase(it);
            // Back in sight with the keyboard: the user returned to work in it.
            widget->show();
            Focus(static_cast<WindowHandle>(widget->winId()));
            continue;
        }
        if (inHost && !active)
            it.value() = true; // the user went elsewhere (the results); coming back shows the window
        ++it;
    }
}

void X11WindowSystem::WatchHost(WindowHandle host)
{
    // Add what is needed to whatever this client (Qt) already selects on the host window: its
    // destruction and size (StructureNotify), its client area (PropertyChange), its focus and the
    // pointer crossing it.
    auto cookie = xcb_get_window_attributes(connection_, ToXcb(host));
    ReplyPtr<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection_, cookie, nullptr));
    if (!attributes)
        return;
    // Setting an event mask replaces this client's whole mask for the window. Leaving out
    // your_event_mask would cut Qt off from events it has selected on the shared connection.
    const std::uint32_t mask = attributes->your_event_mask | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                               XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_FOCUS_CHANGE |
                               XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW;
    xcb_change_window_attributes(connection_, ToXcb(host), XCB_CW_EVENT_MASK, &mask);
    // The window manager names the active window on the root.
    auto rootCookie = xcb_get_window_attributes(connection_, ToXcb(root_));
    ReplyPtr<xcb_get_window_attributes_reply_t> rootAttributes(
        xcb_get_window_attributes_reply(connection_, rootCookie, nullptr));
    if (rootAttributes && (rootAttributes->your_event_mask & XCB_EVENT_MASK_PROPERTY_CHANGE) == 0) {
        const std::uint32_t rootMask = rootAttributes->your_event_mask | XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection_, ToXcb(root_), XCB_CW_EVENT_MASK, &rootMask);
    }
    xcb_flush(connection_);
}

bool X11WindowSystem::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (eventType != "xcb_generic_event_t" || hostWindows_.isEmpty())
        return false;
    // Only watched: every event goes on to Qt as well.
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const auto type = event->response_type & 0x7f;
    switch (type) {
    case XCB_CONFIGURE_NOTIFY:
        HostConfigured(reinterpret_cast<const xcb_configure_notify_event_t*>(event)->window);
        break;
    case XCB_PROPERTY_NOTIFY: PropertyChanged(*reinterpret_cast<const xcb_property_notify_event_t*>(event)); break;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT:
        FocusChanged(*reinterpret_cast<const xcb_focus_in_event_t*>(event), type == XCB_FOCUS_IN);
        break;
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY:
        PointerCrossed(*reinterpret_cast<const xcb_enter_notify_event_t*>(event), type == XCB_ENTER_NOTIFY);
        break;
    case XCB_DESTROY_NOTIFY: HostDestroyed(reinterpret_cast<const xcb_destroy_notify_event_t*>(event)->window); break;
    default: break;
    }
    return false;
}

void X11WindowSystem::HostConfigured(WindowHandle window)
{
    if (hostWindows_.contains(window))
        FollowClientArea(window);
}

void X11WindowSystem::PropertyChanged(const xcb_property_notify_event_t& notify)
{
    if (hostWindows_.contains(notify.window) && notify.atom == Atom(kClientAreaProperty)) {
        FollowClientArea(notify.window);
    } else if (notify.window == root_ && notify.atom == Atom("_NET_ACTIVE_WINDOW") && !setAside_.isEmpty()) {
        auto active = WindowList(GetProperty(connection_, ToXcb(root_), notify.atom, XCB_ATOM_WINDOW).get());
        const WindowHandle activeWindow = active.empty() ? 0 : active.front();
        for (auto it = hostWindows_.begin(); it != hostWindows_.end(); ++it)
            if (activeWindow != 0)
                HostActivity(it.key(), it.key() == activeWindow);
    }
}

void X11WindowSystem::FocusChanged(const xcb_focus_in_event_t& focus, bool focusIn)
{
    if (!focusIn && focus.detail == XCB_NOTIFY_DETAIL_ANCESTOR && focus.mode == XCB_NOTIFY_MODE_NORMAL) {
        KeepFocusInDocked(focus.event);
        return;
    }
    // Focus moving between the host and windows inside it is no going away and coming back.
    if (!hostWindows_.contains(focus.event) || focus.detail == XCB_NOTIFY_DETAIL_INFERIOR ||
        focus.detail == XCB_NOTIFY_DETAIL_POINTER || focus.mode == XCB_NOTIFY_MODE_GRAB ||
        focus.mode == XCB_NOTIFY_MODE_UNGRAB)
        return;
    HostActivity(focus.event, focusIn);
    // The window manager gave the host the focus for a click into our docked window: pass it on.
    if (focusIn && focus.mode == XCB_NOTIFY_MODE_NORMAL)
        if (QWidget* widget = DockedWidgetUnderPointer(focus.event))
            Focus(static_cast<WindowHandle>(widget->winId()));
}

void X11WindowSystem::KeepFocusInDocked(WindowHandle window)
{
    // A window manager hands the focus to the host for a click into our docked window: it
    // comes back, as a child window keeps it on other systems.
    for (auto it = docked_.begin(); it != docked_.end(); ++it)
        if (static_cast<WindowHandle>(it.key()->internalWinId()) == window &&
            DockedWidgetUnderPointer(it.value()) == it.key()) {
            xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, ToXcb(window), XCB_CURRENT_TIME);
            xcb_flush(connection_);
            break;
        }
}

void X11WindowSystem::PointerCrossed(const xcb_enter_notify_event_t& crossing, bool entered)
{
    // Without a window manager nothing makes the host active: the pointer going back to it is
    // the user's return.
    if (setAside_.isEmpty() || !hostWindows_.contains(crossing.event) ||
        crossing.detail == XCB_NOTIFY_DETAIL_INFERIOR || crossing.mode != XCB_NOTIFY_MODE_NORMAL || HasWindowManager())
        return;
    HostActivity(crossing.event, entered);
}

void X11WindowSystem::HostDestroyed(WindowHandle gone)
{
    if (!hostWindows_.contains(gone))
        return;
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
}

// Destroying the QWindow's platform window discards the dead id, so that showing it creates a new
// one. The parent is cleared before the host's wrapper is deleted, since a QWindow deletes its
// children with it.
void X11WindowSystem::Recover(QWidget* widget)
{
    const WindowHandle host = docked_.take(widget);
    setAside_.remove(widget);
    widget->hide();
    widget->windowHandle()->destroy();
    widget->windowHandle()->setParent(nullptr);
    if (showRecovered_)
        widget->show();
    // When several windows sat in one host, the first call takes the wrapper and the later ones
    // find null.
    if (QWindow* hostWindow = hostWindows_.take(host))
        hostWindow->deleteLater();
    emit DockedWindowRecovered(widget);
}

// Works on two levels: Qt is told which window and control are active, then the server is asked
// directly, which also covers windows of other programs.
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
        // Should the window later become unviewable, the focus falls back to its closest viewable
        // ancestor, which for a docked window is normally the host.
        xcb_set_input_focus(connection_, XCB_INPUT_FOCUS_PARENT, ToXcb(window), XCB_CURRENT_TIME);
        xcb_flush(connection_);
    }
}

} // namespace ticksieve

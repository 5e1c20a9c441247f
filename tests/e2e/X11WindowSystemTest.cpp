// The X11 window system against a real X server (run by run-e2e.sh, with and without a window
// manager): the search, visibility of hidden and minimised windows, docking, undocking, and the
// recovery of a docked window whose host is destroyed under it; a docked window filling the
// host's client area and following it, and being put aside for a run.
#include "X11WindowSystem.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <vector>

using namespace ticksieve;

namespace {

xcb_connection_t* Connection()
{
    return qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
}

// A window of "another program": created on the raw connection, unknown to Qt's widgets.
class ForeignWindow
{
public:
    explicit ForeignWindow(const char* title, WindowHandle root)
    {
        id_ = xcb_generate_id(Connection());
        const std::uint32_t values[] = {0xdddddd};
        xcb_create_window(Connection(), XCB_COPY_FROM_PARENT, id_, static_cast<xcb_window_t>(root), 40, 40, 900, 700, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(qstrlen(title)), title);
        xcb_map_window(Connection(), id_);
        xcb_flush(Connection());
    }
    ~ForeignWindow() { Destroy(); }
    // Publishes (or, with no values, removes) the client area a docked window fills.
    void PublishClientArea(std::vector<std::uint32_t> values, xcb_atom_t type = XCB_ATOM_CARDINAL)
    {
        static constexpr char kName[] = "_TICKSIEVE_CLIENT_AREA";
        auto cookie = xcb_intern_atom(Connection(), 0, sizeof kName - 1, kName);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(Connection(), cookie, nullptr);
        if (values.empty())
            xcb_delete_property(Connection(), id_, atom->atom);
        else
            xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, id_, atom->atom, type, 32,
                                static_cast<std::uint32_t>(values.size()), values.data());
        std::free(atom);
        xcb_flush(Connection());
    }
    void Resize(std::uint32_t width, std::uint32_t height)
    {
        const std::uint32_t values[] = {width, height};
        xcb_configure_window(Connection(), id_, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        xcb_flush(Connection());
    }
    void Destroy()
    {
        if (id_ == 0)
            return;
        xcb_destroy_window(Connection(), id_);
        xcb_flush(Connection());
        id_ = 0;
    }
    WindowHandle Id() const { return id_; }

private:
    xcb_window_t id_ = 0;
};

} // namespace

class X11WindowSystemTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<X11WindowSystem> windows;

private slots:
    void initTestCase()
    {
        qRegisterMetaType<QWidget*>();
        windows = X11WindowSystem::Create();
        QVERIFY2(windows != nullptr, "needs the xcb platform");
        qInfo("window manager: %s", windows->HasWindowManager() ? "yes" : "no");
    }

    void findsTheFirstMatchingTopLevelWindow()
    {
        ForeignWindow host("AmiBroker - [Test]", windows->Root());
        ForeignWindow other("About AmiBroker", windows->Root());
        QTRY_COMPARE_WITH_TIMEOUT(windows->FindWindowByTitle("AmiBroker*"), host.Id(), 3000);
        QCOMPARE(windows->FindWindowByTitle("amibroker*"), WindowHandle{0});
        QTRY_VERIFY_WITH_TIMEOUT(windows->IsWindowVisible(host.Id()), 3000);
    }

    void hiddenAndDestroyedWindowsAreNotVisible()
    {
        ForeignWindow host("AmiBroker - [Hidden]", windows->Root());
        QTRY_VERIFY_WITH_TIMEOUT(windows->IsWindowVisible(host.Id()), 3000);
        xcb_unmap_window(Connection(), static_cast<xcb_window_t>(host.Id()));
        xcb_flush(Connection());
        QTRY_VERIFY_WITH_TIMEOUT(!windows->IsWindowVisible(host.Id()), 3000);
        host.Destroy();
        QVERIFY(!windows->IsWindowVisible(0));
    }

    void minimisedCountsAsVisible()
    {
        if (!windows->HasWindowManager())
            QSKIP("without a window manager nothing minimises");
        QWidget other;
        other.setWindowTitle("AmiBroker - [Minimised]");
        other.resize(400, 300);
        other.show();
        QVERIFY(QTest::qWaitForWindowExposed(&other));
        const auto id = static_cast<WindowHandle>(other.winId());
        other.showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!other.windowHandle()->isExposed(), 3000);
        QTest::qWait(200);
        QVERIFY(windows->IsWindowVisible(id));
    }

    void docksUndocksAndRecoversWhenTheHostDies()
    {
        ForeignWindow host("AmiBroker - [Dock]", windows->Root());
        QTRY_VERIFY_WITH_TIMEOUT(windows->FindWindowByTitle("AmiBroker - [Dock]") == host.Id(), 3000);
        QWidget program;
        program.setWindowTitle("TickSieve");
        program.resize(600, 400);
        program.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program));

        QVERIFY(windows->Dock(static_cast<WindowHandle>(program.winId()), host.Id()));
        QTRY_COMPARE_WITH_TIMEOUT(windows->ParentOf(static_cast<WindowHandle>(program.winId())), host.Id(), 3000);
        QVERIFY(program.isVisible());

        QVERIFY(windows->Undock(static_cast<WindowHandle>(program.winId())));
        QTRY_VERIFY_WITH_TIMEOUT(windows->ParentOf(static_cast<WindowHandle>(program.winId())) != host.Id(), 3000);
        QVERIFY(program.windowHandle()->parent() == nullptr);

        QVERIFY(windows->Dock(static_cast<WindowHandle>(program.winId()), host.Id()));
        QTRY_COMPARE_WITH_TIMEOUT(windows->ParentOf(static_cast<WindowHandle>(program.winId())), host.Id(), 3000);
        QSignalSpy recovered(windows.get(), &X11WindowSystem::DockedWindowRecovered);
        const WindowHandle oldId = static_cast<WindowHandle>(program.winId());
        host.Destroy(); // the X server takes the docked window with it
        QTRY_COMPARE_WITH_TIMEOUT(recovered.count(), 1, 3000);
        QVERIFY(program.windowHandle()->parent() == nullptr);
        QTRY_VERIFY_WITH_TIMEOUT(program.isVisible() && program.windowHandle()->isExposed(), 3000);
        const auto newId = static_cast<WindowHandle>(program.winId());
        QVERIFY(newId != oldId);
        QVERIFY(windows->IsWindowVisible(newId));
    }

    // The docked window fills the rectangle the host publishes, in the host's coordinates, and
    // follows it; without one (or with one that is no rectangle inside the window) it fills the
    // host below its menu bar, and follows the host's size.
    void dockedWindowFillsAndFollowsTheClientArea()
    {
        ForeignWindow host("AmiBroker - [Area]", windows->Root());
        host.PublishClientArea({10, 45, 700, 500});
        QTRY_VERIFY_WITH_TIMEOUT(windows->FindWindowByTitle("AmiBroker - [Area]") == host.Id(), 3000);
        QWidget program;
        program.setWindowTitle("TickSieve");
        program.resize(300, 200);
        program.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program));
        const auto id = [&] { return static_cast<WindowHandle>(program.winId()); };
        // The window's rectangle inside the host, as the X server has it.
        const auto inHost = [&]() -> std::optional<WindowRect> {
            const auto child = windows->Geometry(id());
            const auto parent = windows->Geometry(host.Id());
            if (!child || !parent)
                return std::nullopt;
            return WindowRect{child->x - parent->x, child->y - parent->y, child->width, child->height};
        };
        QCOMPARE(windows->ClientArea(host.Id()), std::optional<WindowRect>(WindowRect{10, 45, 700, 500}));

        QVERIFY(windows->Dock(id(), host.Id()));
        QTRY_COMPARE_WITH_TIMEOUT(inHost(), std::optional<WindowRect>(WindowRect{10, 45, 700, 500}), 3000);

        host.PublishClientArea({0, 60, 880, 600}); // the host laid itself out anew
        QTRY_COMPARE_WITH_TIMEOUT(inHost(), std::optional<WindowRect>(WindowRect{0, 60, 880, 600}), 3000);

        host.PublishClientArea({}); // no area: below the menu bar, following the host's size
        QTRY_COMPARE_WITH_TIMEOUT(inHost(), std::optional<WindowRect>(WindowRect{0, 30, 900, 670}), 3000);
        host.Resize(800, 500);
        QTRY_COMPARE_WITH_TIMEOUT(inHost(), std::optional<WindowRect>(WindowRect{0, 30, 800, 470}), 3000);

        // What a host wrote is cut to its window; a rectangle outside it, a short or mistyped
        // property counts as none.
        host.PublishClientArea({100, 50, 4000000000u, 4000000000u});
        QTRY_COMPARE_WITH_TIMEOUT(inHost(), std::optional<WindowRect>(WindowRect{100, 50, 700, 450}), 3000);
        const struct
        {
            std::vector<std::uint32_t> values;
            xcb_atom_t type;
        } noArea[] = {{{900, 10, 50, 50}, XCB_ATOM_CARDINAL},
                      {{10, 10, 0, 200}, XCB_ATOM_CARDINAL},
                      {{10, 10, 200}, XCB_ATOM_CARDINAL},
                      {{10, 10, 200, 200}, XCB_ATOM_INTEGER}};
        for (const auto& area : noArea) {
            host.PublishClientArea({5, 5, 5, 5});
            QTRY_COMPARE_WITH_TIMEOUT(inHost(), std::optional<WindowRect>(WindowRect{5, 5, 5, 5}), 3000);
            host.PublishClientArea(area.values, area.type);
            QTRY_COMPARE_WITH_TIMEOUT(inHost(), std::optional<WindowRect>(WindowRect{0, 30, 800, 470}), 3000);
        }

        // Undocked beside the host: on the screen, its frame's top clear of the host's menu bar.
        host.PublishClientArea({0, 60, 800, 440});
        QTRY_COMPARE_WITH_TIMEOUT(inHost(), std::optional<WindowRect>(WindowRect{0, 60, 800, 440}), 3000);
        QVERIFY(windows->Undock(id(), host.Id()));
        QTRY_VERIFY_WITH_TIMEOUT(program.isVisible() && program.windowHandle()->isExposed(), 3000);
        QTest::qWait(200);
        const QRect frame = program.frameGeometry();
        const QRect screen = program.screen()->geometry();
        const auto hostOnScreen = windows->Geometry(host.Id());
        QVERIFY(hostOnScreen);
        QVERIFY2(screen.contains(frame), qPrintable(QStringLiteral("frame %1,%2 %3x%4")
                                                        .arg(frame.x())
                                                        .arg(frame.y())
                                                        .arg(frame.width())
                                                        .arg(frame.height())));
        QVERIFY2(frame.top() >= hostOnScreen->y + 60,
                 qPrintable(QStringLiteral("frame top %1, host top %2, geometry top %3")
                                .arg(frame.top())
                                .arg(hostOnScreen->y)
                                .arg(program.geometry().top())));
    }

    void putAsideForARunUntilTheHostIsActiveAgain()
    {
        ForeignWindow host("AmiBroker - [Aside]", windows->Root());
        QTRY_VERIFY_WITH_TIMEOUT(windows->IsWindowVisible(host.Id()), 3000);
        QWidget program;
        program.setWindowTitle("TickSieve");
        program.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program));
        QVERIFY(!windows->HideUntilHostActive(static_cast<WindowHandle>(program.winId()))); // not docked
        QVERIFY(windows->Dock(static_cast<WindowHandle>(program.winId()), host.Id()));
        QTRY_VERIFY_WITH_TIMEOUT(program.windowHandle()->isExposed(), 3000);
        windows->Focus(static_cast<WindowHandle>(program.winId()));
        QVERIFY(windows->HideUntilHostActive(static_cast<WindowHandle>(program.winId())));
        QVERIFY(!program.isVisible());

        // The results come up elsewhere and take the focus, then the user goes back to the host.
        QWidget results;
        results.setWindowTitle("Analysis");
        results.show();
        QVERIFY(QTest::qWaitForWindowExposed(&results));
        xcb_set_input_focus(Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, static_cast<xcb_window_t>(results.winId()),
                            XCB_CURRENT_TIME);
        xcb_flush(Connection());
        QTest::qWait(200);
        QVERIFY(!program.isVisible());
        xcb_set_input_focus(Connection(), XCB_INPUT_FOCUS_POINTER_ROOT, static_cast<xcb_window_t>(host.Id()),
                            XCB_CURRENT_TIME);
        xcb_flush(Connection());
        QTRY_VERIFY_WITH_TIMEOUT(program.isVisible(), 3000);
        QCOMPARE(windows->ParentOf(static_cast<WindowHandle>(program.winId())), host.Id());
    }

    void refusesMissingWindows()
    {
        QWidget program;
        program.show();
        QVERIFY(QTest::qWaitForWindowExposed(&program));
        QVERIFY(!windows->Dock(static_cast<WindowHandle>(program.winId()), 0x7ffffff0));
        QVERIFY(!windows->SetParent(0, windows->Root()));
    }
};

QTEST_MAIN(X11WindowSystemTest)
#include "X11WindowSystemTest.moc"

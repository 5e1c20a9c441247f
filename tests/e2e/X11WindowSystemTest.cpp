// The X11 window system against a real X server (run by run-e2e.sh, with and without a window
// manager): the search, visibility of hidden and minimised windows, docking, undocking, and the
// recovery of a docked window whose host is destroyed under it.
#include "X11WindowSystem.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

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
        xcb_create_window(Connection(), XCB_COPY_FROM_PARENT, id_, static_cast<xcb_window_t>(root), 40, 40, 900, 700,
                          0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
        xcb_change_property(Connection(), XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                            static_cast<std::uint32_t>(qstrlen(title)), title);
        xcb_map_window(Connection(), id_);
        xcb_flush(Connection());
    }
    ~ForeignWindow() { Destroy(); }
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

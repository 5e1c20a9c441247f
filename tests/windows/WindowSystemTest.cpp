#include "Win32WindowSystem.h"
#include "WindowsTestSupport.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <optional>

namespace ticksieve {
namespace {

HWND Hwnd(WindowHandle handle)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
}

const std::string LongTitle = "TickSieve long " + std::string(300, 'x') + "END";

// The helper process's windows live for the whole suite.
class WindowSystemTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        helper = new wintest::HelperWindows({L"shown:amibroker - lower", L"shown:My AmiBroker",
                                             L"status:AmiBroker - Demo", L"minimised:TickSieve test minimised",
                                             L"hidden:TickSieve test hidden", L"shown:" + WideText(LongTitle)});
        Win32WindowSystem windows;
        wintest::WaitFor([&] { return windows.FindWindowByTitle("TickSieve long x*") != 0; });
    }
    static void TearDownTestSuite()
    {
        delete helper;
        helper = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(helper->Started()) << "cannot start the window helper";
        ASSERT_NE(windows.FindWindowByTitle("TickSieve long x*"), 0u) << "helper windows";
    }

    static HWND OwnWindow(const wchar_t* title)
    {
        return ::CreateWindowExW(0, L"STATIC", title, WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }

    static std::string TitleOf(WindowHandle window)
    {
        wchar_t title[512] = {};
        int length = ::GetWindowTextW(Hwnd(window), title, 512);
        return Utf8Text(title, static_cast<std::size_t>(length));
    }

    static inline wintest::HelperWindows* helper = nullptr;
    Win32WindowSystem windows;
};

struct FindCase
{
    const char* name;
    const char* pattern;
    std::optional<std::string> title;
};

class FindWindowTest : public WindowSystemTest, public ::testing::WithParamInterface<FindCase>
{};

TEST_P(FindWindowTest, FindsTheWindowOfAnotherProcessByPattern)
{
    WindowHandle found = windows.FindWindowByTitle(GetParam().pattern);
    if (!GetParam().title) {
        EXPECT_EQ(found, 0u) << TitleOf(found);
        return;
    }
    ASSERT_NE(found, 0u);
    EXPECT_EQ(TitleOf(found), *GetParam().title);
    DWORD process = 0;
    ::GetWindowThreadProcessId(Hwnd(found), &process);
    EXPECT_EQ(process, helper->ProcessId());
}

INSTANTIATE_TEST_SUITE_P(Patterns, FindWindowTest,
                         ::testing::Values(FindCase{"Prefix", "AmiBroker*", "AmiBroker - Demo"},
                                           FindCase{"WholeTitle", "AmiBroker - Demo", "AmiBroker - Demo"},
                                           FindCase{"StarsOnBothSides", "*Broker - D*", "AmiBroker - Demo"},
                                           FindCase{"LetterCaseCounts", "amibroker*", "amibroker - lower"},
                                           FindCase{"NoMatchInCapitals", "AMIBROKER*", std::nullopt},
                                           FindCase{"QuestionMarkIsPlain", "AmiBroker - D?mo", std::nullopt},
                                           FindCase{"HiddenWindowsAreFound", "TickSieve test hidden",
                                                    "TickSieve test hidden"},
                                           FindCase{"TitleReadUpTo254Characters", "TickSieve long x*", LongTitle},
                                           FindCase{"NothingBeyond254Characters", "TickSieve long *END", std::nullopt}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(WindowSystemTest, MinimisedCountsAsVisibleHiddenAndGoneDoNot)
{
    WindowHandle minimised = windows.FindWindowByTitle("TickSieve test minimised");
    ASSERT_NE(minimised, 0u);
    EXPECT_TRUE(::IsIconic(Hwnd(minimised)));
    EXPECT_TRUE(windows.IsWindowVisible(minimised));
    EXPECT_TRUE(windows.IsWindowVisible(windows.FindWindowByTitle("AmiBroker*")));
    EXPECT_FALSE(windows.IsWindowVisible(windows.FindWindowByTitle("TickSieve test hidden")));
    EXPECT_FALSE(windows.IsWindowVisible(0));
    HWND gone = OwnWindow(L"TickSieve test gone");
    ::ShowWindow(gone, SW_SHOW);
    auto handle = static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(gone));
    EXPECT_TRUE(windows.IsWindowVisible(handle));
    ::DestroyWindow(gone);
    EXPECT_FALSE(windows.IsWindowVisible(handle));
}

TEST_F(WindowSystemTest, DocksIntoTheHostsWindowAndBack)
{
    WindowHandle host = windows.FindWindowByTitle("AmiBroker*");
    ASSERT_NE(host, 0u);
    HWND own = OwnWindow(L"TickSieve test own");
    ASSERT_NE(own, nullptr);
    auto handle = static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(own));

    EXPECT_TRUE(windows.Dock(handle, host));
    EXPECT_EQ(::GetAncestor(own, GA_PARENT), Hwnd(host));
    EXPECT_EQ(windows.FindWindowByTitle("TickSieve test own"), 0u) << "a child is no longer top-level";
    EXPECT_TRUE(::GetWindowLongPtrW(own, GWL_STYLE) & WS_CHILD);
    EXPECT_FALSE(::GetWindowLongPtrW(own, GWL_STYLE) & WS_CAPTION) << "no frame inside the host";

    // The docked window covers the host's client area down to its status bar, and follows the host's size.
    auto placed = [&] {
        RECT rect{};
        ::GetWindowRect(own, &rect);
        ::MapWindowPoints(nullptr, Hwnd(host), reinterpret_cast<POINT*>(&rect), 2);
        return ClientRectangle{rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
    };
    RECT client{};
    ::GetClientRect(Hwnd(host), &client);
    HWND bar = ::FindWindowExW(Hwnd(host), nullptr, L"msctls_statusbar32", nullptr);
    ASSERT_NE(bar, nullptr);
    RECT barRect{};
    ::GetWindowRect(bar, &barRect);
    const int barHeight = barRect.bottom - barRect.top;
    ASSERT_GT(barHeight, 0);
    EXPECT_EQ(placed(), (ClientRectangle{0, 0, client.right, client.bottom - barHeight}));
    EXPECT_EQ(Win32WindowSystem::DockArea(host, handle), placed());

    ::SetWindowPos(Hwnd(host), nullptr, 0, 0, 520, 410, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const auto pumpedUntil = [&](auto ready) {
        return wintest::WaitFor([&] {
            MSG message;
            while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageW(&message);
            return ready();
        });
    };
    EXPECT_TRUE(pumpedUntil([&] {
        ::GetClientRect(Hwnd(host), &client);
        ::GetWindowRect(bar, &barRect);
        return client.right > 400 &&
               placed() == ClientRectangle{0, 0, client.right, client.bottom - (barRect.bottom - barRect.top)};
    })) << "followed the host to "
        << client.right << "x" << client.bottom << ", placed at " << placed().width << "x" << placed().height;

    EXPECT_TRUE(windows.Undock(handle));
    EXPECT_EQ(::GetAncestor(own, GA_PARENT), ::GetDesktopWindow());
    EXPECT_EQ(windows.FindWindowByTitle("TickSieve test own"), handle);
    EXPECT_TRUE(::GetWindowLongPtrW(own, GWL_STYLE) & WS_CAPTION) << "the frame is back";
    EXPECT_FALSE(::GetWindowLongPtrW(own, GWL_STYLE) & WS_CHILD);

    ::DestroyWindow(own);
    EXPECT_FALSE(windows.Dock(handle, host)) << "a destroyed window";
}

TEST_F(WindowSystemTest, FocusAndTheDesktopFreeze)
{
    HWND own = OwnWindow(L"TickSieve test focus");
    ::ShowWindow(own, SW_SHOW);
    auto handle = static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(own));
    windows.Focus(handle);
    EXPECT_EQ(::GetFocus(), own);

    // Only one window can be locked at a time, so a second lock fails while the desktop is frozen.
    windows.FreezeDesktopDrawing(true);
    EXPECT_FALSE(::LockWindowUpdate(own));
    windows.FreezeDesktopDrawing(false);
    EXPECT_TRUE(::LockWindowUpdate(own));
    ::LockWindowUpdate(nullptr);
    ::DestroyWindow(own);
}

} // namespace
} // namespace ticksieve

// The Win32 splash surface: a popup tool window centred in the work area that never takes the
// focus or the mouse, shows what it was given to paint, and is gone after close.

#include "platform/splash_window.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace kavro_engine {
namespace {

constexpr const wchar_t* kTestSplashClass = L"KavroEngineStartupSplashTest";

TEST(SplashWindowWin32, OpensCentredUnfocusedAndClickThrough)
{
    SplashWindow splash;
    ASSERT_TRUE(splash.open("KavroEngine", "KavroEngineStartupSplashTest", 560, 300));
    EXPECT_TRUE(splash.isOpen());
    const HWND window = FindWindowW(kTestSplashClass, L"KavroEngine");
    ASSERT_NE(window, nullptr);

    const LONG_PTR extended = GetWindowLongPtrW(window, GWL_EXSTYLE);
    EXPECT_NE(extended & WS_EX_NOACTIVATE, 0);
    EXPECT_NE(extended & WS_EX_TOOLWINDOW, 0);
    EXPECT_NE(GetWindowLongPtrW(window, GWL_STYLE) & WS_POPUP, 0);
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_NE(GetForegroundWindow(), window);
    EXPECT_EQ(SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(10, 10)), HTTRANSPARENT);

    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT placed{};
    GetWindowRect(window, &placed);
    EXPECT_EQ(placed.left, work.left + (work.right - work.left - 560) / 2);
    EXPECT_EQ(placed.top, work.top + (work.bottom - work.top - 300) / 2);
    EXPECT_EQ(placed.right - placed.left, 560);
    EXPECT_EQ(placed.bottom - placed.top, 300);

    SplashPicture picture;
    picture.background = {22, 24, 29};
    picture.fills = {{{32, 265, 528, 269}, {212, 157, 76}}};
    // A family that is surely missing falls back without failing the paint.
    picture.texts = {{"KavroEngine", "No Such Font Family", 34, 600, {241, 239, 232}, {32, 70, 528, 120}, false},
                     {std::string(300, 'x'), "Segoe UI", 18, 400, {180, 186, 198}, {34, 145, 526, 185}, true}};
    splash.paint(picture);
    splash.pump();
    const HDC dc = GetDC(window);
    EXPECT_EQ(GetPixel(dc, 5, 5), RGB(22, 24, 29));
    EXPECT_EQ(GetPixel(dc, 100, 266), RGB(212, 157, 76));
    ReleaseDC(window, dc);

    splash.close();
    EXPECT_FALSE(splash.isOpen());
    EXPECT_EQ(FindWindowW(kTestSplashClass, L"KavroEngine"), nullptr);
    // A later open makes a new window of the same class.
    ASSERT_TRUE(splash.open("KavroEngine", "KavroEngineStartupSplashTest", 560, 300));
    EXPECT_NE(FindWindowW(kTestSplashClass, L"KavroEngine"), nullptr);
    splash.close();
}

} // namespace
} // namespace kavro_engine

// The splash surface on Windows: a popup tool window that is never activated and lets the mouse
// through (transparent to hit tests), painted with GDI into a memory bitmap and copied to the
// window in one step, so a repaint never flickers.

#include "platform/splash_window.hpp"

#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_api.hpp"

#include <algorithm>
#include <iterator>
#include <memory>

namespace kavro_engine {

namespace {

// The family used when the picture's own is not installed: Windows' interface font. When that is
// missing too (a bare Wine prefix), the system's default interface font serves.
constexpr std::wstring_view kFallbackFontFamily = L"Segoe UI";

COLORREF colorOf(const SplashColor& color)
{
    return RGB(color.red, color.green, color.blue);
}

RECT rectOf(const SplashRect& rect)
{
    return {rect.left, rect.top, rect.right, rect.bottom};
}

int CALLBACK noteFontFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found)
{
    *reinterpret_cast<bool*>(found) = true;
    return 0; // one match is enough
}

// lfFaceName holds LF_FACESIZE characters with the terminating zero, so a longer name cannot match
// and is refused before the copy, which adds no terminator itself; the zeroed LOGFONTW supplies
// it.
bool fontFamilyInstalled(HDC dc, const std::wstring& family)
{
    if (family.empty() || family.size() >= LF_FACESIZE) return false;
    LOGFONTW query{};
    query.lfCharSet = DEFAULT_CHARSET;
    family.copy(query.lfFaceName, family.size());
    bool found = false;
    EnumFontFamiliesExW(dc, &query, noteFontFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// Tries the text's own family, then the fallback, then the stock interface font. The second check
// also runs when the first family was found, and then simply passes again. The caller owns the
// font and must delete it.
HFONT createFont(HDC dc, const SplashText& text)
{
    LOGFONTW font{};
    std::wstring family = wideFromUtf8(text.fontFamily);
    if (!fontFamilyInstalled(dc, family)) family = std::wstring(kFallbackFontFamily);
    if (!fontFamilyInstalled(dc, family)) {
        // The default interface font's face, at the text's height and weight.
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(font), &font);
        // An empty family marks that the face name copied from the stock font must stay; the name
        // copy below is then skipped.
        family.clear();
    }
    font.lfHeight = text.pixelHeight;
    font.lfWidth = 0;
    font.lfWeight = text.weight;
    font.lfCharSet = DEFAULT_CHARSET;
    font.lfOutPrecision = OUT_DEFAULT_PRECIS;
    font.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    font.lfQuality = CLEARTYPE_QUALITY;
    font.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    if (!family.empty()) {
        std::fill(std::begin(font.lfFaceName), std::end(font.lfFaceName), L'\0');
        family.copy(font.lfFaceName, family.size());
    }
    return CreateFontIndirectW(&font);
}

// FillRect leaves out the right and bottom edges, so {0, 0, 10, 10} fills pixels 0 to 9 each way;
// an empty or inverted rectangle draws nothing.
void fill(HDC dc, const SplashRect& rect, const SplashColor& color)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    const HBRUSH brush = CreateSolidBrush(colorOf(color));
    const RECT area = rectOf(rect);
    FillRect(dc, &area, brush);
    DeleteObject(brush);
}

// Paints in layers: background, fills in list order, then texts, so a later part covers an earlier
// one. The background must cover the full size because nothing else clears the bitmap it goes to.
void drawPicture(HDC dc, int width, int height, const SplashPicture& picture)
{
    fill(dc, {0, 0, width, height}, picture.background);
    for (const SplashFill& part : picture.fills)
        fill(dc, part.rect, part.color);
    SetBkMode(dc, TRANSPARENT);
    for (const SplashText& text : picture.texts) {
        const HFONT font = createFont(dc, text);
        if (font == nullptr) continue;
        const HGDIOBJ previous = SelectObject(dc, font);
        SetTextColor(dc, colorOf(text.color));
        std::wstring shown = wideFromUtf8(text.text);
        RECT box = rectOf(text.rect);
        UINT format = DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX;
        if (text.ellipsis) format |= DT_END_ELLIPSIS;
        DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &box, format);
        SelectObject(dc, previous);
        DeleteObject(font);
    }
}

// What the window procedure reaches through the window's user data.
struct SplashSurface {
    HWND window = nullptr;
    int width = 0;
    int height = 0;
    SplashPicture picture;
    bool painted = false;
};

// BeginPaint and EndPaint run even before the first picture arrives: they validate the update
// region, and without them Windows would keep sending WM_PAINT.
void paintWindow(HWND window, const SplashSurface* native)
{
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    if (dc == nullptr) return;
    if (native != nullptr && native->painted) {
        const HDC memory = CreateCompatibleDC(dc);
        // Made from the window's context, since a new memory context holds a monochrome bitmap and
        // one made compatible with it would lose the colors.
        const HBITMAP bitmap = CreateCompatibleBitmap(dc, native->width, native->height);
        const HGDIOBJ previous = SelectObject(memory, bitmap);
        drawPicture(memory, native->width, native->height, native->picture);
        BitBlt(dc, 0, 0, native->width, native->height, memory, 0, 0, SRCCOPY);
        SelectObject(memory, previous);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(window, &paint);
}

// The user data is null until WM_NCCREATE stores the surface pointer that open() passed, and some
// messages arrive earlier, so WM_DESTROY and paintWindow test it for null.
LRESULT CALLBACK splashWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* native = reinterpret_cast<SplashSurface*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        return DefWindowProcW(window, message, wParam, lParam);
    }
    case WM_DESTROY:
        if (native != nullptr) native->window = nullptr;
        return 0;
    case WM_ERASEBKGND: return 1;            // painting covers everything
    case WM_NCHITTEST: return HTTRANSPARENT; // the mouse reaches the windows beneath
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_PAINT: paintWindow(window, native); return 0;
    default: return DefWindowProcW(window, message, wParam, lParam);
    }
}

// Registers the class once per process; true when it is registered (now or before).
bool registerSplashClass(const std::wstring& className, HINSTANCE instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = splashWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    windowClass.hbrBackground = nullptr;
    windowClass.lpszClassName = className.c_str();
    return RegisterClassExW(&windowClass) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

// With no window filter this handles messages of the calling thread's windows in general, and it
// returns once the queue is empty instead of waiting.
void pumpThreadMessages()
{
    MSG message{};
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

} // namespace

// Lives on the heap so that the surface keeps its address when ownership moves to native_; the
// window's user data points at it.
struct SplashWindow::Native {
    SplashSurface surface;
};

SplashWindow::SplashWindow() = default;

SplashWindow::~SplashWindow()
{
    close();
}

// A second call on an open splash returns true and ignores its arguments. On failure native_ stays
// empty.
bool SplashWindow::open(const std::string& title, const std::string& className, int width, int height)
{
    if (native_) return true;
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    const std::wstring wideClass = wideFromUtf8(className);
    if (wideClass.empty() || !registerSplashClass(wideClass, instance)) return false;

    RECT work{};
    if (!SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0))
        work = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    // Centered in the work area: 0 to 1920 and a width of 600 give x = 660.
    const int x = work.left + (work.right - work.left - width) / 2;
    const int y = work.top + (work.bottom - work.top - height) / 2;

    // Must exist before CreateWindowExW, which sends WM_NCCREATE with the surface's address during
    // the call.
    auto native = std::make_unique<Native>();
    native->surface.width = width;
    native->surface.height = height;
    const HWND window =
        CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, wideClass.c_str(), wideFromUtf8(title).c_str(), WS_POPUP,
                        x, y, width, height, nullptr, nullptr, instance, &native->surface);
    if (window == nullptr) return false;
    native->surface.window = window;
    native_ = std::move(native);
    ShowWindow(window, SW_SHOWNOACTIVATE);
    UpdateWindow(window);
    pumpThreadMessages();
    return true;
}

// The picture is copied because later WM_PAINT messages redraw from the surface. UpdateWindow
// sends WM_PAINT at once, so the picture is drawn before this returns.
void SplashWindow::paint(const SplashPicture& picture)
{
    if (!native_ || native_->surface.window == nullptr) return;
    native_->surface.picture = picture;
    native_->surface.painted = true;
    InvalidateRect(native_->surface.window, nullptr, FALSE);
    UpdateWindow(native_->surface.window);
}

void SplashWindow::pump()
{
    if (!native_) return;
    pumpThreadMessages();
}

// The surface is freed last, since DestroyWindow calls the window procedure, which still writes
// through its pointer to it.
void SplashWindow::close()
{
    if (!native_) return;
    if (native_->surface.window != nullptr) DestroyWindow(native_->surface.window);
    pumpThreadMessages();
    native_.reset();
}

// Tells whether close() is still due, not whether the window exists: if something else destroyed
// it, this stays true until close().
bool SplashWindow::isOpen() const
{
    return native_ != nullptr;
}

} // namespace kavro_engine

// The splash surface on X11: an override-redirect window (no frame, never managed or focused by
// the window manager) with an empty input shape (the pointer reaches the windows beneath), drawn
// through an off-screen pixmap with Xft's anti-aliased text.

#include "platform/splash_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xft/Xft.h>
#include <X11/extensions/Xrender.h>
#include <X11/extensions/shape.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>

namespace kavro_engine {

struct SplashWindow::Native {
    Display* display = nullptr;
    Window window = 0;
    int width = 0;
    int height = 0;
    SplashPicture picture;
    bool painted = false;
};

namespace {

// The work area the window manager announces; the whole screen when there is none.
SplashRect workArea(Display* display, int screen)
{
    SplashRect area{0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
    const Atom property = XInternAtom(display, "_NET_WORKAREA", True);
    if (property == 0) return area;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, RootWindow(display, screen), property, 0, 4, False, XA_CARDINAL,
                                          &type, &format, &count, &remaining, &data);
    if (status == Success && type == XA_CARDINAL && format == 32 && count >= 4 && data != nullptr) {
        // Format-32 properties come back as longs, whatever their size on the wire.
        const long* values = reinterpret_cast<const long*>(data);
        area = {static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[0] + values[2]),
                static_cast<int>(values[1] + values[3])};
    }
    if (data != nullptr) XFree(data);
    return area;
}

XRenderColor renderColor(const SplashColor& color)
{
    // 8-bit channels widened to 16 bits (0xff becomes 0xffff).
    return {static_cast<unsigned short>(color.red * 257), static_cast<unsigned short>(color.green * 257),
            static_cast<unsigned short>(color.blue * 257), 0xffff};
}

unsigned long pixelOf(Display* display, int screen, const SplashColor& color)
{
    XColor exact{};
    exact.red = static_cast<unsigned short>(color.red * 257);
    exact.green = static_cast<unsigned short>(color.green * 257);
    exact.blue = static_cast<unsigned short>(color.blue * 257);
    exact.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(display, DefaultColormap(display, screen), &exact);
    return exact.pixel;
}

XftFont* openFont(Display* display, int screen, const SplashText& text)
{
    // XftFontOpen takes its pattern as variadic arguments.
    return XftFontOpen(display, screen, XFT_FAMILY, XftTypeString, text.fontFamily.c_str(), XFT_PIXEL_SIZE,
                       XftTypeDouble, static_cast<double>(text.pixelHeight), XFT_WEIGHT, XftTypeInteger,
                       FcWeightFromOpenType(text.weight), XFT_ANTIALIAS, XftTypeBool, True, nullptr);
}

int textWidth(Display* display, XftFont* font, const std::string& text)
{
    XGlyphInfo extents{};
    XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()),
                       &extents);
    return extents.xOff;
}

void drawPicture(Display* display, Window window, int windowWidth, int windowHeight, const SplashPicture& picture)
{
    const int screen = DefaultScreen(display);
    Visual* visual = DefaultVisual(display, screen);
    const Colormap colormap = DefaultColormap(display, screen);
    const auto width = static_cast<unsigned>(windowWidth);
    const auto height = static_cast<unsigned>(windowHeight);
    const Pixmap canvas =
        XCreatePixmap(display, window, width, height, static_cast<unsigned>(DefaultDepth(display, screen)));
    GC gc = XCreateGC(display, canvas, 0, nullptr);

    XSetForeground(display, gc, pixelOf(display, screen, picture.background));
    XFillRectangle(display, canvas, gc, 0, 0, width, height);
    for (const SplashFill& fill : picture.fills) {
        const int fillWidth = fill.rect.right - fill.rect.left;
        const int fillHeight = fill.rect.bottom - fill.rect.top;
        if (fillWidth <= 0 || fillHeight <= 0) continue;
        XSetForeground(display, gc, pixelOf(display, screen, fill.color));
        XFillRectangle(display, canvas, gc, fill.rect.left, fill.rect.top, static_cast<unsigned>(fillWidth),
                       static_cast<unsigned>(fillHeight));
    }

    XftDraw* draw = XftDrawCreate(display, canvas, visual, colormap);
    for (const SplashText& text : picture.texts) {
        XftFont* font = openFont(display, screen, text);
        if (font == nullptr) continue;
        const int boxWidth = text.rect.right - text.rect.left;
        const std::string shown =
            text.ellipsis ? ellipsizeToWidth(text.text, boxWidth,
                                             [&](const std::string& part) { return textWidth(display, font, part); })
                          : text.text;
        XRectangle clip{static_cast<short>(text.rect.left), static_cast<short>(text.rect.top),
                        static_cast<unsigned short>(std::max(boxWidth, 0)),
                        static_cast<unsigned short>(std::max(text.rect.bottom - text.rect.top, 0))};
        XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
        XftColor color{};
        const XRenderColor wanted = renderColor(text.color);
        XftColorAllocValue(display, visual, colormap, &wanted, &color);
        XftDrawStringUtf8(draw, &color, font, text.rect.left, text.rect.top + font->ascent,
                          reinterpret_cast<const FcChar8*>(shown.data()), static_cast<int>(shown.size()));
        XftColorFree(display, visual, colormap, &color);
        XftFontClose(display, font);
    }
    XftDrawDestroy(draw);

    XCopyArea(display, canvas, window, gc, 0, 0, width, height, 0, 0);
    XFreeGC(display, gc);
    XFreePixmap(display, canvas);
    // A round trip, so that the picture is on the screen when the call returns.
    XSync(display, False);
}

} // namespace

SplashWindow::SplashWindow() = default;

SplashWindow::~SplashWindow()
{
    close();
}

bool SplashWindow::open(const std::string& title, const std::string& className, int width, int height)
{
    if (native_) return true;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return false;
    // XCloseDisplay runs the extensions' close hooks newest first. Xft's hook frees its cached fonts
    // and colour pictures through Xrender, so Xrender's hook has to run after it: initialising Xrender
    // before Xft makes it the older of the two. Otherwise Xrender records the closing display again,
    // and a splash opened later on a display at the same address sends requests with stale opcodes.
    int renderEvent = 0;
    int renderError = 0;
    XRenderQueryExtension(display, &renderEvent, &renderError);
    const int screen = DefaultScreen(display);
    const SplashRect area = workArea(display, screen);
    const int x = area.left + (area.right - area.left - width) / 2;
    const int y = area.top + (area.bottom - area.top - height) / 2;

    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixmap = None; // painting covers everything: no erase before it
    attributes.event_mask = ExposureMask;
    const Window window = XCreateWindow(display, RootWindow(display, screen), x, y, static_cast<unsigned>(width),
                                        static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixmap | CWEventMask, &attributes);
    if (window == 0) {
        XCloseDisplay(display);
        return false;
    }
    XStoreName(display, window, title.c_str());
    XClassHint classHint{};
    std::string name = className;
    classHint.res_name = name.data();
    classHint.res_class = name.data();
    XSetClassHint(display, window, &classHint);
    XWMHints hints{};
    hints.flags = InputHint;
    hints.input = False;
    XSetWMHints(display, window, &hints);
    // An empty input shape: clicks go to the window beneath.
    int shapeEvent = 0;
    int shapeError = 0;
    if (XShapeQueryExtension(display, &shapeEvent, &shapeError))
        XShapeCombineRectangles(display, window, ShapeInput, 0, 0, nullptr, 0, ShapeSet, Unsorted);
    XMapRaised(display, window);
    XSync(display, False);

    native_ = std::make_unique<Native>();
    native_->display = display;
    native_->window = window;
    native_->width = width;
    native_->height = height;
    return true;
}

void SplashWindow::paint(const SplashPicture& picture)
{
    if (!native_) return;
    native_->picture = picture;
    native_->painted = true;
    drawPicture(native_->display, native_->window, native_->width, native_->height, native_->picture);
}

void SplashWindow::pump()
{
    if (!native_) return;
    bool exposed = false;
    while (XPending(native_->display) > 0) {
        XEvent event{};
        XNextEvent(native_->display, &event);
        if (event.type == Expose) exposed = true;
    }
    if (exposed && native_->painted)
        drawPicture(native_->display, native_->window, native_->width, native_->height, native_->picture);
}

void SplashWindow::close()
{
    if (!native_) return;
    XUnmapWindow(native_->display, native_->window);
    XDestroyWindow(native_->display, native_->window);
    XSync(native_->display, False);
    XCloseDisplay(native_->display);
    native_.reset();
    // Nothing else in the program uses fontconfig; its configuration, loaded for the splash's
    // fonts, is released with it (a later splash loads it again).
    FcFini();
}

bool SplashWindow::isOpen() const
{
    return native_ != nullptr;
}

} // namespace kavro_engine

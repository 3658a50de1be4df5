#pragma once

// A small borderless window that shows one picture of filled rectangles and single-line texts:
// the start-up splash's surface. It never takes the keyboard focus and lets the pointer through to
// the windows beneath. Without a display it does not open, and every call is a no-op. Texts are drawn
// in their font family when it is installed; on Windows a missing family falls back to "Segoe UI",
// then to the system's default interface font.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavro_engine {

struct SplashColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
};

// Client pixels; right and bottom are exclusive.
struct SplashRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct SplashFill {
    SplashRect rect;
    SplashColor color;
};

// One line of text, left and top aligned in its rectangle and clipped to it.
struct SplashText {
    std::string text; // UTF-8
    std::string fontFamily;
    int pixelHeight = 12;
    int weight = 400; // 100 (thin) to 900 (black), 400 regular, 700 bold
    SplashColor color;
    SplashRect rect;
    // A text wider than its rectangle ends in an ellipsis instead of being cut.
    bool ellipsis = false;
};

// What one repaint shows: the background, then the fills and the texts in order.
struct SplashPicture {
    SplashColor background;
    std::vector<SplashFill> fills;
    std::vector<SplashText> texts;
};

class SplashWindow {
public:
    SplashWindow();
    ~SplashWindow();
    SplashWindow(const SplashWindow&) = delete;
    SplashWindow& operator=(const SplashWindow&) = delete;

    // Opens the window centred in the desktop's work area and maps it; false (and nothing open)
    // without a display. Does nothing and returns true when it is open already.
    bool open(const std::string& title, const std::string& className, int width, int height);
    // Draws the picture at once; it is kept for repaints the display asks for.
    void paint(const SplashPicture& picture);
    // Handles every event waiting for the window, then returns.
    void pump();
    // Unmaps and destroys the window and lets the display go.
    void close();
    bool isOpen() const;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

// The longest start of text (whole UTF-8 characters) that, followed by "...", measures at most
// width; the text itself when it fits. measure gives a text's width in pixels.
std::string ellipsizeToWidth(const std::string& text, int width, const std::function<int(const std::string&)>& measure);

} // namespace kavro_engine

#pragma once

// The start-up splash: a small borderless window with the product title, a status line and a
// progress bar, shown while the editor or playback starts. It has no thread of its own: every call
// repaints it and handles the window's waiting events, and the progress bar eases towards its
// target only inside those calls. Without a display it is a stand-in with the same states. Every
// repaint is also kept as a frame, so that the start-up sequence can be checked.

#include "platform/splash_window.hpp"

#include <chrono>
#include <string>
#include <vector>

namespace kavro_engine {

// What one repaint of the splash shows.
struct StartupSplashFrame {
    std::string status;
    float progress = 0.0f;
};

// The splash's picture for a status text and a drawn progress (clamped to [0, 1]).
SplashPicture startupSplashPicture(const std::string& status, float displayedProgress);

// One easing step of the drawn progress towards the target; close enough, it lands on the target.
float easeSplashProgress(float displayed, float target);

class StartupSplash {
public:
    StartupSplash();
    ~StartupSplash();
    StartupSplash(const StartupSplash&) = delete;
    StartupSplash& operator=(const StartupSplash&) = delete;

    // Does nothing while shown; otherwise opens the window (when there is a display) with both
    // progress values at 0 and paints it.
    void show();
    // Nothing happens while hidden. The value is clamped to [0, 1].
    void setProgress(float progress);
    // Nothing happens while hidden (the text is not kept either). A text that is not valid UTF-8
    // gives an empty status, as an empty text does.
    void setStatus(const std::string& status);
    // Nothing happens while hidden; otherwise a full bar is shown for a moment, then the window
    // closes.
    void close();

    bool shown() const { return shown_; }
    // True while a real window shows the splash (never without a display).
    bool hasWindow() const { return window_.isOpen(); }
    const std::string& status() const { return status_; }
    float targetProgress() const { return targetProgress_; }
    float displayedProgress() const { return displayedProgress_; }
    const std::vector<StartupSplashFrame>& frames() const { return frames_; }

private:
    void repaint();
    void pump();

    bool shown_ = false;
    std::string status_;
    float displayedProgress_ = 0.0f;
    float targetProgress_ = 0.0f;
    std::chrono::steady_clock::time_point lastEasing_;
    std::vector<StartupSplashFrame> frames_;
    SplashWindow window_;
};

} // namespace kavro_engine

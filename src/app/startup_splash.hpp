#pragma once

// The start-up splash. Linux builds show no splash window; the object still follows the status
// and progress that start-up gives it while it is shown, and keeps each repaint as a frame, so
// that the start-up sequence can be checked.

#include <string>
#include <vector>

namespace kavro_engine {

// What one repaint of the splash shows.
struct StartupSplashFrame {
    std::string status;
    float progress = 0.0f;
};

class StartupSplash {
public:
    StartupSplash();
    ~StartupSplash();
    StartupSplash(const StartupSplash&) = delete;
    StartupSplash& operator=(const StartupSplash&) = delete;

    // Does nothing while shown; otherwise shows the splash with both progress values at 0.
    void show();
    // Nothing happens while hidden. The value is clamped to [0, 1].
    void setProgress(float progress);
    // Nothing happens while hidden (the text is not kept either). A text that is not valid UTF-8
    // gives an empty status, as an empty text does.
    void setStatus(const std::string& status);
    // Nothing happens while hidden; otherwise a full bar is shown, then the splash hides.
    void close();

    bool shown() const { return shown_; }
    const std::string& status() const { return status_; }
    float targetProgress() const { return targetProgress_; }
    const std::vector<StartupSplashFrame>& frames() const { return frames_; }

private:
    void repaint();

    bool shown_ = false;
    std::string status_;
    float targetProgress_ = 0.0f;
    std::vector<StartupSplashFrame> frames_;
};

} // namespace kavro_engine

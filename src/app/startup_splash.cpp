// The splash's states (hidden -> shown -> updated -> closed), its picture and the easing of its
// progress bar; the window itself is the platform's splash surface.

#include "app/startup_splash.hpp"

#include "app/app_constants.hpp"
#include "document/text_utils.hpp"

#include <algorithm>
#include <cmath>
#include <thread>

namespace kavro_engine {

namespace {

constexpr int kSplashWidth = 560;
constexpr int kSplashHeight = 300;
constexpr std::string_view kSplashWindowClass = "KavroEngineStartupSplash";
constexpr std::string_view kSplashTitle = "KavroEngine";
// The bar eases by this share of the remaining distance at most once per period, and lands on the
// target when closer than the snap distance.
constexpr auto kSplashEasingPeriod = std::chrono::milliseconds(90);
constexpr float kSplashEasingFactor = 0.22f;
constexpr float kSplashEasingSnap = 0.001f;
// How long the full bar stays before the window closes.
constexpr auto kSplashClosingPause = std::chrono::milliseconds(90);

// The interface font that scripts/install-deps.sh installs; fontconfig picks the nearest when it
// is missing.
constexpr std::string_view kSplashFontFamily = "Inter";
constexpr SplashColor kSplashBackground{22, 24, 29};
constexpr SplashColor kSplashAccent{212, 157, 76};
constexpr SplashColor kSplashTitleColor{241, 239, 232};
constexpr SplashColor kSplashStatusColor{180, 186, 198};
constexpr SplashColor kSplashTrackColor{45, 48, 56};
constexpr SplashRect kSplashAccentBar{32, 34, 528, 37};
constexpr SplashRect kSplashTitleBox{32, 70, 528, 120};
constexpr SplashRect kSplashStatusBox{34, 145, 526, 185};
constexpr SplashRect kSplashTrack{32, 265, 528, 269};
constexpr int kSplashTitleHeight = 34;
constexpr int kSplashTitleWeight = 600;
constexpr int kSplashStatusHeight = 18;
constexpr int kSplashStatusWeight = 400;

} // namespace

SplashPicture startupSplashPicture(const std::string& status, float displayedProgress)
{
    SplashPicture picture;
    picture.background = kSplashBackground;
    const int trackWidth = kSplashTrack.right - kSplashTrack.left;
    // Truncated toward zero: the bar is full only at exactly 1.
    const int fillWidth = static_cast<int>(std::clamp(displayedProgress, 0.0f, 1.0f) * static_cast<float>(trackWidth));
    SplashRect fill = kSplashTrack;
    fill.right = fill.left + fillWidth;
    picture.fills = {{kSplashAccentBar, kSplashAccent}, {kSplashTrack, kSplashTrackColor}, {fill, kSplashAccent}};
    picture.texts = {{std::string(kSplashTitle), std::string(kSplashFontFamily), kSplashTitleHeight, kSplashTitleWeight,
                      kSplashTitleColor, kSplashTitleBox, false},
                     {status, std::string(kSplashFontFamily), kSplashStatusHeight, kSplashStatusWeight,
                      kSplashStatusColor, kSplashStatusBox, true}};
    return picture;
}

float easeSplashProgress(float displayed, float target)
{
    const float eased = displayed + (target - displayed) * kSplashEasingFactor;
    return std::abs(target - eased) < kSplashEasingSnap ? target : eased;
}

StartupSplash::StartupSplash() : status_(kSplashStarting) {}

StartupSplash::~StartupSplash()
{
    close();
}

void StartupSplash::show()
{
    if (shown_) return;
    shown_ = true;
    displayedProgress_ = 0.0f;
    targetProgress_ = 0.0f;
    lastEasing_ = std::chrono::steady_clock::now();
    window_.open(std::string(kSplashTitle), std::string(kSplashWindowClass), kSplashWidth, kSplashHeight);
    repaint();
    pump();
}

void StartupSplash::setProgress(float progress)
{
    if (!shown_) return;
    targetProgress_ = std::clamp(progress, 0.0f, 1.0f);
    repaint();
    pump();
}

void StartupSplash::setStatus(const std::string& status)
{
    if (!shown_) return;
    // A text that is not valid UTF-8 cannot be drawn: it shows as an empty status.
    status_ = isValidUtf8(status) ? status : std::string();
    repaint();
    pump();
}

void StartupSplash::close()
{
    if (!shown_) return;
    displayedProgress_ = 1.0f;
    targetProgress_ = 1.0f;
    repaint();
    pump();
    if (window_.isOpen()) std::this_thread::sleep_for(kSplashClosingPause);
    window_.close();
    shown_ = false;
}

void StartupSplash::repaint()
{
    frames_.push_back({status_, targetProgress_});
    window_.paint(startupSplashPicture(status_, displayedProgress_));
}

// Handles the window's waiting events; one easing step is due per period that has passed since the
// last (steps that fall due while nothing pumps are not made up, so the bar never jumps).
void StartupSplash::pump()
{
    window_.pump();
    const auto now = std::chrono::steady_clock::now();
    if (now - lastEasing_ < kSplashEasingPeriod || displayedProgress_ == targetProgress_) return;
    lastEasing_ = now;
    displayedProgress_ = easeSplashProgress(displayedProgress_, targetProgress_);
    window_.paint(startupSplashPicture(status_, displayedProgress_));
}

} // namespace kavro_engine

// The splash's state machine without a window: hidden -> shown -> updated -> closed.

#include "app/startup_splash.hpp"

#include "app/app_constants.hpp"
#include "document/text_utils.hpp"

#include <algorithm>

namespace kavro_engine {

StartupSplash::StartupSplash()
    : status_(kSplashStarting)
{
}

StartupSplash::~StartupSplash()
{
    close();
}

void StartupSplash::show()
{
    if (shown_) return;
    shown_ = true;
    targetProgress_ = 0.0f;
    repaint();
}

void StartupSplash::setProgress(float progress)
{
    if (!shown_) return;
    targetProgress_ = std::clamp(progress, 0.0f, 1.0f);
    repaint();
}

void StartupSplash::setStatus(const std::string& status)
{
    if (!shown_) return;
    // The window shows UTF-16: a text that does not convert shows as an empty status.
    status_ = isValidUtf8(status) ? status : std::string();
    repaint();
}

void StartupSplash::close()
{
    if (!shown_) return;
    targetProgress_ = 1.0f;
    repaint();
    shown_ = false;
}

void StartupSplash::repaint()
{
    frames_.push_back({status_, targetProgress_});
}

} // namespace kavro_engine

// The MSAA switch with its fallback to none.

#include "editor/frame/msaa_switch.hpp"

#include "editor/core/editor_constants.hpp"

#include <exception>

namespace kavro_engine {

namespace {

// Applies a multisampling mode, retrying once with None on failure.
constexpr std::string_view kMsaaSwitchFailed = "MSAA switch failed; reverting to None: ";

} // namespace

void switchMsaaWithFallback(MsaaMode& setting, const std::function<void(MsaaMode)>& switchTo,
                            const std::function<void(std::string)>& log)
{
    try {
        switchTo(setting);
        return;
    } catch (const std::exception& error) {
        log(std::string(kMsaaSwitchFailed) + error.what());
    }
    // Written before the retry, so the setting reads None even if that throws too. The retry sits
    // outside the try block, and runs even when None itself just failed.
    setting = MsaaMode::None;
    switchTo(MsaaMode::None);
}

} // namespace kavro_engine

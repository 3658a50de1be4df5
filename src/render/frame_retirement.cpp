// Per-frame-slot deferred releases.

#include "render/frame_retirement.hpp"

#include <utility>

namespace kavro_engine {

void FrameRetirement::reset(uint32_t slotCount)
{
    releaseAll();
    pending_.clear();
    pending_.resize(slotCount);
}

void FrameRetirement::retire(uint32_t slot, std::function<void()> release)
{
    if (!release) return;
    if (pending_.empty()) {
        release();
        return;
    }
    pending_[slot % pending_.size()].push_back(std::move(release));
}

void FrameRetirement::releaseSlot(uint32_t slot)
{
    if (pending_.empty()) return;
    // Swap out first: a release may retire further work into this slot, which then waits a full cycle.
    std::vector<std::function<void()>> due;
    due.swap(pending_[slot % pending_.size()]);
    for (std::function<void()>& release : due)
        release();
}

void FrameRetirement::releaseAll()
{
    for (uint32_t slot = 0; slot < pending_.size(); ++slot)
        releaseSlot(slot);
}

size_t FrameRetirement::pendingCount(uint32_t slot) const
{
    if (pending_.empty()) return 0;
    return pending_[slot % pending_.size()].size();
}

} // namespace kavro_engine

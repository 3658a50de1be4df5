#pragma once

// Releases that must wait until the GPU has finished every frame that may still read a resource.
// A resource replaced while recording frame slot s is retired into list s; the list runs when slot s
// comes up again, after the window's fence wait for that slot. The slot count is the window's real
// number of frames in flight.

#include <cstdint>
#include <functional>
#include <vector>

namespace kavro_engine {

class FrameRetirement {
public:
    // Runs every pending release, then keeps slotCount lists (0 means none: releases run at once).
    void reset(uint32_t slotCount);
    uint32_t slotCount() const { return static_cast<uint32_t>(pending_.size()); }

    // Defers the release to the next releaseSlot of the same slot (modulo the slot count).
    void retire(uint32_t slot, std::function<void()> release);
    // Runs and forgets the releases of slot modulo the slot count, in the order they were retired.
    void releaseSlot(uint32_t slot);
    // Runs every pending release of every slot.
    void releaseAll();
    size_t pendingCount(uint32_t slot) const;

private:
    std::vector<std::vector<std::function<void()>>> pending_;
};

} // namespace kavro_engine

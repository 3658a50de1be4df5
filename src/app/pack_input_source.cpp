/*
 * Feeds snappy a fixed number of stream bytes through a borrowed buffer: Peek refills it once Skip
 * has used up the current chunk, and a short read sets a lasting failure flag.
 */
#include "app/pack_input_source.hpp"

#include <algorithm>

namespace kavro_engine {

namespace {

// The stream's read size (snappy compresses in 64 KiB fragments without copying).
constexpr std::size_t kPackReadChunkBytes = std::size_t{1} << 18;

} // namespace

const char* PackInputSource::Peek(size_t* length)
{
    if (position_ == filled_) refill();
    *length = filled_ - position_;
    return buffer_.data() + position_;
}

void PackInputSource::Skip(size_t count)
{
    // The count must stay within the length last peeked: beyond it, Peek's equality test misses
    // and its subtraction wraps.
    position_ += count;
    available_ -= count;
}

void PackInputSource::refill()
{
    position_ = 0;
    // 300000 bytes come as 262144, then 37856, then a length of 0.
    filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(unread_, kPackReadChunkBytes));
    unread_ -= filled_;
    if (buffer_.size() < filled_) buffer_.resize(filled_);
    std::size_t got = 0;
    if (!failed_) {
        in_.read(buffer_.data(), static_cast<std::streamsize>(filled_));
        got = static_cast<std::size_t>(std::max<std::streamsize>(in_.gcount(), 0));
    }
    if (got < filled_) {
        failed_ = true;
        // The reused buffer may still hold an earlier chunk's bytes, so the unread tail is
        // overwritten.
        std::fill(buffer_.begin() + static_cast<std::ptrdiff_t>(got),
                  buffer_.begin() + static_cast<std::ptrdiff_t>(filled_), '\0');
    }
}

} // namespace kavro_engine

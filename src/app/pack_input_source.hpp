#pragma once

// A pack's bytes handed to snappy: the builder compresses an input file through it, the extractor
// decodes an entry of the pack through it. Both read a stream a chunk at a time into a buffer they
// reuse from entry to entry.

#include <snappy-sinksource.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>

namespace kavro_engine {

// Hands snappy exactly `size` bytes of the stream, a chunk at a time. Snappy cannot be stopped once
// started, so a read that comes up short is remembered and the rest is handed over as zeros; the
// caller then reports the failure and the entry is thrown away with its temporary file.
class PackInputSource final : public snappy::Source {
public:
    PackInputSource(std::istream& in, std::uint64_t size, std::string& buffer)
        : in_(in), unread_(size), available_(size), buffer_(buffer)
    {
    }

    size_t Available() const override { return static_cast<size_t>(available_); }
    const char* Peek(size_t* length) override;
    void Skip(size_t count) override;

    bool failed() const { return failed_; }

private:
    void refill();

    std::istream& in_;
    std::uint64_t unread_;
    std::uint64_t available_;
    std::string& buffer_;
    std::size_t position_ = 0;
    std::size_t filled_ = 0;
    bool failed_ = false;
};

} // namespace kavro_engine

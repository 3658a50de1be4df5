// The input stream over ExistingFile: a 64 KiB read buffer, large reads straight into the caller's memory.

#include "document/file_input_stream.hpp"

#include <algorithm>
#include <cstring>

namespace kavro_engine {

// The position rule of this class: bufferStart is the file offset of eback(), so the reader stands
// at bufferStart + (gptr() - eback()). Opening resets both parts, so buffered bytes of an earlier
// file cannot be served.
ExistingFileStatus ExistingFileBuffer::open(const std::filesystem::path& path)
{
    bufferStart = 0;
    setg(buffer.data(), buffer.data(), buffer.data());
    return file.open(path);
}

ExistingFileBuffer::int_type ExistingFileBuffer::underflow()
{
    if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
    // Steps over the used-up bytes before the refill replaces them; otherwise the reported
    // position would fall behind by one buffer.
    bufferStart += static_cast<std::uint64_t>(egptr() - eback());
    const std::int64_t got = file.read(buffer.data(), buffer.size());
    if (got <= 0) {
        // An empty get area keeps a repeated call at the end from adding the same bytes to
        // bufferStart again.
        setg(buffer.data(), buffer.data(), buffer.data());
        return traits_type::eof();
    }
    setg(buffer.data(), buffer.data(), buffer.data() + got);
    return traits_type::to_int_type(buffer[0]);
}

std::streamsize ExistingFileBuffer::xsgetn(char_type* out, std::streamsize count)
{
    std::streamsize copied = 0;
    // What is buffered first, then large reads straight into the caller's memory.
    const auto buffered = std::min<std::streamsize>(count, egptr() - gptr());
    if (buffered > 0) {
        std::memcpy(out, gptr(), static_cast<std::size_t>(buffered));
        gbump(static_cast<int>(buffered));
        copied = buffered;
    }
    while (copied < count) {
        const auto left = static_cast<std::size_t>(count - copied);
        // A remainder smaller than the buffer goes through underflow, which reads ahead and leaves
        // the surplus for the next small read.
        if (left < buffer.size()) {
            if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
            const auto piece = std::min<std::streamsize>(static_cast<std::streamsize>(left), egptr() - gptr());
            std::memcpy(out + copied, gptr(), static_cast<std::size_t>(piece));
            gbump(static_cast<int>(piece));
            copied += piece;
            continue;
        }
        // The buffer is used up here: count its bytes, then empty it so they are not counted
        // twice. With 65,536 bytes buffered from offset 0 and 1,000 of them unread, a request for
        // 100,000 copies 1,000, moves bufferStart to 65,536, reads 99,000 directly and, if that
        // read is complete, ends at 164,536.
        bufferStart += static_cast<std::uint64_t>(egptr() - eback());
        setg(buffer.data(), buffer.data(), buffer.data());
        const std::int64_t got = file.read(out + copied, left);
        if (got <= 0) break;
        bufferStart += static_cast<std::uint64_t>(got);
        copied += got;
    }
    return copied;
}

ExistingFileBuffer::pos_type ExistingFileBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                         std::ios_base::openmode which)
{
    if (!file.isOpen()) return pos_type(off_type(-1));
    const auto current = static_cast<off_type>(bufferStart + static_cast<std::uint64_t>(gptr() - eback()));
    off_type base = 0;
    if (direction == std::ios_base::cur) base = current;
    if (direction == std::ios_base::end) base = static_cast<off_type>(file.size());
    // A plain position query such as tellg ends here, before seekpos would discard the buffer.
    if (direction == std::ios_base::cur && offset == 0) return pos_type(current);
    return seekpos(pos_type(base + offset), which);
}

ExistingFileBuffer::pos_type ExistingFileBuffer::seekpos(pos_type target, std::ios_base::openmode)
{
    const auto offset = static_cast<off_type>(target);
    if (!file.isOpen() || offset < 0 || !file.seek(static_cast<std::uint64_t>(offset))) return pos_type(off_type(-1));
    // Reached after the file itself has moved, so a refused seek leaves bufferStart and the buffer
    // as they were. The buffer is dropped even when the target lies inside it.
    bufferStart = static_cast<std::uint64_t>(offset);
    setg(buffer.data(), buffer.data(), buffer.data());
    return target;
}

// The base starts with a null buffer because the member fileBuffer is not constructed until after
// it.
FileInputStream::FileInputStream(const std::filesystem::path& path) : std::istream(nullptr)
{
    openStatus = fileBuffer.open(path);
    rdbuf(&fileBuffer);
    // Must follow rdbuf, which clears the error state; set earlier, the mark of a failed open
    // would be lost.
    if (openStatus != ExistingFileStatus::Ok) setstate(std::ios_base::failbit);
}

FileReadStatus boundedStreamStatus(const FileInputStream& in, std::uintmax_t maxBytes)
{
    switch (in.status()) {
    // The bound is inclusive: a file of exactly maxBytes is Ok.
    case ExistingFileStatus::Ok: return in.size() > maxBytes ? FileReadStatus::TooLarge : FileReadStatus::Ok;
    case ExistingFileStatus::Missing: return FileReadStatus::Missing;
    case ExistingFileStatus::NotRegular: return FileReadStatus::NotRegular;
    case ExistingFileStatus::Unreadable: break;
    }
    return FileReadStatus::Unreadable;
}

} // namespace kavro_engine

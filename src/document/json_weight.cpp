// The weight of a parsed JSON tree, counted from the text's tokens as the tree builder would place
// them: values, members, containers and strings, with the lexer's own buffers beside them.

#include "document/json_weight.hpp"

#include "document/document_constants.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace kavro_engine {

namespace {

// Heap bytes on 64-bit builds of the library (std::map objects, std::vector arrays, std::string
// strings), each block as glibc takes it: 8 bytes more, rounded up to 16, at least 32.
// An array element is a 16-byte value in the array's storage, which doubling may leave with room for
// as many again; the storage block adds its rounding to the vector's own block.
constexpr std::uintmax_t kElementBytes = 32;
constexpr std::uintmax_t kArrayBytes = 32 + 24;
// An object is its map's block; a member is a map node (links 32, key 32, value 16).
constexpr std::uintmax_t kObjectBytes = 64;
constexpr std::uintmax_t kMemberBytes = 96;
// A string value is a heap std::string; text past the 15 bytes it keeps inside is a block of its own.
constexpr std::uintmax_t kStringBytes = 48;
constexpr std::uintmax_t kInlineStringBytes = 15;
// The parse's own fixed costs: the builder's list of open containers, the lexer, the error texts.
constexpr std::uintmax_t kParseFixedBytes = 64 * 1024;
// The lexer's raw copy of the text since its last string or number is counted as this long at least,
// so that the whitespace between tokens of an indented document weighs nothing.
constexpr std::uintmax_t kRawCopyAllowance = 64 * 1024;

std::uintmax_t blockBytes(std::uintmax_t size)
{
    return std::max<std::uintmax_t>((size + 8 + 15) / 16 * 16, 32);
}

// The lexer gathers each string and number in one std::string, which grows by doubling and keeps its
// room until a string is moved out of it into the tree (room and all).
std::uintmax_t grownCapacity(std::uintmax_t capacity, std::uintmax_t length)
{
    while (capacity < length)
        capacity *= 2;
    return capacity;
}

bool isNumberByte(char c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
}

struct OpenContainer {
    bool array = false;
    bool expectKey = false;
    std::uintmax_t elements = 0;
};

class TreeWeigher {
public:
    explicit TreeWeigher(std::string_view text) : text_(text) {}

    std::uintmax_t weigh()
    {
        std::size_t i = 0;
        while (i < text_.size()) {
            const char c = text_[i];
            if (c == ' ' || c == '\n') {
                ++i;
                continue;
            }
            if (c == '"') {
                i = string(i);
            } else if (c == '{' || c == '[') {
                open(c == '[');
                ++i;
            } else if (c == '}' || c == ']') {
                close();
                ++i;
            } else if (c == ',') {
                if (OpenContainer* container = innermost(); container && !container->array) container->expectKey = true;
                ++i;
            } else if (c == '-' || (c >= '0' && c <= '9')) {
                i = number(i);
            } else if (c >= 'a' && c <= 'z') {
                // true, false, null: a value and nothing more.
                element();
                while (i < text_.size() && text_[i] >= 'a' && text_[i] <= 'z')
                    ++i;
            } else {
                ++i;
            }
        }
        while (depth_ > 0)
            close();
        noteReset(text_.size());
        // The lexer's raw copy of the text since its last string or number (a vector that doubles, held
        // with its old block while it grows), its token buffer likewise, and the largest array's old
        // storage while its last growth copies it.
        const std::uintmax_t scratch = 3 * blockBytes(longestRun_) + 3 * blockBytes(longestToken_) +
                                       16 * longestArray_ + blockBytes(16) + kParseFixedBytes;
        return weight_ + scratch;
    }

private:
    OpenContainer* innermost()
    {
        if (depth_ == 0 || depth_ > open_.size()) return nullptr;
        return &open_[depth_ - 1];
    }

    // A value placed in an array (or the root) takes an element; a member's value lives in its node.
    void element()
    {
        OpenContainer* container = innermost();
        if (container && !container->array) return;
        weight_ += kElementBytes;
        if (container) ++container->elements;
    }

    void open(bool array)
    {
        element();
        weight_ += array ? kArrayBytes : kObjectBytes;
        // Past the nesting the parse allows, the text is refused before a tree is built; the levels are
        // counted, not kept.
        if (depth_ < open_.size()) open_[depth_] = {array, !array, 0};
        ++depth_;
    }

    void close()
    {
        if (depth_ == 0) return;
        if (const OpenContainer* container = innermost(); container && container->array)
            longestArray_ = std::max(longestArray_, container->elements);
        --depth_;
    }

    // The lexer starts its raw copy afresh at each string and number.
    void noteReset(std::size_t at)
    {
        longestRun_ = std::max<std::uintmax_t>(longestRun_, at - lastReset_);
        lastReset_ = at;
    }

    std::size_t string(std::size_t start)
    {
        noteReset(start);
        std::size_t end = start + 1;
        while (end < text_.size() && text_[end] != '"')
            end += text_[end] == '\\' ? std::size_t{2} : std::size_t{1};
        end = std::min(end, text_.size());
        const std::uintmax_t length = end - start - 1;
        longestToken_ = std::max(longestToken_, length + 2);
        const std::uintmax_t capacity = grownCapacity(bufferCapacity_, length);
        const std::uintmax_t heap = capacity > kInlineStringBytes ? blockBytes(capacity + 1) : 0;
        bufferCapacity_ = kInlineStringBytes;
        OpenContainer* container = innermost();
        if (container && container->expectKey) {
            container->expectKey = false;
            weight_ += kMemberBytes + heap;
        } else {
            element();
            weight_ += kStringBytes + heap;
        }
        return end + 1;
    }

    std::size_t number(std::size_t start)
    {
        noteReset(start);
        std::size_t end = start;
        while (end < text_.size() && isNumberByte(text_[end]))
            ++end;
        const std::uintmax_t length = end - start;
        longestToken_ = std::max(longestToken_, length);
        bufferCapacity_ = grownCapacity(bufferCapacity_, length);
        element();
        return end;
    }

    std::string_view text_;
    std::array<OpenContainer, kJsonMaxNestingDepth + 1> open_{};
    std::size_t depth_ = 0;
    std::uintmax_t weight_ = 0;
    std::uintmax_t bufferCapacity_ = kInlineStringBytes;
    std::uintmax_t longestToken_ = 0;
    std::uintmax_t longestRun_ = kRawCopyAllowance;
    std::uintmax_t longestArray_ = 0;
    std::size_t lastReset_ = 0;
};

} // namespace

std::uintmax_t jsonTreeWeight(std::string_view text)
{
    return TreeWeigher(text).weigh();
}

} // namespace kavro_engine

// Cutting native file names on character boundaries.

#include "document/file_name_cut.hpp"

#include "document/text_utils.hpp"

#include <cstdint>
#include <string_view>

namespace kavro_engine {

namespace {

// Where the character that starts at `position` ends: a UTF-8 sequence is one character in a name
// of bytes, a surrogate pair one in a name of UTF-16 units.
template <typename Unit> std::size_t characterEnd(std::basic_string_view<Unit> name, std::size_t position)
{
    if constexpr (sizeof(Unit) == 1) {
        return position + utf8SequenceLength(name, position);
    } else {
        const auto unit = static_cast<std::uint32_t>(name[position]);
        const bool highSurrogate = unit >= 0xD800 && unit <= 0xDBFF;
        if (highSurrogate && position + 1 < name.size()) {
            const auto next = static_cast<std::uint32_t>(name[position + 1]);
            if (next >= 0xDC00 && next <= 0xDFFF) return position + 2;
        }
        return position + 1;
    }
}

} // namespace

std::filesystem::path::string_type cutFileName(const std::filesystem::path::string_type& name, std::size_t units)
{
    using Unit = std::filesystem::path::value_type;
    const std::basic_string_view<Unit> view(name);
    std::size_t cut = 0;
    while (cut < view.size()) {
        const std::size_t next = characterEnd(view, cut);
        if (next > units) break;
        cut = next;
    }
    return name.substr(0, cut);
}

} // namespace kavro_engine

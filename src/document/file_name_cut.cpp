// Cutting native file names on character boundaries.

#include "document/file_name_cut.hpp"

#include "document/fnv1a.hpp"
#include "document/text_utils.hpp"

#include <cstdint>
#include <cstdio>
#include <type_traits>

namespace kavro_engine {

namespace {

using NativeUnit = std::filesystem::path::value_type;

// A hashed cut: "~" and the hash's 16 hexadecimal digits.
constexpr char kHashMark = '~';
constexpr std::size_t kHashDigits = 16;

// FNV-1a over the bytes of the name's units, low byte first: the name as the file system stores it.
std::uint64_t nameHash(const NativeName& name)
{
    std::uint64_t hash = kFnv1aOffsetBasis;
    for (const NativeUnit unit : name) {
        auto bits = static_cast<std::make_unsigned_t<NativeUnit>>(unit);
        for (std::size_t byte = 0; byte < sizeof(NativeUnit); ++byte) {
            const char low = static_cast<char>(bits & 0xFFu);
            hash = fnv1a64(std::string_view(&low, 1), hash);
            bits = static_cast<decltype(bits)>(bits >> 8);
        }
    }
    return hash;
}

// The length of the longest start of `name` within `units` that ends on a character boundary: UTF-8
// names are cut between sequences, UTF-16 names never between the halves of a surrogate pair.
template <typename Unit> std::size_t cutLength(std::basic_string_view<Unit> name, std::size_t units)
{
    if constexpr (sizeof(Unit) == 1) {
        return utf8CutLength(std::string_view(name.data(), name.size()), units);
    } else {
        std::size_t cut = 0;
        while (cut < name.size()) {
            std::size_t next = cut + 1;
            const auto unit = static_cast<std::uint32_t>(name[cut]);
            if (unit >= 0xD800 && unit <= 0xDBFF && next < name.size()) {
                const auto low = static_cast<std::uint32_t>(name[next]);
                if (low >= 0xDC00 && low <= 0xDFFF) ++next;
            }
            if (next > units) break;
            cut = next;
        }
        return cut;
    }
}

} // namespace

NativeName nativeText(std::string_view ascii)
{
    return NativeName(ascii.begin(), ascii.end());
}

NativeName cutFileName(const NativeName& name, std::size_t units)
{
    return name.substr(0, cutLength(std::basic_string_view<NativeUnit>(name), units));
}

NativeName cutFileNameWithHash(const NativeName& name, std::size_t units)
{
    constexpr std::size_t kTail = 1 + kHashDigits;
    char digits[kHashDigits + 1] = {};
    std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(nameHash(name)));
    NativeName cut = cutFileName(name, units > kTail ? units - kTail : 0);
    cut += static_cast<NativeUnit>(kHashMark);
    cut += nativeText(std::string_view(digits, kHashDigits));
    return cut;
}

} // namespace kavro_engine

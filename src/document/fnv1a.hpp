#pragma once

// 64-bit FNV-1a: the content hash of stream signatures, traced pictures and geometry checks.

#include "document/document_constants.hpp"

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// Pass the previous result as `hash` to continue over several chunks.
inline uint64_t fnv1a64(std::string_view bytes, uint64_t hash = kFnv1aOffsetBasis)
{
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= kFnv1aPrime;
    }
    return hash;
}

} // namespace kavro_engine

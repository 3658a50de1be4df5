#pragma once

// Ids of records: the prefix, "-", and two random 64-bit words as 16 lower-case hex digits each.

#include <string>
#include <string_view>

namespace kavro_engine {

std::string makeId(std::string_view prefix);

} // namespace kavro_engine

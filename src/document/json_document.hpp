#pragma once

// The one writer of every JSON document the program stores: members sorted by key (the library's
// object is a sorted map), two-space indent, LF line ends and one final LF, floats in shortest
// round-trip form of the widened double. A non-finite number has no JSON form: NaN is written as 0
// and an infinity as the largest finite float of its sign, so a saved file always loads again. Text
// that is not valid UTF-8 fails with the library's error.

#include <nlohmann/json.hpp>

#include <string>

namespace kavro_engine {

// Replaces every NaN and infinity in the value, at any depth, as the writer writes it
// (finiteJsonNumber).
void replaceNonFiniteNumbers(nlohmann::json& value);

// Written by the streaming writer (json_writer.hpp), which gives the same bytes without copying the tree.
std::string writeJsonDocument(const nlohmann::json& document);

} // namespace kavro_engine

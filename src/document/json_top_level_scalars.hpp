#pragma once

// Reading a few members of a JSON document's root object without building its tree: a small file a
// program reads a handful of fields from (a cache's metadata) takes no more memory than those
// fields, whatever the file holds besides them.

#include "document/json_depth.hpp"

#include <span>
#include <string_view>

namespace kavro_engine {

// Reads `text` (after the nesting check) with the JSON library's event parser into `fields.document`:
// null when the root is no object; otherwise an object of the root's members named in `keys`, each
// as the library's tree would hold it (a repeated key keeps its last value) when it is a scalar, and
// as an empty array or object when it is one (nothing nested is kept). The parse runs in a
// LoadBudgetRefusalSection. Throws the library's parse_error on text that is no JSON.
void readJsonTopLevelScalars(std::string_view text, std::span<const std::string_view> keys, ParsedJsonTree& fields);

} // namespace kavro_engine

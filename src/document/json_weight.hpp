#pragma once

// What a JSON document costs to hold once parsed, weighed from its values, members and strings in
// one pass over the text, without building anything: whitespace weighs nothing, so a document weighs
// the same compact or indented. Opening a project and saving one judge it by the same weight.

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// Heap bytes that parseJsonTextInto takes at most for the text (64-bit builds, each block as glibc
// takes it): the tree it keeps, and the scratch of its parse (the lexer's token buffers and an
// array's storage while it grows). An escape weighs the bytes it takes in the text, never less than
// the character it stands for. Text that is not JSON gets a weight all the same; its parse fails.
std::uintmax_t jsonTreeWeight(std::string_view text);

} // namespace kavro_engine

#pragma once

// The pass that runs over a glTF file's JSON before the model loader parses it: the loader builds a
// tree of the whole document and then copies every value under "extras" and "extensions" into a value
// object of its own, some 200 bytes or more for each "0," of the text; so the document's values are
// counted first, and a document past the budget is refused before any tree is built. The same pass
// names the kinds of file the loader cannot read (the first version of the format, Draco geometry).

#include <cstdint>
#include <string>
#include <string_view>

namespace kavro_engine {

// The JSON values a glTF document may hold (each member's key counts as one): one for each vertex of
// the mesh vertex budget. A model's own records take some ten values each (a node, an accessor, a
// primitive), and its geometry lies in binary buffers, so an ordinary model holds a few thousand.
std::uint64_t gltfJsonValueBudget();

// At least the number of values and keys in the text (each comma, colon and opening bracket outside
// strings, and the root), counted up to the end or until it passes `budget`, whichever comes first.
std::uint64_t countGltfJsonValues(std::string_view text, std::uint64_t budget);

// The most heap the model loader's parse of `document` takes: the JSON library's tree of it
// (jsonTreeBytesEstimate), a value object of the loader's own for every value (it copies "extras" and
// "extensions" whole), the text's strings copied again, and `copiedBytes` more (a GLB's binary chunk,
// which the model copies). The loader frees its tree with the library's destructor, which allocates,
// so the load budget cannot refuse inside it: the document is weighed against what the budget has
// left before the loader runs.
std::uint64_t gltfLoaderBytesEstimate(std::string_view document, std::uint64_t copiedBytes);

// The reason the model loader cannot read a document of this text, when it is one of the known ones:
// version "1.x" in "asset", or a document without "asset" whose "meshes" is an object (the first
// version of the format); or "extensionsRequired" naming Draco compression. Read as the JSON library's
// tree would hold it (a repeated key keeps its last value), with its event parser, which builds no
// tree. Empty for any other text, JSON or not.
std::string unsupportedGltfJsonReason(std::string_view text);

} // namespace kavro_engine

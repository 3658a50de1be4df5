#pragma once

// Reading ".kavro-mesh" documents as a stream: the JSON library's SAX parser hands each token to a
// reader that fills the result directly, so the memory a cache takes follows its mesh, never a tree of
// the file. Every value is read with the document rule set (json_rules.hpp), and a document fails with
// the message its first fault would give when read as a tree: a parse error before anything, then a
// fault of "format", then the mesh's keys in their order, the indices, the groups and the warnings.

#include "procedural/procedural_generator.hpp"
#include "procedural/procedural_mesh_cache.hpp"

#include <cstddef>
#include <cstdint>
#include <streambuf>
#include <string>

namespace kavro_engine {

enum class MeshCacheReadStatus {
    Ok,
    Invalid,           // a parse, type, key or index fault; the detail holds the message
    UnsupportedFormat, // "format" is missing or not the cache format; the result is left empty
    TooLarge,          // the stream held more than the bound; the result is left empty
};

struct MeshCacheRead {
    MeshCacheReadStatus status = MeshCacheReadStatus::Ok;
    std::string detail;
};

// What one document may hold: vertices, and records (semantic groups, materials and warnings together).
struct MeshCacheBudget {
    std::size_t vertices = kMeshVertexBudget;
    std::size_t records = kProceduralMeshCacheMostRecords;
};

// Reads at most `maxBytes` from `bytes` into `result` (which should start empty). After a parse error
// the result is empty; after any other fault it keeps what was read before that fault. A document of
// more vertices or records than the budget is Invalid as soon as the entry past it is read, its detail
// naming the budget ("vertices exceed the budget of 2000000"), and the result is left empty. A repeated
// key costs what its bytes do: the message of a faulty value is made only for the fault that is
// reported. Never throws.
MeshCacheRead readMeshCacheDocument(std::streambuf& bytes, std::uint64_t maxBytes, ProceduralGenerationResult& result,
                                    const MeshCacheBudget& budget = {});

// What the reader would refuse `result` for by its counts alone: the detail it gives for the first
// count past the budget (vertices, then records), or empty when every count fits. The writer asks it
// before writing, so no cache is written that the reader would refuse.
std::string meshCacheBudgetRefusal(const ProceduralGenerationResult& result, const MeshCacheBudget& budget = {});

} // namespace kavro_engine

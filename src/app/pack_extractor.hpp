#pragma once

// Unpacking a pack into a fresh folder, from which playback loads the project like any project.

#include "app/pack_file.hpp"

#include <snappy-sinksource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

namespace kavro_engine {

class TemporaryDirectory;

// Unpacks packFile into extractionFolder, which must not exist yet and is created exclusively (an
// existing folder is never reused). When owner is given it takes the folder as soon as it has been
// created, so that it is removed after any later failure. On success projectFile holds
// extractionFolder / "project.kavro.json". No declared size is trusted beyond the rest of the file.
// Each entry is streamed from the pack into its file, so memory does not grow with an entry's size.
PackBuildResult extractPack(const std::filesystem::path& packFile, const std::filesystem::path& extractionFolder,
                            std::filesystem::path& projectFile, TemporaryDirectory* owner = nullptr);

// Writes one extracted file, creating its folders. `produce` writes the bytes to the stream it is
// given and returns false when they are not the entry's whole content: nothing then appears under
// the target's name and `error` stays empty. The bytes go to a file created new beside the target,
// which takes the target's name (replacing an earlier entry of the same path) only once complete.
bool writeExtractedFile(const std::filesystem::path& target, const std::function<bool(std::ostream&)>& produce,
                        std::string& error);

// Decodes one snappy raw block from `compressed` into `uncompressed` as it is read, holding only the
// output that copies can still refer to. True when the block is whole, uses all of the source and
// gives exactly `expectedSize` bytes. Snappy's compressor works on 64 KiB fragments, so none of its
// copies reaches further back than that; a block with a longer reach is refused as corrupt.
bool decodeSnappyStream(snappy::Source& compressed, snappy::Sink& uncompressed, std::uint64_t expectedSize);

} // namespace kavro_engine

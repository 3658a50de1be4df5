#pragma once

// The files procedural definitions name, beside the files the project lists itself: what a writer's
// tidy of leftover temporary files must never take for a leftover.

#include "document/asset_records.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include <filesystem>
#include <string_view>
#include <vector>

namespace kavro_engine {

// The files one definition names: its mesh cache (cache.meshPath, or the default place) and its
// preset file (relative to the definition's folder, or absolute), each lexically normal.
std::vector<std::filesystem::path> definitionListedFiles(const ProceduralAssetDefinition& definition,
                                                         const std::filesystem::path& definitionFile,
                                                         const std::filesystem::path& projectFolder,
                                                         std::string_view assetId);

// projectListedFiles, then the files named by the definition of every procedural asset whose source
// lies inside the project folder, read as the definition reader reads it (a definition outside the
// project is not read, nor is the preset file it names). One that cannot be read names nothing.
std::vector<std::filesystem::path> projectAndDefinitionListedFiles(const std::vector<AssetRecord>& assets,
                                                                   const std::filesystem::path& projectFolder);

} // namespace kavro_engine

#pragma once

// Importing files from anywhere on disk into a project: each supported file is copied into the
// project's "assets" folder (a ".gltf" manifest into a bundle folder of its own with the buffers and
// images it names, an OBJ with the material libraries beside it that it names, a depth sequence as a
// whole bundle) and becomes a new asset record. The import
// never touches the project itself: the caller appends the records and logs the messages.

#include "document/asset_records.hpp"
#include "document/log_message.hpp"
#include "document/project_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine {

struct AssetImportResult {
    std::vector<AssetRecord> importedAssets; // one per imported file or bundle, in input order
    std::vector<LogMessage> messages;        // log lines, in the order produced
    // Empty unless a file-system failure stopped the import part way. The records of the files
    // imported before it are kept (their copies stay in the project); the failing file leaves no
    // copy behind, and the last message is the error "Asset import failed: " + this text.
    std::string error;
};

// The kind a file is imported as: its extension without the dot, ASCII lower-cased, read as an
// AssetKind key (Unknown for anything else).
AssetKind assetKindFromExtension(const std::filesystem::path& file);

// First of folder/stem+extension, folder/stem_1+extension, folder/stem_2+extension, ... at which no
// entry of any kind exists. A probe that fails other than by absence throws "exists".
std::filesystem::path uniqueImportPath(const std::filesystem::path& folder, const std::filesystem::path& stem,
                                       const std::filesystem::path& extension);
// The same, starting after the suffix number given (0: at the plain name); `suffix` ends as the number
// of the name returned (0 for the plain name).
std::filesystem::path probeImportPath(const std::filesystem::path& folder, const std::filesystem::path& stem,
                                      const std::filesystem::path& extension, uint64_t& suffix);

// The material library names of an OBJ's "mtllib" lines, in order, each once, as the OBJ reader takes
// them: names are separated by spaces, a backslash takes the next character as it is, lines end at
// "\n" or "\r", and a line's text at a NUL byte. The model is a file of `project`, read through its door:
// one the project's rule refuses, or past a mesh file's bound or the load budget, names none.
std::vector<std::string> readObjMaterialLibraryNames(const std::filesystem::path& model, const ProjectFolder& project);

// Imports the files into the project whose file is projectFile (its folder is the project folder).
// Paths that are not existing regular files are skipped without a message. The tidy of leftover
// temporary files after each copy leaves every file of `keep` (what the project lists) and, in a
// glTF bundle, the files its manifest names. Throws "document is not bound to a project" when
// projectFile is empty, and the file-system error when the "assets" folder cannot be created; every
// later failure is reported in the result (see `error`).
AssetImportResult importAssetFiles(const std::filesystem::path& projectFile,
                                   const std::vector<std::filesystem::path>& paths,
                                   const std::vector<std::filesystem::path>& keep = {});

} // namespace kavro_engine

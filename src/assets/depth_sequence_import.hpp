#pragma once

// Importing a depth sequence from anywhere on disk into a project: the sequence that a manifest or a
// ".dpt" depth field designates is copied into a new bundle folder <target>/depth_sequences/<name>
// (with "_1", "_2", ... keeping folder names unique), validated there, and reported. The import leaves
// either a complete, validated bundle or no bundle folder at all.

#include "document/log_message.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct DepthSequenceImportResult {
    std::filesystem::path manifestPath; // the new bundle's "sequence.kavrodepth.json"
    std::string name;                   // display name for the new asset
    std::vector<LogMessage> messages;   // an info line, then one warning per warning of the bundle
};

DepthSequenceImportResult importDepthSequenceBundle(const std::filesystem::path& source,
                                                    const std::filesystem::path& target);

// A stream beside a depth field: the preferred file name, else the field's stem with the extension.
std::optional<std::filesystem::path> findSequenceSibling(const std::filesystem::path& source,
                                                         std::string_view preferredName, std::string_view extension);

// Copies one member (a path relative to both folders) from the source folder into the bundle folder;
// the tidy after the copy leaves the files of `keep` (the bundle's other members).
void copySequenceMember(const std::filesystem::path& sourceFolder, const std::filesystem::path& member,
                        const std::filesystem::path& bundleFolder, const std::vector<std::filesystem::path>& keep = {});

// Folder name from a display name: ".kavrodepth" dropped, bytes other than [A-Za-z0-9_-] replaced by
// '_', trailing '_' removed, "depth_sequence" when nothing is left.
std::string depthSequenceFolderName(std::string_view displayName);

// First of parent/name, parent/name_1, parent/name_2, ... that does not exist.
std::filesystem::path uniqueBundleFolder(const std::filesystem::path& parent, std::string_view name);

} // namespace kavro_engine

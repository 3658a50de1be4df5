#pragma once

// The manifest of a depth-sequence bundle ("sequence.kavrodepth.json"): a folder holding the manifest
// and the stream files it names at paths relative to the folder. Opening a sequence validates the
// manifest and every stream it names and reports what the bundle holds.

#include "document/utf8_path.hpp"
#include "assets/depth_sequence_files.hpp"
#include "document/project_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

struct DepthSequenceManifest {
    std::string format = "kavro-depth-sequence";
    int32_t version = 1;
    std::string name;
    float fps = 24.0f;
    std::filesystem::path field;    // required: the DPT1 depth field
    std::filesystem::path contours; // optional: the DCT1 contour segments
    std::filesystem::path color;    // optional: the DVC1 colour frames
};

struct DepthSequenceInfo {
    std::string format;
    int32_t version = 0;
    std::string name;
    float fps = 0.0f;
    std::filesystem::path field;
    std::filesystem::path contours;
    std::filesystem::path color;
    uint32_t frameCount = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    bool hasField = false;
    bool hasContours = false;
    bool hasColor = false;
    std::vector<std::string> warnings;
};

// Member paths stay inside their bundle: an empty path passes; a rooted path fails with
// label + " must be relative to the sequence bundle"; one whose normal form holds ".." fails with
// label + " escapes the sequence bundle".
void requireBundleRelativePath(const std::filesystem::path& path, std::string_view label);

// Reads and validates a manifest (format, version, fps range, field present, member paths), under the
// load budget, through the door of `project`, the project that names the manifest: one the project's
// rule refuses (projectFileReadRefusal) is not read.
DepthSequenceManifest readDepthSequenceManifest(const std::filesystem::path& manifestPath,
                                                const ProjectFolder& project);
// As readDepthSequenceManifest, for a manifest the user picked to import, read where it lies.
DepthSequenceManifest readImportedDepthSequenceManifest(const std::filesystem::path& manifestPath);

// The member files the manifest names, each joined onto `bundleFolder`; empty members are left out.
std::vector<std::filesystem::path> depthSequenceMemberFiles(const DepthSequenceManifest& manifest,
                                                            const std::filesystem::path& bundleFolder);

// Writes the manifest in place; "contours" and "color" only when set. The tidy of leftover temporary
// files after the write leaves the members the manifest names, whatever their names look like.
void writeDepthSequenceManifest(const DepthSequenceManifest& manifest, const std::filesystem::path& manifestPath);

// Validates the manifest and every stream it names; a missing optional stream is a warning. Neither the
// manifest nor any stream is read when one of them is refused by the project's rule.
DepthSequenceInfo openDepthSequence(const std::filesystem::path& manifestPath, const ProjectFolder& project);

// True when the file name, lower-cased, ends with ".kavrodepth.json".
bool isDepthSequenceManifestName(const std::filesystem::path& path);

// A manifest, or a depth field by its ".dpt" extension (any case).
bool isDepthSequenceSource(const std::filesystem::path& path);

} // namespace kavro_engine

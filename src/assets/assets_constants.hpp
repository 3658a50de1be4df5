#pragma once

// Fixed texts and numbers of assets and media. Each section belongs to one concept family.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Raster tracing, glTF conversion ---

// Scans and imports both report a glTF file whose buffer or image is missing with this prefix.
inline constexpr std::string_view kMissingGltfDependencyPrefix = "Missing glTF dependency: ";

inline constexpr int kRasterTraceLongestGridSide = 96;
inline constexpr float kRasterTraceInkThreshold = 0.52f;
inline constexpr float kRasterTraceSimplifyTolerance = 0.0025f;
inline constexpr float kRasterTraceShortestPolyline = 0.018f;
inline constexpr std::size_t kRasterTracePathCap = 1400;
inline constexpr std::size_t kRasterTraceSegmentCap = 12000;
// The most points a trace holds: its paths are joined from its segments, one point more than the
// segments of each path, and simplifying only drops points. A cache file holding more is not a trace.
inline constexpr std::size_t kRasterTraceMostPoints = kRasterTraceSegmentCap + kRasterTracePathCap;
inline constexpr std::string_view kImageNotDecodable = "not a PNG or JPEG picture the decoder can read";
inline constexpr std::string_view kImageTooLarge = "picture has more pixels than the decoder accepts";
inline constexpr std::string_view kImageTruncated = "picture header promises more data than the file holds";
inline constexpr std::string_view kImageUnreadable = "picture file cannot be read";
// A picture the decoder gave up on: the prefix plus the decoding library's own message.
inline constexpr std::string_view kImagePngFailedPrefix = "PNG decode failed: ";
inline constexpr std::string_view kImageJpegFailedPrefix = "JPEG decode failed: ";

// --- Depth sequences ---

// File stamps: size, separator, last-write ticks. The preview cache joins with ':', fingerprints and
// depth-sequence signatures with '@'.
inline constexpr char kPreviewStampSeparator = ':';
inline constexpr char kFingerprintStampSeparator = '@';
inline constexpr std::string_view kMissingFileStamp = "missing";
// The size a file identity records when the file's size cannot be read.
inline constexpr uint64_t kUnreadableFileSize = UINT64_MAX;

// Stream files: little-endian, a four-byte magic, a fixed header, frames back to back.
inline constexpr std::string_view kDepthFieldMagic = "DPT1";
inline constexpr std::string_view kContourStreamMagic = "DCT1";
inline constexpr std::string_view kColorStreamMagic = "DVC1";
inline constexpr std::string_view kDepthFieldTag = "DPT";
inline constexpr std::string_view kContourStreamTag = "DCT";
inline constexpr std::string_view kColorStreamTag = "DVC";
inline constexpr uint64_t kDepthFieldHeaderBytes = 36;
inline constexpr uint64_t kColorStreamHeaderBytes = 28;
inline constexpr uint64_t kDepthSampleBytes = 2;
inline constexpr uint64_t kColorPixelBytes = 3;
inline constexpr uint64_t kContourSegmentBytes = 20;

// Field labels, in reading order; a field cut short fails with kTruncatedFieldPrefix + label.
inline constexpr std::string_view kTruncatedFieldPrefix = "Truncated ";

inline constexpr std::string_view kInvalidStreamPrefix = "Invalid ";

// --- Preview-mesh cache, raster trace cache, glTF dependency scan ---

inline constexpr std::string_view kCannotOpenGltfManifestPrefix = "Cannot open glTF manifest: ";
inline constexpr std::string_view kInvalidGltfManifestPrefix = "Invalid glTF manifest: ";
inline constexpr std::string_view kGltfDependencyOutsidePrefix = "glTF dependency path is outside the asset bundle: ";

inline constexpr std::string_view kObjLoadFailedPrefix = "OBJ load failed: ";
inline constexpr std::string_view kGltfLoadFailedPrefix = "glTF load failed: ";
inline constexpr std::string_view kGltfInstanceBudgetExceeded = "node instances exceed the budget of ";
inline constexpr std::string_view kGlbTooShort = "GLB file is shorter than its header";
inline constexpr std::string_view kGlbBadMagic = "GLB file does not start with \"glTF\"";
inline constexpr std::string_view kSvgLoadFailedPrefix = "SVG load failed: ";
// Follows a mesh loader's prefix (SVG, OBJ, glTF): the vertex budget (and ": " + the path for an SVG).
inline constexpr std::string_view kVertexBudgetExceeded = "vertices exceed the budget of ";
inline constexpr std::string_view kRasterLoadFailedPrefix = "Raster load failed: ";
inline constexpr std::string_view kProceduralInvalidPrefix = "Procedural asset definition is invalid: ";

// glTF JSON weighed before the model loader parses it (gltf_json_survey.hpp): follows
// kGltfLoadFailedPrefix, then the budget.
inline constexpr std::string_view kGltfJsonValueBudgetExceeded = "JSON values exceed the budget of ";
inline constexpr std::string_view kGltfVersionOneUnsupported = "glTF 1.0 is not supported";
// A file a model names that its loader does not read, as the pack and the Log name it: the file + " ("
// + the reason + kModelFileNamedBy + the model + ")".
inline constexpr std::string_view kModelFileMissingReason = "missing";
inline constexpr std::string_view kModelFileNotRegularReason = "not a regular file";
inline constexpr std::string_view kModelFileNamedBy = ", named by ";
// A Log line for a picture of a glTF model that is drawn without it.
inline constexpr std::string_view kGltfPictureNotReadPrefix = "glTF picture not read: ";
// A Log line for a material library that an OBJ model's loader may not read; the model is drawn
// without its materials.
inline constexpr std::string_view kObjMaterialLibraryNotReadPrefix = "OBJ material library not read: ";

// --- Asset scan and import ---

// Parts of log lines shared by the scan and the import.
inline constexpr std::string_view kMessageDetailSeparator = " | ";
// glTF manifests (as opposed to ".glb" files) carry external buffers and images; compared lower-cased.
inline constexpr std::string_view kGltfManifestExtension = ".gltf";

// --- Audio ---

inline constexpr std::string_view kAudioTooManyChannelsPrefix = "Sound file has more channels than supported: ";

inline constexpr uint64_t kAudioWaveformMaxColumns = 16384;

inline constexpr size_t kAudioSpectrogramBands = 64;

// --- Asset Library filters ---

} // namespace kavro_engine

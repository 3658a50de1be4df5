#pragma once

// Fixed texts and numbers of assets and media. Each section belongs to one concept family.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Raster tracing, glTF conversion ---

// Raster tracing.
inline constexpr std::string_view kRasterTracerIdentity = "marching-squares-v2";
inline constexpr int kRasterTraceLongestGridSide = 96;
inline constexpr float kRasterTraceInkThreshold = 0.52f;
inline constexpr float kRasterTraceSimplifyTolerance = 0.0025f;
inline constexpr float kRasterTraceShortestPolyline = 0.018f;
inline constexpr std::size_t kRasterTraceSegmentCap = 12000;
inline constexpr std::size_t kRasterTracePathCap = 1400;
inline constexpr double kRasterTraceEndpointKeyScale = 100000.0;
inline constexpr float kRasterTraceDegenerateSquaredLength = 1e-7f;
inline constexpr float kLuminanceWeightRed = 0.2126f;
inline constexpr float kLuminanceWeightGreen = 0.7152f;
inline constexpr float kLuminanceWeightBlue = 0.0722f;
// Picture decoding: only pictures whose header fits these limits are decoded.
inline constexpr uint64_t kImageMaxPixels = uint64_t{16384} * 16384;
// Most pixels one byte of file can describe: deflate expands at most about 1032 times and a row of
// 1-bit pixels packs eight to a byte; a JPEG block of 64 pixels takes at least one bit per component.
inline constexpr uint64_t kPngPixelsPerFileByteBound = 1032 * 8;
inline constexpr uint64_t kJpegPixelsPerFileByteBound = 512;
inline constexpr uint64_t kImageHeaderSlackBytes = 1024;
inline constexpr std::string_view kImageNotDecodable = "not a PNG or JPEG picture the decoder can read";
inline constexpr std::string_view kImageTooLarge = "picture has more pixels than the decoder accepts";
inline constexpr std::string_view kImageTruncated = "picture header promises more data than the file holds";
inline constexpr std::string_view kImageUnreadable = "picture file cannot be read";
// A picture the decoder gave up on: the prefix plus the decoding library's own message.
inline constexpr std::string_view kImagePngFailedPrefix = "PNG decode failed: ";
inline constexpr std::string_view kImageJpegFailedPrefix = "JPEG decode failed: ";
inline constexpr std::string_view kRasterDecodeFailedPrefix = "Raster decode failed: ";
inline constexpr std::string_view kRasterTooSmallPrefix = "Raster is too small: ";

// glTF conversion.
inline constexpr std::string_view kGltfImageNamePrefix = "gltf-image-";
inline constexpr std::string_view kGltfMaterialIdPrefix = "gltf-material-";
inline constexpr std::string_view kGltfImageDecodeFailed = "stb_image could not decode glTF texture";
inline constexpr std::string_view kGltfFileOutsideFolderPrefix = "glTF file is outside the model folder: ";
// A base colour whose red, green and blue are all at most this counts as black (emissive fallback).
inline constexpr float kGltfBlackBaseColorLimit = 0.0001f;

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
inline constexpr uint64_t kContourStreamHeaderBytes = 28;
inline constexpr uint64_t kColorStreamHeaderBytes = 28;
inline constexpr uint64_t kDepthSampleBytes = 2;
inline constexpr uint64_t kColorPixelBytes = 3;
inline constexpr uint64_t kContourSegmentBytes = 20;
inline constexpr uint64_t kContourSegmentCountBytes = 4;
inline constexpr uint32_t kDepthFieldMinFrames = 1;
inline constexpr uint32_t kDepthFieldMaxFrames = 2000;
inline constexpr uint32_t kDepthFieldMinSize = 8;
inline constexpr uint32_t kDepthFieldMaxSize = 1024;
inline constexpr uint32_t kColorStreamMinSize = 1;
inline constexpr uint32_t kColorStreamMaxSize = 1024;
inline constexpr uint32_t kContourMinBands = 2;
inline constexpr uint32_t kContourMaxBands = 64;
inline constexpr uint32_t kContourMaxSegmentsPerFrame = 200000;

// Field labels, in reading order; a field cut short fails with kTruncatedFieldPrefix + label.
inline constexpr std::string_view kTruncatedFieldPrefix = "Truncated ";
inline constexpr std::string_view kDptHeaderLabel = "DPT header";
inline constexpr std::string_view kDptFrameCountLabel = "DPT frame count";
inline constexpr std::string_view kDptWidthLabel = "DPT width";
inline constexpr std::string_view kDptHeightLabel = "DPT height";
inline constexpr std::string_view kDptSourceWidthLabel = "DPT source width";
inline constexpr std::string_view kDptSourceHeightLabel = "DPT source height";
inline constexpr std::string_view kDptReservedLabel = "DPT reserved field";
inline constexpr std::string_view kDptMinDepthLabel = "DPT minimum depth";
inline constexpr std::string_view kDptMaxDepthLabel = "DPT maximum depth";
inline constexpr std::string_view kDctHeaderLabel = "DCT header";
inline constexpr std::string_view kDctFrameCountLabel = "DCT frame count";
inline constexpr std::string_view kDctSourceWidthLabel = "DCT source width";
inline constexpr std::string_view kDctSourceHeightLabel = "DCT source height";
inline constexpr std::string_view kDctBandCountLabel = "DCT band count";
inline constexpr std::string_view kDctMinDepthLabel = "DCT minimum depth";
inline constexpr std::string_view kDctMaxDepthLabel = "DCT maximum depth";
inline constexpr std::string_view kDctSegmentCountLabel = "DCT segment count";
inline constexpr std::string_view kDctX0Label = "DCT x0";
inline constexpr std::string_view kDctY0Label = "DCT y0";
inline constexpr std::string_view kDctX1Label = "DCT x1";
inline constexpr std::string_view kDctY1Label = "DCT y1";
inline constexpr std::string_view kDctBandLabel = "DCT band";
inline constexpr std::string_view kDvcHeaderLabel = "DVC header";
inline constexpr std::string_view kDvcFrameCountLabel = "DVC frame count";
inline constexpr std::string_view kDvcWidthLabel = "DVC width";
inline constexpr std::string_view kDvcHeightLabel = "DVC height";
inline constexpr std::string_view kDvcSourceWidthLabel = "DVC source width";
inline constexpr std::string_view kDvcSourceHeightLabel = "DVC source height";
inline constexpr std::string_view kDvcFpsLabel = "DVC fps";

// Stream validation failures.
inline constexpr std::string_view kCannotReadFileSizePrefix = "Cannot read file size: ";
inline constexpr std::string_view kInvalidStreamPrefix = "Invalid ";
inline constexpr std::string_view kInvalidMagicSuffix = " magic";
inline constexpr std::string_view kInvalidHeaderSuffix = " header";
inline constexpr std::string_view kCannotOpenDepthFieldPrefix = "Cannot open depth field: ";
inline constexpr std::string_view kDepthFieldLimitsError = "DPT dimensions or frame count are outside supported limits";
inline constexpr std::string_view kDepthFieldSizeError = "DPT file size does not match its header";
inline constexpr std::string_view kCannotOpenContourStreamPrefix = "Cannot open contour sequence: ";
inline constexpr std::string_view kContourHeaderError = "DCT header is incompatible with the DPT field";
inline constexpr std::string_view kContourSegmentLimitError = "DCT frame exceeds the supported segment limit";
inline constexpr std::string_view kContourDataTruncatedError = "DCT segment data is truncated";
inline constexpr std::string_view kContourTrailingDataError = "DCT file contains trailing data";
inline constexpr std::string_view kCannotOpenColorStreamPrefix = "Cannot open depth color sequence: ";
inline constexpr std::string_view kColorHeaderError = "DVC header is incompatible with the DPT field";
inline constexpr std::string_view kColorSizeError = "DVC file size does not match its header";

// Manifest "sequence.kavrodepth.json".
inline constexpr std::string_view kDepthSequenceFormat = "kavro-depth-sequence";
inline constexpr int32_t kDepthSequenceVersion = 1;
inline constexpr float kDepthSequenceDefaultFps = 24.0f;
inline constexpr float kDepthSequenceMaxFps = 1000.0f;
inline constexpr std::string_view kDepthManifestFormatKey = "format";
inline constexpr std::string_view kDepthManifestVersionKey = "version";
inline constexpr std::string_view kDepthManifestNameKey = "name";
inline constexpr std::string_view kDepthManifestFpsKey = "fps";
inline constexpr std::string_view kDepthManifestFieldKey = "field";
inline constexpr std::string_view kDepthManifestContoursKey = "contours";
inline constexpr std::string_view kDepthManifestColorKey = "color";
inline constexpr std::string_view kDepthManifestFileName = "sequence.kavrodepth.json";
inline constexpr std::string_view kDepthManifestNameSuffix = ".kavrodepth.json";
inline constexpr std::string_view kDepthFieldExtension = ".dpt";
inline constexpr std::string_view kMemberPathLabel = "sequence member path";
inline constexpr std::string_view kMemberNotRelativeSuffix = " must be relative to the sequence bundle";
inline constexpr std::string_view kMemberEscapesSuffix = " escapes the sequence bundle";
inline constexpr std::string_view kCannotOpenManifestPrefix = "Cannot open depth sequence manifest: ";
inline constexpr std::string_view kUnsupportedFormatPrefix = "Unsupported depth sequence format: ";
inline constexpr std::string_view kUnsupportedVersionPrefix = "Unsupported depth sequence version: ";
inline constexpr std::string_view kFpsRangeError = "Depth sequence fps must be in the range (0, 1000]";
inline constexpr std::string_view kNoFieldFileError = "Depth sequence manifest has no field file";
inline constexpr std::string_view kCannotWriteManifestPrefix = "Cannot write depth sequence manifest: ";
inline constexpr std::string_view kCannotFinishManifestPrefix = "Cannot finish depth sequence manifest: ";
inline constexpr std::string_view kMissingContoursWarning =
    "Contour segment stream is not present; DCT echoes will be unavailable";
inline constexpr std::string_view kMissingColorWarning =
    "Color stream is not present; RGB foreground contribution will be unavailable";

// Bundle import into <target>/depth_sequences/<name>[_N].
inline constexpr std::string_view kDepthSequencesFolder = "depth_sequences";
inline constexpr std::string_view kPreferredContoursFile = "depth_contours.dct";
inline constexpr std::string_view kContourStreamExtension = ".dct";
inline constexpr std::string_view kPreferredColorFile = "depth_color.rgb";
inline constexpr std::string_view kColorStreamExtension = ".rgb";
inline constexpr std::string_view kDepthNameSuffix = ".kavrodepth";
inline constexpr std::string_view kFallbackSequenceFolder = "depth_sequence";
inline constexpr std::string_view kNotDepthSourcePrefix = "Not a supported depth sequence source: ";
inline constexpr std::string_view kMissingMemberPrefix = "Missing depth sequence member: ";
inline constexpr std::string_view kImportedBundleInfo = "Imported depth sequence bundle: ";

// Frame runtime.
inline constexpr std::size_t kMinDepthFrameCacheCapacity = 2;
inline constexpr double kFrameIndexEpsilon = 1e-7;
inline constexpr uint64_t kFrameKeyGoldenRatio = 0x9E3779B97F4A7C15ull;
inline constexpr std::string_view kFrameKeyIndexSeparator = "#";
inline constexpr std::string_view kFrameKeySignatureSeparator = "@";
inline constexpr std::string_view kStreamSignatureSeparator = "|";
inline constexpr std::string_view kCannotOpenRuntimeFieldPrefix = "Cannot open DPT field: ";
inline constexpr std::string_view kCannotOpenRuntimeContoursPrefix = "Cannot open DCT contours: ";
inline constexpr std::string_view kCannotOpenRuntimeColorPrefix = "Cannot open DVC color stream: ";
inline constexpr std::string_view kContourFrameCountMismatch = "DCT frame count differs from DPT";
inline constexpr std::string_view kColorFrameCountMismatch = "DVC frame count differs from DPT";
inline constexpr std::string_view kContourStreamTruncated = "Truncated DCT segment stream";
inline constexpr std::string_view kContourSegmentTruncated = "Truncated DCT segment";
inline constexpr std::string_view kInvalidContourSegment = "DCT segment contains invalid coordinates or band";
inline constexpr std::string_view kCannotReadDepthFramePrefix = "Cannot read DPT frame ";
inline constexpr std::string_view kCannotReadColorFramePrefix = "Cannot read DVC frame ";

// --- Preview-mesh cache, raster trace cache, glTF dependency scan ---

// glTF dependency scan.
inline constexpr std::string_view kGltfBuffersKey = "buffers";
inline constexpr std::string_view kGltfImagesKey = "images";
inline constexpr std::string_view kGltfUriKey = "uri";
inline constexpr std::string_view kGltfDataUriPrefix = "data:";
inline constexpr std::string_view kCannotOpenGltfManifestPrefix = "Cannot open glTF manifest: ";
inline constexpr std::string_view kInvalidGltfManifestPrefix = "Invalid glTF manifest: ";
inline constexpr std::string_view kGltfDependencyOutsidePrefix = "glTF dependency path is outside the asset bundle: ";

// Raster trace cache: one JSON file per raster asset under the project's cache folder.
inline constexpr std::string_view kRasterTraceCacheSuffix = ".raster-trace.json";
inline constexpr std::string_view kRasterTraceCacheFallbackName = "raster";
inline constexpr std::string_view kRasterTraceCacheFormat = "kavro-raster-trace-cache";
inline constexpr int32_t kRasterTraceCacheVersion = 2;
inline constexpr std::string_view kRasterTraceCacheStatus = "traced";
inline constexpr std::string_view kRasterSourceHashPrefix = "fnv1a64:";
inline constexpr std::size_t kRasterSourceHashChunkBytes = 65536;
// The key is the source hash, then the tracer and its settings; any change re-traces.
inline constexpr std::string_view kRasterTraceKeyTracer = ":tracer=";
inline constexpr std::string_view kRasterTraceKeySettings = ":maxDimension=96:threshold=0.52:simplify=0.0025";
inline constexpr std::string_view kRasterTraceFormatKey = "format";
inline constexpr std::string_view kRasterTraceVersionKey = "version";
inline constexpr std::string_view kRasterTraceAssetIdKey = "assetId";
inline constexpr std::string_view kRasterTraceSourceKey = "source";
inline constexpr std::string_view kRasterTraceSourceHashKey = "sourceHash";
inline constexpr std::string_view kRasterTraceCacheKeyKey = "cacheKey";
inline constexpr std::string_view kRasterTraceTracerVersionKey = "tracerVersion";
inline constexpr std::string_view kRasterTraceSettingsKey = "settings";
inline constexpr std::string_view kRasterTraceMaxDimensionKey = "maxDimension";
inline constexpr std::string_view kRasterTraceThresholdKey = "threshold";
inline constexpr std::string_view kRasterTraceSimplifyKey = "simplifyTolerance";
inline constexpr std::string_view kRasterTracePathCountKey = "pathCount";
inline constexpr std::string_view kRasterTracePathsKey = "paths";
inline constexpr std::string_view kRasterTraceStatusKey = "status";
inline constexpr std::string_view kRasterTraceNotRasterError = "Raster trace cache received a non-raster asset";
inline constexpr std::string_view kRasterSourceMissingPrefix = "Raster source is missing: ";
inline constexpr std::string_view kRasterSourceUnreadablePrefix = "Raster source cannot be read: ";
inline constexpr std::string_view kRasterTraceFailedPrefix = "Raster trace failed: ";
inline constexpr std::string_view kRasterCacheNotWritablePrefix = "Raster cache cannot be written: ";
inline constexpr std::string_view kRasterCacheWriteFailedPrefix = "Raster cache write failed: ";

// Preview-mesh cache: keys are the asset id, "|" and a stamp of the source.
inline constexpr char kPreviewKeySeparator = '|';
inline constexpr std::string_view kRasterKeyUnavailable = "unavailable";
// Raster previews are sampled nearest-neighbour down to at most this many pixels per side.
inline constexpr int32_t kRasterPreviewMaxSide = 96;
inline constexpr std::string_view kGlbExtensionLower = ".glb";
inline constexpr std::string_view kGlbExtensionUpper = ".GLB";
// nanosvg reads SVG user units as pixels at this resolution.
inline constexpr std::string_view kSvgUnits = "px";
inline constexpr float kSvgDotsPerInch = 96.0f;
// Curved SVG segments become line pieces no farther than this from the curve (SVG pixels), and
// no more than this many pieces per segment.
inline constexpr float kSvgFlatteningTolerance = 0.25f;
inline constexpr int kSvgMaxPiecesPerSegment = 64;
inline constexpr std::string_view kObjMaterialIdPrefix = "obj-material-";
inline constexpr std::string_view kObjMissingPrefix = "OBJ file is missing: ";
inline constexpr std::string_view kObjLoadFailedPrefix = "OBJ load failed: ";
inline constexpr std::string_view kObjNoEdges = "OBJ contains no drawable edges";
inline constexpr std::string_view kObjMaterialOutsidePrefix = "Material file is outside the model folder: ";
inline constexpr std::string_view kObjMaterialMissingPrefix = "Material file cannot be opened: ";
inline constexpr std::string_view kGltfLoadFailedPrefix = "glTF load failed: ";
inline constexpr std::string_view kObjNotUtf8 = "OBJ is not UTF-8 text";
inline constexpr std::string_view kGltfVersionOneUnsupported = "glTF 1.0 is not supported";
inline constexpr std::string_view kGltfDracoUnsupported = "Draco-compressed glTF is not supported";
inline constexpr std::string_view kGltfDracoExtension = "KHR_draco_mesh_compression";
// Bytes read from the start of an OBJ to tell wide text; the most JSON bytes read from a GLB to
// tell its version and required extensions before loading it.
inline constexpr std::size_t kObjTextProbeBytes = 4096;
inline constexpr uint32_t kGltfJsonProbeLimit = 64u << 20;
// The most node instances one glTF load walks (a node under several parents counts once per path).
inline constexpr std::size_t kGltfInstanceBudget = 65536;
inline constexpr std::string_view kGltfInstanceBudgetExceeded = "node instances exceed the budget of ";
inline constexpr std::string_view kGltfVertexBudgetExceeded = "vertices exceed the budget of ";
// A GLB holds at least its 12-byte header and one 8-byte chunk header, and starts with "glTF".
inline constexpr std::size_t kGlbMinimumBytes = 20;
inline constexpr std::string_view kGlbMagic = "glTF";
inline constexpr std::string_view kGlbTooShort = "GLB file is shorter than its header";
inline constexpr std::string_view kGlbBadMagic = "GLB file does not start with \"glTF\"";
inline constexpr std::string_view kGlbChunkPastEnd = "GLB chunk length runs past the end of the file";
inline constexpr std::string_view kGltfNoEdges = "glTF contains no drawable edges";
inline constexpr std::string_view kSvgLoadFailedPrefix = "SVG load failed: ";
inline constexpr std::string_view kSvgNoPaths = "SVG contains no drawable paths";
// Follows a loader's empty-mesh status when vertices were dropped: " (non-finite vertices dropped: 3)".
inline constexpr std::string_view kNonFiniteVerticesPrefix = " (non-finite vertices dropped: ";
inline constexpr std::string_view kNonFiniteVerticesSuffix = ")";
inline constexpr std::string_view kRasterLoadFailedPrefix = "Raster load failed: ";
inline constexpr std::string_view kProceduralInvalidPrefix = "Procedural asset definition is invalid: ";
inline constexpr std::string_view kProceduralOutdated = "Procedural cache is outdated; regenerating preview";
inline constexpr std::string_view kProceduralNoPreview = "Procedural asset has no generated preview yet";

// --- Asset scan and import ---

// Parts of log lines shared by the scan and the import.
inline constexpr std::string_view kMessageDetailSeparator = " | ";
inline constexpr std::string_view kExpectedPathSeparator = " | Expected: ";
// glTF manifests (as opposed to ".glb" files) carry external buffers and images; compared lower-cased.
inline constexpr std::string_view kGltfManifestExtension = ".gltf";

// Asset scan. Members of a depth sequence join its manifest's fingerprint after this separator.
inline constexpr std::string_view kFingerprintMemberSeparator = "|";
inline constexpr std::string_view kScanMissingAssetPrefix = "Missing asset: ";
inline constexpr std::string_view kScanDepthWarningPrefix = "Depth sequence ";
inline constexpr std::string_view kScanInvalidDepthPrefix = "Invalid depth sequence: ";
inline constexpr std::string_view kScanGltfFailedPrefix = "glTF dependency scan failed: ";
inline constexpr std::string_view kScanMissingGltfDependencyPrefix = "Missing glTF dependency: ";
inline constexpr std::string_view kScanNoGeneratorIdPrefix = "Procedural asset has no generatorId: ";
inline constexpr std::string_view kScanProceduralInvalidPrefix = "Procedural asset is invalid: ";
inline constexpr std::string_view kScanAssetChangedPrefix = "Asset changed: ";
inline constexpr std::string_view kScanAssetChangedSuffix =
    " | Renderer cache was kept; use Reload/Reimport when available";
inline constexpr std::string_view kScanCompleteLine = "Asset scan complete: no missing files";

// Asset import into <project folder>/assets; a taken name gets "_1", "_2", ... before its extension.
inline constexpr std::string_view kAssetIdPrefix = "asset";
inline constexpr std::string_view kUniqueNameSuffixSeparator = "_";
inline constexpr std::string_view kImportNotBoundError = "document is not bound to a project";
inline constexpr std::string_view kImportDepthFailedPrefix = "Depth sequence import failed: ";
inline constexpr std::string_view kImportUnsupportedPrefix = "Unsupported asset skipped: ";
inline constexpr std::string_view kImportGltfScanWarningPrefix = "glTF dependency scan: ";
inline constexpr std::string_view kImportMissingGltfDependencyPrefix = "Missing glTF dependency: ";
inline constexpr std::string_view kImportedGltfBundleInfo = "Imported glTF bundle: ";
inline constexpr std::string_view kImportedAssetInfo = "Imported asset: ";
// Material libraries travel with an imported OBJ when its "mtllib" lines name them inside its folder.
inline constexpr std::string_view kObjMaterialLibraryKeyword = "mtllib";
inline constexpr std::string_view kImportMaterialOutsidePrefix =
    "Material library outside the model folder skipped: ";
inline constexpr std::string_view kImportMissingMaterialPrefix = "Missing material library: ";
inline constexpr std::string_view kImportMaterialExistsPrefix =
    "Material library already in the assets folder, kept as it is: ";
inline constexpr std::string_view kAssetImportFailedPrefix = "Asset import failed: ";

// --- Audio ---

// Drift between the sound's cursor and the caller's clock tolerated without a seek, in seconds.
inline constexpr float kAudioSyncDriftToleranceSeconds = 0.12f;

// Most channels a sound file may have; miniaudio supports no more (a WAV declaring more is refused
// from its header before the decoder sees it).
inline constexpr uint32_t kAudioMaxChannels = 254;
inline constexpr std::string_view kAudioTooManyChannelsPrefix = "Sound file has more channels than supported: ";

// Frames read from the decoder per call while analysing a sound.
inline constexpr uint64_t kAudioDecodeChunkFrames = 4096;
inline constexpr uint64_t kAudioWaveformMaxColumns = 16384;

// Spectrogram: one FFT frame per column, centred on the column's sample.
inline constexpr size_t kAudioFftSize = 256;
inline constexpr uint64_t kAudioSamplesPerSpectrogramColumn = 128;
inline constexpr uint64_t kAudioSpectrogramMaxColumns = 4096;
inline constexpr size_t kAudioSpectrogramBands = 64;
// Magnitudes are divided by the FFT size and scaled by 24 before log1p.
inline constexpr float kAudioSpectrumLevelScale = 24.0f / 256.0f;
// A spectrogram whose value range is at most this is flat and becomes all zeros.
inline constexpr float kAudioSpectrumNormalisationFloor = 0.0001f;

// --- Asset Library filters ---

inline constexpr std::string_view kAssetFilterTypePrefix = "type:";
inline constexpr std::string_view kAssetFilterGeneratorPrefix = "generator:";
inline constexpr const char* kWhitespaceCharacters = " \t\n\v\f\r";

} // namespace kavro_engine

#pragma once

// Fixed texts and numbers of assets and media. Each section belongs to one concept family.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Preview meshes, mesh finishing, raster tracing, glTF conversion ---

// --- Depth sequences ---

// --- Preview-mesh cache, raster trace cache, glTF dependency scan ---

// --- Asset scan and import ---

// --- Audio ---

// Drift between the sound's cursor and the caller's clock tolerated without a seek, in seconds.
inline constexpr float kAudioSyncDriftToleranceSeconds = 0.12f;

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

} // namespace kavro_engine

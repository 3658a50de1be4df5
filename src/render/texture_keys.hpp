#pragma once

// The keys under which the renderer's textures live in the one texture-cache key space. Numbers
// in keys are plain decimal.

#include "document/value_types.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

// "gltf-model:" + asset id + ":" + generation + ":material:" + index + ":" + texture name + ":srgb".
std::string materialTextureKey(std::string_view assetId, uint64_t generation, uint32_t materialIndex,
                               std::string_view textureName);
// The same written over `key` (its memory kept).
void writeMaterialTextureKey(std::string& key, std::string_view assetId, uint64_t generation, uint32_t materialIndex,
                             std::string_view textureName);
// A hand picture combined with its alpha picture: colour asset id + "::alpha::" + mask asset id.
std::string alphaTextureKey(std::string_view colorAssetId, std::string_view maskAssetId);
// "preset-thumbnail:" + the lexically normal path.
std::string presetThumbnailKey(const std::filesystem::path& file);

// lroundf(clamp(cutoff, 0, 1) x 1000000): the part of a colour key that the cutoff decides.
int64_t depthCutoffKey(float rgbBackgroundCutoff);
// The sequence part of a preloaded frame's keys: the lexically normal manifest path, "@" and the
// frames' signature hash. Every asset naming the same manifest shares the sequence's textures, and a
// sequence whose files changed gets textures of its own.
std::string preloadedDepthSequenceKey(const std::filesystem::path& manifestPath, uint64_t signatureHash);
// Preloaded frames, one texture per sequence frame: "__depth_sequence:" + sequence key + ":frame:" +
// index + ":field", or + ":color:" + cutoff key.
std::string preloadedDepthFieldKey(std::string_view sequenceKey, uint32_t frameIndex);
std::string preloadedDepthColorKey(std::string_view sequenceKey, uint32_t frameIndex, int64_t cutoffKey);
// Per-frame textures of a layer, one per frame slot (slot mod 3): "__depth_sequence:" + layer id +
// ":" + slot + ":field" or ":color".
std::string frameDepthFieldKey(std::string_view layerId, uint32_t frameSlot);
std::string frameDepthColorKey(std::string_view layerId, uint32_t frameSlot);
// Content stamp of a per-frame colour texture: the frame signature XOR cutoff key x the 64-bit
// golden-ratio constant (wrapping), so that a new cutoff uploads again.
uint64_t depthColorStamp(uint64_t frameSignature, int64_t cutoffKey);

} // namespace kavro_engine

// Texture-cache keys of the renderer's textures.

#include "render/texture_keys.hpp"

#include "document/utf8_path.hpp"
#include "render/render_constants.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

namespace kavro_engine {

namespace {

// Preload and frame preparation: texture keys and error texts.
constexpr std::string_view kMaterialTextureKeyPrefix = "gltf-model:";
constexpr std::string_view kMaterialTextureKeyMaterial = ":material:";
constexpr std::string_view kMaterialTextureKeySuffix = ":srgb";
// Nothing escapes this separator inside the ids. The pair reads colour first, so swapping the two
// assets gives a different key.
constexpr std::string_view kAlphaTextureKeyJoin = "::alpha::";
constexpr std::string_view kPresetThumbnailKeyPrefix = "preset-thumbnail:";
constexpr std::string_view kDepthTextureKeyPrefix = "__depth_sequence:";
constexpr std::string_view kDepthTextureKeyFrame = ":frame:";
constexpr std::string_view kDepthTextureKeyField = ":field";
constexpr std::string_view kDepthTextureKeyColor = ":color";
// Slots wrap at this count when a per-frame key is made: slot 4 gets the keys of slot 1.
constexpr uint32_t kDepthTextureSlotCount = 3;
constexpr float kDepthCutoffKeyScale = 1000000.0f;
// Odd, so multiplying by it modulo 2^64 maps different cutoff keys to different products.
constexpr uint64_t kGoldenRatio64 = 0x9E3779B97F4A7C15ull;

} // namespace

std::string alphaTextureKey(std::string_view colorAssetId, std::string_view maskAssetId)
{
    std::string key(colorAssetId);
    key += kAlphaTextureKeyJoin;
    key += maskAssetId;
    return key;
}

// Builds the key through writeMaterialTextureKey, so both forms stay identical and either finds
// the other's cache entry.
std::string materialTextureKey(std::string_view assetId, uint64_t generation, uint32_t materialIndex,
                               std::string_view textureName)
{
    std::string key;
    writeMaterialTextureKey(key, assetId, generation, materialIndex, textureName);
    return key;
}

// The old content of key is overwritten first, so assetId and textureName must not be views into
// key. Asset "a", generation 2, index 0 and texture "base" give
// "gltf-model:a:2:material:0:base:srgb"; a new generation therefore gets an entry of its own.
void writeMaterialTextureKey(std::string& key, std::string_view assetId, uint64_t generation, uint32_t materialIndex,
                             std::string_view textureName)
{
    // Numbers go through to_chars: a key kept by the caller is rewritten without allocating.
    std::array<char, 24> digits{};
    // The largest 64-bit value has 20 digits, so the 24 characters always suffice and the error
    // code needs no check.
    const auto appendNumber = [&](uint64_t value) {
        const std::to_chars_result end = std::to_chars(digits.data(), digits.data() + digits.size(), value);
        key.append(digits.data(), end.ptr);
    };
    key.assign(kMaterialTextureKeyPrefix);
    key += assetId;
    key += ':';
    appendNumber(generation);
    key += kMaterialTextureKeyMaterial;
    appendNumber(materialIndex);
    key += ':';
    key += textureName;
    key += kMaterialTextureKeySuffix;
}

// Normalising works on the text alone, without touching the disk: "a/./b.png" and "a/x/../b.png"
// share one key, but links are not resolved.
std::string presetThumbnailKey(const std::filesystem::path& file)
{
    return std::string(kPresetThumbnailKeyPrefix) + pathToUtf8(file.lexically_normal());
}

// Whole steps give a value that can be compared exactly and printed in a key: 0.25 becomes 250000,
// and anything above 1 becomes 1000000.
int64_t depthCutoffKey(float rgbBackgroundCutoff)
{
    return static_cast<int64_t>(std::lroundf(std::clamp(rgbBackgroundCutoff, 0.0f, 1.0f) * kDepthCutoffKeyScale));
}

std::string preloadedDepthSequenceKey(const std::filesystem::path& manifestPath, uint64_t signatureHash)
{
    return pathToUtf8(manifestPath.lexically_normal()) + "@" + std::to_string(signatureHash);
}

// The cutoff takes no part, so colour textures of different cutoffs go with the same field
// texture.
std::string preloadedDepthFieldKey(std::string_view sequenceKey, uint32_t frameIndex)
{
    std::string key(kDepthTextureKeyPrefix);
    key += sequenceKey;
    key += kDepthTextureKeyFrame;
    key += std::to_string(frameIndex);
    key += kDepthTextureKeyField;
    return key;
}

// Each cutoff gets its own entry here, unlike frameDepthColorKey, whose key stays the same and
// relies on depthColorStamp to show a changed cutoff.
std::string preloadedDepthColorKey(std::string_view sequenceKey, uint32_t frameIndex, int64_t cutoffKey)
{
    std::string key(kDepthTextureKeyPrefix);
    key += sequenceKey;
    key += kDepthTextureKeyFrame;
    key += std::to_string(frameIndex);
    key += kDepthTextureKeyColor;
    key += ':';
    key += std::to_string(cutoffKey);
    return key;
}

namespace {

// Layer "L" in slot 4 with suffix ":field" gives "__depth_sequence:L:1:field".
std::string frameDepthKey(std::string_view layerId, uint32_t frameSlot, std::string_view suffix)
{
    std::string key(kDepthTextureKeyPrefix);
    key += layerId;
    key += ':';
    key += std::to_string(frameSlot % kDepthTextureSlotCount);
    key += suffix;
    return key;
}

} // namespace

std::string frameDepthFieldKey(std::string_view layerId, uint32_t frameSlot)
{
    return frameDepthKey(layerId, frameSlot, kDepthTextureKeyField);
}

std::string frameDepthColorKey(std::string_view layerId, uint32_t frameSlot)
{
    return frameDepthKey(layerId, frameSlot, kDepthTextureKeyColor);
}

// For one frame signature, two different cutoff keys always give different stamps; cutoff key 0
// leaves the signature as it is.
uint64_t depthColorStamp(uint64_t frameSignature, int64_t cutoffKey)
{
    return frameSignature ^ (static_cast<uint64_t>(cutoffKey) * kGoldenRatio64);
}

} // namespace kavro_engine

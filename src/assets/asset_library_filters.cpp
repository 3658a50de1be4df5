// The Asset Library's filter chips and row text helpers.

#include "assets/asset_library_filters.hpp"

#include "assets/assets_constants.hpp"
#include "document/utf8_path.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/procedural_generator_registry.hpp"

#include <set>

namespace kavro_engine {

namespace {

// Builds the filter chips, tests assets against a chip's key and shortens text for display. Chips
// and the match test are tied together by the key string alone: one table supplies the "type:"
// keys and the kinds they accept, and the generator prefix put before an id when its chip is built
// is cut off again when the key is matched. Nothing is kept between calls, so a chip list shows
// the project and registry as they were when it was built.
constexpr std::string_view kAssetFilterGeneratorPrefix = "generator:";
constexpr const char* kWhitespaceCharacters = " \t\n\v\f\r";

struct KindChip {
    std::string_view key;
    std::string_view label;
    Color4 color;
    AssetKind kind;
    AssetKind alsoKind; // a second kind of the same group, or the first again
};

// Row order is the order of the chips. Only the audio row joins two different kinds, so its one
// key accepts both Wav and Mp3.
constexpr KindChip kKindChips[] = {
    {"type:obj", "OBJ", {0.25f, 0.48f, 0.78f, 1.0f}, AssetKind::Obj, AssetKind::Obj},
    {"type:gltf", "GLTF", {0.35f, 0.55f, 0.78f, 1.0f}, AssetKind::Gltf, AssetKind::Gltf},
    {"type:image", "IMAGE", {0.24f, 0.65f, 0.58f, 1.0f}, AssetKind::Raster, AssetKind::Raster},
    {"type:svg", "SVG", {0.64f, 0.38f, 0.62f, 1.0f}, AssetKind::Svg, AssetKind::Svg},
    {"type:audio", "AUDIO", {0.72f, 0.47f, 0.26f, 1.0f}, AssetKind::Wav, AssetKind::Mp3},
    {"type:depth", "DEPTH", {0.18f, 0.66f, 0.82f, 1.0f}, AssetKind::DepthSequence, AssetKind::DepthSequence},
    {"type:procedural", "PROCEDURAL", {0.82f, 0.38f, 0.24f, 1.0f}, AssetKind::Procedural, AssetKind::Procedural},
    {"type:other", "OTHER", {0.48f, 0.48f, 0.48f, 1.0f}, AssetKind::Unknown, AssetKind::Unknown},
};

constexpr Color4 kGeneratorChipColors[] = {
    {0.78f, 0.32f, 0.30f, 1.0f},
    {0.70f, 0.40f, 0.72f, 1.0f},
    {0.40f, 0.62f, 0.36f, 1.0f},
    {0.76f, 0.58f, 0.24f, 1.0f},
};

std::string asciiUppercase(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

} // namespace

std::vector<AssetFilterChip> buildAssetFilterChips(const Project& project,
                                                   const ProceduralGeneratorRegistry* generators)
{
    std::vector<AssetFilterChip> chips;
    for (const KindChip& chip : kKindChips)
        chips.push_back({std::string(chip.key), std::string(chip.label), chip.color});

    // std::string orders by unsigned bytes.
    std::set<std::string> generatorIds;
    if (generators) {
        for (const ProceduralGeneratorDescriptor& descriptor : generators->list()) {
            if (!descriptor.id.empty()) generatorIds.insert(descriptor.id);
        }
    }
    // Ids held by the project's assets are added too, so an asset whose generator is not
    // registered, or a call with a null registry, still gets its chip.
    for (const AssetRecord& asset : project.assets) {
        if (asset.type == AssetKind::Procedural && !asset.generatorId.empty()) generatorIds.insert(asset.generatorId);
    }
    std::size_t index = 0;
    for (const std::string& id : generatorIds) {
        // The colour follows the id's place in the sorted set: the fifth id has index 4, and 4 % 4
        // = 0 gives it the first colour again. A new id that sorts earlier shifts the colours of
        // those after it.
        const Color4 color = kGeneratorChipColors[index % std::size(kGeneratorChipColors)];
        // Only the label is upper-cased. The key keeps the id's own letters because
        // assetMatchesFilterKey compares them exactly.
        chips.push_back({std::string(kAssetFilterGeneratorPrefix) + id, asciiUppercase(id), color});
        ++index;
    }
    return chips;
}

bool assetMatchesFilterKey(const AssetRecord& asset, std::string_view key)
{
    if (key.starts_with(kAssetFilterGeneratorPrefix)) {
        return asset.type == AssetKind::Procedural &&
               asset.generatorId == key.substr(kAssetFilterGeneratorPrefix.size());
    }
    for (const KindChip& chip : kKindChips) {
        if (chip.key == key) return asset.type == chip.kind || asset.type == chip.alsoKind;
    }
    return true;
}

std::string presetDisplayName(const std::filesystem::path& path)
{
    const std::string fileName = pathToUtf8(path.filename());
    // The suffix has two dots, so it is cut as a whole: stem() would turn "wave.kavro-preset.json"
    // into "wave.kavro-preset", not "wave".
    if (fileName.ends_with(kProceduralPresetSuffix))
        return fileName.substr(0, fileName.size() - kProceduralPresetSuffix.size());
    return pathToUtf8(path.stem());
}

std::string trimWhitespace(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(kWhitespaceCharacters);
    if (first == std::string_view::npos) return {};
    const std::size_t last = text.find_last_not_of(kWhitespaceCharacters);
    // For " a b " first is 1 and last is 3, so 3 - 1 + 1 = 3 characters remain and the inner blank
    // stays.
    return std::string(text.substr(first, last - first + 1));
}

} // namespace kavro_engine

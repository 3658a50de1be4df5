#pragma once

// The editor of a generator's parameter object (a JSON object per asset, preset or draft) and the
// 64-bit seed field of the procedural sections. The tree generator's simplified rows, its shape
// options, its Randomise table and the imported Arbaro species' keys are data below; the drawing
// functions and the randomisers read them, so a row is described once.

#include "editor/core/editor_constants.hpp"
#include "editor/core/name_field.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace kavro_engine {

enum class TreeRowKind { Int, Float, Option };

// One row of the simplified tree editor; heading is drawn before the row when not null. A missing
// key shows the value the generator takes for it (a key the generator does not read: the value of a
// new asset; an option row shows defaultOption), and nothing is written until the row is edited.
struct TreeParameterRow {
    const char* heading;
    const char* label;
    const char* key;
    TreeRowKind kind;
    float min;
    float max;
    const char* defaultOption;
};

struct TreeShapeOption {
    const char* key;
    const char* label;
};

// One entry of the tree's Randomise: an int or float drawn uniformly in [min, max] (ints in the
// closed range), or one of the choices.
struct TreeRandomiseEntry {
    const char* key;
    TreeRowKind kind;
    float min;
    float max;
    std::span<const char* const> choices;
};

std::span<const TreeParameterRow> simplifiedTreeRows();   // 43 rows in drawing order
std::span<const TreeShapeOption> treeShapeOptions();      // the 8 options of both option rows
std::span<const TreeRandomiseEntry> treeRandomiseTable(); // 43 entries
std::span<const char* const> importedGeneralKeys();       // Arbaro's general numbers, in order
std::span<const char* const> importedPruningKeys();       // pruning and trunk numbers

// The combo's preview: the label of the option whose key is current, else the default key itself.
const char* treeShapePreview(const std::string& current, const char* defaultKey);

// A new simplified tree object of exactly the Randomise table's keys.
nlohmann::json randomSimplifiedTree(std::mt19937& engine);
// Randomises an imported species in place: scale, ratio, leaves and per level the down angle,
// rotation and length (level 0 keeps 0, 0, 1); every other member stays.
void randomiseImportedSpecies(nlohmann::json& species, std::mt19937& engine);
// The die of an imported integer: v - spread + (word mod (2 spread + 1)) with spread max(|v| / 4, 1),
// within -100000..100000.
int64_t randomiseImportedInteger(int64_t value, unsigned int randomWord);
// The range the die of an imported float draws from: v +- max(|v| / 4, 0.1) within -100000..100000.
std::pair<float, float> importedFloatDieRange(float value);

// The text generator's Text field: filled from the parameters of the item shown, it lasts between
// frames so that its restore count does.
using ParameterTextField = NameField<kParameterTextBufferBytes>;

// Draws the parameters of the generator; true when a parameter changed this frame. beforeChange runs
// right before a die or Randomise writes; plain field edits do not call it. Ids live under idScope.
// `ownerId` names the item the parameters belong to (an asset, the draft, a preset): the Text field
// writes only to it, and an edit under way ends when the editor comes to show another item.
bool drawGeneratorParameters(const std::string& generatorId, nlohmann::json& parameters, const char* idScope,
                             bool allowRandomise, const std::function<void()>& beforeChange,
                             ParameterTextField& textField, std::string_view ownerId);

// An unsigned 64-bit seed field with a die ("<id>_randomise"); true when the seed changed.
bool drawSeedField(const char* id, uint64_t* seed, const std::function<void()>& beforeChange);

} // namespace kavro_engine

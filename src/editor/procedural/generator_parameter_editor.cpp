// drawGeneratorParameters and drawSeedField: the tree's simplified and imported-species editors, the
// text generator's rows, and the tables they are drawn from.

#include "editor/procedural/generator_parameter_editor.hpp"

#include "document/text_utils.hpp"
#include "editor/core/panels_constants.hpp"
#include "editor/procedural/procedural_files.hpp"
#include "editor/widgets/line_flow.hpp"
#include "editor/widgets/name_field_input.hpp"
#include "editor/widgets/number_input.hpp"
#include "editor/widgets/scope_guards.hpp"
#include "editor/widgets/smart_numeric.hpp"
#include "procedural/generator_parameter_defaults.hpp"
#include "procedural/procedural_constants.hpp"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kavro_engine {

namespace {

// Draws ImGui rows that edit a generator's JSON parameters in place and reports through a bool
// whether something changed this frame. The entry point fills one RowLayout with the label column,
// defaults and callback, and passes it through the tree or text drawer to the row functions, which
// write back only on a change. A tree with an "arbaro" member gets its own rows, limited to keys
// it already holds. Dice and Randomise buttons call beforeChange before storing what they drew;
// drags and typed edits are reported only by the returned flag.
constexpr const char* kArbaroKey = "arbaro";
constexpr const char* kLevelParamsKey = "levelParams";
constexpr const char* kLeafShapeKey = "LeafShape";
constexpr const char* kTextKey = "text";
constexpr const char* kTextLabel = "Text";
constexpr const char* kRandomiseButton = "Randomise";
constexpr const char* kImportedSpeciesText = "Imported Arbaro 1.9.9 species";
constexpr const char* kImportedGeneralHeading = "General";
constexpr const char* kImportedPruningHeading = "Pruning / trunk";
constexpr const char* kImportedLevelsHeading = "Levels";
constexpr const char* kTextGlyphSourceText = "DEZ table glyph source from make_text_mesh.py.";
constexpr const char* kParameterEditorMissingText = "Parameter editor for this generator is not implemented yet.";
constexpr float kIntDragSpeed = 0.05f;
constexpr float kFloatDragSpeed = 0.01f;
// Whole numbers, because the integer rows cast these same limits to int and the integer die casts
// them to int64_t.
constexpr float kImportedNumberMin = -100000.0f;
constexpr float kImportedNumberMax = 100000.0f;
// Includes the terminating zero, so the field holds at most 63 bytes of text.
constexpr std::size_t kLeafShapeBufferSize = 64;

using json = nlohmann::json;

constexpr TreeRowKind I = TreeRowKind::Int;
constexpr TreeRowKind F = TreeRowKind::Float;
constexpr TreeRowKind O = TreeRowKind::Option;

// Rows are drawn in this order, and a non-null heading starts a new section above its row. The
// limits of Int rows are cast to int, so they must be whole numbers. The minimum is also what a
// row shows when neither the parameters nor the defaults hold its key. Option rows ignore both
// limits and use the last column as their fallback.
constexpr TreeParameterRow kTreeRows[] = {
    {nullptr, "Levels", "levels", I, 1, 4, nullptr},
    {nullptr, "Branches / level", "branchesPerLevel", I, 1, 32, nullptr},
    {nullptr, "Segments / branch", "segmentsPerBranch", I, 2, 32, nullptr},
    {nullptr, "Length", "length", F, 0.1f, 10, nullptr},
    {nullptr, "Branch angle", "branchAngle", F, 0, 89, nullptr},
    {nullptr, "Taper", "taper", F, 0.05f, 2.8f, nullptr},
    {"Trunk shape", "Lobes", "lobes", I, 0, 16, nullptr},
    {nullptr, "Base splits", "baseSplits", I, 0, 8, nullptr},
    {nullptr, "Smooth", "smooth", F, 0, 1, nullptr},
    {nullptr, "Flare", "flare", F, -1, 4, nullptr},
    {nullptr, "Branch ratio", "ratio", F, 0.001f, 0.124f, nullptr},
    {nullptr, "Ratio power", "ratioPower", F, -3.9f, 3.9f, nullptr},
    {nullptr, "Attraction up", "attractionUp", F, -10, 10, nullptr},
    {nullptr, "Trunk radius", "trunkRadius", F, 0.05f, 4, nullptr},
    {nullptr, "Radius variation", "trunkRadiusVariation", F, 0, 1, nullptr},
    {"Crown shaping", "Prune ratio", "pruneRatio", F, 0, 1, nullptr},
    {nullptr, "Prune width", "pruneWidth", F, 0, 1, nullptr},
    {nullptr, "Prune width peak", "pruneWidthPeak", F, 0, 1, nullptr},
    {nullptr, "Prune power low", "prunePowerLow", F, 0, 10, nullptr},
    {nullptr, "Prune power high", "prunePowerHigh", F, 0, 10, nullptr},
    {"Branch levels", "Density falloff", "branchDensityFalloff", F, 0.25f, 1, nullptr},
    {nullptr, "Length falloff", "branchLengthFalloff", F, 0.25f, 1, nullptr},
    {nullptr, "Distribution", "branchDistribution", F, 0, 1, nullptr},
    {nullptr, "Rotation", "branchRotation", F, -360, 360, nullptr},
    {nullptr, "Rotation variation", "branchRotationVariation", F, 0, 180, nullptr},
    {nullptr, "Down angle", "branchDownAngle", F, -90, 90, nullptr},
    {nullptr, "Down angle variation", "branchDownAngleVariation", F, 0, 90, nullptr},
    {nullptr, "Curve", "branchCurve", F, -180, 180, nullptr},
    {nullptr, "Curve variation", "branchCurveVariation", F, 0, 180, nullptr},
    {nullptr, "Curve back", "branchCurveBack", F, -180, 180, nullptr},
    {nullptr, "Length variation", "branchLengthVariation", F, 0, 1, nullptr},
    {nullptr, "Split angle variation", "splitAngleVariation", F, 0, 90, nullptr},
    {nullptr, "Segment splits", "segmentSplits", F, 0, 1, nullptr},
    {"Leaves", "Leaf count", "leafCount", I, 0, 2000, nullptr},
    {nullptr, "Leaf size", "leafSize", F, 0.001f, 2, nullptr},
    {nullptr, "Shape", "shape", O, 0, 0, "conical"},
    {nullptr, "Leaf distribution", "leafDistribution", O, 0, 0, "spherical"},
    {nullptr, "Base size", "baseSize", F, 0, 1, nullptr},
    {nullptr, "Leaf quality", "leafQuality", F, 0.01f, 1, nullptr},
    {nullptr, "Leaf bend", "leafBend", F, 0, 1, nullptr},
    {nullptr, "Leaf width", "leafScaleX", F, 0.05f, 3, nullptr},
    {nullptr, "Leaf stem length", "leafStemLength", F, -1, 1, nullptr},
    {nullptr, "Lobe depth", "lobeDepth", F, 0, 1, nullptr},
};

// The first column is what the JSON stores and the second is only shown, so a label can change
// freely while a changed key no longer matches values already stored. The shape and
// leafDistribution rows share this list.
constexpr TreeShapeOption kShapeOptions[] = {
    {"conical", "Conical"},
    {"spherical", "Spherical"},
    {"hemispherical", "Hemispherical"},
    {"cylindrical", "Cylindrical"},
    {"tapered_cylindrical", "Tapered cylindrical"},
    {"flame", "Flame"},
    {"inverse_conical", "Inverse conical"},
    {"tend_flame", "Tend flame"},
};

// What a draw for the whole tree may choose. Each entry must also be a key in kShapeOptions, or
// the combo finds no label for it.
constexpr const char* kRandomShapes[] = {"conical", "spherical", "hemispherical", "cylindrical", "tapered_cylindrical"};
constexpr const char* kRandomLeafDistributions[] = {"spherical", "hemispherical", "cylindrical", "flame"};

// Covers the same keys as kTreeRows, each range lying inside its row's limits: levels is drawn
// from 2 to 4 while its row allows 1 to 4. The draw replaces the whole parameter object, so a row
// added there without an entry here loses its stored value on Randomise.
constexpr TreeRandomiseEntry kRandomise[] = {
    {"levels", I, 2, 4, {}},
    {"branchesPerLevel", I, 3, 10, {}},
    {"segmentsPerBranch", I, 6, 18, {}},
    {"length", F, 0.45f, 1.3f, {}},
    {"branchAngle", F, 18, 42, {}},
    {"taper", F, 0.45f, 1.4f, {}},
    {"leafCount", I, 20, 120, {}},
    {"leafSize", F, 0.06f, 0.18f, {}},
    {"shape", O, 0, 0, kRandomShapes},
    {"leafDistribution", O, 0, 0, kRandomLeafDistributions},
    {"baseSize", F, 0.15f, 0.45f, {}},
    {"leafQuality", F, 0.65f, 1, {}},
    {"leafBend", F, 0, 0.6f, {}},
    {"lobeDepth", F, 0, 0.25f, {}},
    {"lobes", I, 0, 8, {}},
    {"baseSplits", I, 0, 3, {}},
    {"smooth", F, 0.45f, 0.95f, {}},
    {"flare", F, -0.15f, 1.2f, {}},
    {"ratio", F, 0.025f, 0.09f, {}},
    {"ratioPower", F, -0.6f, 0.8f, {}},
    {"attractionUp", F, -2, 3, {}},
    {"pruneRatio", F, 0, 0.35f, {}},
    {"pruneWidth", F, 0, 0.8f, {}},
    {"pruneWidthPeak", F, 0, 0.85f, {}},
    {"prunePowerLow", F, 0, 3, {}},
    {"prunePowerHigh", F, 0, 3, {}},
    {"trunkRadius", F, 0.75f, 1.5f, {}},
    {"trunkRadiusVariation", F, 0, 0.25f, {}},
    {"leafScaleX", F, 0.65f, 1.5f, {}},
    {"leafStemLength", F, -0.05f, 0.15f, {}},
    {"branchDensityFalloff", F, 0.65f, 0.95f, {}},
    {"branchLengthFalloff", F, 0.65f, 0.9f, {}},
    {"branchDistribution", F, 0.35f, 0.85f, {}},
    {"branchRotation", F, 90, 180, {}},
    {"branchRotationVariation", F, 0, 35, {}},
    {"branchDownAngle", F, 20, 60, {}},
    {"branchDownAngleVariation", F, 0, 25, {}},
    {"branchCurve", F, -25, 25, {}},
    {"branchCurveVariation", F, 0, 20, {}},
    {"branchCurveBack", F, -15, 15, {}},
    {"branchLengthVariation", F, 0, 0.3f, {}},
    {"splitAngleVariation", F, 0, 20, {}},
    {"segmentSplits", F, 0, 0.25f, {}},
};

// Sets the order of the rows, not which keys must exist: a key the species lacks gets no row.
// LeafShape is left out because it is edited as text by a row of its own.
constexpr const char* kImportedGeneralKeys[] = {
    "Shape",        "Levels",      "Scale",    "ScaleV",      "BaseSize",  "Ratio",      "RatioPower",
    "Lobes",        "LobeDepth",   "Flare",    "Leaves",      "LeafScale", "LeafScaleX", "LeafStemLen",
    "AttractionUp", "LeafQuality", "LeafBend", "LeafDistrib", "Smooth"};
constexpr const char* kImportedPruningKeys[] = {"PruneRatio",     "PruneWidth", "PruneWidthPeak", "PrunePowerLow",
                                                "PrunePowerHigh", "0Scale",     "0ScaleV",        "0BaseSplits"};

struct TextRow {
    const char* label;
    const char* key;
    float min;
    float max;
};
constexpr TextRow kTextRows[] = {{"Font size", "fontSize", 0.05f, 20},
                                 {"Letter spacing", "letterSpacing", -2, 10},
                                 {"Line spacing", "lineSpacing", 0.5f, 4},
                                 {"Corner cut", "cornerCut", 0, 0.45f}};

// ----- Reading and writing the object -----

double numberOr(const json& object, const char* key, double fallback)
{
    // A value of the wrong type counts as missing, so get never sees something it cannot convert.
    // Integers and floats both pass is_number.
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number()) return fallback;
    return it->get<double>();
}

int intFromDouble(double value)
{
    // Out-of-range values would make the conversion undefined; the rows clamp anyway.
    constexpr double lo = std::numeric_limits<int>::min();
    // Both int limits are exact in a double, so a clamped value fits the cast.
    constexpr double hi = std::numeric_limits<int>::max();
    // NaN compares false with both limits, so clamp would hand it on to the cast, which is
    // undefined for it.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(value, lo, hi));
}

std::string stringOr(const json& object, const char* key, const char* fallback)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
}

// What a row shows for a missing key: the value the generator takes for it; for a key no generator
// reads, the value a new asset starts with. Built once per generator, not per frame.
json rowDefaultsOf(std::string_view generatorId)
{
    json defaults = defaultProceduralParameters(generatorId);
    // update overwrites keys that both tables hold, so the order matters: the built-in value wins
    // and the table loaded first only fills the gaps.
    defaults.update(builtInParameterDefaults(generatorId));
    return defaults;
}

const json& rowDefaults(const std::string& generatorId)
{
    // The statics live until the program ends, which lets RowLayout keep a plain pointer to the
    // result. An unknown generator gets the empty object, so its lookups fall through to the
    // caller's last value.
    static const json tree = rowDefaultsOf(kTreeGeneratorId);
    static const json text = rowDefaultsOf(kTextGeneratorId);
    static const json none = json::object();
    if (generatorId == kTreeGeneratorId) return tree;
    if (generatorId == kTextGeneratorId) return text;
    return none;
}

// The Arbaro defaults name "Shape" also as an option; the imported editor reads numbers only.
float importedFloat(const json& value)
{
    return value.is_number_float() ? static_cast<float>(value.get<double>()) : kImportedNumberMin;
}

std::mt19937_64& seedEngine()
{
    // One engine per thread, seeded on first use; later presses of the die continue its sequence.
    // Its 64-bit output fills the whole seed.
    thread_local std::mt19937_64 engine(std::random_device{}());
    return engine;
}

// ----- Row layout -----

struct RowLayout {
    // The x position, measured inside the window, where fields start.
    float labelColumn = 0.0f;
    bool allowRandomise = false;
    const json* defaults = nullptr; // rowDefaults of the generator
    // Points at the caller's function, so a layout must not outlive the draw call that built it.
    // Either the pointer or the function may be empty; both are tested before the call.
    const std::function<void()>* beforeChange = nullptr;

    void label(const char* text) const
    {
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted(text);
        // A label wider than the column (a long one, or a large font) pushes its field right
        // instead of running under it.
        const float labelEnd = ImGui::GetItemRectMax().x - ImGui::GetWindowPos().x + ImGui::GetScrollX();
        // labelEnd was turned from screen to window coordinates, scroll included, to match what
        // SameLine takes. With a column at 120 and a spacing of 8, a label ending at 112 still
        // uses the column, while one ending at 113 pushes its field right.
        if (labelEnd + ImGui::GetStyle().ItemSpacing.x > labelColumn)
            ImGui::SameLine();
        else
            ImGui::SameLine(labelColumn);
    }

    void fieldWidth(bool withDie) const
    {
        // With 200 pixels available, a frame height of 20 and a spacing of 8, a field followed by
        // a die gets 172.
        float width = ImGui::GetContentRegionAvail().x;
        if (withDie) width -= ImGui::GetFrameHeight() + ImGui::GetStyle().ItemSpacing.x;
        // ImGui reads zero as the default width and a negative width as a distance from the right
        // edge, so a narrow window must not let the value fall below 1.
        ImGui::SetNextItemWidth(std::max(width, 1.0f));
    }

    // The number a row shows while its key is missing; `last` when neither table has the key.
    double shownDefault(const char* key, double last) const { return numberOr(*defaults, key, last); }

    // The die after a field; true when pressed, with beforeChange already called.
    bool die(const std::string& id) const
    {
        ImGui::SameLine();
        if (!SmartNumeric::randomiseButton(id.c_str())) return false;
        // The rows store the drawn value only after this method returns, so the callback still
        // finds the parameters without it.
        if (beforeChange && *beforeChange) (*beforeChange)();
        return true;
    }
};

float labelColumnHere()
{
    // Measures the reference text in the current font, so the column grows with the font size. It
    // is taken once from the cursor position, so rows indented inside a level node keep the same
    // field column.
    return ImGui::GetCursorPosX() + ImGui::CalcTextSize(kParameterLabelColumnText).x + kParameterLabelColumnGap;
}

bool intRow(const RowLayout& layout, json& parameters, const char* label, const char* key, int min, int max)
{
    layout.label(label);
    // Tries the stored value, then the generator's default, then the row's minimum. A default is
    // only shown: the key stays absent from the JSON until the user changes the row.
    int value = intFromDouble(numberOr(parameters, key, layout.shownDefault(key, min)));
    const std::string id = std::string("##") + key;
    layout.fieldWidth(layout.allowRandomise);
    bool changed = NumberInput::dragInt(id.c_str(), value, kIntDragSpeed, min, max, "%d");
    if (changed) parameters[key] = value;
    if (layout.allowRandomise && layout.die(id + "_randomise")) {
        // Both ends can be drawn: for Levels, 1 to 4, the span is 4, the remainder runs from 0 to
        // 3 and the result from 1 to 4. max must not be below min, or the span could reach zero
        // and the remainder would be undefined.
        const int span = max - min + 1;
        parameters[key] = min + std::rand() % span;
        changed = true;
    }
    return changed;
}

bool floatRow(const RowLayout& layout, json& parameters, const char* label, const char* key, float min, float max)
{
    layout.label(label);
    float value = static_cast<float>(numberOr(parameters, key, layout.shownDefault(key, min)));
    const std::string id = std::string("##") + key;
    layout.fieldWidth(layout.allowRandomise);
    bool changed = NumberInput::dragFloat(id.c_str(), value, kFloatDragSpeed, min, max, "%.3f");
    // Writing only on a change keeps the stored double exact; otherwise merely showing the row
    // would round it to float.
    if (changed) parameters[key] = static_cast<double>(value);
    if (layout.allowRandomise && layout.die(id + "_randomise")) {
        SmartNumeric::makeUniformRandomiser(min, max)(value);
        parameters[key] = static_cast<double>(value);
        changed = true;
    }
    return changed;
}

bool optionRow(const RowLayout& layout, json& parameters, const char* label, const char* key, const char* fallback)
{
    layout.label(label);
    // The fallback comes from the row itself, not from the defaults table. It is also passed to
    // the preview, which shows it for a stored key that the list does not know.
    const std::string current = stringOr(parameters, key, fallback);
    const std::string id = std::string("##") + key;
    ImGui::SetNextItemWidth(-1.0f);
    // ImGui wants EndCombo only after a BeginCombo that returned true, so a closed combo leaves
    // here.
    if (!ImGui::BeginCombo(id.c_str(), treeShapePreview(current, fallback))) return false;
    bool changed = false;
    for (const TreeShapeOption& option : kShapeOptions) {
        if (ImGui::Selectable(option.label, current == option.key)) {
            parameters[key] = option.key;
            changed = true;
        }
    }
    ImGui::EndCombo();
    return changed;
}

// ----- Tree -----

bool drawSimplifiedTree(const RowLayout& layout, json& parameters)
{
    bool changed = false;
    for (const TreeParameterRow& row : kTreeRows) {
        if (row.heading) ImGui::SeparatorText(row.heading);
        switch (row.kind) {
        case TreeRowKind::Int:
            // The |= evaluates its right side each time. Writing changed || intRow(...) would stop
            // drawing the remaining rows in the frame in which one changed.
            changed |=
                intRow(layout, parameters, row.label, row.key, static_cast<int>(row.min), static_cast<int>(row.max));
            break;
        case TreeRowKind::Float: changed |= floatRow(layout, parameters, row.label, row.key, row.min, row.max); break;
        case TreeRowKind::Option:
            changed |= optionRow(layout, parameters, row.label, row.key, row.defaultOption);
            break;
        }
    }
    return changed;
}

bool importedNumberRow(const RowLayout& layout, json& value, const std::string& key)
{
    layout.label(key.c_str());
    // The key alone repeats from level to level, so this id is unique only inside the ID scope
    // that the level loop pushes.
    const std::string id = "##arbaro_" + key;
    layout.fieldWidth(layout.allowRandomise);
    const auto lo = static_cast<int>(kImportedNumberMin);
    const auto hi = static_cast<int>(kImportedNumberMax);
    // The stored type picks the widget and is kept: an integer is written back as an integer and a
    // float as a double.
    if (value.is_number_integer()) {
        // is_number_integer is also true for unsigned values, and one above INT64_MAX would not
        // fit the signed type, so it is capped first.
        const int64_t stored = value.is_number_unsigned()
                                   ? static_cast<int64_t>(std::min<uint64_t>(value.get<uint64_t>(), INT64_MAX))
                                   : value.get<int64_t>();
        // The widget holds an int, so a stored 5000000000 shows as 2147483647. The JSON keeps its
        // own value unless the row is changed.
        int shown = static_cast<int>(std::clamp<int64_t>(stored, INT_MIN, INT_MAX));
        bool changed = NumberInput::dragInt(id.c_str(), shown, kIntDragSpeed, lo, hi, "%d");
        if (changed) value = static_cast<int64_t>(shown);
        if (layout.allowRandomise && layout.die(id + "_randomise")) {
            // Draws around the stored 64-bit value, not around the clamped one on display.
            value = randomiseImportedInteger(stored, static_cast<unsigned int>(std::rand()));
            changed = true;
        }
        return changed;
    }
    float shown = importedFloat(value);
    bool changed =
        NumberInput::dragFloat(id.c_str(), shown, kFloatDragSpeed, kImportedNumberMin, kImportedNumberMax, "%.4f");
    if (changed) value = static_cast<double>(shown);
    if (layout.allowRandomise && layout.die(id + "_randomise")) {
        // The range is centred on the current value, so repeated presses wander from it instead of
        // drawing from the full limits each time.
        const auto [a, b] = importedFloatDieRange(shown);
        SmartNumeric::makeUniformRandomiser(a, b)(shown);
        value = static_cast<double>(shown);
        changed = true;
    }
    return changed;
}

bool leafShapeRow(const RowLayout& layout, json& value)
{
    layout.label(kLeafShapeKey);
    std::string text;
    // A number is shown as whole-number text, clamped first so that the cast to long long is
    // defined. A value of another type shows as empty text.
    if (value.is_string())
        text = value.get<std::string>();
    else if (value.is_number())
        text = std::to_string(static_cast<long long>(std::clamp(value.get<double>(), -1e15, 1e15)));
    std::array<char, kLeafShapeBufferSize> buffer{};
    fillNameBuffer(buffer, text);
    ImGui::SetNextItemWidth(-1.0f);
    const std::string id = std::string("##arbaro_") + kLeafShapeKey;
    if (!ImGui::InputText(id.c_str(), buffer.data(), buffer.size())) return false;
    // An edit stores a string even where a number was: 3 shows as "3", and typing a 4 after it
    // stores "34".
    value = std::string(buffer.data());
    return true;
}

bool drawImportedSpecies(const RowLayout& layout, json& species)
{
    bool changed = false;
    if (layout.allowRandomise && ImGui::Button(kRandomiseButton)) {
        // Must run before the species is touched, so that the callback sees it as it was.
        if (layout.beforeChange && *layout.beforeChange) (*layout.beforeChange)();
        std::mt19937 engine(std::random_device{}());
        randomiseImportedSpecies(species, engine);
        changed = true;
    }
    textDisabledWrapped(kImportedSpeciesText);
    ImGui::SeparatorText(kImportedGeneralHeading);
    for (const char* key : kImportedGeneralKeys) {
        // Looking the key up with find keeps drawing from adding members, which operator[] would
        // do.
        if (auto it = species.find(key); it != species.end()) changed |= importedNumberRow(layout, *it, key);
    }
    if (auto it = species.find(kLeafShapeKey); it != species.end()) changed |= leafShapeRow(layout, *it);
    ImGui::SeparatorText(kImportedPruningHeading);
    for (const char* key : kImportedPruningKeys) {
        if (auto it = species.find(key); it != species.end()) changed |= importedNumberRow(layout, *it, key);
    }
    ImGui::SeparatorText(kImportedLevelsHeading);
    auto levels = species.find(kLevelParamsKey);
    // The levels come last, so a species without a level array still gets the rows above.
    if (levels == species.end() || !levels->is_array()) return changed;
    for (std::size_t i = 0; i < levels->size(); ++i) {
        // Each level can hold the same member names, and the index keeps their widget ids apart.
        // The guard declared next ends the scope on every way out of the loop body, including the
        // continue for a closed node.
        ImGui::PushID(static_cast<int>(i));
        ScopedId id;
        const std::string title = "Level " + std::to_string(i);
        // A closed node must skip TreePop, which ImGui expects only after TreeNodeEx returned
        // true.
        if (!ImGui::TreeNodeEx(title.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) continue;
        json& level = (*levels)[i];
        if (level.is_object()) {
            // The rows assign to existing values and add no member, so the iterator stays valid
            // while the level is edited. Members that are not numbers get no row.
            for (auto member = level.begin(); member != level.end(); ++member) {
                if (member->is_number()) changed |= importedNumberRow(layout, member.value(), member.key());
            }
        }
        ImGui::TreePop();
    }
    return changed;
}

bool drawTree(const RowLayout& layout, json& parameters)
{
    bool changed = false;
    // The mere presence of the key chooses the editor. If its value is not an object, no rows are
    // drawn and the value is left alone.
    const bool imported = parameters.contains(kArbaroKey);
    if (layout.allowRandomise && !imported && ImGui::Button(kRandomiseButton)) {
        if (layout.beforeChange && *layout.beforeChange) (*layout.beforeChange)();
        std::mt19937 engine(std::random_device{}());
        // Replaces the whole object, so keys outside the randomise table are dropped. The rows
        // below then show the new values in the same frame.
        parameters = randomSimplifiedTree(engine);
        changed = true;
    }
    if (imported) {
        json& species = parameters[kArbaroKey];
        return species.is_object() ? drawImportedSpecies(layout, species) || changed : changed;
    }
    // The draw call stands left of || on purpose: with changed first, a press of Randomise would
    // skip the rows for that frame.
    return drawSimplifiedTree(layout, parameters) || changed;
}

// ----- Text -----

bool drawText(const RowLayout& layout, json& parameters, ParameterTextField& field, std::string_view ownerId)
{
    bool changed = false;
    // The text to show is the stored one, else the generator's default, else empty. Like the other
    // defaults, it is not written to the JSON by being shown.
    showInNameField(field, ownerId, stringOr(parameters, kTextKey, stringOr(*layout.defaults, kTextKey, "").c_str()));
    layout.label(kTextLabel);
    ImGui::SetNextItemWidth(-1.0f);
    const ImVec2 size(-1.0f, 4.0f * ImGui::GetTextLineHeightWithSpacing());
    // Under the item's id: an edit under way ends when another item's text is shown here, or when
    // undo restores this item's text.
    pushNameFieldScope(field, ownerId);
    const bool edited = ImGui::InputTextMultiline("##text", field.text.data(), field.text.size(), size,
                                                  ImGuiInputTextFlags_AllowTabInput);
    popNameFieldScope();
    // Takes the edit only while the buffer still belongs to this item, so that text typed for one
    // item cannot be stored in another.
    if (edited && nameFieldOwnedBy(field, ownerId)) {
        parameters[kTextKey] = nameFieldText(field);
        changed = true;
    }
    for (const TextRow& row : kTextRows)
        changed |= floatRow(layout, parameters, row.label, row.key, row.min, row.max);
    textDisabledWrapped(kTextGlyphSourceText);
    return changed;
}

} // namespace

// Like the four accessors below, returns a view of a constant table that lives as long as the
// program, so callers may keep the span.
std::span<const TreeParameterRow> simplifiedTreeRows()
{
    return kTreeRows;
}
std::span<const TreeShapeOption> treeShapeOptions()
{
    return kShapeOptions;
}
std::span<const TreeRandomiseEntry> treeRandomiseTable()
{
    return kRandomise;
}
std::span<const char* const> importedGeneralKeys()
{
    return kImportedGeneralKeys;
}
std::span<const char* const> importedPruningKeys()
{
    return kImportedPruningKeys;
}

// Gives the label for a known key: "flame" becomes "Flame". For an unknown one it returns
// defaultKey itself, not that key's label, so the pointer then lives only as long as the caller's
// string.
const char* treeShapePreview(const std::string& current, const char* defaultKey)
{
    for (const TreeShapeOption& option : kShapeOptions) {
        if (current == option.key) return option.label;
    }
    return defaultKey;
}

nlohmann::json randomSimplifiedTree(std::mt19937& engine)
{
    // Starts from an empty object and draws one value per table entry, in table order. The same
    // engine state therefore gives the same tree on one standard library, and reordering the table
    // changes the result.
    json tree = json::object();
    for (const TreeRandomiseEntry& entry : kRandomise) {
        switch (entry.kind) {
        case TreeRowKind::Int:
            tree[entry.key] =
                std::uniform_int_distribution<int>(static_cast<int>(entry.min), static_cast<int>(entry.max))(engine);
            break;
        case TreeRowKind::Float:
            tree[entry.key] = static_cast<double>(std::uniform_real_distribution<float>(entry.min, entry.max)(engine));
            break;
        case TreeRowKind::Option: {
            // The distribution includes its upper end, hence the minus one. An Option entry needs
            // at least one choice, since a size of 0 would wrap around to a huge index.
            std::uniform_int_distribution<std::size_t> pick(0, entry.choices.size() - 1);
            tree[entry.key] = entry.choices[pick(engine)];
            break;
        }
        }
    }
    return tree;
}

void randomiseImportedSpecies(nlohmann::json& species, std::mt19937& engine)
{
    auto uniform = [&engine](float a, float b) {
        return static_cast<double>(std::uniform_real_distribution<float>(a, b)(engine));
    };
    // operator[] adds these members when they are missing, so a species can gain rows by being
    // randomised. Members not named in this function keep their values.
    species["Scale"] = uniform(0.25f, 30.0f);
    species["ScaleV"] = uniform(0.0f, 5.0f);
    species["Ratio"] = uniform(0.005f, 0.08f);
    // The cast drops the fraction, so 99.7 becomes 99, and storing an int keeps the row an integer
    // row.
    species["Leaves"] = static_cast<int>(uniform(0.0f, 100.0f));
    species["LeafScale"] = uniform(0.005f, 0.5f);
    species["LeafScaleX"] = uniform(0.05f, 1.5f);
    auto levels = species.find(kLevelParamsKey);
    if (levels == species.end() || !levels->is_array()) return;
    for (std::size_t i = 0; i < levels->size(); ++i) {
        json& level = (*levels)[i];
        if (!level.is_object()) continue;
        // The first level gets fixed angles of 0 and a length of 1 and takes no draws from the
        // engine; only the later levels vary.
        const bool trunk = i == 0;
        level["nDownAngle"] = trunk ? 0.0 : uniform(15.0f, 75.0f);
        level["nRotate"] = trunk ? 0.0 : uniform(80.0f, 180.0f);
        level["nLength"] = trunk ? 1.0 : uniform(0.25f, 0.8f);
    }
}

int64_t randomiseImportedInteger(int64_t value, unsigned int randomWord)
{
    constexpr auto lo = static_cast<int64_t>(kImportedNumberMin);
    constexpr auto hi = static_cast<int64_t>(kImportedNumberMax);
    // Stored integers come from files: keep the arithmetic inside int64 for any of them.
    const int64_t clamped = std::clamp<int64_t>(value, -(INT64_C(1) << 60), INT64_C(1) << 60);
    // A quarter of the magnitude, but at least 1 so that small values can still move: 100 gives a
    // spread of 25 and 0 gives 1.
    const int64_t spread = std::max<int64_t>((clamped < 0 ? -clamped : clamped) / 4, 1);
    // The remainder runs from 0 to twice the spread, which centres the result on the value: 100
    // lands between 75 and 125, and 0 between -1 and 1.
    const int64_t result = clamped - spread + static_cast<int64_t>(randomWord % static_cast<uint64_t>(2 * spread + 1));
    return std::clamp(result, lo, hi);
}

std::pair<float, float> importedFloatDieRange(float value)
{
    // A quarter of the magnitude, but at least 0.1, so that zero is not stuck: 10 gives 7.5 to
    // 12.5, 0.2 gives about 0.1 to 0.3, and 0 gives -0.1 to 0.1.
    const float spread = std::max(std::fabs(value) * 0.25f, 0.1f);
    return {std::max(value - spread, kImportedNumberMin), std::min(value + spread, kImportedNumberMax)};
}

bool drawGeneratorParameters(const std::string& generatorId, nlohmann::json& parameters, const char* idScope,
                             bool allowRandomise, const std::function<void()>& beforeChange,
                             ParameterTextField& textField, std::string_view ownerId)
{
    // Keeps the rows' ids apart when the same parameters are drawn in two places. The guard on the
    // next line ends the scope at whichever return is taken.
    ImGui::PushID(idScope);
    ScopedId scope;
    // The rows store through operator[] with a string key, which throws on an array or a plain
    // value. This replacement is not itself reported as a change.
    if (!parameters.is_object()) parameters = json::object();
    RowLayout layout;
    layout.labelColumn = labelColumnHere();
    layout.allowRandomise = allowRandomise;
    layout.beforeChange = &beforeChange;
    // Must be set before a row is drawn, because the rows dereference it without a test.
    layout.defaults = &rowDefaults(generatorId);
    if (generatorId == kTreeGeneratorId) return drawTree(layout, parameters);
    if (generatorId == kTextGeneratorId) return drawText(layout, parameters, textField, ownerId);
    textDisabledWrapped(kParameterEditorMissingText);
    return false;
}

bool drawSeedField(const char* id, uint64_t* seed, const std::function<void()>& beforeChange)
{
    // Leaves room for the die and the gap before it, with the same floor of 1 as the parameter
    // rows.
    const float width = ImGui::GetContentRegionAvail().x - (ImGui::GetStyle().ItemSpacing.x + ImGui::GetFrameHeight());
    ImGui::SetNextItemWidth(std::max(width, 1.0f));
    const bool typed = NumberInput::inputUnsigned(id, *seed);
    ImGui::SameLine();
    const std::string dieId = std::string(id) + "_randomise";
    // Without a press, the result is whether the number field changed, which has already written
    // to the seed.
    if (!SmartNumeric::randomiseButton(dieId.c_str())) return typed;
    // Called ahead of the assignment, so the callback can still read the seed that is about to be
    // replaced.
    if (beforeChange) beforeChange();
    *seed = seedEngine()();
    return true;
}

} // namespace kavro_engine

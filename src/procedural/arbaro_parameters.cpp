// Reads a tree definition's "parameters" object into ArbaroTreeParameters. Top-level keys are
// clamped to their ranges; values of the nested "arbaro" object override them and are mostly taken
// as they stand. Nothing here throws on bad input: every miss gives the default.

#include "procedural/arbaro_parameters.hpp"

#include "procedural/procedural_constants.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {
namespace {

// Upper bounds of the tree's counts, from the ranges of the top-level values that give their defaults
// ("branchesPerLevel", "segmentsPerBranch", "lobes", "baseSplits"); Arbaro's own values are cut to them.
constexpr int32_t kArbaroMaxBranches = 255;
constexpr int32_t kArbaroMaxCurveRes = 64;
constexpr int32_t kArbaroMaxLobes = 255;
constexpr int32_t kArbaroMaxBaseSplits = 255;

using nlohmann::json;

// Accepts a null or non-object parent, so lookups can be chained without checks in between. The
// result points into the caller's document and is valid only as long as that document is
// unchanged.
const json* findMember(const json* object, std::string_view key)
{
    if (object == nullptr || !object->is_object()) return nullptr;
    const auto it = object->find(key);
    return it == object->end() ? nullptr : &*it;
}

// JSON integers only (a float such as 3.0 does not count), saturated to the signed 64-bit range.
std::optional<int64_t> integerValue(const json* value)
{
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    // The library keeps signed and unsigned integers apart, and is_number_integer is true for
    // both. Only the unsigned kind can exceed the signed range, so 18446744073709551615 becomes
    // 9223372036854775807.
    if (value->is_number_unsigned()) {
        const uint64_t unsignedValue = value->get<uint64_t>();
        const auto high = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
        return static_cast<int64_t>(std::min(unsignedValue, high));
    }
    return value->get<int64_t>();
}

// Unlike integerValue this takes any JSON number, so a 3 is accepted where a float is expected.
std::optional<double> numberValue(const json* value)
{
    if (value == nullptr || !value->is_number()) return std::nullopt;
    return value->get<double>();
}

// A double outside the f32 range saturates instead of overflowing the conversion.
float toFloat(double value)
{
    const double high = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -high, high));
}

int32_t toInt32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Nearest integer with halves away from zero, saturated to the i32 range.
int32_t roundToInt32(float value)
{
    const double high = std::numeric_limits<int32_t>::max();
    const double low = std::numeric_limits<int32_t>::min();
    const double rounded = std::round(static_cast<double>(value));
    // Both tests are negated comparisons so that values at or past a limit never reach the cast,
    // where they could be undefined. A NaN fails the first one and gives the lowest integer.
    if (!(rounded > low)) return std::numeric_limits<int32_t>::min();
    if (!(rounded < high)) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(rounded);
}

// A missing key and a wrong type give the fallback, while a number out of range is moved to the
// nearest limit. For "branchesPerLevel", 300 gives 255 but 300.0, not being a JSON integer, gives
// the default 4.
int32_t readClampedInt(const json& parameters, std::string_view key, int32_t fallback, int32_t low, int32_t high)
{
    const std::optional<int64_t> value = integerValue(findMember(&parameters, key));
    if (!value) return fallback;
    return static_cast<int32_t>(std::clamp<int64_t>(*value, low, high));
}

float readClampedFloat(const json& parameters, std::string_view key, float fallback, float low, float high)
{
    const std::optional<double> value = numberValue(findMember(&parameters, key));
    if (!value) return fallback;
    // The value is narrowed to float first, so the limits are compared in the type that is
    // returned.
    return std::clamp(toFloat(*value), low, high);
}

// A top-level key: the value used when it is missing or of another type, and its inclusive range.
template <typename T> struct TopLevelParameter {
    std::string_view key;
    T fallback;
    T low;
    T high;
};
using IntParameter = TopLevelParameter<int32_t>;
using FloatParameter = TopLevelParameter<float>;

// The upper limit is the number of per-level entries, since the level count decides which of them
// get branches.
constexpr IntParameter kLevels{"levels", 4, 1, kArbaroLevelCount};
constexpr IntParameter kBranchesPerLevel{"branchesPerLevel", 4, 1, kArbaroMaxBranches};
constexpr IntParameter kSegmentsPerBranch{"segmentsPerBranch", 8, 1, kArbaroMaxCurveRes};
// Negative counts pass here; leafCountFrom later drops the sign, so -200 means 200 leaves.
constexpr IntParameter kLeafCount{"leafCount", 32, -10000, 10000};
constexpr IntParameter kLobes{"lobes", 0, 0, 255};
constexpr IntParameter kBaseSplits{"baseSplits", 0, 0, 255};
constexpr FloatParameter kLength{"length", 0.72f, 0.05f, 1000.0f};
constexpr FloatParameter kLeafSize{"leafSize", 0.08f, 0.001f, 1000.0f};
constexpr FloatParameter kBaseSize{"baseSize", 0.25f, 0.0f, 1.0f};
constexpr FloatParameter kLeafQuality{"leafQuality", 1.0f, 0.01f, 1.0f};
constexpr FloatParameter kLeafBend{"leafBend", 0.3f, 0.0f, 1.0f};
constexpr FloatParameter kSmooth{"smooth", 0.5f, 0.0f, 1.0f};
constexpr FloatParameter kFlare{"flare", 0.0f, -1.0f, 100.0f};
constexpr FloatParameter kRatio{"ratio", 0.05f, 0.000001f, 100.0f};
constexpr FloatParameter kAttractionUp{"attractionUp", 0.0f, -100.0f, 100.0f};
constexpr FloatParameter kRatioPower{"ratioPower", 1.0f, -100.0f, 100.0f};
constexpr FloatParameter kPruneRatio{"pruneRatio", 0.0f, 0.0f, 1.0f};
constexpr FloatParameter kPruneWidth{"pruneWidth", 0.5f, 0.0f, 1.0f};
constexpr FloatParameter kPruneWidthPeak{"pruneWidthPeak", 0.5f, 0.0f, 1.0f};
constexpr FloatParameter kPrunePowerLow{"prunePowerLow", 0.5f, 0.0f, 100.0f};
constexpr FloatParameter kPrunePowerHigh{"prunePowerHigh", 0.5f, 0.0f, 100.0f};
constexpr FloatParameter kLobeDepth{"lobeDepth", 0.0f, 0.0f, 100.0f};
constexpr FloatParameter kTrunkRadius{"trunkRadius", 1.0f, 0.05f, 100.0f};
constexpr FloatParameter kTrunkRadiusVariation{"trunkRadiusVariation", 0.0f, 0.0f, 100.0f};
constexpr FloatParameter kLeafScaleX{"leafScaleX", 1.0f, 0.05f, 100.0f};
constexpr FloatParameter kLeafStemLength{"leafStemLength", 0.5f, -100.0f, 100.0f};

// These two lists feed treeParameterDefaults only, while parseArbaroParameters names each constant
// itself. A new top-level parameter has to be added in both places, or it will be read but missing
// from the defaults.
constexpr const IntParameter* kIntParameters[] = {&kLevels, &kBranchesPerLevel, &kSegmentsPerBranch, &kLeafCount,
                                                  &kLobes,  &kBaseSplits};
constexpr const FloatParameter* kFloatParameters[] = {
    &kLength,         &kLeafSize,      &kBaseSize,       &kLeafQuality, &kLeafBend,    &kSmooth,
    &kFlare,          &kRatio,         &kAttractionUp,   &kRatioPower,  &kPruneRatio,  &kPruneWidth,
    &kPruneWidthPeak, &kPrunePowerLow, &kPrunePowerHigh, &kLobeDepth,   &kTrunkRadius, &kTrunkRadiusVariation,
    &kLeafScaleX,     &kLeafStemLength};

// This overload and the float one below are picked by the type of the constant, so a key is always
// read with the fallback and range declared for it.
int32_t readClamped(const json& parameters, const IntParameter& parameter)
{
    return readClampedInt(parameters, parameter.key, parameter.fallback, parameter.low, parameter.high);
}

float readClamped(const json& parameters, const FloatParameter& parameter)
{
    return readClampedFloat(parameters, parameter.key, parameter.fallback, parameter.low, parameter.high);
}

// Applies no range of its own beyond 32 bits; a caller that needs limits sets them on the result.
// A value written as 3.0 counts as missing and leaves the fallback.
int32_t readArbaroInt(const json* arbaro, std::string_view key, int32_t fallback)
{
    const std::optional<int64_t> value = integerValue(findMember(arbaro, key));
    return value ? toInt32(*value) : fallback;
}

// Nested values are limited to the float range only, so they may lie outside the range of the
// top-level key that serves as their fallback.
float readArbaroFloat(const json* arbaro, std::string_view key, float fallback)
{
    const std::optional<double> value = numberValue(findMember(arbaro, key));
    return value ? toFloat(*value) : fallback;
}

// Reads one key from entry number level of the "levelParams" array. The array may be shorter than
// the number of levels, and an entry may be something other than an object; either way the
// fallback is used, as it is when there is no "arbaro" object at all.
float readLevelFloat(const json* arbaro, int level, std::string_view key, float fallback)
{
    const json* levelParams = findMember(arbaro, "levelParams");
    if (levelParams == nullptr || !levelParams->is_array()) return fallback;
    if (static_cast<std::size_t>(level) >= levelParams->size()) return fallback;
    const std::optional<double> value = numberValue(findMember(&(*levelParams)[static_cast<std::size_t>(level)], key));
    return value ? toFloat(*value) : fallback;
}

// Turns any count into a non-negative 16-bit one: -50 gives 50 and 40000 gives 32767.
int16_t leafCountFrom(int32_t leaves)
{
    const int32_t clamped =
        std::clamp<int32_t>(leaves, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
    // The absolute value of -32768 is 32768, one more than the type holds, hence the second limit
    // after the clamp.
    return static_cast<int16_t>(std::min<int32_t>(std::abs(clamped), std::numeric_limits<int16_t>::max()));
}

// The two top-level counts that serve as per-level defaults when the definition has no "arbaro"
// object.
struct LevelDefaults {
    int32_t branchesPerLevel = 4;
    int32_t segmentsPerBranch = 8;
};

// Fills one level's entry. The mere presence of an "arbaro" object switches the count defaults
// from the top-level values to the tables below, even if that object says nothing about levels.
void readLevel(const json* arbaro, int level, int32_t levels, const LevelDefaults& defaults, ArbaroLevelParameters& out)
{
    static constexpr int32_t kArbaroBranchDefaults[kArbaroLevelCount] = {1, 10, 5, 5};
    static constexpr int32_t kArbaroCurveResDefaults[kArbaroLevelCount] = {3, 3, 1, 1};
    const bool trunk = level == 0;

    int32_t branchesDefault = defaults.branchesPerLevel;
    int32_t curveResDefault = defaults.segmentsPerBranch;
    if (arbaro != nullptr) {
        branchesDefault = kArbaroBranchDefaults[level];
        curveResDefault = kArbaroCurveResDefaults[level];
    }
    // A trunk level defaults to one branch whatever the source, so "branchesPerLevel" affects the
    // levels above it only. An explicit "nBranches" for level 0 still wins.
    if (trunk) branchesDefault = 1;

    // The counts' upper bounds are those of the top-level values that give their defaults.
    out.nBranches =
        level < levels
            ? std::min(kArbaroMaxBranches,
                       roundToInt32(readLevelFloat(arbaro, level, "nBranches", static_cast<float>(branchesDefault))))
            : 0;
    // At least one segment is kept, whatever the input says, and at most 64.
    out.nCurveRes =
        std::clamp(roundToInt32(readLevelFloat(arbaro, level, "nCurveRes", static_cast<float>(curveResDefault))), 1,
                   kArbaroMaxCurveRes);
    out.nTaper = readLevelFloat(arbaro, level, "nTaper", 1.0f);
    out.nSplitAngle = readLevelFloat(arbaro, level, "nSplitAngle", 0.0f);
    out.nSplitAngleV = readLevelFloat(arbaro, level, "nSplitAngleV", 0.0f);
    out.nBranchDist = readLevelFloat(arbaro, level, "nBranchDist", 1.0f);
    // Level 0 has its own defaults for rotation, down angle and length: 0, 0 and 1, against 120,
    // 30 and 0.5 on the other levels.
    out.nRotate = readLevelFloat(arbaro, level, "nRotate", trunk ? 0.0f : 120.0f);
    out.nRotateV = readLevelFloat(arbaro, level, "nRotateV", 0.0f);
    out.nDownAngle = readLevelFloat(arbaro, level, "nDownAngle", trunk ? 0.0f : 30.0f);
    out.nDownAngleV = readLevelFloat(arbaro, level, "nDownAngleV", 0.0f);
    out.nCurve = readLevelFloat(arbaro, level, "nCurve", 0.0f);
    out.nCurveV = readLevelFloat(arbaro, level, "nCurveV", 0.0f);
    out.nCurveBack = readLevelFloat(arbaro, level, "nCurveBack", 0.0f);
    out.nLength = readLevelFloat(arbaro, level, "nLength", trunk ? 1.0f : 0.5f);
    out.nLengthV = readLevelFloat(arbaro, level, "nLengthV", 0.0f);
    out.nSegSplits = readLevelFloat(arbaro, level, "nSegSplits", 0.0f);
}

} // namespace

// Reads each value in two steps: the top-level key, clamped to its range, becomes the fallback for
// the matching "arbaro" key. A nested value therefore wins whenever it is present with a usable
// type.
ArbaroTreeParameters parseArbaroParameters(const nlohmann::json& parameters)
{
    ArbaroTreeParameters out;
    const json* arbaro = findMember(&parameters, "arbaro");
    // Anything but an object counts as absent. Otherwise "arbaro": 5 would make readLevel take
    // Arbaro's count tables although no nested value could be read.
    if (arbaro != nullptr && !arbaro->is_object()) arbaro = nullptr;

    out.levels = readClamped(parameters, kLevels);
    // The nested level count is clamped again, unlike most nested values, because it has to stay
    // within the fixed number of level entries. It is settled before the loop at the end, which
    // passes it to readLevel.
    out.levels = std::clamp(readArbaroInt(arbaro, "Levels", out.levels), 1, kArbaroLevelCount);
    out.scale = readClamped(parameters, kLength);
    // The nested scale is not held to the range of "length": a "length" of 5000 becomes 1000,
    // while a "Scale" of 5000 stays 5000.
    out.scale = readArbaroFloat(arbaro, "Scale", out.scale);

    LevelDefaults levelDefaults;
    levelDefaults.branchesPerLevel = readClamped(parameters, kBranchesPerLevel);
    levelDefaults.segmentsPerBranch = readClamped(parameters, kSegmentsPerBranch);
    // Held in a local because it still has to go through the nested "Leaves" key and leafCountFrom
    // before it is stored.
    const int32_t leafCount = readClamped(parameters, kLeafCount);
    // First half of the leaf scale; the value stored here is the fallback for "LeafScale" further
    // down.
    out.leafScale = readClamped(parameters, kLeafSize);

    // The nested lobe count and base splits are limited from above only, as both can drive how
    // much geometry is built. The top-level fallback is already within 0 to 255.
    out.lobes = std::min(kArbaroMaxLobes, readArbaroInt(arbaro, "Lobes", readClamped(parameters, kLobes)));
    out.baseSplits =
        std::min(kArbaroMaxBaseSplits, readArbaroInt(arbaro, "0BaseSplits", readClamped(parameters, kBaseSplits)));
    // A missing or non-string name leaves the default that ArbaroTreeParameters was created with.
    if (const json* leafShape = findMember(arbaro, "LeafShape"); leafShape != nullptr && leafShape->is_string())
        out.leafShape = leafShape->get<std::string>();
    // The clamp to 0 to 8 comes before the cast, since narrowing first would wrap a value such as
    // 256 round to 0.
    out.shape = static_cast<uint8_t>(std::clamp(readArbaroInt(arbaro, "Shape", 0), 0, 8));
    out.leafDistribution = static_cast<uint8_t>(std::clamp(readArbaroInt(arbaro, "LeafDistrib", 4), 0, 8));

    // The pattern for the values that follow: with 2 as input, the top-level "baseSize" gives 1,
    // while the nested "BaseSize" gives 2.
    out.baseSize = readArbaroFloat(arbaro, "BaseSize", readClamped(parameters, kBaseSize));
    out.leafQuality = readArbaroFloat(arbaro, "LeafQuality", readClamped(parameters, kLeafQuality));
    out.leafBend = readArbaroFloat(arbaro, "LeafBend", readClamped(parameters, kLeafBend));
    out.smooth = readArbaroFloat(arbaro, "Smooth", readClamped(parameters, kSmooth));
    out.flare = readArbaroFloat(arbaro, "Flare", readClamped(parameters, kFlare));
    out.ratio = readArbaroFloat(arbaro, "Ratio", readClamped(parameters, kRatio));
    out.attractionUp = readArbaroFloat(arbaro, "AttractionUp", readClamped(parameters, kAttractionUp));
    // The trip through float changes nothing here, because the count lies within 10000 either way
    // and a float holds such integers exactly.
    const auto leavesDefault = static_cast<int32_t>(static_cast<float>(leafCount));
    out.leaves = leafCountFrom(readArbaroInt(arbaro, "Leaves", leavesDefault));
    out.ratioPower = readArbaroFloat(arbaro, "RatioPower", readClamped(parameters, kRatioPower));
    out.pruneRatio = readArbaroFloat(arbaro, "PruneRatio", readClamped(parameters, kPruneRatio));
    out.pruneWidth = readArbaroFloat(arbaro, "PruneWidth", readClamped(parameters, kPruneWidth));
    out.pruneWidthPeak = readArbaroFloat(arbaro, "PruneWidthPeak", readClamped(parameters, kPruneWidthPeak));
    out.prunePowerLow = readArbaroFloat(arbaro, "PrunePowerLow", readClamped(parameters, kPrunePowerLow));
    out.prunePowerHigh = readArbaroFloat(arbaro, "PrunePowerHigh", readClamped(parameters, kPrunePowerHigh));
    out.lobeDepth = readArbaroFloat(arbaro, "LobeDepth", readClamped(parameters, kLobeDepth));
    // This one has no top-level key, so without a nested value it is 0.
    out.scaleVariation = readArbaroFloat(arbaro, "ScaleV", 0.0f);
    out.trunkScale = readArbaroFloat(arbaro, "0Scale", readClamped(parameters, kTrunkRadius));
    out.trunkScaleVariation = readArbaroFloat(arbaro, "0ScaleV", readClamped(parameters, kTrunkRadiusVariation));
    out.leafScale = readArbaroFloat(arbaro, "LeafScale", out.leafScale);
    out.leafScaleX = readArbaroFloat(arbaro, "LeafScaleX", readClamped(parameters, kLeafScaleX));
    out.leafStemLength = readArbaroFloat(arbaro, "LeafStemLen", readClamped(parameters, kLeafStemLength));

    // All level entries are filled, including those past the chosen depth, so none is left unset;
    // the unused ones differ by their zero branch count.
    for (int level = 0; level < kArbaroLevelCount; ++level)
        readLevel(arbaro, level, out.levels, levelDefaults, out.levelParameters[static_cast<std::size_t>(level)]);
    return out;
}

// Builds the object of top-level defaults from the same constants the parser uses, so the two
// cannot drift apart. The nested "arbaro" object is not part of it.
nlohmann::json treeParameterDefaults()
{
    json defaults = json::object();
    // Integers are stored as JSON integers, which matters on reading back: integerValue would turn
    // down a count written as a float.
    for (const IntParameter* parameter : kIntParameters)
        defaults[std::string(parameter->key)] = parameter->fallback;
    // The float widened to double, as a file written by the program holds it.
    for (const FloatParameter* parameter : kFloatParameters)
        defaults[std::string(parameter->key)] = static_cast<double>(parameter->fallback);
    return defaults;
}

} // namespace kavro_engine

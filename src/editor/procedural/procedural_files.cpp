// File names, folders and defaults of procedural assets and presets, as plain functions.

#include "editor/procedural/procedural_files.hpp"

#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "document/utf8_path.hpp"
#include "editor/core/authoring_constants.hpp"
#include "editor/core/editor_constants.hpp"
#include "procedural/procedural_constants.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <system_error>

namespace kavro_engine {

namespace {

// Turns generator ids, display names and folders into the default parameters, file names and paths
// that procedural assets and presets use. The functions keep no state between calls: each answer
// comes from the arguments, the constant tables and, where a function probes or lists, the disk at
// that moment. Presets are found in two steps: presetSearchFolders names the candidate folders
// without checking that they exist, and listPresetFiles reads them and sorts the result in the
// order of presetPathLess. Saving uses the same folder layout as searching, but checks the
// generator id before joining it to a path.
constexpr const char* kTreeAssetName = "Tree";
constexpr const char* kTextAssetName = "Text";
constexpr const char* kPresetsFolderName = "presets";
constexpr const char* kUserApplicationFolderName = "KavroEngine";
constexpr const char* kObjFallbackBase = "procedural";
constexpr const char* kObjExtension = ".obj";
constexpr std::size_t kObjIdCharacters = 8;
constexpr const char* kPngExtension = ".png";
constexpr std::string_view kGeneratorIdNotPlainPrefix = "generator id is not a plain name: ";

using nlohmann::json;

// One default parameter: an integer, a single-precision number or a string.
struct DefaultParameter {
    // The kind decides which one of the three value fields parametersOf reads; the other two hold
    // fillers.
    enum class Kind { Int, Float, Text };
    const char* key;
    Kind kind;
    int intValue;
    float floatValue;
    const char* textValue;
};

constexpr DefaultParameter intParam(const char* key, int value)
{
    return {key, DefaultParameter::Kind::Int, value, 0.0f, nullptr};
}
constexpr DefaultParameter floatParam(const char* key, float value)
{
    return {key, DefaultParameter::Kind::Float, 0, value, nullptr};
}
// Stores the pointer, not the characters, so the text must outlive the table; string literals do.
constexpr DefaultParameter textParam(const char* key, const char* value)
{
    return {key, DefaultParameter::Kind::Text, 0, 0.0f, value};
}

// Int or Float also decides the JSON number type: "lobes" becomes the integer 0 while "flare"
// becomes the floating-point 0.0. The order of the rows does not show in the result, because the
// JSON object keeps its keys sorted.
constexpr DefaultParameter kTreeDefaults[] = {
    intParam("levels", 4),
    intParam("branchesPerLevel", 4),
    intParam("segmentsPerBranch", 8),
    floatParam("length", 0.72f),
    floatParam("branchAngle", 28.0f),
    floatParam("taper", 0.72f),
    intParam("leafCount", 32),
    floatParam("leafSize", 0.08f),
    textParam("shape", "conical"),
    textParam("leafDistribution", "spherical"),
    floatParam("baseSize", 0.25f),
    floatParam("leafQuality", 1.0f),
    floatParam("leafBend", 0.0f),
    floatParam("lobeDepth", 0.0f),
    intParam("lobes", 0),
    intParam("baseSplits", 0),
    floatParam("smooth", 0.7f),
    floatParam("flare", 0.0f),
    floatParam("ratio", 0.0537f),
    floatParam("ratioPower", 0.0f),
    floatParam("attractionUp", 0.0f),
    floatParam("pruneRatio", 0.0f),
    floatParam("pruneWidth", 0.0f),
    floatParam("pruneWidthPeak", 0.0f),
    floatParam("prunePowerLow", 0.0f),
    floatParam("prunePowerHigh", 0.0f),
    floatParam("trunkRadius", 1.0f),
    floatParam("trunkRadiusVariation", 0.0f),
    floatParam("leafScaleX", 1.0f),
    floatParam("leafStemLength", 0.0f),
    floatParam("branchDensityFalloff", 0.82f),
    floatParam("branchLengthFalloff", 0.78f),
    floatParam("branchDistribution", 10.0f / 17.0f),
    floatParam("branchRotation", 137.0f),
    floatParam("branchRotationVariation", 18.0f),
    floatParam("branchDownAngle", 42.0f),
    floatParam("branchDownAngleVariation", 12.0f),
    floatParam("branchCurve", 0.0f),
    floatParam("branchCurveVariation", 0.0f),
    floatParam("branchCurveBack", 0.0f),
    floatParam("branchLengthVariation", 0.12f),
    floatParam("splitAngleVariation", 8.0f),
    floatParam("segmentSplits", 0.0f),
};

constexpr DefaultParameter kTextDefaults[] = {
    textParam("text", "Kavro"),        floatParam("fontSize", 1.0f),    textParam("fontAssetId", ""),
    floatParam("letterSpacing", 0.0f), floatParam("lineSpacing", 1.2f), floatParam("cornerCut", 0.12f),
};

// Taking the table by reference lets N follow from the array, so a new row needs no count changed
// elsewhere. A key listed twice would keep the value of its last row.
template <std::size_t N> json parametersOf(const DefaultParameter (&table)[N])
{
    json parameters = json::object();
    for (const DefaultParameter& p : table) {
        switch (p.kind) {
        case DefaultParameter::Kind::Int: parameters[p.key] = p.intValue; break;
        // The float widened to double, as the file shows it (0.72 -> 0.7200000286102295).
        case DefaultParameter::Kind::Float: parameters[p.key] = static_cast<double>(p.floatValue); break;
        case DefaultParameter::Kind::Text: parameters[p.key] = p.textValue; break;
        }
    }
    return parameters;
}

// The ranges are spelled out so that the locale plays no part. Bytes of 0x80 and above fail every
// test, so each byte of a non-ASCII UTF-8 character is rejected separately.
bool keepsFileNameByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// The size test must come first: with a text shorter than the suffix the subtraction would wrap
// around to a huge position.
bool endsWith(const std::string& text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The match is case-sensitive and looks at the end of the name only.
bool isPresetListingName(const std::string& name)
{
    return endsWith(name, kProceduralPresetSuffix) || endsWith(name, kProceduralDefinitionSuffix);
}

} // namespace

nlohmann::json defaultProceduralParameters(std::string_view generatorId)
{
    if (generatorId == kTreeGeneratorId) return parametersOf(kTreeDefaults);
    if (generatorId == kTextGeneratorId) return parametersOf(kTextDefaults);
    // An explicit object, since a default-constructed json is null and not {}.
    return json::object();
}

std::string defaultProceduralAssetName(std::string_view generatorId)
{
    if (generatorId == kTreeGeneratorId) return kTreeAssetName;
    if (generatorId == kTextGeneratorId) return kTextAssetName;
    return std::string(generatorId);
}

std::string sanitizeFileBase(std::string_view text)
{
    std::string result(text);
    for (char& c : result) {
        // The result has as many bytes as the input: "Oak tree.v2" gives "Oak_tree_v2", and a
        // two-byte "é" gives "__". Different names can meet in one result, as "a b" and "a_b" do,
        // so uniqueness has to come from elsewhere, such as a counter or an id.
        if (!keepsFileNameByte(static_cast<unsigned char>(c))) c = '_';
    }
    return result;
}

std::filesystem::path freeFileName(const std::filesystem::path& folder, const std::string& base,
                                   std::string_view extension, std::optional<int> firstCounter)
{
    std::filesystem::path candidate = folder / (base + std::string(extension));
    // Without a counter the disk is not probed at all, so the returned path may already exist.
    if (!firstCounter || !std::filesystem::exists(candidate)) return candidate;
    // With base "Oak", extension ".obj" and firstCounter 2, existing files "Oak.obj" and
    // "Oak_2.obj" lead to "Oak_3.obj". Nothing is created here, so repeated calls give the same
    // path until the caller writes the file.
    for (int counter = *firstCounter;; ++counter) {
        candidate = folder / (base + "_" + std::to_string(counter) + std::string(extension));
        if (!std::filesystem::exists(candidate)) return candidate;
    }
}

std::vector<std::filesystem::path> folderAndAncestors(const std::filesystem::path& folder)
{
    std::vector<std::filesystem::path> folders;
    std::filesystem::path current = folder.lexically_normal();
    // A normal form may end in a separator ("a/b/"); its parent would be the same folder.
    if (!current.has_filename() && current.has_relative_path()) current = current.parent_path();
    // An empty start gives an empty list. "/a/b/" has become "/a/b" by now and gives "/a/b", "/a",
    // "/".
    while (!current.empty()) {
        folders.push_back(current);
        std::filesystem::path parent = current.parent_path();
        // The two ways the climb ends: a relative path such as "a/b" runs out after "a", whose
        // parent is empty, while a root is its own parent and would otherwise repeat forever.
        if (parent.empty() || parent == current) break;
        current = std::move(parent);
    }
    return folders;
}

std::vector<std::filesystem::path> presetSearchFolders(const std::string& generatorId,
                                                       const std::filesystem::path& projectFolder,
                                                       const std::filesystem::path& programFolder,
                                                       const std::filesystem::path& workingFolder,
                                                       const std::optional<std::filesystem::path>& appData)
{
    std::vector<std::filesystem::path> folders;
    for (const std::filesystem::path* start : {&projectFolder, &programFolder, &workingFolder}) {
        if (start->empty()) continue;
        // Project folder "/work/game" and id "tree" give "/work/game/presets/tree",
        // "/work/presets/tree" and "/presets/tree". Starts that share ancestors add the same
        // folder again; listPresetFiles drops the repeats.
        for (const std::filesystem::path& folder : folderAndAncestors(*start))
            folders.push_back(folder / kPresetsFolderName / generatorId);
    }
    // Added by itself, without its ancestors, unlike the three starting folders.
    if (appData && !appData->empty()) folders.push_back(userPresetFolder(*appData, generatorId));
    return folders;
}

std::filesystem::path projectPresetFolder(const std::filesystem::path& projectFolder, const std::string& generatorId)
{
    return projectFolder / kPresetsFolderName / generatorId;
}

std::filesystem::path userPresetFolder(const std::filesystem::path& appData, const std::string& generatorId)
{
    return appData / kUserApplicationFolderName / kPresetsFolderName / generatorId;
}

namespace {

// Called before the id is joined to a folder: operator/ drops its left side when the right side is
// absolute, and an id containing ".." would climb out of the presets folder.
void requirePlainGeneratorId(const std::string& generatorId)
{
    if (!isPlainFileName(generatorId)) throw std::runtime_error(std::string(kGeneratorIdNotPlainPrefix) + generatorId);
}

} // namespace

std::filesystem::path projectPresetSaveFolder(const std::filesystem::path& projectFolder,
                                              const std::string& generatorId)
{
    requirePlainGeneratorId(generatorId);
    const std::filesystem::path folder = projectPresetFolder(projectFolder, generatorId);
    // The check before this one sees only the id's text; this one needs the joined folder, because
    // it concerns where links on the disk lead. The folder is then returned as joined, not in
    // resolved form.
    requireRealPathInsideFolder(folder, projectFolder);
    return folder;
}

std::filesystem::path userPresetSaveFolder(const std::filesystem::path& appData, const std::string& generatorId)
{
    requirePlainGeneratorId(generatorId);
    return userPresetFolder(appData, generatorId);
}

// Judges the name alone; the file need not exist or be a regular file.
bool isPresetListingFile(const std::filesystem::path& file)
{
    return isPresetListingName(file.filename().string());
}

namespace {

// The preset files of one folder: its normal form and the names of its listed files.
struct ListedFolder {
    std::filesystem::path folder;
    std::vector<std::string> names;
};

// Every error is skipped: listing runs each frame, and one unreadable folder must not end it.
std::vector<std::string> listedNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    // A folder that does not exist ends here, which is an ordinary case, as the search folders are
    // named without looking at the disk.
    if (error) return names;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        // A code of its own keeps an entry whose status cannot be read apart from a failed step of
        // the iterator: the first skips one entry, the second ends the listing with the names
        // found so far. Links are followed, so a link to a regular file is listed too.
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || statusError) continue;
        std::string name = it->path().filename().string();
        if (isPresetListingName(name)) names.push_back(std::move(name));
    }
    return names;
}

// True when the path `inner` lies below `outer` (both in normal form).
bool liesBelow(const std::filesystem::path& inner, const std::filesystem::path& outer)
{
    const auto& a = outer.native();
    const auto& b = inner.native();
    // Equal paths stop here as well: a folder does not lie below itself.
    if (b.size() <= a.size() || b.compare(0, a.size(), a) != 0) return false;
    constexpr auto separator = std::filesystem::path::preferred_separator;
    // A shared prefix must end at a component boundary: "/a/bc" starts with "/a/b" but its next
    // character is "c", so it is not below it, while "/a/b/c" is. A root such as "/" already ends
    // in the separator.
    return a.back() == separator || b[a.size()] == separator;
}

} // namespace

std::vector<std::filesystem::path> listPresetFiles(const std::vector<std::filesystem::path>& folders)
{
    // A folder reached twice (a shared ancestor) is listed once. An entry is the folder joined with a
    // plain name, so normalising the folder once normalises every entry.
    std::vector<ListedFolder> listed;
    for (const std::filesystem::path& folder : folders) {
        std::filesystem::path normal = folder.lexically_normal();
        const bool seen = std::any_of(listed.begin(), listed.end(), [&](const ListedFolder& other) {
            return other.folder.native() == normal.native();
        });
        if (seen) continue;
        std::vector<std::string> names = listedNames(folder);
        // Strings compare their bytes as unsigned, as slashSeparatedPathLess does, so this order
        // agrees with the general one for files of a single folder.
        std::sort(names.begin(), names.end());
        listed.push_back({std::move(normal), std::move(names)});
    }
    // Within one folder the names alone decide the order; folders that do not nest keep their files
    // together, in the folders' order. Nested, current or empty folders take the general sort.
    std::sort(listed.begin(), listed.end(),
              [](const ListedFolder& a, const ListedFolder& b) { return presetPathLess(a.folder, b.folder); });
    // Nesting breaks the folder-by-folder order: with folders "/p" and "/p/a", the file
    // "/p/z.kavro-preset.json" would be added before everything in "/p/a", although "a" sorts
    // before "z".
    bool nested = false;
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const std::filesystem::path& folder = listed[index].folder;
        // Comparing neighbours is enough, because in component order whatever lies below a folder
        // follows it directly. Files of an empty or "." folder are listed as bare names, so their
        // folder's place in the order says nothing about their own.
        if (folder.empty() || folder == "." || (index > 0 && liesBelow(folder, listed[index - 1].folder)))
            nested = true;
    }
    std::vector<std::filesystem::path> files;
    for (const ListedFolder& entry : listed) {
        // Joining with "." would give "./name", which is not lexically normal and would differ
        // from the same file listed under a normal path.
        for (const std::string& name : entry.names)
            files.push_back(entry.folder.empty() || entry.folder == "." ? std::filesystem::path(name)
                                                                        : entry.folder / name);
    }
    if (nested) std::sort(files.begin(), files.end(), presetPathLess);
    return files;
}

namespace {

// For paths that are a root directory or not, then components split by '/': comparing the characters
// with the separator below every other one compares component by component; a run of separators
// counts as one. Characters compare unsigned, as the components' own comparison does.
template <typename Native> bool slashSeparatedPathLess(const Native& x, const Native& y)
{
    using Unit = std::make_unsigned_t<typename Native::value_type>;
    const bool rootedX = !x.empty() && x.front() == '/';
    const bool rootedY = !y.empty() && y.front() == '/';
    // A path without a root directory sorts before one that has it, whatever the names: "b" comes
    // before "/a".
    if (rootedX != rootedY) return rootedY;
    // Listed paths share long folder prefixes: skip the common characters at once, backing up over a
    // separator run that the difference may lie in.
    const std::size_t common = static_cast<std::size_t>(
        std::mismatch(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(std::min(x.size(), y.size())), y.begin())
            .first -
        x.begin());
    // For "a//b" and "a/b" the first difference is at index 2, a separator against "b". Backing up
    // to index 1 puts both at the start of their separator runs, so the loop skips the runs and
    // finds the paths equal; starting at 2 would wrongly order "a//b" first.
    std::size_t start = common;
    while (start > 0 && x[start - 1] == '/')
        --start;
    std::size_t i = start;
    std::size_t j = start;
    while (i < x.size() && j < y.size()) {
        const bool separatorX = x[i] == '/';
        const bool separatorY = y[j] == '/';
        if (separatorX && separatorY) {
            while (i < x.size() && x[i] == '/')
                ++i;
            while (j < y.size() && y[j] == '/')
                ++j;
            continue;
        }
        // The path whose component ends here has the shorter component and comes first: "a/z"
        // sorts before "a-b", though the plain character "-" is less than "/".
        if (separatorX != separatorY) return separatorX;
        const auto unitX = static_cast<Unit>(x[i]);
        const auto unitY = static_cast<Unit>(y[j]);
        if (unitX != unitY) return unitX < unitY;
        ++i;
        ++j;
    }
    // Reached when at least one path has run out. Equal paths give false both ways, which
    // std::sort requires of its comparison.
    return i == x.size() && j < y.size();
}

} // namespace

bool presetPathLess(const std::filesystem::path& a, const std::filesystem::path& b)
{
    // Paths with drive names and two separators keep the library's own comparison; where '/' is the
    // one separator, the faster walk over the characters gives the same order.
    if constexpr (std::filesystem::path::preferred_separator == '/') {
        return slashSeparatedPathLess(a.native(), b.native());
    } else {
        return a < b;
    }
}

bool isPresetBelowProject(const std::filesystem::path& preset, const std::filesystem::path& projectFolder,
                          const std::filesystem::path& workingFolder)
{
    const std::filesystem::path absolute = preset.is_absolute() ? preset : workingFolder / preset;
    const std::filesystem::path presetsRoot = (projectFolder / kPresetsFolderName).lexically_normal();
    // With project "/p", the preset "/p/presets/tree/oak.kavro-preset.json" becomes
    // "tree/oak.kavro-preset.json", while "/q/oak.kavro-preset.json" becomes
    // "../../q/oak.kavro-preset.json".
    const std::filesystem::path relative = absolute.lexically_normal().lexically_relative(presetsRoot);
    // An empty result means that no relative path exists, as between an absolute preset and a
    // relative project folder. It is tested first because begin() of an empty path must not be
    // dereferenced. The whole first component is compared, so a folder named "..old" does not
    // count as a step upwards.
    return !relative.empty() && !relative.is_absolute() && *relative.begin() != "..";
}

// Each stem removes one extension: "old.oak.kavro-preset.json" loses ".json", then
// ".kavro-preset", and leaves "old.oak". The endings are not checked, so the same works for
// ".kavro-proc.json".
std::string presetFileStem(const std::filesystem::path& preset)
{
    // An asset's name may come from it: bytes that are not UTF-8 become U+FFFD, as the program shows them.
    return utf8TextOfNative(preset.stem().stem().native());
}

// Resolving both sides first keeps a link in only one of them from giving a false route. Parts
// that do not exist yet are allowed, but a file-system error throws, and the result is empty when
// the two share no root.
std::filesystem::path relativeCanonicalPath(const std::filesystem::path& to, const std::filesystem::path& from)
{
    return std::filesystem::weakly_canonical(to).lexically_relative(std::filesystem::weakly_canonical(from));
}

std::string proceduralObjFileName(std::string_view assetName, std::string_view assetId)
{
    const std::string base = assetName.empty() ? std::string(kObjFallbackBase) : sanitizeFileBase(assetName);
    // "Oak tree" with id "1234567890" gives "Oak_tree_12345678.obj". An id shorter than eight
    // characters is used whole, and the id is not sanitised.
    return base + "_" + std::string(assetId.substr(0, kObjIdCharacters)) + kObjExtension;
}

AssetRecord* findProceduralAsset(Project& project, const std::string& assetId)
{
    for (AssetRecord& asset : project.assets) {
        // The first asset with the id decides: if it is of another kind the search ends with null.
        // The pointer refers to the element inside project.assets and is valid only as long as
        // that element stays in place.
        if (asset.id == assetId) return asset.type == AssetKind::Procedural ? &asset : nullptr;
    }
    return nullptr;
}

uint64_t countFilesWithExtension(const std::filesystem::path& folder, std::string_view extension)
{
    uint64_t count = 0;
    std::error_code error;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     error);
    if (error) return 0;
    for (const std::filesystem::recursive_directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code statusError;
        if (!it->is_regular_file(statusError) || statusError) continue;
        // extension() starts at the last dot, so a suffix with two dots could not match here, and
        // a file named just ".png" has no extension and is not counted. The comparison is
        // case-sensitive.
        if (it->path().extension() == extension) ++count;
    }
    return count;
}

CacheStatistics cacheStatistics(const std::filesystem::path& projectFolder)
{
    const std::filesystem::path cache = projectCacheFolder(projectFolder);
    CacheStatistics statistics;
    // A cache folder that does not exist yet adds zero, so a project without caches reports zeros
    // instead of failing.
    for (const char* folder : kPreviewCacheFolders)
        statistics.pngFiles += countFilesWithExtension(cache / folder, kPngExtension);
    statistics.meshFiles = countFilesWithExtension(cache / kProceduralCacheSubfolder, kProceduralMeshCacheSuffix);
    return statistics;
}

} // namespace kavro_engine

// Asset import: chosen files copied into the project's "assets" folder under unique names, glTF
// manifests as bundles with their dependencies, depth sequences through the bundle import.

#include "assets/asset_import.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/file_input_stream.hpp"

#include "assets/assets_constants.hpp"
#include "assets/depth_sequence_import.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/gltf_dependency_scan.hpp"
#include "assets/user_file_copy.hpp"
#include "document/ids.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "document/text_utils.hpp"
#include "document/project_file_read.hpp"
#include "document/utf8_path.hpp"

#include <algorithm>
#include <exception>
#include <iterator>
#include <vector>
#include <string_view>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace kavro_engine {
namespace {

// Asset import into <project folder>/assets; a taken name gets "_1", "_2", ... before its extension.
constexpr std::string_view kAssetIdPrefix = "asset";
constexpr std::string_view kUniqueNameSuffixSeparator = "_";
constexpr std::string_view kImportNotBoundError = "document is not bound to a project";
constexpr std::string_view kImportDepthFailedPrefix = "Depth sequence import failed: ";
constexpr std::string_view kImportUnsupportedPrefix = "Unsupported asset skipped: ";
constexpr std::string_view kImportGltfScanWarningPrefix = "glTF dependency scan: ";
constexpr std::string_view kImportedGltfBundleInfo = "Imported glTF bundle: ";
constexpr std::string_view kImportedAssetInfo = "Imported asset: ";
// Material libraries travel with an imported OBJ when its "mtllib" lines name them inside its folder.
constexpr std::string_view kObjMaterialLibraryKeyword = "mtllib";
constexpr std::string_view kObjBlanks = " \t";
constexpr char kObjNameSeparator = ' ';
constexpr char kObjNameEscape = '\\';
constexpr std::string_view kImportMaterialOutsidePrefix = "Material library outside the model folder skipped: ";
constexpr std::string_view kImportMissingMaterialPrefix = "Missing material library: ";
constexpr std::string_view kImportMaterialExistsPrefix =
    "Material library already in the assets folder, kept as it is: ";
constexpr std::string_view kAssetImportFailedPrefix = "Asset import failed: ";

namespace fs = std::filesystem;

struct ImportTarget {
    fs::path projectFolder;
    fs::path importFolder;
    std::vector<fs::path> keep; // what the project lists: no copy's tidy removes it
    // Per name (stem and extension), the suffix number this import last gave out. The names before it
    // were all taken when probed, so importing one file n times probes each name once, not 1..n anew.
    mutable std::unordered_map<std::string, uint64_t> lastSuffix;
};

// The copy's name is the user's file name made portable (portableFileName): a name of bytes that are
// not UTF-8 is copied under the name the program shows, so the record stores the copy's own name and
// every save can write it. The unique-name probe then runs on that name, so it never takes one in use.
fs::path nextImportPath(const ImportTarget& target, const fs::path& userStem, const fs::path& userExtension)
{
    const fs::path stem = portableFileName(userStem);
    const fs::path extension = portableFileName(userExtension);
    uint64_t& last = target.lastSuffix[pathToUtf8(stem) + '\n' + pathToUtf8(extension)];
    return probeImportPath(target.importFolder, stem, extension, last);
}

// What one chosen path produced. It joins the result only when the whole path succeeded; on a failure
// `created` (the copied file or the new bundle folder) is removed, so no copy stays without a record.
struct PathImport {
    std::optional<AssetRecord> record;
    std::vector<LogMessage> messages;
    fs::path created;
};

// Raising form of the status query: absence is an answer, any other failure throws "status".
bool isExistingRegularFile(const fs::path& path)
{
    return fs::is_regular_file(fs::status(path));
}

// Any entry at all counts, a dangling link included.
bool entryExists(const fs::path& path)
{
    std::error_code error;
    const fs::file_status status = fs::symlink_status(path, error);
    if (status.type() == fs::file_type::not_found) return false;
    if (error) throw fs::filesystem_error("exists", path, error);
    return true;
}

void removeQuietly(const fs::path& path)
{
    if (path.empty()) return;
    std::error_code ignored;
    fs::remove_all(path, ignored);
}

// A normal relative path whose first element is no "..": joined onto a folder it stays inside it.
bool staysInsideFolder(const fs::path& relative)
{
    const fs::path normal = relative.lexically_normal();
    return !normal.empty() && !normal.has_root_path() && normal != "." && *normal.begin() != "..";
}

fs::path projectRelativeSource(const fs::path& file, const fs::path& projectFolder)
{
    return fs::weakly_canonical(file).lexically_relative(fs::weakly_canonical(projectFolder)).lexically_normal();
}

AssetRecord makeImportedRecord(const fs::path& imported, AssetKind kind, std::string name,
                               const fs::path& projectFolder)
{
    AssetRecord record;
    record.id = makeId(kAssetIdPrefix);
    // What a record holds is written by every later save, which refuses text that is not UTF-8.
    record.name = replaceInvalidUtf8(name);
    record.type = kind;
    record.source = projectRelativeSource(imported, projectFolder);
    return record;
}

// The bundle import catches its own failures: one error line, and the next path goes on.
void importDepthSequence(const fs::path& source, const ImportTarget& target, PathImport& out)
{
    fs::path bundle;
    try {
        const DepthSequenceImportResult imported = importDepthSequenceBundle(source, target.importFolder);
        bundle = imported.manifestPath.parent_path();
        out.record =
            makeImportedRecord(imported.manifestPath, AssetKind::DepthSequence, imported.name, target.projectFolder);
        out.messages = imported.messages;
    } catch (const std::exception& error) {
        removeQuietly(bundle);
        out.record.reset();
        out.messages = {LogMessage{LogSeverity::Error, std::string(kImportDepthFailedPrefix) +
                                                           utf8TextOfNative(source.filename().native()) +
                                                           std::string(kMessageDetailSeparator) + error.what()}};
    }
}

// Copies the manifest into a new bundle folder named after its stem, with every dependency found beside
// it at the same relative path. Returns the copied manifest, or nothing (and no bundle folder) when the
// manifest turned out to be no regular file when it was opened.
std::optional<fs::path> importGltfBundle(const fs::path& manifest, const ImportTarget& target, PathImport& out)
{
    const fs::path bundle = nextImportPath(target, manifest.stem(), {});
    fs::create_directories(bundle);
    out.created = bundle;
    const fs::path imported = bundle / portableFileName(manifest.filename());
    if (!copyUserFile(manifest, imported, target.projectFolder)) {
        removeQuietly(bundle);
        out.created.clear();
        return std::nullopt;
    }

    // The copy just made is scanned, through the door of the project it now belongs to.
    const GltfDependencyScan scan = readGltfManifest(imported, ProjectFolder(target.projectFolder));
    if (!scan.error.empty())
        out.messages.push_back(
            LogMessage{LogSeverity::Warning, std::string(kImportGltfScanWarningPrefix) + scan.error});
    const fs::path folder = manifest.parent_path();
    // The bundle is new, so only what the manifest names stands in it: one dependency's name may look
    // like a leftover of another's copy.
    std::vector<fs::path> keep;
    for (const fs::path& dependency : scan.dependencies)
        keep.push_back(bundle / dependency);
    for (const fs::path& dependency : scan.dependencies) {
        const LogMessage missing{LogSeverity::Warning,
                                 std::string(kMissingGltfDependencyPrefix) + assetSourceText(dependency)};
        if (!staysInsideFolder(dependency) || !isExistingRegularFile(folder / dependency)) {
            out.messages.push_back(missing);
            continue;
        }
        const fs::path copy = bundle / dependency;
        fs::create_directories(copy.parent_path());
        // The open decides: a dependency replaced by a FIFO or folder since the look counts as missing.
        if (!copyUserFile(folder / dependency, copy, target.projectFolder, keep)) out.messages.push_back(missing);
    }
    out.messages.push_back(
        LogMessage{LogSeverity::Info, std::string(kImportedGltfBundleInfo) + pathToUtf8(bundle.filename())});
    return imported;
}

// The copy of one file, or nothing when it turned out to be no regular file when it was opened.
std::optional<fs::path> importSingleFile(const fs::path& file, const ImportTarget& target, PathImport& out)
{
    // Only the file's own name is used, so the copy lands directly in the import folder.
    const fs::path imported = nextImportPath(target, file.stem(), file.extension());
    out.created = imported;
    try {
        if (copyUserFile(file, imported, target.projectFolder, target.keep)) return imported;
    } catch (const fs::filesystem_error& error) {
        // An entry that appeared under the name since the probe is not ours to remove.
        if (error.code() == std::errc::file_exists) out.created.clear();
        throw;
    }
    out.created.clear();
    return std::nullopt;
}

// Whether two files hold the same bytes.
bool sameFileContents(const fs::path& a, const fs::path& b)
{
    // Compared piece by piece, regular files only: a FIFO or device would block or never end.
    FileInputStream first(a);
    FileInputStream second(b);
    if (!first || !second || first.size() != second.size()) return false;
    constexpr std::size_t kChunk = 1 << 16;
    std::vector<char> left(kChunk);
    std::vector<char> right(kChunk);
    while (first && second) {
        first.read(left.data(), static_cast<std::streamsize>(kChunk));
        second.read(right.data(), static_cast<std::streamsize>(kChunk));
        if (first.gcount() != second.gcount()) return false;
        if (!std::equal(left.begin(), left.begin() + first.gcount(), right.begin())) return false;
    }
    return !first.bad() && !second.bad() && first.eof() == second.eof();
}

// Copies the material libraries an OBJ names beside the imported copy, under the same relative names.
// A library that is already there with other contents belongs to an earlier import and is kept.
void importObjMaterialLibraries(const fs::path& model, const fs::path& imported, const ImportTarget& target,
                                PathImport& out)
{
    const fs::path folder = model.parent_path();
    // The copy just made is read, through the door of the project it now belongs to.
    for (const std::string& name : readObjMaterialLibraryNames(imported, ProjectFolder(target.projectFolder))) {
        const fs::path relative = fs::path(name);
        if (!staysInsideFolder(relative) || !isPathInsideFolder(folder / relative, folder)) {
            out.messages.push_back(LogMessage{LogSeverity::Warning, std::string(kImportMaterialOutsidePrefix) + name});
            continue;
        }
        const fs::path source = folder / relative;
        const LogMessage missing{LogSeverity::Warning, std::string(kImportMissingMaterialPrefix) + name};
        if (!isExistingRegularFile(source)) {
            out.messages.push_back(missing);
            continue;
        }
        const fs::path copy = imported.parent_path() / relative;
        if (entryExists(copy)) {
            if (!sameFileContents(source, copy))
                out.messages.push_back(
                    LogMessage{LogSeverity::Warning, std::string(kImportMaterialExistsPrefix) + name});
            continue;
        }
        fs::create_directories(copy.parent_path());
        if (!copyUserFile(source, copy, target.projectFolder, target.keep)) out.messages.push_back(missing);
    }
}

// The material library names of one OBJ line, as the OBJ reader takes them: the line ends at a NUL
// byte; after leading blanks, "mtllib" and one blank (space or tab) the rest is split at spaces
// only, a backslash taking the next character as it is; empty names are left out (one names the
// model's folder, which is never read as a library).
std::vector<std::string> objMaterialLibraryNamesOfLine(std::string_view line)
{
    std::vector<std::string> names;
    line = line.substr(0, line.find('\0'));
    const std::size_t start = line.find_first_not_of(kObjBlanks);
    if (start == std::string_view::npos) return names;
    line.remove_prefix(start);
    if (!line.starts_with(kObjMaterialLibraryKeyword) || line.size() <= kObjMaterialLibraryKeyword.size()) return names;
    if (kObjBlanks.find(line[kObjMaterialLibraryKeyword.size()]) == std::string_view::npos) return names;
    line.remove_prefix(kObjMaterialLibraryKeyword.size() + 1);

    std::string name;
    bool escaped = false;
    for (const char c : line) {
        if (!escaped && c == kObjNameEscape) {
            escaped = true;
            continue;
        }
        if (!escaped && c == kObjNameSeparator) {
            if (!name.empty()) names.push_back(std::move(name));
            name.clear();
            continue;
        }
        escaped = false;
        name += c;
    }
    if (!name.empty()) names.push_back(std::move(name));
    return names;
}

void importPath(const fs::path& path, const ImportTarget& target, PathImport& out)
{
    if (!isExistingRegularFile(path)) return;
    // Before the extension: a ".dpt" depth field is no asset kind of its own.
    if (isDepthSequenceSource(path)) {
        importDepthSequence(path, target, out);
        return;
    }
    const AssetKind kind = assetKindFromExtension(path);
    if (kind == AssetKind::Unknown) {
        out.messages.push_back(LogMessage{LogSeverity::Warning, std::string(kImportUnsupportedPrefix) +
                                                                    utf8TextOfNative(path.filename().native())});
        return;
    }
    const bool gltfManifest =
        kind == AssetKind::Gltf && asciiLowercase(pathToUtf8(path.extension())) == kGltfManifestExtension;
    // A path that is no regular file when it is opened is skipped like one that was none when looked at.
    const std::optional<fs::path> copied =
        gltfManifest ? importGltfBundle(path, target, out) : importSingleFile(path, target, out);
    if (!copied) return;
    const fs::path& imported = *copied;
    if (kind == AssetKind::Obj) importObjMaterialLibraries(path, imported, target, out);
    out.record = makeImportedRecord(imported, kind, pathToUtf8(imported.stem()), target.projectFolder);
    out.messages.push_back(
        LogMessage{LogSeverity::Info, std::string(kImportedAssetInfo) + pathToUtf8(imported.filename())});
}

} // namespace

std::vector<std::string> readObjMaterialLibraryNames(const std::filesystem::path& model, const ProjectFolder& project)
{
    std::vector<std::string> names;
    const ProjectFileRead read =
        readProjectFileStream(model, project, {kMeshFileMaxBytes}, {}, [&names](std::istream& in) {
            // A set beside the list, so that a file of very many names is read in linear time.
            std::unordered_set<std::string> listed;
            // Lines end at "\n", "\r" or "\r\n", as the reader splits them.
            std::string chunk;
            while (std::getline(in, chunk)) {
                std::string_view rest = chunk;
                while (!rest.empty()) {
                    const std::size_t end = std::min(rest.find('\r'), rest.size());
                    for (std::string& name : objMaterialLibraryNamesOfLine(rest.substr(0, end)))
                        if (listed.insert(name).second) names.push_back(std::move(name));
                    rest.remove_prefix(std::min(end + 1, rest.size()));
                }
            }
        });
    if (!read.ok()) names.clear();
    return names;
}

AssetKind assetKindFromExtension(const std::filesystem::path& file)
{
    std::string extension = asciiLowercase(pathToUtf8(file.extension()));
    if (extension.empty()) return AssetKind::Unknown;
    return assetKindFromName(std::string_view(extension).substr(1));
}

std::filesystem::path probeImportPath(const std::filesystem::path& folder, const std::filesystem::path& stem,
                                      const std::filesystem::path& extension, uint64_t& suffix)
{
    const auto candidateFor = [&](uint64_t number) {
        fs::path name = stem;
        if (number > 0) {
            name += kUniqueNameSuffixSeparator;
            name += std::to_string(number);
        }
        name += extension;
        return folder / name;
    };
    const uint64_t first = suffix == 0 ? 0 : suffix + 1;
    fs::path candidate = candidateFor(first);
    for (suffix = first; entryExists(candidate);)
        candidate = candidateFor(++suffix);
    return candidate;
}

std::filesystem::path uniqueImportPath(const std::filesystem::path& folder, const std::filesystem::path& stem,
                                       const std::filesystem::path& extension)
{
    uint64_t suffix = 0;
    return probeImportPath(folder, stem, extension, suffix);
}

AssetImportResult importAssetFiles(const std::filesystem::path& projectFile,
                                   const std::vector<std::filesystem::path>& paths,
                                   const std::vector<std::filesystem::path>& keep)
{
    if (projectFile.empty()) throw std::runtime_error(std::string(kImportNotBoundError));
    ImportTarget target;
    // Absolute, so that a project file named without a folder still gives sources relative to its folder.
    target.projectFolder = fs::absolute(projectFile).parent_path();
    target.importFolder = projectAssetsFolder(target.projectFolder);
    target.keep = keep;
    // An "assets" folder that links out of the project would take the copies with it.
    requireRealPathInsideFolder(target.importFolder, target.projectFolder);
    fs::create_directories(target.importFolder);

    AssetImportResult result;
    for (const fs::path& path : paths) {
        PathImport imported;
        try {
            importPath(path, target, imported);
        } catch (const std::exception& error) {
            removeQuietly(imported.created);
            result.error = error.what();
            result.messages.push_back(
                LogMessage{LogSeverity::Error, std::string(kAssetImportFailedPrefix) + result.error});
            break;
        }
        if (imported.record) result.importedAssets.push_back(std::move(*imported.record));
        for (LogMessage& message : imported.messages)
            result.messages.push_back(std::move(message));
    }
    return result;
}

} // namespace kavro_engine

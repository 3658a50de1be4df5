// Pack building. Inputs are listed first; then each is streamed through snappy into the pack in
// chunks, so memory stays the same whatever the size of an input.

#include "app/pack_builder.hpp"

#include "app/app_constants.hpp"
#include "app/pack_input_source.hpp"
#include "app/project_paths.hpp"
#include "assets/assets_constants.hpp"
#include "assets/asset_import.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/gltf_dependency_scan.hpp"
#include "assets/model_file_scope.hpp"
#include "document/asset_records.hpp"
#include "document/atomic_file.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/file_input_stream.hpp"
#include "document/json_depth.hpp"
#include "document/path_inside_folder.hpp"
#include "document/project_layout.hpp"
#include "document/utf8_path.hpp"
#include "procedural/definition_listed_files.hpp"
#include "procedural/project_bake.hpp"
#include "document/load_budget.hpp"
#include "document/project_file.hpp"
#include "document/project_file_read.hpp"
#include "procedural/procedural_constants.hpp"

#include <nlohmann/json.hpp>
#include <snappy-sinksource.h>
#include <snappy.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <system_error>

namespace kavro_engine {

namespace {

namespace fs = std::filesystem;

// Builder messages.
constexpr std::string_view kPackProjectMissingError = "Project file does not exist: ";
constexpr std::string_view kPackWrongInputNameError = "KavroPack input must be named project.kavro.json";
constexpr std::string_view kPackUnsafeInputError = "Unsafe package input path: ";
constexpr std::string_view kPackManifestOpenError = "Cannot open project manifest for KavroPack: ";
constexpr std::string_view kPackManifestParseError = "Cannot parse project manifest for KavroPack: ";
constexpr std::string_view kPackMissingMeshCacheError = "Referenced procedural asset has no baked mesh cache: ";
constexpr std::string_view kPackMissingMeshCacheHint = ". Run --bake before --pack.";
constexpr std::string_view kPackUnpackableSourceError = "Referenced asset source cannot be packed: ";
constexpr std::string_view kPackSourceOutsideReason = "outside the project folder";
constexpr std::string_view kPackSourceNotRegularReason = "not a regular file";
constexpr std::string_view kPackSourceMissingReason = "missing";
constexpr std::string_view kPackSourceDotsAfterLinkReason = "\"..\" after a link names another file once unpacked";
// A depth sequence's stream file that the pack cannot carry: kPackDepthStreamError + the file + " (" +
// the reason + kModelFileNamedBy + the sequence's manifest + ")".
constexpr std::string_view kPackDepthStreamError = "Depth sequence stream cannot be packed: ";
// Why a model's file cannot go into the pack under the name an unpacked copy gives it.
constexpr std::string_view kPackModelFileUnpackedOutsideReason = "outside the project folder once unpacked";
constexpr std::string_view kPackModelFileClashReason = "the pack carries another file under its name: ";
// Two different files under one entry path: kPackEntryClashError + the path + " (" + both files + ")".
constexpr std::string_view kPackEntryClashError = "Two files would share one package entry: ";
constexpr std::string_view kPackListError = "Cannot list package inputs: ";
constexpr std::string_view kPackOutputFolderError = "Cannot create package output directory: ";
constexpr std::string_view kPackCreateError = "Cannot create package: ";
constexpr std::string_view kPackHeaderWriteError = "Cannot write package header";
constexpr std::string_view kPackInputOpenError = "Cannot open package input: ";
constexpr std::string_view kPackInputSizeError = "Cannot determine package input size: ";
constexpr std::string_view kPackInputReadError = "Cannot read package input: ";
constexpr std::string_view kPackInputTooLargeError = "Package input is too large: ";
constexpr std::string_view kPackInputTooLargeLimit = " (an entry holds at most 4294967295 bytes)";
constexpr std::string_view kPackPathTooLongError = "Package path is too long: ";
constexpr std::string_view kPackEntryHeaderWriteError = "Cannot write package entry header: ";
constexpr std::string_view kPackEntryWriteError = "Cannot write package entry: ";
constexpr std::string_view kPackFinalizeError = "Cannot finalize package: ";
constexpr std::string_view kPackOverwritesPrefix = "The pack would overwrite ";
constexpr std::string_view kPackOverwritesUsedSuffix = ", which the project uses";
constexpr std::string_view kPackOverwritesInputSuffix = ", which is one of its inputs";
constexpr std::string_view kPackOutputNotRegularError = "The pack output is not a regular file: ";

// One entry is one snappy block, whose header holds the uncompressed length in 32 bits.
constexpr std::uint64_t kPackInputMaxBytes = std::numeric_limits<std::uint32_t>::max();
// How much compressed output is gathered before it is written.
constexpr std::size_t kPackWriteBufferBytes = std::size_t{1} << 18;

// Carries a message out of the pack writer's producer; the temporary file is removed on the way.
struct PackWriteFailure {
    std::string message;
};

// Collects snappy's output in a buffer of its own, into which snappy compresses directly, and
// writes it to the pack a buffer at a time; counts what it writes.
class PackEntrySink final : public snappy::Sink {
public:
    PackEntrySink(std::ostream& out, std::string& buffer) : out_(out), buffer_(buffer)
    {
        if (buffer_.size() < kPackWriteBufferBytes) buffer_.resize(kPackWriteBufferBytes);
    }

    void Append(const char* bytes, size_t count) override
    {
        written_ += count;
        if (bytes == buffer_.data() + filled_ && count <= buffer_.size() - filled_) {
            filled_ += count;
            return;
        }
        while (count > 0) {
            if (filled_ == buffer_.size()) flush();
            const std::size_t part = std::min(count, buffer_.size() - filled_);
            std::memcpy(buffer_.data() + filled_, bytes, part);
            filled_ += part;
            bytes += part;
            count -= part;
        }
    }

    char* GetAppendBuffer(size_t length, char* scratch) override
    {
        if (buffer_.size() - filled_ < length) flush();
        return buffer_.size() - filled_ < length ? scratch : buffer_.data() + filled_;
    }

    // Writes what is buffered; the stream's state tells whether it arrived.
    void flush()
    {
        out_.write(buffer_.data(), static_cast<std::streamsize>(filled_));
        filled_ = 0;
    }

    std::uint64_t written() const { return written_; }

private:
    std::ostream& out_;
    std::string& buffer_;
    std::size_t filled_ = 0;
    std::uint64_t written_ = 0;
};

// The "cache" member's "meshPath", else "cachePath", of a procedural definition of the project; empty
// when the definition is missing or unreadable. The definition is read as the bake reads it: through
// the project's door under the load budget, its tree weighed from its text first. One the bake would
// refuse for its size, its tree or the budget is refused in the bake's words (`refusal`).
fs::path meshPathFromDefinition(const fs::path& definitionFile, const fs::path& projectFolder, std::string& refusal)
{
    fs::path meshPath;
    try {
        const ProjectFileRead read =
            readProjectFile(definitionFile, ProjectFolder(projectFolder), {kDefinitionFileMaxBytes},
                            {{}, kProceduralAssetLoadBudgetPrefix}, [&](std::string&& bytes) {
                                ParsedJsonTree definition;
                                {
                                    const std::string text = std::move(bytes);
                                    requireJsonTreeWithin(text, kDefinitionJsonTreeMaxBytes,
                                                          kProceduralAssetLoadBudgetPrefix, definitionFile);
                                    try {
                                        parseJsonTextInto(text, definition.document);
                                    } catch (const nlohmann::json::exception&) {
                                        return; // not JSON: no mesh path
                                    }
                                }
                                const nlohmann::json& cache = definition.document.at("cache");
                                if (cache.contains("meshPath"))
                                    meshPath = fs::path(cache.at("meshPath").get<std::string>());
                                else if (cache.contains("cachePath"))
                                    meshPath = fs::path(cache.at("cachePath").get<std::string>());
                            });
        // Past the load budget, as the bake refuses it; a file too large for a definition, as well.
        if (read.status == ProjectFileReadStatus::Refused && !read.error.empty()) refusal = read.error;
    } catch (const nlohmann::json::exception&) {
        meshPath.clear();
    } catch (const std::runtime_error& error) {
        // The tree weighed past its bound, in the bake's words.
        if (std::string_view(error.what()).starts_with(kProceduralAssetLoadBudgetPrefix)) refusal = error.what();
        meshPath.clear();
    } catch (const std::exception&) {
        meshPath.clear();
    }
    return refusal.empty() ? meshPath : fs::path();
}

// A member of a manifest asset that must be a string when present; empty when absent.
std::string assetText(const nlohmann::json& asset, const char* key)
{
    return asset.contains(key) ? asset.at(key).get<std::string>() : std::string();
}

// A manifest asset's source as the project loader reads it ("\" separates folders on every platform),
// empty when absent.
fs::path assetSource(const nlohmann::json& asset)
{
    return assetSourceFromText(assetText(asset, "source"));
}

// The file a source names, found as the loader, the bake and the preload find it.
fs::path sourceFile(const fs::path& projectFolder, const fs::path& source)
{
    return resolveProjectRelativePath(projectFolder, source);
}

void setListError(const fs::path& folder, const std::error_code& error, PackBuildResult& result)
{
    result.error = std::string(kPackListError) + folder.string() + " (" + error.message() + ")";
}

// True when both paths name the same existing file system entry.
bool sameEntry(const fs::path& a, const fs::path& b)
{
    std::error_code error;
    const bool same = fs::equivalent(a, b, error);
    return !error && same;
}

// Whether `path` names the same file as one of `files`.
bool isOneOf(const fs::path& path, const std::vector<fs::path>& files)
{
    return std::any_of(files.begin(), files.end(), [&path](const fs::path& file) { return sameEntry(path, file); });
}

// Whether the file begins as every pack does: an output of a pack, not a file of the project.
bool holdsAPack(const fs::path& file)
{
    FileInputStream in(file);
    char magic[sizeof(kPackMagic)] = {};
    in.read(magic, sizeof(magic));
    return in.good() && std::equal(std::begin(magic), std::end(magic), std::begin(kPackMagic));
}

// A regular file (through links) that the folders' walks take. A link that cannot be followed
// (dangling, or a loop) is no regular file. A writer's temporary file (being written or left by a
// killed writer, whatever it will replace) and a finished pack (an earlier output of this pack, or
// another pack written into the project meanwhile) are no files of the project: they are taken only
// when the project lists or uses them (`kept`), whatever their names.
bool isWalkedInput(const fs::directory_entry& entry, const std::vector<fs::path>& kept)
{
    std::error_code error;
    if (!entry.is_regular_file(error) || error) return false;
    const bool writersOwn = isTemporaryWritePath(entry.path()) || holdsAPack(entry.path());
    return !writersOwn || isOneOf(entry.path(), kept);
}

void addAssetFolderInputs(const fs::path& projectFolder, const std::vector<fs::path>& kept, PackInputList& inputs,
                          PackBuildResult& result)
{
    const fs::path assets = projectAssetsFolder(projectFolder);
    std::error_code error;
    if (!fs::is_directory(assets, error)) return;
    // Default options: links to folders are not followed; a link to a file is reported by its target.
    fs::recursive_directory_iterator entry(assets, error);
    for (const fs::recursive_directory_iterator end; !error && entry != end; entry.increment(error)) {
        if (!isWalkedInput(*entry, kept)) continue;
        addPackInput(projectFolder, entry->path(), inputs, result);
        if (!result.error.empty()) return;
    }
    if (error) setListError(assets, error, result);
}

// Where a name leads once its links are resolved; empty when the file system cannot tell.
fs::path realLocation(const fs::path& name)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(name, error);
    if (error) return {};
    fs::path real = fs::weakly_canonical(absolute, error);
    return error ? fs::path() : real;
}

// Why a referenced source cannot go into the pack; empty when it can.
std::string unpackableReason(const fs::path& projectFolder, const fs::path& source)
{
    const fs::path file = sourceFile(projectFolder, source);
    if (!isPathInsideFolder(file, projectFolder)) return std::string(kPackSourceOutsideReason);
    // The loader opens the name as written: a ".." after a link climbs from where the link leads here,
    // but from the link's own folder in the unpacked copy, which holds no links.
    const fs::path asWritten = source.is_absolute() ? source : projectFolder / source;
    const fs::path written = realLocation(asWritten);
    const fs::path normal = realLocation(file);
    if (!written.empty() && !normal.empty() && written != normal) return std::string(kPackSourceDotsAfterLinkReason);
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) return std::string(kPackSourceMissingReason);
    if (error) return error.message();
    if (!isProjectSourceInside(projectFolder, source)) return std::string(kPackSourceOutsideReason);
    if (status.type() != fs::file_type::regular) return std::string(kPackSourceNotRegularReason);
    return {};
}

// A source inside the project as a path below the folder as the folder is spelled, so that its
// entry path comes out relative to the folder like those of the files found by listing.
fs::path sourceBelowFolder(const fs::path& projectFolder, const fs::path& source)
{
    if (!source.is_absolute()) return projectFolder / source;
    std::error_code error;
    const fs::path folder = fs::absolute(projectFolder, error).lexically_normal();
    return projectFolder / source.lexically_normal().lexically_relative(folder);
}

// The source file of an asset the project uses: as found, and as spelled below the project folder so
// that the entry paths of the files beside it come out relative to the folder.
struct ReferencedSource {
    fs::path file;
    fs::path inFolder;
};

// Adds `refusal` as one more line of `refusals`.
void addRefusal(std::string& refusals, const std::string& refusal)
{
    if (!refusals.empty()) refusals += '\n';
    refusals += refusal;
}

// Why a file inside the project cannot be read into the pack; empty when it can. A file that is not
// there is "missing".
std::string fileStatusRefusal(const fs::path& file)
{
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (status.type() == fs::file_type::not_found) return std::string(kPackSourceMissingReason);
    if (error) return error.message();
    if (status.type() != fs::file_type::regular) return std::string(kPackSourceNotRegularReason);
    return {};
}

// Why a file that a sequence reads cannot come from the pack; empty when it can.
std::string unpackableDependencyReason(const fs::path& projectFolder, const fs::path& file)
{
    if (!isPathInsideFolder(file, projectFolder) || !isRealPathInsideFolder(file, projectFolder))
        return std::string(kPackModelFileOutsideReason);
    return fileStatusRefusal(file);
}

void addModelFileRefusal(std::string& refusals, const ModelFileLocation& location, std::string_view reason,
                         const ReferencedSource& model)
{
    addRefusal(refusals, std::string(kPackModelFileError) + modelFileProblemText(location, reason, model.file));
}

// Adds a file a model reads: the bytes its loader reads here (the name resolved through links), under
// the name an unpacked copy of the project gives it. The copy holds no links, so there the name is
// joined onto the model's folder and made normal: a ".." after a link climbs from where the link led
// here, but from the link's own folder there. A name that leaves the project once unpacked, or one
// under which the pack already carries another file, is refused by name.
void addModelFileInput(const fs::path& projectFolder, const ReferencedSource& model, const fs::path& reference,
                       ModelFileNaming naming, const ModelFileLocation& location, PackInputList& inputs,
                       PackBuildResult& result, std::string& refusals)
{
    const fs::path unpackedName = modelFileBesideModel(model.inFolder, reference, naming);
    if (!isPathInsideFolder(unpackedName, projectFolder)) {
        addModelFileRefusal(refusals, location, kPackModelFileUnpackedOutsideReason, model);
        return;
    }
    const std::string packPath = unpackedName.lexically_relative(projectFolder).generic_string();
    const auto clash = inputs.packPaths.find(packPath);
    if (clash != inputs.packPaths.end()) {
        const fs::path& listedFile = inputs.entries[clash->second].sourcePath;
        if (!sameEntry(listedFile, location.realFile)) {
            addModelFileRefusal(refusals, location, std::string(kPackModelFileClashReason) + listedFile.string(),
                                model);
            return;
        }
    }
    addPackInputAs(projectFolder, unpackedName, location.realFile, inputs, result);
}

// The buffers and pictures a glTF or GLB reads, named as its loader names them. Each must be in the
// pack: one that is missing fails the model's load (a buffer) or drops its texture (a picture), so it
// is refused like one the loader may not read.
void collectGltfFileInputs(const fs::path& projectFolder, const ReferencedSource& model, PackInputList& inputs,
                           PackBuildResult& result, std::string& refusals)
{
    const ModelFileScope files = modelFileScope(model.file, projectFolder);
    for (const fs::path& reference : readGltfModelManifest(model.file, ProjectFolder(projectFolder)).loaderFiles) {
        const ModelFileLocation location = locateModelFile(files, reference, ModelFileNaming::Gltf);
        const std::string reason = modelFileUnreadReason(location);
        if (!reason.empty()) {
            addModelFileRefusal(refusals, location, reason, model);
            continue;
        }
        addModelFileInput(projectFolder, model, reference, ModelFileNaming::Gltf, location, inputs, result, refusals);
        if (!result.error.empty()) return;
    }
}

// The material libraries an OBJ reads beside itself. One that is missing is only a warning to the
// loader, so it is left out; one the loader may not read is refused.
void collectObjFileInputs(const fs::path& projectFolder, const ReferencedSource& model, PackInputList& inputs,
                          PackBuildResult& result, std::string& refusals)
{
    const ModelFileScope files = modelFileScope(model.file, projectFolder);
    for (const std::string& name : readObjMaterialLibraryNames(model.file, ProjectFolder(projectFolder))) {
        fs::path reference;
        try {
            reference = pathFromUtf8(name);
        } catch (const std::system_error&) {
            // Where paths are wide, bytes that are no UTF-8 name no file the reader could open.
            continue;
        }
        const ModelFileLocation location = locateModelFile(files, reference, ModelFileNaming::Obj);
        if (const std::string refusal = modelFileRefusal(location); !refusal.empty()) {
            addModelFileRefusal(refusals, location, refusal, model);
            continue;
        }
        std::error_code error;
        if (!fs::is_regular_file(location.realFile, error)) continue;
        addModelFileInput(projectFolder, model, reference, ModelFileNaming::Obj, location, inputs, result, refusals);
        if (!result.error.empty()) return;
    }
}

// The stream files a depth sequence's manifest names beside itself, which playback reads from the
// manifest's folder. A manifest that cannot be read plays nowhere and adds nothing; a stream that is
// not there is left to playback, which names it (an optional one is only a warning).
void collectDepthStreamInputs(const fs::path& projectFolder, const ReferencedSource& sequence, PackInputList& inputs,
                              PackBuildResult& result, std::string& refusals)
{
    if (!isDepthSequenceManifestName(sequence.file)) return;
    DepthSequenceManifest manifest;
    try {
        manifest = readDepthSequenceManifest(sequence.file, ProjectFolder(projectFolder));
    } catch (const std::exception&) {
        return;
    }
    for (const fs::path& stream : {manifest.field, manifest.contours, manifest.color}) {
        if (stream.empty()) continue;
        const fs::path file = (sequence.file.parent_path() / stream).lexically_normal();
        // Playback opens the name as written: a ".." after a link reads another file than the unpacked
        // copy, which holds no links, would.
        const fs::path written = realLocation(sequence.file.parent_path() / stream);
        const fs::path normal = realLocation(file);
        const std::string reason = !written.empty() && !normal.empty() && written != normal
                                       ? std::string(kPackSourceDotsAfterLinkReason)
                                       : unpackableDependencyReason(projectFolder, file);
        if (reason == kPackSourceMissingReason) continue;
        if (!reason.empty()) {
            // A stream a link takes out of the project is named where it lies: the file refused.
            const fs::path& named = reason == kPackModelFileOutsideReason && !normal.empty() ? normal : file;
            addRefusal(refusals, std::string(kPackDepthStreamError) + named.string() + " (" + reason +
                                     std::string(kModelFileNamedBy) + sequence.file.string() + ")");
            continue;
        }
        addPackInput(projectFolder, (sequence.inFolder.parent_path() / stream).lexically_normal(), inputs, result);
        if (!result.error.empty()) return;
    }
}

// The buffers of the input's chunks and of the compressed output, reused from entry to entry.
struct PackEntryBuffers {
    std::string input;
    std::string output;
};

// The size of one opened input. A folder, FIFO or device is refused by the opening, so nothing
// blocks; a file larger than one entry can hold is refused here.
std::uint64_t packInputSize(const FileInputStream& in, const fs::path& file)
{
    if (in.status() == ExistingFileStatus::NotRegular)
        throw PackWriteFailure{std::string(kPackInputSizeError) + file.string()};
    if (!in.isOpen() || !in) throw PackWriteFailure{std::string(kPackInputOpenError) + file.string()};
    if (in.size() > kPackInputMaxBytes)
        throw PackWriteFailure{std::string(kPackInputTooLargeError) + file.string() +
                               std::string(kPackInputTooLargeLimit)};
    return in.size();
}

void writeEntry(std::ostream& out, const PackEntry& input, PackEntryBuffers& buffers, PackBuildResult& result)
{
    FileInputStream in(input.sourcePath);
    const std::uint64_t size = packInputSize(in, input.sourcePath);
    if (input.packPath.size() > kPackMaxPathLength)
        throw PackWriteFailure{std::string(kPackPathTooLongError) + input.packPath};

    // The compressed size is known only once the input has gone through snappy: it is written as 0
    // and filled in afterwards.
    writeU32(out, static_cast<std::uint32_t>(input.packPath.size()));
    writeU64(out, size);
    const std::streampos compressedSizeAt = out.tellp();
    writeU64(out, 0);
    if (!out.flush()) throw PackWriteFailure{std::string(kPackEntryHeaderWriteError) + input.packPath};

    out.write(input.packPath.data(), static_cast<std::streamsize>(input.packPath.size()));
    PackInputSource source(in, size, buffers.input);
    PackEntrySink sink(out, buffers.output);
    snappy::Compress(&source, &sink);
    sink.flush();
    if (source.failed()) throw PackWriteFailure{std::string(kPackInputReadError) + input.sourcePath.string()};
    if (!out.flush()) throw PackWriteFailure{std::string(kPackEntryWriteError) + input.packPath};

    const std::streampos entryEnd = out.tellp();
    out.seekp(compressedSizeAt);
    writeU64(out, sink.written());
    out.seekp(entryEnd);
    if (!out.flush()) throw PackWriteFailure{std::string(kPackEntryHeaderWriteError) + input.packPath};
    result.uncompressedBytes += size;
    result.packedBytes += sink.written();
}

// Takes the file that earlier versions named the output's temporary file ("<output>.tmp") out of the
// inputs unless the project lists or uses it: the pack's tidy removes it, so it is never carried, on
// the first run (before the output stands beside it) as on any later one.
void leaveOutOldTemporaryName(const fs::path& outputFile, const std::vector<fs::path>& kept, PackInputList& inputs)
{
    const fs::path oldName = temporaryPathFor(outputFile);
    const auto own = std::find_if(inputs.entries.begin(), inputs.entries.end(), [&oldName](const PackEntry& entry) {
        return entry.sourcePath.filename() == oldName.filename() && sameEntry(entry.sourcePath, oldName);
    });
    if (own == inputs.entries.end() || isOneOf(own->sourcePath, kept)) return;
    inputs.entries.erase(own);
    inputs.packPaths.clear();
    for (std::size_t index = 0; index < inputs.entries.size(); ++index)
        inputs.packPaths.emplace(inputs.entries[index].packPath, index);
}

// The assets the manifest lists, used or not, as far as they name files: the id, kind and source of
// every object element with a source text.
std::vector<AssetRecord> manifestAssets(const nlohmann::json& manifest)
{
    std::vector<AssetRecord> assets;
    if (!manifest.is_object() || !manifest.contains("assets") || !manifest.at("assets").is_array()) return assets;
    for (const nlohmann::json& asset : manifest.at("assets")) {
        if (!asset.is_object() || !asset.contains("source") || !asset.at("source").is_string()) continue;
        AssetRecord record;
        if (asset.contains("id") && asset.at("id").is_string()) record.id = asset.at("id").get<std::string>();
        if (asset.contains("type") && asset.at("type").is_string())
            record.type = assetKindFromName(asset.at("type").get<std::string>());
        record.source = assetSource(asset);
        assets.push_back(std::move(record));
    }
    return assets;
}

} // namespace

void addPackInput(const fs::path& projectFolder, const fs::path& file, PackInputList& inputs, PackBuildResult& result)
{
    const fs::path relative = file.lexically_relative(projectFolder);
    if (!isSafeRelativePath(relative) || !isProjectSourceInside(projectFolder, file)) {
        result.error = std::string(kPackUnsafeInputError) + file.string();
        return;
    }
    addListedInput({relative.lexically_normal().generic_string(), file}, inputs, result);
}

void addPackInputAs(const fs::path& projectFolder, const fs::path& named, const fs::path& read, PackInputList& inputs,
                    PackBuildResult& result)
{
    const fs::path relative = named.lexically_relative(projectFolder);
    if (!isSafeRelativePath(relative) || !isPathInsideFolder(named, projectFolder) ||
        !isRealPathInsideFolder(read, projectFolder)) {
        result.error = std::string(kPackUnsafeInputError) + read.string();
        return;
    }
    addListedInput({relative.lexically_normal().generic_string(), read}, inputs, result);
}

void addListedInput(PackEntry entry, PackInputList& inputs, PackBuildResult& result)
{
    const auto [listed, added] = inputs.packPaths.try_emplace(entry.packPath, inputs.entries.size());
    if (added) {
        inputs.entries.push_back(std::move(entry));
        return;
    }
    const fs::path& listedFile = inputs.entries[listed->second].sourcePath;
    if (sameEntry(listedFile, entry.sourcePath)) return;
    result.error = std::string(kPackEntryClashError) + entry.packPath + " (" + listedFile.string() + ", " +
                   entry.sourcePath.string() + ")";
}

void collectReferencedAssetIds(const nlohmann::json& value, std::unordered_set<std::string>& ids)
{
    if (value.is_object()) {
        for (const auto& [key, member] : value.items()) {
            const bool named = key == "assetId" || key.ends_with("AssetId");
            if (named && member.is_string() && !member.get_ref<const std::string&>().empty())
                ids.insert(member.get<std::string>());
            collectReferencedAssetIds(member, ids);
        }
        return;
    }
    if (value.is_array()) {
        for (const nlohmann::json& element : value)
            collectReferencedAssetIds(element, ids);
    }
}

bool loadPackManifest(const fs::path& projectFile, nlohmann::json& manifest, PackBuildResult& result)
{
    // Read as playback and the bake read the project file: what they refuse for its kind, its size, its
    // tree or the load budget, the pack refuses in their words.
    try {
        readProjectJson(projectFile, kPackManifestOpenError, manifest);
    } catch (const nlohmann::json::exception& error) {
        result.error = std::string(kPackManifestParseError) + projectFile.string() + "\n" + error.what();
        return false;
    } catch (const std::exception& error) {
        result.error = error.what();
        return false;
    }
    return true;
}

void collectPackReferencedInputs(const fs::path& projectFolder, const nlohmann::json& manifest, PackInputList& inputs,
                                 PackBuildResult& result)
{
    if (!manifest.is_object() || !manifest.contains("assets") || !manifest.at("assets").is_array()) return;
    std::unordered_set<std::string> referenced;
    collectReferencedAssetIds(manifest, referenced);

    std::string refusals;
    for (const nlohmann::json& asset : manifest.at("assets")) {
        if (!asset.is_object() || !referenced.contains(assetText(asset, "id"))) continue;
        const auto enabled = asset.find("enabled");
        if (enabled != asset.end() && enabled->is_boolean() && !enabled->get<bool>()) continue;
        const fs::path source = assetSource(asset);
        if (source.empty()) continue;
        const std::string reason = unpackableReason(projectFolder, source);
        if (!reason.empty()) {
            addRefusal(refusals, std::string(kPackUnpackableSourceError) + sourceFile(projectFolder, source).string() +
                                     " (" + reason + ")");
            continue;
        }
        const ReferencedSource found{sourceFile(projectFolder, source), sourceBelowFolder(projectFolder, source)};
        addPackInput(projectFolder, found.inFolder, inputs, result);
        if (!result.error.empty()) return;

        switch (assetKindFromName(assetText(asset, "type"))) {
        case AssetKind::Gltf: collectGltfFileInputs(projectFolder, found, inputs, result, refusals); break;
        case AssetKind::Obj: collectObjFileInputs(projectFolder, found, inputs, result, refusals); break;
        case AssetKind::DepthSequence: collectDepthStreamInputs(projectFolder, found, inputs, result, refusals); break;
        default: break;
        }
        if (!result.error.empty()) return;
    }
    if (!refusals.empty()) result.error = refusals;
}

void collectPackCacheInputs(const fs::path& projectFolder, const fs::path& projectFile, PackInputList& inputs,
                            PackBuildResult& result, const std::vector<fs::path>& kept)
{
    const fs::path cache = projectCacheFolder(projectFolder);
    std::error_code error;
    if (!fs::is_directory(cache, error)) return;
    fs::directory_iterator entry(cache, error);
    for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
        if (!isWalkedInput(*entry, kept)) continue;
        addPackInput(projectFolder, entry->path(), inputs, result);
        if (!result.error.empty()) return;
    }
    if (error) {
        setListError(cache, error, result);
        return;
    }

    nlohmann::json manifest;
    if (!loadPackManifest(projectFile, manifest, result)) return;
    std::unordered_set<std::string> referenced;
    collectReferencedAssetIds(manifest, referenced);
    if (!manifest.is_object() || !manifest.contains("assets") || !manifest.at("assets").is_array()) return;

    for (const nlohmann::json& asset : manifest.at("assets")) {
        if (!asset.is_object() || assetText(asset, "type") != "procedural") continue;
        const std::string id = assetText(asset, "id");
        if (id.empty() || !referenced.contains(id)) continue;

        // A definition outside the project is not read; the source check names it.
        const fs::path source = assetSource(asset);
        fs::path meshPath;
        if (isProjectSourceInside(projectFolder, source)) {
            std::string refusal;
            meshPath = meshPathFromDefinition(sourceFile(projectFolder, source), projectFolder, refusal);
            if (!refusal.empty()) {
                result.error = std::move(refusal);
                return;
            }
        }
        if (meshPath.empty()) meshPath = proceduralMeshCacheRelativePath(id);
        // Made normal as the mesh-cache reader makes it: what it reads is what is packed.
        const fs::path meshFile = (projectFolder / meshPath).lexically_normal();
        if (!fs::is_regular_file(meshFile, error)) {
            const std::string name = asset.contains("name") ? assetText(asset, "name") : id;
            result.error = std::string(kPackMissingMeshCacheError) + name + std::string(kPackMissingMeshCacheHint);
            return;
        }
        addPackInput(projectFolder, meshFile, inputs, result);
        if (!result.error.empty()) return;
    }
}

bool checkPackOutput(const fs::path& outputFile, const std::vector<fs::path>& readFiles,
                     const std::vector<fs::path>& usedFiles, PackBuildResult& result)
{
    std::error_code error;
    const fs::file_status status = fs::status(outputFile, error);
    // Opening a folder for writing fails, and renaming onto one would too.
    if (status.type() == fs::file_type::directory) {
        result.error = std::string(kPackCreateError) + outputFile.string();
        return false;
    }
    // Renaming over a device or FIFO would replace the node itself.
    if (fs::exists(status) && status.type() != fs::file_type::regular) {
        result.error = std::string(kPackOutputNotRegularError) + outputFile.string();
        return false;
    }
    const std::string_view refusal = isOneOf(outputFile, usedFiles)   ? kPackOverwritesUsedSuffix
                                     : isOneOf(outputFile, readFiles) ? kPackOverwritesInputSuffix
                                                                      : std::string_view();
    if (refusal.empty()) return true;
    result.error = std::string(kPackOverwritesPrefix) + outputFile.string() + std::string(refusal);
    return false;
}

void writePackFile(const fs::path& outputFile, const PackInputList& inputs, PackBuildResult& result,
                   const std::vector<fs::path>& alsoKeep)
{
    AtomicWriteMessages messages;
    messages.openError = kPackCreateError;
    messages.writeError = kPackFinalizeError;
    messages.replaceError = kPackFinalizeError;
    messages.nameTarget = true;
    // Tidied below, sparing the inputs: a project file may carry a name of the temporary files' form.
    messages.tidyLeftovers = false;
    try {
        writeStreamAtomically(
            outputFile,
            [&inputs, &result](std::ostream& out) {
                PackEntryBuffers buffers;
                out.write(kPackMagic, sizeof(kPackMagic));
                writeU32(out, kPackVersion);
                writeU32(out, static_cast<std::uint32_t>(inputs.entries.size()));
                if (!out.flush()) throw PackWriteFailure{std::string(kPackHeaderWriteError)};
                for (const PackEntry& input : inputs.entries)
                    writeEntry(out, input, buffers, result);
            },
            messages);
    } catch (const PackWriteFailure& failure) {
        result.error = failure.message;
        return;
    } catch (const std::exception& failure) {
        result.error = failure.what();
        return;
    }
    result.fileCount = static_cast<std::uint32_t>(inputs.entries.size());
    result.ok = true;
    std::vector<fs::path> keep = alsoKeep;
    for (const PackEntry& input : inputs.entries)
        keep.push_back(input.sourcePath);
    removeLeftoverTemporaries(outputFile, keep);
}

PackBuildResult buildPack(const fs::path& projectFile, const fs::path& outputFile)
{
    PackBuildResult result;
    const fs::path projectFolder = projectRootOf(projectFile);
    std::error_code error;
    if (!fs::exists(projectFile, error)) {
        result.error = std::string(kPackProjectMissingError) + projectFile.string();
        return result;
    }
    if (projectFile.filename() != kProjectFileName) {
        result.error = std::string(kPackWrongInputNameError);
        return result;
    }

    // The project file joined to its folder, so that its relative path is computed like the others'.
    const fs::path projectInFolder = projectFolder / projectFile.filename();
    PackInputList inputs;
    addPackInput(projectFolder, projectInFolder, inputs, result);
    if (!result.error.empty()) return result;
    nlohmann::json manifest;
    if (!loadPackManifest(projectInFolder, manifest, result)) return result;
    PackInputList referenced;
    collectPackReferencedInputs(projectFolder, manifest, referenced, result);
    if (!result.error.empty()) return result;
    // What the project uses: the files it and its definitions list, and what the assets it shows read.
    // The folders' walks take these whatever their names, and no other writer's file.
    const std::vector<fs::path> listed = projectAndDefinitionListedFiles(manifestAssets(manifest), projectFolder);
    std::vector<fs::path> used = listed;
    for (const PackEntry& entry : referenced.entries)
        used.push_back(entry.sourcePath);

    addAssetFolderInputs(projectFolder, used, inputs, result);
    if (!result.error.empty()) return result;
    for (const PackEntry& entry : referenced.entries) {
        addListedInput(entry, inputs, result);
        if (!result.error.empty()) return result;
    }
    collectPackCacheInputs(projectFolder, projectInFolder, inputs, result, used);
    if (!result.error.empty()) return result;
    leaveOutOldTemporaryName(outputFile, used, inputs);

    std::vector<fs::path> readFiles;
    for (const PackEntry& input : inputs.entries)
        readFiles.push_back(input.sourcePath);
    if (!checkPackOutput(outputFile, readFiles, used, result)) return result;

    if (outputFile.has_parent_path()) {
        fs::create_directories(outputFile.parent_path(), error);
        if (error) {
            result.error = std::string(kPackOutputFolderError) + error.message();
            return result;
        }
    }
    writePackFile(outputFile, inputs, result, listed);
    return result;
}

} // namespace kavro_engine

#include "assets/depth_sequence_import.hpp"

#include "assets/assets_constants.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/user_file_copy.hpp"
#include "document/path_inside_folder.hpp"
#include "document/text_utils.hpp"
#include "document/utf8_path.hpp"

#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace kavro_engine {

namespace {

constexpr std::string_view kDepthManifestFileName = "sequence.kavrodepth.json";
constexpr std::string_view kMemberPathLabel = "sequence member path";
// Bundle import into <target>/depth_sequences/<name>[_N].
constexpr std::string_view kDepthSequencesFolder = "depth_sequences";
constexpr std::string_view kPreferredContoursFile = "depth_contours.dct";
constexpr std::string_view kContourStreamExtension = ".dct";
constexpr std::string_view kPreferredColorFile = "depth_color.rgb";
constexpr std::string_view kColorStreamExtension = ".rgb";
constexpr std::string_view kDepthNameSuffix = ".kavrodepth";
constexpr std::string_view kFallbackSequenceFolder = "depth_sequence";
constexpr std::string_view kNotDepthSourcePrefix = "Not a supported depth sequence source: ";
constexpr std::string_view kMissingMemberPrefix = "Missing depth sequence member: ";
constexpr std::string_view kImportedBundleInfo = "Imported depth sequence bundle: ";

bool isFolderNameByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// True when nothing at all, not even a dangling link, lies at the path.
bool entryIsAbsent(const std::filesystem::path& path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
    if (status.type() == std::filesystem::file_type::not_found) return true;
    if (error) throw std::filesystem::filesystem_error("exists", path, error);
    return false;
}

// The name shown and stored: bytes that are not UTF-8 become U+FFFD, as the program shows them.
std::string displayNameFor(const std::filesystem::path& source)
{
    const std::string folderName = utf8TextOfNative(source.parent_path().filename().native());
    if (!folderName.empty()) return folderName;
    return utf8TextOfNative(source.stem().native());
}

// One member of the bundle: its path beside the source, and its path in the bundle, which the written
// manifest names.
struct MemberCopy {
    std::filesystem::path from;
    std::filesystem::path to;
};

// The sequence a source names: the manifest to write into the bundle, and the members to copy.
struct BundlePlan {
    DepthSequenceManifest manifest;
    std::vector<MemberCopy> members;
};

BundlePlan planForManifest(DepthSequenceManifest manifest)
{
    // A manifest's member paths were read as JSON text, so they are valid UTF-8 already.
    BundlePlan plan;
    for (const std::filesystem::path* member : {&manifest.field, &manifest.contours, &manifest.color})
        if (!member->empty()) plan.members.push_back({*member, *member});
    plan.manifest = std::move(manifest);
    return plan;
}

// A depth field and the streams beside it are copied under portable names (portableFileName), so
// the manifest written into the bundle can name them. Their extensions differ, so no two share one.
BundlePlan planForDepthField(const std::filesystem::path& source, const std::string& displayName)
{
    BundlePlan plan;
    plan.manifest.name = displayName;
    const auto add = [&plan](const std::filesystem::path& from, std::filesystem::path& member) {
        member = portableFileName(from);
        plan.members.push_back({from, member});
    };
    add(source.filename(), plan.manifest.field);
    if (const auto contours = findSequenceSibling(source, kPreferredContoursFile, kContourStreamExtension))
        add(contours->filename(), plan.manifest.contours);
    if (const auto color = findSequenceSibling(source, kPreferredColorFile, kColorStreamExtension))
        add(color->filename(), plan.manifest.color);
    return plan;
}

void copyMember(const std::filesystem::path& sourceFolder, const MemberCopy& member,
                const std::filesystem::path& bundleFolder, const std::vector<std::filesystem::path>& keep)
{
    if (member.from.empty()) return;
    requireBundleRelativePath(member.from, kMemberPathLabel);
    requireBundleRelativePath(member.to, kMemberPathLabel);
    const std::filesystem::path from = sourceFolder / member.from;
    const std::string missing = std::string(kMissingMemberPrefix) + pathToUtf8(member.from);
    if (!std::filesystem::is_regular_file(from)) throw std::runtime_error(missing);
    const std::filesystem::path to = bundleFolder / member.to;
    std::filesystem::create_directories(to.parent_path());
    // The open decides: a member replaced by a FIFO or a folder since the look is missing all the same.
    if (!copyUserFile(from, to, bundleFolder, keep)) throw std::runtime_error(missing);
}

DepthSequenceImportResult fillBundle(const std::filesystem::path& source, const BundlePlan& plan,
                                     const std::string& displayName, const std::filesystem::path& bundle)
{
    const DepthSequenceManifest& manifest = plan.manifest;
    const std::filesystem::path sourceFolder = source.parent_path();
    // One member's name may look like a leftover of another's write.
    const std::vector<std::filesystem::path> members = depthSequenceMemberFiles(manifest, bundle);
    for (const MemberCopy& member : plan.members)
        copyMember(sourceFolder, member, bundle, members);

    DepthSequenceImportResult result;
    result.manifestPath = bundle / kDepthManifestFileName;
    writeDepthSequenceManifest(manifest, result.manifestPath);
    const DepthSequenceInfo info = openDepthSequence(result.manifestPath, ProjectFolder(bundle));

    result.name = displayName;
    result.messages.push_back(
        LogMessage{LogSeverity::Info, std::string(kImportedBundleInfo) + pathToUtf8(bundle.filename())});
    for (const std::string& warning : info.warnings)
        result.messages.push_back(LogMessage{LogSeverity::Warning, warning});
    return result;
}

} // namespace

std::optional<std::filesystem::path> findSequenceSibling(const std::filesystem::path& source,
                                                         std::string_view preferredName, std::string_view extension)
{
    const std::filesystem::path folder = source.parent_path();
    const std::filesystem::path preferred = folder / preferredName;
    if (std::filesystem::is_regular_file(preferred)) return preferred;
    std::filesystem::path named = folder / source.stem();
    named += extension;
    if (std::filesystem::is_regular_file(named)) return named;
    return std::nullopt;
}

void copySequenceMember(const std::filesystem::path& sourceFolder, const std::filesystem::path& member,
                        const std::filesystem::path& bundleFolder, const std::vector<std::filesystem::path>& keep)
{
    copyMember(sourceFolder, {member, member}, bundleFolder, keep);
}

std::string depthSequenceFolderName(std::string_view displayName)
{
    std::string name(displayName);
    if (asciiLowercase(name).ends_with(kDepthNameSuffix)) name.resize(name.size() - kDepthNameSuffix.size());
    for (char& c : name) {
        if (!isFolderNameByte(c)) c = '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    if (name.empty()) return std::string(kFallbackSequenceFolder);
    return name;
}

std::filesystem::path uniqueBundleFolder(const std::filesystem::path& parent, std::string_view name)
{
    std::filesystem::path candidate = parent / name;
    for (uint64_t counter = 1; !entryIsAbsent(candidate); ++counter) {
        candidate = parent / (std::string(name) + "_" + std::to_string(counter));
    }
    return candidate;
}

DepthSequenceImportResult importDepthSequenceBundle(const std::filesystem::path& source,
                                                    const std::filesystem::path& target)
{
    if (!isDepthSequenceSource(source) || !std::filesystem::is_regular_file(source))
        throw std::runtime_error(std::string(kNotDepthSourcePrefix) + source.string());

    const std::string displayName = displayNameFor(source);
    const BundlePlan plan = isDepthSequenceManifestName(source)
                                ? planForManifest(readImportedDepthSequenceManifest(source))
                                : planForDepthField(source, displayName);
    const std::string folderName = depthSequenceFolderName(displayName);

    const std::filesystem::path sequencesFolder = target / kDepthSequencesFolder;
    requireRealPathInsideFolder(sequencesFolder, target);
    // The folders this import makes, deepest first: a failed import removes those it left empty.
    std::vector<std::filesystem::path> made;
    for (std::filesystem::path folder = sequencesFolder; !folder.empty() && entryIsAbsent(folder);
         folder = folder.parent_path()) {
        made.push_back(folder);
        if (folder.parent_path() == folder) break;
    }
    std::filesystem::path bundle;
    try {
        std::filesystem::create_directories(sequencesFolder);
        // create_directory reports false when another writer took the name between the look and the
        // creation; the next free name is taken then, so two imports never share a bundle folder.
        std::filesystem::path candidate = uniqueBundleFolder(sequencesFolder, folderName);
        while (!std::filesystem::create_directory(candidate))
            candidate = uniqueBundleFolder(sequencesFolder, folderName);
        bundle = candidate;
        return fillBundle(source, plan, displayName, bundle);
    } catch (...) {
        std::error_code ignored;
        if (!bundle.empty()) std::filesystem::remove_all(bundle, ignored);
        // Only an empty folder is removed: another import's bundle may have arrived meanwhile.
        for (const std::filesystem::path& folder : made)
            std::filesystem::remove(folder, ignored);
        throw;
    }
}

} // namespace kavro_engine

// Counting a glTF document's values in one pass over its text, and reading the few members that tell
// an unsupported kind of file with the JSON library's event parser.

#include "assets/gltf_json_survey.hpp"

#include "assets/assets_constants.hpp"
#include "mesh/mesh_constants.hpp"

#include "document/json_depth.hpp"

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <cstddef>
#include <string>

namespace kavro_engine {
namespace {

using Json = nlohmann::json;

constexpr std::string_view kGltfDracoUnsupported = "Draco-compressed glTF is not supported";
constexpr std::string_view kGltfDracoExtension = "KHR_draco_mesh_compression";
constexpr std::string_view kVersionOnePrefix = "1.";
// Bytes of heap beside each JSON value that the model may take: a value object of the loader's own,
// in a vector grown by doubling, or a map node with its key.
constexpr std::uint64_t kGltfLoaderBytesPerValue = 2 * sizeof(tinygltf::Value) + 64;

// The members of the root that tell the kind of file, each as the last of its repeated keys left it.
// Depth 1 is inside the root object, depth 2 inside one of its members.
class GltfKindReader {
public:
    bool null() { return scalar(); }
    bool boolean(bool) { return scalar(); }
    bool number_integer(Json::number_integer_t) { return scalar(); }
    bool number_unsigned(Json::number_unsigned_t) { return scalar(); }
    bool number_float(Json::number_float_t, const Json::string_t&) { return scalar(); }
    bool binary(Json::binary_t&) { return scalar(); }

    bool string(Json::string_t& value)
    {
        if (depth_ == 2 && member_ == Member::Asset && inVersion_)
            versionOne_ = std::string_view(value).starts_with(kVersionOnePrefix);
        if (depth_ == 2 && member_ == Member::ExtensionsRequired && value == kGltfDracoExtension) draco_ = true;
        return scalar();
    }

    bool start_object(std::size_t) { return open(true); }
    bool start_array(std::size_t) { return open(false); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }

    bool key(Json::string_t& name)
    {
        if (depth_ == 1) {
            member_ = Member::Other;
            if (name == "asset") {
                member_ = Member::Asset;
                assetMet_ = true;
                assetObject_ = false;
                versionMet_ = false;
                versionOne_ = false;
            } else if (name == "meshes") {
                member_ = Member::Meshes;
                meshesObject_ = false;
            } else if (name == "extensionsRequired") {
                member_ = Member::ExtensionsRequired;
                draco_ = false;
            }
        } else if (depth_ == 2 && member_ == Member::Asset) {
            inVersion_ = name == "version";
            if (inVersion_) {
                versionMet_ = true;
                versionOne_ = false;
            }
        }
        return true;
    }

    template <class Exception> bool parse_error(std::size_t, const std::string&, const Exception&) { return false; }

    std::string reason() const
    {
        if (!rootObject_) return {};
        if (assetMet_ && assetObject_ && versionMet_) {
            if (versionOne_) return std::string(kGltfVersionOneUnsupported);
        } else if (!assetMet_ && meshesObject_) {
            return std::string(kGltfVersionOneUnsupported);
        }
        if (draco_) return std::string(kGltfDracoUnsupported);
        return {};
    }

private:
    enum class Member { Other, Asset, Meshes, ExtensionsRequired };

    bool scalar() { return true; }

    bool open(bool object)
    {
        if (depth_ == 0) rootObject_ = object;
        if (depth_ == 1) {
            if (member_ == Member::Asset) assetObject_ = object;
            if (member_ == Member::Meshes) meshesObject_ = object;
            // Only an array names required extensions.
            if (member_ == Member::ExtensionsRequired && object) member_ = Member::Other;
        }
        if (depth_ == 2 && member_ == Member::Asset) inVersion_ = false;
        ++depth_;
        return true;
    }

    bool close()
    {
        --depth_;
        if (depth_ == 1 && member_ == Member::Asset) inVersion_ = false;
        return true;
    }

    std::size_t depth_ = 0;
    Member member_ = Member::Other;
    bool rootObject_ = false;
    bool assetMet_ = false;
    bool assetObject_ = false;
    bool versionMet_ = false;
    bool inVersion_ = false;
    bool versionOne_ = false;
    bool meshesObject_ = false;
    bool draco_ = false;
};

} // namespace

std::uint64_t gltfJsonValueBudget()
{
    return kMeshVertexBudget;
}

std::uint64_t countGltfJsonValues(std::string_view text, std::uint64_t budget)
{
    std::uint64_t count = 1;
    std::size_t at = 0;
    while (at < text.size() && count <= budget) {
        const char c = text[at++];
        if (c == '"') {
            // Past the string: its closing quote is the first one that no backslash escapes.
            while (at < text.size() && text[at] != '"')
                at += text[at] == '\\' ? std::size_t{2} : std::size_t{1};
            ++at;
        } else if (c == ',' || c == ':' || c == '[' || c == '{') {
            ++count;
        }
    }
    return count;
}

std::uint64_t gltfLoaderBytesEstimate(std::string_view document, std::uint64_t copiedBytes)
{
    const std::uint64_t values = countGltfJsonValues(document, UINT64_MAX);
    return jsonTreeBytesEstimate(document) + values * kGltfLoaderBytesPerValue + document.size() + copiedBytes;
}

std::string unsupportedGltfJsonReason(std::string_view text)
{
    GltfKindReader reader;
    // A text that is no JSON leaves the reader where it stopped; the loader reports its own error.
    if (!Json::sax_parse(text, &reader, Json::input_format_t::json, true, false)) return {};
    return reader.reason();
}

} // namespace kavro_engine

// glTF dependency scan: listed files, their order and de-duplication, rejected references,
// unreadable manifests, the files the model loader opens, and GLB JSON chunks.

#include "assets/gltf_dependency_scan.hpp"

#include "assets/assets_constants.hpp"
#include "document/utf8_path.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

// Feeds glTF manifests to the dependency scanner and checks the three things a scan returns:
// `dependencies`, the in-folder files as normalised relative paths; `loaderFiles`, the decoded
// names the model loader would open, inside the folder or not; and `error`. Text manifests go
// through one helper that writes `model.gltf` into the test's temporary folder and scans it with
// that folder as the project folder. GLB input is built byte by byte instead. For `loaderFiles`,
// tinygltf itself serves as the reference: it loads the same manifest through recording callbacks,
// and both sets of files must match.
GltfDependencyScan scanText(const test::TempDir& dir, const std::string& manifest)
{
    const std::filesystem::path path = dir / "model.gltf";
    test::writeFileText(path, manifest);
    return readGltfManifest(path, ProjectFolder((path).parent_path()));
}

// Keeps the scan's order, so comparing the result with a list checks order and duplicates as well
// as content. The generic form uses forward slashes on every platform.
std::vector<std::string> texts(const GltfDependencyScan& scan)
{
    std::vector<std::string> out;
    for (const std::filesystem::path& path : scan.dependencies)
        out.push_back(path.generic_string());
    return out;
}

TEST(GltfDependencyScan, ListsEachFileOnceBuffersFirst)
{
    test::TempDir dir;
    // "./textures/a.png" normalises to "textures/a.png" and is dropped as a repeat,
    // "textures/../textures/b.png" becomes "textures/b.png", and the image "scene.bin" repeats a
    // buffer. Embedded data, entries without a uri, an empty or numeric uri and the bare 3 name no
    // file and raise no error.
    const GltfDependencyScan scan = scanText(dir, R"({
      "buffers": [{"uri": "data:application/octet-stream;base64,AAAA"}, {"uri": "scene.bin"}, {"byteLength": 4}],
      "images": [{"uri": "textures/a.png"}, {"uri": "./textures/a.png"}, {"uri": "textures/../textures/b.png"},
                 {"uri": "scene.bin"}, {"uri": ""}, {"uri": 7}, 3, {"bufferView": 0}]
    })");
    EXPECT_EQ(scan.error, "");
    EXPECT_EQ(texts(scan), (std::vector<std::string>{"scene.bin", "textures/a.png", "textures/b.png"}));
}

TEST(GltfDependencyScan, RejectsReferencesOutsideTheFolderAndKeepsScanning)
{
    test::TempDir dir;
    // The rejected reference comes first, so finding "scene.bin" and "a.png" afterwards shows that
    // an error does not end the scan.
    GltfDependencyScan scan = scanText(dir, R"({"buffers": [{"uri": "../shared.bin"}, {"uri": "scene.bin"}],
                                               "images": [{"uri": "a.png"}]})");
    EXPECT_EQ(scan.error, std::string(kGltfDependencyOutsidePrefix) + "../shared.bin");
    EXPECT_EQ(texts(scan), (std::vector<std::string>{"scene.bin", "a.png"}));

    // One absolute path, three spellings that come down to the folder itself once normalised, and
    // one that climbs out: "a/../../b.png" becomes "../b.png". The message quotes the reference as
    // written, not its normalised form.
    for (const char* uri : {"/abs/a.png", ".", "sub/..", "a/../", "a/../../b.png"}) {
        scan = scanText(dir, std::string(R"({"images": [{"uri": ")") + uri + R"("}]})");
        EXPECT_EQ(scan.error, std::string(kGltfDependencyOutsidePrefix) + uri) << uri;
        EXPECT_TRUE(scan.dependencies.empty()) << uri;
    }

    // The last rejected reference names the message.
    scan = scanText(dir, R"({"buffers": [{"uri": "../one.bin"}], "images": [{"uri": "../two.png"}]})");
    EXPECT_EQ(scan.error, std::string(kGltfDependencyOutsidePrefix) + "../two.png");
}

TEST(GltfDependencyScan, UpperCaseDataIsAFilePath)
{
    test::TempDir dir;
    // The check for embedded data is case-sensitive: only a lower-case "data:" prefix keeps a uri
    // out of the dependencies.
    const GltfDependencyScan scan = scanText(dir, R"({"buffers": [{"uri": "DATA:abc"}]})");
    EXPECT_EQ(scan.error, "");
    EXPECT_EQ(texts(scan), (std::vector<std::string>{"DATA:abc"}));
}

TEST(GltfDependencyScan, ManifestWithoutFilesOrOfWrongShape)
{
    test::TempDir dir;
    // "buffers" is an object here instead of an array. Such a member is passed over without an
    // error, and its uri is not picked up.
    GltfDependencyScan scan = scanText(dir, R"({"asset": {"version": "2.0"}, "buffers": {"uri": "x.bin"}})");
    EXPECT_EQ(scan.error, "");
    EXPECT_TRUE(scan.dependencies.empty());

    // Valid JSON whose root is not an object, a comment (which JSON does not have), and a text cut
    // short: all three must give the invalid-manifest error and no files.
    for (const char* text : {R"([{"uri": "x.bin"}])", "{ // comment\n}", "{\"buffers\": ["}) {
        scan = scanText(dir, text);
        EXPECT_TRUE(scan.error.starts_with(kInvalidGltfManifestPrefix)) << scan.error;
        EXPECT_TRUE(scan.dependencies.empty());
    }

    const std::filesystem::path missing = dir / "missing.gltf";
    scan = readGltfManifest(missing, ProjectFolder((missing).parent_path()));
    EXPECT_EQ(scan.error, std::string(kCannotOpenGltfManifestPrefix) + missing.string());
}

// The files tinygltf itself opens for a manifest that lies in `folder`, each cut at a NUL byte as
// the file system takes a name and made lexically normal.
std::set<std::filesystem::path> filesTinygltfOpens(const std::string& manifest, const std::filesystem::path& folder)
{
    std::set<std::filesystem::path> opened;
    tinygltf::FsCallbacks callbacks{};
    // A name that is a folder once cut at its NUL byte is no file; every other name is there.
    callbacks.FileExists = [](const std::string& path, void*) {
        // Without a NUL, `find` gives npos and the whole path stays. A uri of "%00" leaves just
        // the folder and its trailing slash, which the next line refuses.
        const std::string cut = path.substr(0, path.find('\0'));
        return !cut.empty() && cut.back() != '/';
    };
    callbacks.ExpandFilePath = [](const std::string& path, void*) { return path; };
    // The lambda captures nothing; it reaches the set through `user`, which is the `user_data`
    // pointer set below.
    callbacks.ReadWholeFile = [](std::vector<unsigned char>* out, std::string*, const std::string& path, void* user) {
        static_cast<std::set<std::filesystem::path>*>(user)->insert(
            pathFromUtf8(path.substr(0, path.find('\0'))).lexically_normal());
        // Four bytes match the `byteLength` the test declares for buffers served from here. A size
        // mismatch would make the load fail before it reached the images.
        out->assign(4, 1);
        return true;
    };
    callbacks.WriteWholeFile = [](std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
        return false;
    };
    callbacks.user_data = &opened;
    tinygltf::TinyGLTF loader;
    loader.SetFsCallbacks(callbacks);
    // The recorder's four bytes are no picture, so this image loader accepts anything; a decoding
    // failure would end the load before the remaining images were opened.
    loader.SetImageLoader([](tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*,
                             int, void*) { return true; },
                          nullptr);
    tinygltf::Model model;
    std::string error;
    std::string warning;
    loader.LoadASCIIFromString(&model, &error, &warning, manifest.data(), static_cast<unsigned int>(manifest.size()),
                               pathToUtf8(folder));
    return opened;
}

TEST(GltfDependencyScan, LoaderFilesAreTheFilesTheLoaderOpens)
{
    test::TempDir dir;
    // tinygltf knows only certain data headers, so "data:text/x" counts as a file to open and gets
    // a `byteLength` of 4, while the dependencies leave out both data entries.
    const std::vector<std::string> buffers = {"scene.bin", "data:application/octet-stream;base64,AAAA", "../shared.bin",
                                              "%2E%2E/%2E%2E/up.bin", "data:text/x;base64,AAAA"};
    const std::vector<std::string> images = {"textures/a.png", "./textures/a.png", "my%20tex+1.png", "..%00rest.png",
                                             "%zz%41.png",     "DATA:abc",         "scene.bin"};
    nlohmann::json manifest = {{"asset", {{"version", "2.0"}}}};
    // Every file the recorder hands out holds four bytes; the embedded data three.
    for (const std::string& uri : buffers)
        manifest["buffers"].push_back({{"uri", uri}, {"byteLength", uri.starts_with("data:app") ? 3 : 4}});
    for (const std::string& uri : images)
        manifest["images"].push_back({{"uri", uri}});
    const GltfDependencyScan scan = scanText(dir, manifest.dump());

    // `names` holds the exact spellings and catches repeats; `listed` holds normalised full paths
    // to compare with the recorder's. "textures/a.png" and "./textures/a.png" are therefore two
    // names but one listed file.
    std::set<std::string> names;
    std::set<std::filesystem::path> listed;
    for (const std::filesystem::path& file : scan.loaderFiles) {
        EXPECT_TRUE(names.insert(pathToUtf8(file)).second) << file << " listed twice";
        listed.insert((dir.path() / file).lexically_normal());
    }
    EXPECT_EQ(listed, filesTinygltfOpens(manifest.dump(), dir.path()));
    // Named as the loader hands them to the file system: decoded, not made normal.
    EXPECT_EQ(scan.loaderFiles.front(), "scene.bin");
    EXPECT_EQ(scan.loaderFiles[1], "../shared.bin");
    EXPECT_EQ(scan.loaderFiles[2], "../../up.bin");
    EXPECT_EQ(names.count("./textures/a.png"), 1u);

    // The dependencies stay as written, within the folder.
    EXPECT_EQ(texts(scan), (std::vector<std::string>{"scene.bin", "%2E%2E/%2E%2E/up.bin", "textures/a.png",
                                                     "my%20tex+1.png", "..%00rest.png", "%zz%41.png", "DATA:abc"}));
    // The dependency check does not decode escapes, so "%2E%2E" is an ordinary folder name to it.
    // Had that later reference been rejected too, it would have replaced this message.
    EXPECT_EQ(scan.error, std::string(kGltfDependencyOutsidePrefix) + "../shared.bin");
}

TEST(GltfDependencyScan, RootedReferencesAreLoaderFilesAsWritten)
{
    test::TempDir dir;
    const GltfDependencyScan scan = scanText(dir, R"({"images": [{"uri": "/abs/a.png"}, {"uri": "%00"}]})");
    // The absolute path is kept although it lies outside the folder. "%00" decodes to a name that
    // is empty once cut at the NUL, so it gives no entry.
    EXPECT_EQ(scan.loaderFiles, (std::vector<std::filesystem::path>{pathFromUtf8("/abs/a.png")}));
}

// A GLB of a header and the given JSON chunk, whose declared length may differ from the text's.
std::string glbWithJsonChunk(const std::string& json, std::uint32_t declaredLength)
{
    std::string bytes = "glTF";
    // Version, total length, chunk length and chunk type, each written low byte first whatever the
    // host's byte order. With the four magic bytes they make the 20 bytes counted in the total.
    for (const std::uint32_t value : {2u, static_cast<std::uint32_t>(20 + json.size()), declaredLength, 0x4E4F534Au})
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    return bytes + json;
}

TEST(GltfDependencyScan, GlbJsonChunkIsScannedAsTheLoaderFindsIt)
{
    test::TempDir dir;
    const std::string json = R"({"buffers": [{"byteLength": 4}, {"uri": "../shared.bin"}],
                                 "images": [{"uri": "textures/wood.png"}, {"bufferView": 0}]})";
    test::writeFileText(dir / "model.glb", glbWithJsonChunk(json, static_cast<std::uint32_t>(json.size())));
    const GltfDependencyScan scan =
        readGlbManifest(dir / "model.glb", ProjectFolder((dir / "model.glb").parent_path()));
    // The buffer without a uri gives no file. "../shared.bin" is still opened by the loader, so it
    // is listed here but missing from the dependencies below.
    EXPECT_EQ(scan.loaderFiles, (std::vector<std::filesystem::path>{"../shared.bin", "textures/wood.png"}));
    EXPECT_EQ(texts(scan), (std::vector<std::string>{"textures/wood.png"}));

    // Only a file the loader reads as binary is scanned as one.
    for (const char* name : {"model.glb", "model.GLB", "model.Glb"}) {
        std::filesystem::rename(dir / "model.glb", dir / "model.tmp");
        std::filesystem::rename(dir / "model.tmp", dir / name);
        const GltfDependencyScan byName = readGltfModelManifest(dir / name, ProjectFolder((dir / name).parent_path()));
        // Only the all-lower and all-upper extensions count as binary; "model.Glb" holds the same
        // bytes but must yield no files.
        EXPECT_EQ(byName.loaderFiles.size(), std::string_view(name).ends_with("Glb") ? 0u : 2u) << name;
        std::filesystem::rename(dir / name, dir / "model.glb");
    }

    struct Case {
        std::string bytes;
        std::string error;
    };
    const std::string invalid(kInvalidGltfManifestPrefix);
    // The first two inputs end before the header does, and the third changes only the magic.
    // Declaring 3 bytes for a 2-byte text overruns by one. With 0xFFFFFFFF, adding the 20 header
    // bytes in 32 bits would wrap to 19 and seem to fit, so this case guards the bounds check
    // against overflow.
    const Case cases[] = {
        {"", invalid + std::string(kGlbTooShort)},
        {"glTF", invalid + std::string(kGlbTooShort)},
        {"GLTF" + glbWithJsonChunk("{}", 2).substr(4), invalid + std::string(kGlbBadMagic)},
        {glbWithJsonChunk("{}", 3), invalid + "GLB chunk length runs past the end of the file"},
        {glbWithJsonChunk("{}", 0xFFFFFFFFu), invalid + "GLB chunk length runs past the end of the file"},
    };
    for (const Case& c : cases) {
        test::writeFileText(dir / "damaged.glb", c.bytes);
        const GltfDependencyScan damaged =
            readGlbManifest(dir / "damaged.glb", ProjectFolder((dir / "damaged.glb").parent_path()));
        EXPECT_EQ(damaged.error, c.error);
        EXPECT_TRUE(damaged.loaderFiles.empty());
    }
    // A zero-length chunk stays within the file, but empty text is not a JSON document. Only the
    // prefix is compared, leaving the wording of the reason open.
    test::writeFileText(dir / "empty-chunk.glb", glbWithJsonChunk("", 0));
    EXPECT_TRUE(readGlbManifest(dir / "empty-chunk.glb", ProjectFolder((dir / "empty-chunk.glb").parent_path()))
                    .error.starts_with(kInvalidGltfManifestPrefix));
    EXPECT_EQ(readGlbManifest(dir / "missing.glb", ProjectFolder((dir / "missing.glb").parent_path())).error,
              std::string(kCannotOpenGltfManifestPrefix) + (dir / "missing.glb").string());
}

} // namespace
} // namespace kavro_engine

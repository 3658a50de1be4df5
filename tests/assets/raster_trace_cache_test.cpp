// Raster trace cache: file names, the cache document, hits and rebuilds, and the failure table.

#include "assets/raster_trace_cache.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"

#include "assets/assets_constants.hpp"
#include "document/project_layout.hpp"
#include "support/file_size_limit.hpp"
#include "support/heap_peak.hpp"
#include "support/png_fixture.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace kavro_engine {
namespace {

using nlohmann::json;

// An 8 x 8 white picture with a 4 x 4 black square: one closed outline.
test::RgbaPicture squarePicture()
{
    // Black covers pixels 2 to 5 on both axes, so a white margin two pixels wide remains on every
    // side and the outline closes inside the picture.
    test::RgbaPicture picture(8, 8, test::kWhite);
    for (int y = 2; y < 6; ++y) {
        for (int x = 2; x < 6; ++x)
            picture.set(x, y, test::kBlack);
    }
    return picture;
}

// Sets just the id, the kind and the source; whatever else AssetRecord holds keeps its defaults. A
// test that needs another kind overwrites `type` afterwards.
AssetRecord rasterAsset(const std::string& id, const std::string& source)
{
    AssetRecord asset;
    asset.id = id;
    asset.type = AssetKind::Raster;
    asset.source = assetSourceFromText(source);
    return asset;
}

// The member order matters: `picture` is built from `project`, so `project` must be declared
// first. The constructor body runs after all the members exist and puts a real PNG at that path.
// `trace()` reads `asset` at the time of the call, so a test may change the id or the files on
// disk between two calls and see the effect in the next result.
struct TraceFixture {
    test::TempDir project;
    AssetRecord asset = rasterAsset("hero image/1", "pictures/hero.png");
    std::filesystem::path picture = project / "pictures" / "hero.png";
    RasterTraceCache cache;

    TraceFixture() { test::writePngFixture(picture, squarePicture()); }
    RasterTraceResult trace() const { return cache.getOrTrace(asset, project.path()); }
};

// The id holds a space and a slash, which both have to become underscores: the slash would
// otherwise name a subfolder of the cache.
TEST(RasterTraceCache, NamesTheFileAfterTheSanitisedIdAndWritesTheDocument)
{
    TraceFixture fixture;
    const RasterTraceResult result = fixture.trace();
    EXPECT_TRUE(result.traced);
    EXPECT_FALSE(result.fromCache);
    EXPECT_EQ(result.error, "");
    ASSERT_EQ(result.paths.size(), 1u);
    EXPECT_EQ(result.cacheFile, fixture.project / "cache" / "hero_image_1.raster-trace.json");
    // A 64-bit hash printed as hex takes 16 digits, zero-padded, so the whole text is 8 + 16 = 24
    // characters long.
    EXPECT_EQ(result.sourceHash.size(), std::string("fnv1a64:").size() + 16);
    EXPECT_TRUE(result.sourceHash.starts_with("fnv1a64:"));
    // The key joins the content hash with the tracer version and each setting, so a change to any
    // one of them gives a different key and makes an older cache file a miss.
    EXPECT_EQ(result.cacheKey,
              result.sourceHash + ":tracer=marching-squares-v2:maxDimension=96:threshold=0.52:simplify=0.0025");

    const std::string text = test::readFileText(result.cacheFile);
    // The raw text is searched because parsing would hide how the number is spelled. 0.52 held as
    // a float and widened to double prints as 0.5199999809265137, while the cache key spells the
    // same setting as 0.52.
    EXPECT_NE(text.find("\"threshold\": 0.5199999809265137"), std::string::npos) << text;
    EXPECT_NE(text.find("\"simplifyTolerance\": 0.0024999999441206455"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    const json document = json::parse(text);
    EXPECT_EQ(document["format"], "kavro-raster-trace-cache");
    EXPECT_EQ(document["version"], 2);
    EXPECT_EQ(document["assetId"], "hero image/1");
    EXPECT_EQ(document["source"], "pictures/hero.png");
    EXPECT_EQ(document["sourceHash"], result.sourceHash);
    EXPECT_EQ(document["cacheKey"], result.cacheKey);
    EXPECT_EQ(document["tracerVersion"], "marching-squares-v2");
    EXPECT_EQ(document["settings"]["maxDimension"], 96);
    EXPECT_EQ(document["pathCount"], 1);
    EXPECT_EQ(document["status"], "traced");
    EXPECT_EQ(document["paths"][0].size(), result.paths[0].size());
    EXPECT_FALSE(std::filesystem::exists(fixture.project / "cache" / "hero_image_1.raster-trace.json.tmp"));
}

TEST(RasterTraceCache, CacheNames)
{
    EXPECT_EQ(rasterTraceCacheName(rasterAsset("hero image/1", "")), "hero_image_1");
    EXPECT_EQ(rasterTraceCacheName(rasterAsset("", "")), "raster");
    // Letters, digits, the hyphen and the underscore stay. The replacement works byte by byte: the
    // dot gives one underscore and the two UTF-8 bytes of the accented letter give two more, hence
    // three at the end.
    EXPECT_EQ(rasterTraceCacheName(rasterAsset("a-b_C9.\xC3\xA9", "")), "a-b_C9___");
}

TEST(RasterTraceCache, AnIdTooLongForAFileNameTracesUnderItsHashedName)
{
    // Both sides of the limit are checked: an id of exactly kLongestIdInFileName characters is
    // used as it stands, and one character more switches to the hashed name.
    const std::string longest(kLongestIdInFileName, 'k');
    EXPECT_EQ(rasterTraceCacheName(rasterAsset(longest, "")), longest);
    EXPECT_EQ(rasterTraceCacheName(rasterAsset(longest + "k", "")), hashedNameForId(longest + "k"));

    TraceFixture fixture;
    // Common file systems cap a file name at 255 bytes, so 300 characters could not be used
    // directly; the trace has to succeed through the hashed name.
    fixture.asset.id = std::string(300, 'k');
    const RasterTraceResult result = fixture.trace();
    EXPECT_TRUE(result.traced) << result.error;
    EXPECT_EQ(result.cacheFile.filename().string(), hashedNameForId(fixture.asset.id) + ".raster-trace.json");
    // A hit here shows that the hashed name is stable from one call to the next.
    EXPECT_TRUE(fixture.trace().fromCache);
}

// An id that spells another id's hashed name keeps a cache file of its own: tracing one never
// replaces the other's paths.
TEST(RasterTraceCache, AnIdSpelledAsAHashedNameKeepsItsOwnCacheFile)
{
    TraceFixture fixture;
    const AssetRecord longId = rasterAsset(std::string(300, 'k'), "pictures/hero.png");
    test::RgbaPicture wide(12, 8, test::kWhite);
    // A bar 8 pixels wide and 1 high, so this picture has other bytes and another outline than the
    // square. Any mix-up between the two cache files would show in the paths.
    for (int x = 2; x < 10; ++x)
        wide.set(x, 4, test::kBlack);
    test::writePngFixture(fixture.project / "pictures" / "wide.png", wide);
    // The id is, character for character, the name under which the long id is stored.
    const AssetRecord spelled = rasterAsset(hashedNameForId(longId.id), "pictures/wide.png");

    const RasterTraceResult first = fixture.cache.getOrTrace(longId, fixture.project.path());
    const RasterTraceResult other = fixture.cache.getOrTrace(spelled, fixture.project.path());
    ASSERT_TRUE(first.traced && other.traced) << first.error << other.error;
    EXPECT_NE(first.cacheFile, other.cacheFile);
    EXPECT_TRUE(rasterTraceCacheName(spelled).starts_with("hashed-"));
    // The long id is asked for again after the other one was written. With a shared file, the
    // second trace would have replaced the key and this call would be a miss.
    const RasterTraceResult again = fixture.cache.getOrTrace(longId, fixture.project.path());
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.paths, first.paths);
}

TEST(RasterTraceCache, HashIsFnv1aOfTheBytes)
{
    test::TempDir dir;
    test::writeFileText(dir / "empty", "");
    test::writeFileText(dir / "a", "a");
    // With no bytes to fold in, FNV-1a returns its 64-bit offset basis, cbf29ce484222325. The file
    // below adds one round: XOR with the byte 0x61, then a multiplication by the FNV prime.
    EXPECT_EQ(rasterSourceHash(dir / "empty", ProjectFolder((dir / "empty").parent_path())),
              "fnv1a64:cbf29ce484222325");
    EXPECT_EQ(rasterSourceHash(dir / "a", ProjectFolder((dir / "a").parent_path())), "fnv1a64:af63dc4c8601ec8c");
    EXPECT_EQ(rasterSourceHash(dir / "none", ProjectFolder((dir / "none").parent_path())), "");
}

// A picture past its bound (a sparse file, which costs no disk) is refused by its size before a byte of
// it is hashed, and nothing is written for it.
TEST(RasterTraceCache, APicturePastItsBoundIsRefusedBeforeItIsHashed)
{
    TraceFixture fixture;
    // One byte past the limit is the smallest size that must be refused. Growing the file keeps
    // the valid PNG bytes at its start, so the size is the sole reason for the refusal.
    std::filesystem::resize_file(fixture.picture, kPictureFileMaxBytes + 1);
    const RasterTraceResult result = fixture.trace();
    // Named as the asset's source spells it below the project (on Windows with its own separators).
    const std::string prefix = "File is larger than the limit of " + std::to_string(kPictureFileMaxBytes) + " bytes: ";
    // This has to be an ASSERT: the `substr` below throws if the message is shorter than the
    // prefix.
    ASSERT_TRUE(result.error.starts_with(prefix)) << result.error;
    EXPECT_EQ(std::filesystem::path(result.error.substr(prefix.size())).lexically_normal(),
              fixture.picture.lexically_normal());
    EXPECT_FALSE(result.source.contentHash.has_value());
    EXPECT_FALSE(std::filesystem::exists(rasterTraceCacheFile(fixture.asset, fixture.project.path())));
    EXPECT_EQ(rasterSourceHash(fixture.picture, ProjectFolder(fixture.project.path())), "");
}

TEST(RasterTraceCache, SecondCallReadsTheCacheFile)
{
    TraceFixture fixture;
    const RasterTraceResult first = fixture.trace();
    ASSERT_TRUE(first.traced);

    // A marker path in the file proves that the second call reads it rather than tracing again.
    json document = json::parse(test::readFileText(first.cacheFile));
    // The first path has two points and is kept; its boolean coordinate counts as a number, so
    // [true, 0.5] comes back as (1.0, 0.5). The cache key in the document is left alone, otherwise
    // the call would be a miss.
    document["paths"] = json::parse("[[[0, 0], [true, 0.5]], [[7, 7]]]");
    test::writeFileText(first.cacheFile, document.dump());
    const RasterTraceResult second = fixture.trace();
    EXPECT_TRUE(second.traced);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.cacheKey, first.cacheKey);
    ASSERT_EQ(second.paths.size(), 1u); // the one-point path is dropped
    ASSERT_EQ(second.paths[0].size(), 2u);
    EXPECT_EQ(second.paths[0][1].x, 1.0f);
    EXPECT_EQ(second.paths[0][1].y, 0.5f);
}

// A cache file that is a link out of the project is not read, nor written through; the result names it.
TEST(RasterTraceCache, ACacheFileLinkedOutOfTheProjectIsNotRead)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    TraceFixture fixture;
    const RasterTraceResult first = fixture.trace();
    ASSERT_TRUE(first.traced);
    test::TempDir outside;
    // The moved file still holds a valid trace under the right key, so its place outside the
    // project is the one reason left to refuse it.
    std::filesystem::rename(first.cacheFile, outside / "trace.json");
    std::filesystem::create_symlink(outside / "trace.json", first.cacheFile);

    const RasterTraceResult linked = fixture.trace();
    EXPECT_FALSE(linked.fromCache);
    EXPECT_FALSE(linked.traced);
    EXPECT_EQ(linked.error, std::string(kPathLeavesFolderPrefix) + first.cacheFile.string());
    // The link must also survive: a rebuild that renamed a new file over it would have replaced
    // it.
    EXPECT_EQ(std::filesystem::read_symlink(first.cacheFile), outside / "trace.json");
}

TEST(RasterTraceCache, InvalidCacheFilesAreRebuilt)
{
    TraceFixture fixture;
    const RasterTraceResult first = fixture.trace();
    const json original = json::parse(test::readFileText(first.cacheFile));

    // The three edited documents keep the matching cache key, so each is rejected for its content:
    // a missing tracer version, a point with one coordinate, and a coordinate given as text. The
    // last two texts are not JSON at all, and JSON that is not an object.
    json withoutTracer = original;
    withoutTracer.erase("tracerVersion");
    json shortPoint = original;
    shortPoint["paths"] = json::parse("[[[0, 0], [1]]]");
    json textPoint = original;
    textPoint["paths"] = json::parse(R"([[[0, 0], ["1", 1]]])");
    for (const std::string& text :
         {withoutTracer.dump(), shortPoint.dump(), textPoint.dump(), std::string("not json"), std::string("[]")}) {
        test::writeFileText(first.cacheFile, text);
        const RasterTraceResult result = fixture.trace();
        EXPECT_TRUE(result.traced) << text;
        EXPECT_FALSE(result.fromCache) << text;
        EXPECT_EQ(result.paths.size(), first.paths.size()) << text;
        // Every round must restore the full document, which shows that nothing of the damaged text
        // is carried over into the rebuilt file.
        EXPECT_EQ(json::parse(test::readFileText(first.cacheFile)), original) << text;
    }
}

std::string repeatedText(std::string_view unit, std::size_t count)
{
    std::string text;
    // Reserves the final size once, so that building texts of a megabyte or more does not
    // reallocate repeatedly.
    text.reserve(unit.size() * count);
    for (std::size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

// A cache is read as it streams in: the key of other bytes ends the read before the body, and a body
// holding more points or paths than a trace can make is no trace. Either is a miss read in a little
// heap, whatever the file's size; the picture is traced again and the file rewritten.
TEST(RasterTraceCache, AForeignOrOversizedCacheIsAMissReadInLittleHeap)
{
    TraceFixture fixture;
    const RasterTraceResult first = fixture.trace();
    const std::string original = test::readFileText(first.cacheFile);
    // Closes the object after the paths, so in each case the reader meets the key first, then the
    // large body, and the tracer version last.
    const std::string tracer = R"(, "tracerVersion": "marching-squares-v2"})";
    // One path of 200,001 points. At 6 bytes a point the text is about 1.2 MB, so merely loading
    // the file whole would break the heap bound checked below.
    const std::string manyPoints = "[[" + repeatedText("[0,0],", 200'000) + "[0,0]]]";
    // 20,001 paths of two points each, about 280 KB of text; here the number of paths is what goes
    // too far.
    const std::string manyPaths = "[" + repeatedText("[[0,0],[1,1]],", 20'000) + "[[0,0],[1,1]]]";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"foreign key", R"({"cacheKey": "fnv1a64:0000000000000000", "paths": )" + manyPoints + tracer},
        {"too many points", R"({"cacheKey": ")" + first.cacheKey + R"(", "paths": )" + manyPoints + tracer},
        {"too many paths", R"({"cacheKey": ")" + first.cacheKey + R"(", "paths": )" + manyPaths + tracer},
    };
    for (const auto& c : cases) {
        test::writeFileText(first.cacheFile, c.text);
        std::vector<Polyline> paths;
        // Starts as true so that the check below passes only if the reader really returned false.
        bool read = true;
        const std::optional<uint64_t> peak = test::heapPeakBytesDuring([&] {
            // The reader is called directly, so the peak covers reading alone and not the decoding
            // and tracing that follow a miss.
            read = readRasterTraceCache(first.cacheFile, ProjectFolder((first.cacheFile).parent_path()), first.cacheKey,
                                        paths);
        });
        EXPECT_FALSE(read) << c.name;
        // The peak is optional, and the bound is checked only where a measurement exists.
        if (peak) {
            EXPECT_LT(*peak, 1'000'000u) << c.name;
        }
        const RasterTraceResult again = fixture.trace();
        EXPECT_TRUE(again.traced) << c.name;
        EXPECT_FALSE(again.fromCache) << c.name;
        EXPECT_EQ(again.paths.size(), first.paths.size()) << c.name;
        // Compares the bytes rather than the parsed JSON, so the rebuild must also reproduce the
        // same layout and number spelling.
        EXPECT_EQ(test::readFileText(first.cacheFile), original) << c.name;
    }
    // Empty paths hold nothing and are skipped, however many.
    test::writeFileText(first.cacheFile, R"({"cacheKey": ")" + first.cacheKey + R"(", "paths": [)" +
                                             repeatedText("[],", 100'000) + "[[0,0],[1,1]]]" + tracer);
    std::vector<Polyline> paths;
    EXPECT_TRUE(
        readRasterTraceCache(first.cacheFile, ProjectFolder((first.cacheFile).parent_path()), first.cacheKey, paths));
    // 100,000 empty paths are far more than the 20,001 refused above, so the path limit applies to
    // paths that are kept.
    EXPECT_EQ(paths.size(), 1u);
}

TEST(RasterTraceCache, OneChangedByteTracesAgain)
{
    TraceFixture fixture;
    const RasterTraceResult first = fixture.trace();
    test::RgbaPicture changed = squarePicture();
    // One channel of one corner pixel goes from 255 to 254, outside the black square. The key
    // follows the bytes of the file, so even so slight a change has to be a miss.
    changed.set(0, 0, test::Rgba{254, 255, 255, 255});
    test::writePngFixture(fixture.picture, changed);

    const RasterTraceResult second = fixture.trace();
    EXPECT_NE(second.sourceHash, first.sourceHash);
    EXPECT_TRUE(second.traced);
    EXPECT_FALSE(second.fromCache);
    // The id is unchanged, so the new trace goes to the same file and replaces the old key there;
    // the next call is then a hit.
    EXPECT_EQ(json::parse(test::readFileText(second.cacheFile))["cacheKey"], second.cacheKey);
    EXPECT_TRUE(fixture.trace().fromCache);
}

TEST(RasterTraceCache, ReportsSourceFailuresWithoutTouchingFiles)
{
    test::TempDir project;
    const RasterTraceCache cache;

    AssetRecord svg = rasterAsset("drawing", "drawing.svg");
    svg.type = AssetKind::Svg;
    RasterTraceResult result = cache.getOrTrace(svg, project.path());
    EXPECT_EQ(result.error, "Raster trace cache received a non-raster asset");
    EXPECT_FALSE(result.traced);
    EXPECT_EQ(result.cacheKey, "");

    result = cache.getOrTrace(rasterAsset("gone", "gone.png"), project.path());
    EXPECT_EQ(result.error, "Raster source is missing: " + (project / "gone.png").string());
    EXPECT_EQ(result.sourceHash, "");

    // A status query that fails for another reason than absence is reported, not raised.
    std::filesystem::create_symlink("loop.png", project / "loop.png");
    // The link points to its own name, so following it never reaches a file and the status query
    // ends in an error instead of reporting that nothing is there.
    result = cache.getOrTrace(rasterAsset("loop", "loop.png"), project.path());
    EXPECT_EQ(result.error, "Raster source cannot be read: " + (project / "loop.png").string());
    EXPECT_FALSE(result.traced);

    // Checked after all three failures: none of them may create even the cache folder.
    EXPECT_FALSE(std::filesystem::exists(project / "cache"));
}

TEST(RasterTraceCache, ReportsTraceAndWriteFailures)
{
    test::TempDir project;
    const RasterTraceCache cache;

    test::writeFileText(project / "broken.png", "not a picture");
    RasterTraceResult result = cache.getOrTrace(rasterAsset("broken", "broken.png"), project.path());
    EXPECT_EQ(result.error, "Raster trace failed: Raster decode failed: " + (project / "broken.png").string());
    EXPECT_FALSE(result.traced);
    // The hash and the key need just the bytes of the file, so they are filled in even though
    // decoding then fails.
    EXPECT_FALSE(result.sourceHash.empty());
    EXPECT_FALSE(result.cacheKey.empty());
    EXPECT_TRUE(result.paths.empty());

    // The cache folder cannot be created (a file stands in its place).
    test::TempDir other;
    test::writePngFixture(other / "square.png", squarePicture());
    test::writeFileText(other / "cache", "");
    result = cache.getOrTrace(rasterAsset("square", "square.png"), other.path());
    EXPECT_TRUE(result.error.starts_with("Raster trace failed: ")) << result.error;
    EXPECT_FALSE(result.traced);
    // The picture was traced and only the storing failed, so the paths are still returned.
    // `traced` being false therefore does not mean that `paths` is empty.
    EXPECT_EQ(result.paths.size(), 1u);
}

TEST(RasterTraceCache, ACacheThatCannotBeWrittenWholeKeepsThePathsInTheResultOnly)
{
    test::TempDir project;
    test::writePngFixture(project / "square.png", squarePicture());
    const std::filesystem::path cacheFile = project / "cache" / "full.raster-trace.json";
    // The picture must be written before this line, since a PNG is larger than 16 bytes and would
    // hit the limit itself. The limit lasts as long as `full` is in scope, and no cache document
    // fits within it.
    test::ScopedFileSizeLimit full(16);
    if (!full.active()) GTEST_SKIP() << "no limit on the size of written files can be set here to fill the disk";
    const RasterTraceResult result = RasterTraceCache().getOrTrace(rasterAsset("full", "square.png"), project.path());
    EXPECT_EQ(result.error, "Raster cache write failed: " + cacheFile.string());
    EXPECT_FALSE(result.traced);
    EXPECT_EQ(result.paths.size(), 1u);
    // A write cut short must not leave a partial document under the final name, where a later call
    // would look for it.
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
}

} // namespace
} // namespace kavro_engine

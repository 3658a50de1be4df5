// The editor's writes beside a project's files (its configuration, the layout, an imported copy, a
// raster trace) leave every file the project lists, whatever its name looks like, and still remove
// what a killed writer left behind.

#include "editor/core/runtime.hpp"

#include "editor/core/runtime_fixture.hpp"
#include "support/gui/gui_harness.hpp"
#include "support/png_fixture.hpp"
#include "window/layout_ini_writer.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kavro_engine {
namespace {

using test::RuntimeFixture;

// No process runs under this id: Linux ids stay below 2^22, Windows ids are small multiples of 4.
constexpr const char* kEndedWriter = "4000000001";

test::RgbaPicture smallPicture()
{
    test::RgbaPicture picture(8, 8, test::kWhite);
    picture.set(3, 3, test::kBlack);
    return picture;
}

TEST(ListedFilesTidy, EditorWritesKeepListedFilesNamedLikeTheirLeftovers)
{
    struct Case {
        const char* name;
        std::filesystem::path target; // relative to the project folder
        std::function<void(RuntimeFixture&)> write;
    };
    test::TempDir outside;
    test::writePngFixture(outside / "tree.png", smallPicture());
    const Case cases[] = {
        {"config", "editor.config.json", [](RuntimeFixture& f) { f->saveEditorConfig(); }},
        {"layout", "editor.layout.ini",
         [](RuntimeFixture& f) {
             test::GuiHarness gui;
             gui.frames(2, [] {
                 ImGui::Begin("Panel");
                 ImGui::End();
             });
             gui.io().WantSaveIniSettings = true;
             ASSERT_TRUE(writeLayoutIniWhenDue(f.folder / "editor.layout.ini", f->listedProjectFiles()));
         }},
        {"import", "assets/tree.png", [&](RuntimeFixture& f) { f->importChosenAssets({outside / "tree.png"}); }},
        {"raster trace", "cache/asset-picture.raster-trace.json", [](RuntimeFixture& f) { f->rescanAssets(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string target = c.target.generic_string();
        Project project;
        AssetRecord drawing;
        drawing.id = "asset-drawing";
        drawing.name = "Drawing";
        drawing.type = AssetKind::Svg;
        drawing.source = target + "." + kEndedWriter + "-1.tmp";
        AssetRecord picture;
        picture.id = "asset-picture";
        picture.name = "Picture";
        picture.type = AssetKind::Raster;
        picture.source = "picture.png";
        project.assets = {drawing, picture};
        RuntimeFixture f(std::move(project));
        test::writePngFixture(f.folder / "picture.png", smallPicture());
        const std::filesystem::path listed = f.folder.path() / drawing.source;
        const std::filesystem::path leftover = f.folder / (target + "." + kEndedWriter + "-2.tmp");
        test::writeFileText(listed, "listed");
        test::writeFileText(leftover, "torn");

        c.write(f);
        ASSERT_TRUE(std::filesystem::is_regular_file(f.folder.path() / c.target));
        ASSERT_TRUE(std::filesystem::is_regular_file(listed));
        EXPECT_EQ(test::readFileText(listed), "listed");
        EXPECT_FALSE(std::filesystem::exists(leftover));
    }
}

// The list is kept between writes, and read again after the project changed.
TEST(ListedFilesTidy, AnAssetAddedAfterAWriteIsKeptByTheNext)
{
    RuntimeFixture f;
    f->saveEditorConfig();
    AssetRecord drawing;
    drawing.id = "asset-drawing";
    drawing.type = AssetKind::Svg;
    drawing.source = std::string("editor.config.json.") + kEndedWriter + "-1.tmp";
    f.project().assets.push_back(drawing);
    f->markProjectChanged("Asset library changed", false);
    test::writeFileText(f.folder.path() / drawing.source, "listed");

    f->saveEditorConfig();
    EXPECT_TRUE(std::filesystem::is_regular_file(f.folder.path() / drawing.source));
}

// A glTF bundle's files are listed by its manifest: a buffer named like a leftover of the copy of
// another buffer, copied before it, stays in the bundle.
TEST(ListedFilesTidy, AnImportedGltfBundleKeepsEveryFileItsManifestNames)
{
    test::TempDir outside;
    const std::string named = std::string("b.bin.") + kEndedWriter + "-1.tmp";
    test::writeFileText(outside / "model.gltf", R"({"asset":{"version":"2.0"},"buffers":[{"uri":")" + named +
                                                    R"(","byteLength":1},{"uri":"b.bin","byteLength":1}]})");
    test::writeFileText(outside / named, "n");
    test::writeFileText(outside / "b.bin", "b");
    RuntimeFixture f;

    f->importChosenAssets({outside / "model.gltf"});
    const std::filesystem::path bundle = f.folder / "assets" / "model";
    EXPECT_EQ(test::readFileText(bundle / named), "n");
    EXPECT_EQ(test::readFileText(bundle / "b.bin"), "b");
}

} // namespace
} // namespace kavro_engine

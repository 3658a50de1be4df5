/*
 * Checks the OBJ export from its text to its effect on disk. Most tests start from the shared
 * one-triangle result, alter one aspect of it or of the target folder, and call exportObj, which
 * derives the MTL name from the OBJ name. Exact text is compared with literals or with what
 * objExportText and mtlExportText return. The remaining tests cover links, refused results and
 * unusable targets, where the files left behind matter as much as the error message.
 */
#include "procedural/obj_export.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"
#include "test_generators.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

// Links planted at the export's OBJ and MTL names, each to its own file outside the project: the
// export replaces them with whole files of its own and leaves the outside files as they were.
void expectObjExportReplacesPlantedLinks(test::PlantedLink kind)
{
    test::TempDir dir;
    const auto project = dir / "project";
    const auto generated = project / "assets" / "generated";
    std::filesystem::create_directories(generated);
    std::filesystem::create_directories(dir / "outside");
    const std::filesystem::path names[] = {"Tree_3fa2b9c1.obj", "Tree_3fa2b9c1.mtl"};
    for (const auto& name : names) {
        const auto victim = dir / "outside" / name;
        test::writeFileText(victim, "outside " + name.string());
        // Each link takes a name the export is about to write, so writing through it would change
        // the victim's text.
        test::plantLink(kind, victim, generated / name);
    }

    const ProceduralGenerationResult result = test::oneTriangleResult();
    // Only the OBJ path is passed; the MTL file has to appear beside it under the same stem. The
    // third argument is the folder the export must stay inside.
    ProceduralAssetSerializer::exportObj(result, generated / names[0], project);

    const std::string expected[] = {objExportText(result, "Tree_3fa2b9c1.mtl"), mtlExportText(result.mesh)};
    for (std::size_t i = 0; i < 2; ++i) {
        const auto written = generated / names[i];
        EXPECT_EQ(test::readFileText(dir / "outside" / names[i]), "outside " + names[i].string());
        // symlink_status does not follow links, so a symbolic link left in place would show up as
        // one and not as the regular file behind it.
        EXPECT_EQ(std::filesystem::symlink_status(written).type(), std::filesystem::file_type::regular) << written;
        // A count of 1 means the written file shares its data with no other name.
        EXPECT_EQ(std::filesystem::hard_link_count(written), 1u) << written;
        EXPECT_EQ(test::readFileText(written), expected[i]) << written;
        // A planted hard link raises the victim's count to 2, and replacing it brings the count
        // back to 1. A symbolic link never adds to the count, so there is nothing to check for it.
        if (kind == test::PlantedLink::Hard) {
            EXPECT_EQ(std::filesystem::hard_link_count(dir / "outside" / names[i]), 1u);
        }
    }
}

TEST(ObjExport, WritesTheOneTriangleFixtureAndItsMaterials)
{
    test::TempDir dir;
    // The "out" folder does not exist yet, so the export has to create it. The space in the name
    // must reach the mtllib line unchanged.
    const auto path = dir / "out" / "oak tree.obj";
    ProceduralAssetSerializer::exportObj(test::oneTriangleResult(), path);
    // OBJ indices start at 1, so triangle 0, 1, 2 is written as "f 1 2 3". The last coordinate is
    // 0.1 as a float, shown with nine significant digits, enough to read the same float back.
    EXPECT_EQ(test::readFileText(path), "# KavroEngine procedural OBJ export\n"
                                        "# Vertices: 3 | Triangles: 1 | Edges: 3\n"
                                        "mtllib oak tree.mtl\n"
                                        "v 0 0 0\n"
                                        "v 1 0 0\n"
                                        "v 0 0.5 0.100000001\n"
                                        "s off\n"
                                        "usemtl bark\n"
                                        "f 1 2 3\n"
                                        "l 1 2\n"
                                        "l 2 3\n"
                                        "l 3 1\n"
                                        "# semantic-group trunk | Trunk\n");
    EXPECT_EQ(test::readFileText(dir / "out" / "oak tree.mtl"), "newmtl bark\n"
                                                                "Kd 0.25 0.5 0.75\n"
                                                                "d 1\n"
                                                                "\n");
}

TEST(ObjExport, SwitchesMaterialsOnlyOnChangeAndLeavesOutIndicesOutOfRange)
{
    ProceduralGenerationResult result = test::oneTriangleResult();
    PreviewMesh& mesh = result.mesh;
    PreviewMaterial leaf;
    leaf.id = "leaf";
    mesh.materials.push_back(leaf);
    // The mesh has three vertices, so index 3 is out of range and the third triangle is dropped,
    // as is the edge from 1 to 3 below.
    mesh.triangles = {{0, 1, 2}, {0, 2, 1}, {0, 1, 3}, {1, 2, 0}, {2, 1, 0}, {2, 0, 1}, {1, 0, 2}};
    // Triangles 0 and 1 share one "usemtl bark" and triangle 3 switches to leaf. The entries -1
    // and 7 name no material, and the seventh triangle has no entry, so the last three stay under
    // leaf without a new line.
    mesh.triangleMaterials = {0, 0, 1, 1, -1, 7}; // the last triangle has no entry
    mesh.edges = {{0, 1}, {1, 3}};
    result.semanticGroups.clear();
    // The header counts what the mesh holds, not what is written: 7 triangles and 2 edges, but six
    // "f" lines and one "l" line.
    EXPECT_EQ(objExportText(result, "x.mtl"), "# KavroEngine procedural OBJ export\n"
                                              "# Vertices: 3 | Triangles: 7 | Edges: 2\n"
                                              "mtllib x.mtl\n"
                                              "v 0 0 0\n"
                                              "v 1 0 0\n"
                                              "v 0 0.5 0.100000001\n"
                                              "s off\n"
                                              "usemtl bark\n"
                                              "f 1 2 3\n"
                                              "f 1 3 2\n"
                                              "usemtl leaf\n"
                                              "f 2 3 1\n"
                                              "f 3 2 1\n"
                                              "f 3 1 2\n"
                                              "f 2 1 3\n"
                                              "l 1 2\n");
}

TEST(ObjExport, AMeshWithoutMaterialsWritesNoMaterialFile)
{
    test::TempDir dir;
    ProceduralGenerationResult result = test::oneTriangleResult();
    // With no materials the mtllib line and the file must both be absent, or the OBJ would point
    // at a file that is not there.
    result.mesh.materials.clear();
    ProceduralAssetSerializer::exportObj(result, dir / "plain.obj");
    const std::string text = test::readFileText(dir / "plain.obj");
    EXPECT_EQ(text.find("mtllib"), std::string::npos);
    EXPECT_EQ(text.find("usemtl"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "plain.mtl"));
}

TEST(ObjExport, RefusesUnsuccessfulResultsBeforeTouchingAnyFile)
{
    test::TempDir dir;
    ProceduralGenerationResult cancelled = test::oneTriangleResult();
    cancelled.cancelled = true;
    ProceduralGenerationResult failed = test::oneTriangleResult();
    failed.error = "no";
    // The first two results still carry a good triangle, so only the cancelled flag or the error
    // text can cause their refusal. The third is default-constructed and has no mesh content to
    // export.
    for (const ProceduralGenerationResult& result : {cancelled, failed, ProceduralGenerationResult{}}) {
        try {
            ProceduralAssetSerializer::exportObj(result, dir / "sub" / "a.obj");
            ADD_FAILURE() << "exported an unsuccessful result";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Cannot export an unsuccessful procedural result");
        }
    }
    // The parent folder must be missing too, which shows that the result is checked before any
    // folder is created.
    EXPECT_FALSE(std::filesystem::exists(dir / "sub"));
}

TEST(ObjExport, ReportsAFileThatCannotBeOpened)
{
    test::TempDir dir;
    // A folder already holds the target name, so no file can be opened there.
    std::filesystem::create_directories(dir / "taken.obj");
    try {
        ProceduralAssetSerializer::exportObj(test::oneTriangleResult(), dir / "taken.obj");
        ADD_FAILURE() << "exported over a folder";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "OBJ export file cannot be opened: " + (dir / "taken.obj").string());
    }
}

TEST(ObjExport, HardLinksAtTheObjAndMtlNamesAreReplacedNotWrittenThrough)
{
    expectObjExportReplacesPlantedLinks(test::PlantedLink::Hard);
}

TEST(ObjExport, SymbolicLinksAtTheObjAndMtlNamesAreReplacedNotWrittenThrough)
{
    expectObjExportReplacesPlantedLinks(test::PlantedLink::Symbolic);
}

TEST(ObjExport, AFolderThatLeadsOutOfTheProjectGetsNeitherFile)
{
    test::TempDir dir;
    const auto project = dir / "project";
    std::filesystem::create_directories(project / "assets");
    std::filesystem::create_directories(dir / "outside");
    // Here the link is a parent folder, not the file itself: the target's text lies inside the
    // project, and only resolving the link shows that it leads out.
    std::filesystem::create_directory_symlink(dir / "outside", project / "assets" / "generated");
    const auto target = project / "assets" / "generated" / "Tree_3fa2b9c1.obj";
    try {
        ProceduralAssetSerializer::exportObj(test::oneTriangleResult(), target, project);
        ADD_FAILURE() << "exported through a link out of the project";
    } catch (const std::runtime_error& error) {
        // The message quotes the path as the caller gave it, not the place it resolves to.
        EXPECT_EQ(std::string(error.what()),
                  "Refused: the path leads outside its folder through a link or \"..\": " + target.string());
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
}

} // namespace
} // namespace kavro_engine

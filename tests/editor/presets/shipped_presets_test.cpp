// The preset library that ships beside the programs: the Preset Browser's search finds it from the
// program's folder, started from any working folder, and every preset generates a drawable picture
// within the mesh budget.

#include "editor/presets/preset_browser_panel.hpp"
#include "editor/procedural/procedural_files.hpp"
#include "editor/procedural/procedural_workflow.hpp"
#include "mesh/mesh_constants.hpp"
#include "platform/executable_path.hpp"
#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/text_generator.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// The build copies the library beside the programs, <build>/programs, next to <build>/tests.
fs::path programFolder()
{
    return executableFolder().parent_path() / "programs";
}

TEST(ShippedPresets, EveryPresetIsListedFromTheProgramsFolderAndGeneratesWithinTheBudget)
{
    struct Library {
        std::shared_ptr<ProceduralGenerator> generator;
        std::set<std::string> names; // display names that must be among the listed presets
    };
    const Library libraries[] = {
        {std::make_shared<ArbaroTreeGenerator>(),
         {"Quaking Aspen", "Black Tupelo", "Weeping Willow", "Sassafras", "CA Black Oak"}},
        {std::make_shared<TextGenerator>(), {"Title", "Caption"}},
    };
    // An unrelated working folder and no project: only the program's folder can hold them.
    test::TempDir elsewhere;
    for (const Library& library : libraries) {
        const ProceduralGeneratorDescriptor descriptor = library.generator->descriptor();
        const std::vector<fs::path> listed =
            listPresetFiles(presetSearchFolders(descriptor.id, {}, programFolder(), elsewhere.path(), std::nullopt));
        std::set<std::string> names;
        for (const fs::path& file : listed) {
            SCOPED_TRACE(file.string());
            const ProceduralPresetDefinition preset =
                ProceduralAssetSerializer::loadPreset(file, ProjectFolder((file).parent_path()));
            EXPECT_EQ(preset.generatorId, descriptor.id);
            EXPECT_EQ(preset.id, descriptor.id + ":" + presetFileStem(file));
            EXPECT_FALSE(preset.displayName.empty());
            EXPECT_EQ(presetLabel(preset.displayName, file), preset.displayName);
            EXPECT_TRUE(names.insert(preset.displayName).second) << "each preset is listed once";

            // What the Preset Browser's card generates for its picture.
            const ProceduralAssetDefinition definition = presetPreviewDefinition(preset, descriptor.version);
            ASSERT_TRUE(library.generator->validate(definition).empty());
            ProceduralGenerationContext context = makeProceduralGenerationContext(definition, elsewhere.path(), "p");
            const ProceduralGenerationResult result = library.generator->generate(definition, context);
            EXPECT_EQ(result.error, "");
            EXPECT_TRUE(result.mesh.isDrawable());
            EXPECT_LE(result.mesh.vertices.size(), kMeshVertexBudget);
        }
        for (const std::string& name : library.names)
            EXPECT_TRUE(names.count(name)) << descriptor.id << " preset " << name << " ships";
    }
}

} // namespace
} // namespace kavro_engine

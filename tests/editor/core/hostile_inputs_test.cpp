// Files named by a user or found in a project that are not ordinary files: a device, a FIFO, an
// oversized file. Every JSON reader refuses them before reading, without blocking and without
// holding their bytes, with a message that names the file.

#include "document/bounded_file_read.hpp"
#include "document/project_file.hpp"
#include "editor/core/editor_config_json.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "support/process_memory.hpp"
#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// The error text a reader gives for the file, empty when it read it.
using Reader = std::function<std::string(const fs::path&)>;

std::string thrownBy(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

TEST(HostileInputs, ProjectConfigurationDefinitionAndPresetRefuseDevicesFifosAndHugeFiles)
{
    test::TempDir dir;
    ASSERT_TRUE(test::makeFifo(dir / "fifo"));
    // Sparse: larger than any of the bounds, with no bytes written.
    test::writeFileText(dir / "huge", "");
    fs::resize_file(dir / "huge", 8 * kProjectFileMaxBytes);

    struct Kind {
        const char* name;
        Reader read;
    };
    const Kind kinds[] = {
        {"project", [](const fs::path& file) { return thrownBy([&] { loadProject(file); }); }},
        {"configuration",
         [](const fs::path& file) {
             EditorUiState values;
             bool sync = false;
             bool follow = false;
             return loadEditorConfigFile(file, ProjectFolder((file).parent_path()),
                                         EditorConfigTarget{values, sync, follow});
         }},
        {"definition",
         [](const fs::path& file) {
             return thrownBy([&] { ProceduralAssetSerializer::load(file, ProjectFolder((file).parent_path())); });
         }},
        {"preset",
         [](const fs::path& file) {
             return thrownBy([&] { ProceduralAssetSerializer::loadPreset(file, ProjectFolder((file).parent_path())); });
         }},
    };
    const fs::path inputs[] = {"/dev/zero", dir / "fifo", dir / "huge"};

    const long before = test::peakResidentKilobytes();
    for (const Kind& kind : kinds) {
        for (const fs::path& input : inputs) {
            const std::string error = kind.read(input);
            EXPECT_NE(error.find(input.string()), std::string::npos) << kind.name << ": " << error;
            const bool refused = error.find("Not a regular file") != std::string::npos ||
                                 error.find("File is larger than the limit of ") != std::string::npos;
            EXPECT_TRUE(refused) << kind.name << ": " << error;
        }
    }
    EXPECT_LT(test::peakResidentKilobytes() - before, 50 * 1024) << "kilobytes";
}

} // namespace
} // namespace kavro_engine

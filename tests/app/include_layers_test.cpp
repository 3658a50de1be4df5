// Holds the layers of src/: every `#include "<subsystem>/..."` of a library must name itself or a
// library it links (directly or through others), as declared by the kavro_add_subsystem lines of the
// top CMakeLists.txt, which list the libraries lowest first.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

struct Subsystem {
    std::string name;               // "procedural"
    std::string folder;             // "src/procedural"
    std::vector<std::string> links; // subsystem names among its dependencies
};

std::vector<Subsystem> readSubsystems(const fs::path& cmakeLists)
{
    std::ifstream in(cmakeLists);
    const std::regex declaration(R"(^\s*kavro_add_subsystem\(\s*(\w+)\s+(\S+)([^)]*)\))");
    const std::regex link(R"(kavro_(\w+))");
    std::vector<Subsystem> result;
    std::string line;
    while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, declaration)) continue;
        Subsystem subsystem{match[1], match[2], {}};
        const std::string deps = match[3];
        for (auto it = std::sregex_iterator(deps.begin(), deps.end(), link); it != std::sregex_iterator(); ++it)
            subsystem.links.push_back((*it)[1]);
        result.push_back(subsystem);
    }
    return result;
}

// Name -> every subsystem it may include: itself and what it links, transitively.
std::map<std::string, std::set<std::string>> reachable(const std::vector<Subsystem>& subsystems)
{
    std::map<std::string, std::set<std::string>> result;
    for (const Subsystem& subsystem : subsystems) {
        std::set<std::string>& allowed = result[subsystem.name];
        allowed.insert(subsystem.name);
        for (const std::string& dep : subsystem.links) {
            const auto below = result.find(dep);
            if (below != result.end()) allowed.insert(below->second.begin(), below->second.end());
        }
    }
    return result;
}

const fs::path kRoot = KAVRO_SOURCE_DIR;

TEST(IncludeLayers, SubsystemsLinkOnlyLibrariesDeclaredBeforeThem)
{
    const std::vector<Subsystem> subsystems = readSubsystems(kRoot / "CMakeLists.txt");
    ASSERT_GE(subsystems.size(), 7u);
    std::set<std::string> declared;
    std::set<std::string> known;
    for (const Subsystem& subsystem : subsystems)
        known.insert(subsystem.name);
    for (const Subsystem& subsystem : subsystems) {
        EXPECT_EQ(subsystem.folder, "src/" + subsystem.name);
        for (const std::string& dep : subsystem.links) {
            if (!known.count(dep)) continue; // third-party and interface targets
            EXPECT_TRUE(declared.count(dep)) << subsystem.name << " links " << dep << ", declared after it";
        }
        declared.insert(subsystem.name);
    }
}

TEST(IncludeLayers, NoIncludeOfSrcPointsUpOrSideways)
{
    const std::vector<Subsystem> subsystems = readSubsystems(kRoot / "CMakeLists.txt");
    const auto allowed = reachable(subsystems);
    const std::regex include(R"(^\s*#\s*include\s*"(\w+)/)");
    int filesRead = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / "src")) {
        if (!entry.is_regular_file()) continue;
        const std::string extension = entry.path().extension().string();
        if (extension != ".cpp" && extension != ".hpp" && extension != ".h") continue;
        const fs::path relative = fs::relative(entry.path(), kRoot / "src");
        const std::string owner = relative.begin()->string();
        const auto own = allowed.find(owner);
        ASSERT_NE(own, allowed.end()) << relative << " lies in src/" << owner << ", which is no declared subsystem";
        ++filesRead;
        std::ifstream in(entry.path());
        std::string line;
        int lineNumber = 0;
        while (std::getline(in, line)) {
            ++lineNumber;
            std::smatch match;
            if (!std::regex_search(line, match, include)) continue;
            const std::string target = match[1];
            if (!allowed.count(target)) continue; // not a subsystem folder
            EXPECT_TRUE(own->second.count(target))
                << relative.generic_string() << ":" << lineNumber << " includes " << target << "/ from " << owner;
        }
    }
    EXPECT_GT(filesRead, 100);
}

// The window and the renderer stand on the Vulkan foundation, which alone makes a device's memory
// allocator: two allocators on one device would each keep their own blocks and budget.
TEST(IncludeLayers, WindowAndRendererStandOnTheVulkanFoundation)
{
    const std::vector<Subsystem> subsystems = readSubsystems(kRoot / "CMakeLists.txt");
    const auto allowed = reachable(subsystems);
    for (const char* above : {"window", "render"}) {
        const auto own = allowed.find(above);
        ASSERT_NE(own, allowed.end()) << above;
        EXPECT_TRUE(own->second.count("vulkan")) << above << " does not link the Vulkan foundation";
    }
    const auto foundation = allowed.find("vulkan");
    ASSERT_NE(foundation, allowed.end());
    EXPECT_EQ(foundation->second, std::set<std::string>{"vulkan"});

    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / "src")) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), kRoot / "src");
        if (relative.begin()->string() == "vulkan") continue;
        std::ifstream in(entry.path());
        std::string line;
        int lineNumber = 0;
        while (std::getline(in, line)) {
            ++lineNumber;
            EXPECT_EQ(line.find("vmaCreateAllocator("), std::string::npos)
                << relative.generic_string() << ":" << lineNumber << " makes a memory allocator of its own";
        }
    }
}

// The editor's folders, lowest first. A folder includes itself and folders of a lower level only,
// so no include points up and no two folders include each other (a cycle needs an upward edge).
// Features of one level never include each other: what two of them share moves down a level.
const std::map<std::string, int> kEditorFolderLevels = {
    {"core", 0},      {"widgets", 1},   {"previews", 2}, {"procedural", 3},       {"asset_library", 4},
    {"inspector", 4}, {"keyframes", 4}, {"presets", 4},  {"project_settings", 4}, {"scene_browser", 4},
    {"timeline", 4},  {"viewport", 4},  {"frame", 5},
};

TEST(IncludeLayers, EditorFoldersIncludeOnlyFoldersBelowThem)
{
    const std::regex include(R"(^\s*#\s*include\s*"editor/(\w+)/)");
    std::set<std::string> foldersSeen;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kRoot / "src" / "editor")) {
        if (!entry.is_regular_file()) continue;
        const fs::path relative = fs::relative(entry.path(), kRoot / "src" / "editor");
        if (std::next(relative.begin()) == relative.end()) continue; // a file at the top of src/editor
        const std::string folder = relative.begin()->string();
        const auto level = kEditorFolderLevels.find(folder);
        ASSERT_NE(level, kEditorFolderLevels.end()) << "src/editor/" << folder << "/ has no level in this test";
        foldersSeen.insert(folder);
        std::ifstream in(entry.path());
        std::string line;
        int lineNumber = 0;
        while (std::getline(in, line)) {
            ++lineNumber;
            std::smatch match;
            if (!std::regex_search(line, match, include) || match[1] == folder) continue;
            const auto target = kEditorFolderLevels.find(match[1]);
            const bool below = target != kEditorFolderLevels.end() && target->second < level->second;
            EXPECT_TRUE(below) << "src/editor/" << relative.generic_string() << ":" << lineNumber << " includes editor/"
                               << match[1] << "/ from " << folder << "/, which is not below it";
        }
    }
    EXPECT_EQ(foldersSeen.size(), kEditorFolderLevels.size()) << "a folder of the table has no files";
}

} // namespace
} // namespace kavro_engine

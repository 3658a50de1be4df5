// Definitions, presets and mesh caches nested far too deep fail with their reader's usual error.

#include "document/document_constants.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

// Returns the message of whatever the read throws, or "no error" when it returns normally. A
// reader that accepts the file then fails the prefix check below with readable text.
std::string errorOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

TEST(ProceduralDeepJson, EveryReaderRefusesDeepNesting)
{
    test::TempDir dir;
    // The brackets balance, so the text is well-formed JSON and depth is the only ground for
    // refusing it.
    const std::string deep = std::string(70000, '[') + std::string(70000, ']');
    const auto file = [&](const char* name, const std::string& text) {
        const auto path = dir / name;
        test::writeFileText(path, text);
        return path;
    };
    const auto definition =
        file("tree.kavro-procedural.json", R"({"generatorId": "tree", "parameters": )" + deep + "}");
    const auto preset = file("oak.kavro-preset.json", R"({"generatorId": "tree", "parameters": )" + deep + "}");
    const auto cache = file("latest.kavro-mesh", R"({"format": 1, "mesh": )" + deep + "}");
    // The reads run while this array is being initialised, before the first check. The definition
    // and preset readers report by throwing and so need errorOf, whereas loadMeshCache hands its
    // message back in the result's error field.
    const struct {
        const char* name;
        std::string error;
        std::string prefix;
    } cases[] = {
        {"definition",
         errorOf([&] { ProceduralAssetSerializer::load(definition, ProjectFolder((definition).parent_path())); }),
         "Procedural asset"},
        {"preset",
         errorOf([&] { ProceduralAssetSerializer::loadPreset(preset, ProjectFolder((preset).parent_path())); }),
         "Procedural preset"},
        {"mesh cache", ProceduralAssetSerializer::loadMeshCache(cache, ProjectFolder((cache).parent_path())).error,
         "Procedural mesh cache is invalid"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(c.error.starts_with(c.prefix)) << c.name << ": " << c.error;
        // The prefix alone would also match other failures of the same reader; this ties the error
        // to the nesting depth.
        EXPECT_NE(c.error.find(kJsonTooDeepMessage), std::string::npos) << c.name << ": " << c.error;
    }
}

} // namespace
} // namespace kavro_engine

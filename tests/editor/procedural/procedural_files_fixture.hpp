#pragma once

// The procedural fixture with the user's application-data folder in a temporary folder of its own
// (XDG_CONFIG_HOME on Linux, APPDATA on Windows, restored afterwards), so that no test reads or
// writes the real user's presets.

#include "editor/procedural/procedural_fixture.hpp"
#include "support/scoped_environment.hpp"

namespace kavro_engine::test {

struct ProceduralFilesFixture : ProceduralFixture {
    TempDir appData;
    ScopedEnvironment configHome{applicationDataVariable(), appData.path().string()};

    std::filesystem::path userPresets(const std::string& generatorId) const
    {
        return appData / "KavroEngine" / "presets" / generatorId;
    }

    // A preset file anywhere, with the scripted generator unless told otherwise.
    static std::filesystem::path writePresetFile(const std::filesystem::path& file, const std::string& displayName,
                                                 const std::string& generatorId = kScriptedGenerator)
    {
        ProceduralPresetDefinition preset;
        preset.id = generatorId + ":" + file.stem().stem().string();
        preset.generatorId = generatorId;
        preset.generatorVersion = kScriptedVersion; // a matching version leaves new definitions uncached
        preset.displayName = displayName;
        preset.seed = 7;
        preset.revision = 3;
        preset.parameters = {{"mode", "succeed"}};
        ProceduralAssetSerializer::savePreset(preset, file);
        return file;
    }

    const AssetRecord& lastAsset() { return project().assets.back(); }
    std::filesystem::path definitionFile(const AssetRecord& asset) { return folder / asset.source.string(); }
};

} // namespace kavro_engine::test

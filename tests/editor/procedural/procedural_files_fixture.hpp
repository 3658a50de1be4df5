#pragma once

// The procedural fixture with the user's application-data folder in a temporary folder of its own
// (XDG_CONFIG_HOME, restored afterwards), so that no test reads or writes the real user's presets.

#include "editor/procedural/procedural_fixture.hpp"

#include <cstdlib>
#include <optional>
#include <string>

namespace kavro_engine::test {

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* old = std::getenv(name)) previous_ = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnvironment()
    {
        if (previous_)
            setenv(name_, previous_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

struct ProceduralFilesFixture : ProceduralFixture {
    TempDir appData;
    ScopedEnvironment configHome{"XDG_CONFIG_HOME", appData.path().string()};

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

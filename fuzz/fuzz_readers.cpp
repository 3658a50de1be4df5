// Each reader writes the input to a file of its kind in a scratch folder and reads it back.

#include "fuzz_readers.hpp"

#include "app/pack_extractor.hpp"
#include "assets/audio_analysis.hpp"
#include "assets/audio_player.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/image_decode.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "assets/raster_trace_cache.hpp"
#include "document/project_file.hpp"
#include "procedural/arbaro_parameters.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"

#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <utility>

namespace kavro_engine::fuzz {
namespace {

namespace fs = std::filesystem;

// One scratch folder per process, emptied before every input.
const fs::path& scratchFolder()
{
    static const fs::path folder = [] {
        std::random_device random;
        return fs::temp_directory_path() / ("kavro-fuzz-" + std::to_string(random()) + std::to_string(random()));
    }();
    return folder;
}

fs::path writeInput(const std::string& name, const uint8_t* data, std::size_t size)
{
    std::error_code ignored;
    fs::remove_all(scratchFolder(), ignored);
    fs::create_directories(scratchFolder());
    const fs::path file = scratchFolder() / name;
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

// Readers that fail by throwing are expected to throw their own errors for bad input.
void quietly(const std::function<void()>& read)
{
    try {
        read();
    } catch (const std::exception&) {
    }
}

using Reader = std::function<void(const uint8_t*, std::size_t)>;

Reader fromFile(std::string name, std::function<void(const fs::path&)> read)
{
    return [name = std::move(name), read = std::move(read)](const uint8_t* data, std::size_t size) {
        const fs::path file = writeInput(name, data, size);
        quietly([&] { read(file); });
    };
}

void analyseSound(const fs::path& file)
{
    AudioVisualization audio;
    audio.analyse(file);
    probeAudioDurationSeconds(file);
}

const std::vector<std::pair<std::string_view, Reader>>& readers()
{
    static const std::vector<std::pair<std::string_view, Reader>> table = {
        {"project", fromFile("project.kavro.json", [](const fs::path& f) { loadProject(f); })},
        {"pack",
         fromFile("demo.kavropack",
                  [](const fs::path& f) {
                      fs::path projectFile;
                      extractPack(f, f.parent_path() / "unpacked", projectFile);
                  })},
        {"depth_manifest", fromFile("clip.kavrodepth.json", [](const fs::path& f) { openDepthSequence(f); })},
        {"depth_field",
         fromFile("field.dpt",
                  [](const fs::path& f) {
                      DepthSequenceManifest manifest;
                      manifest.field = f.filename();
                      const fs::path manifestFile = f.parent_path() / "clip.kavrodepth.json";
                      writeDepthSequenceManifest(manifest, manifestFile);
                      openDepthSequence(manifestFile);
                  })},
        {"procedural_definition",
         fromFile("tree.kavro-procedural.json",
                  [](const fs::path& f) { parseArbaroParameters(ProceduralAssetSerializer::load(f).parameters); })},
        {"preset", fromFile("oak.kavro-preset.json", [](const fs::path& f) { ProceduralAssetSerializer::loadPreset(f); })},
        {"mesh_cache", fromFile("latest.kavro-mesh", [](const fs::path& f) { ProceduralAssetSerializer::loadMeshCache(f); })},
        {"raster_trace_cache",
         fromFile("r.raster-trace.json",
                  [](const fs::path& f) {
                      std::vector<Polyline> paths;
                      readRasterTraceCache(f, "key", paths);
                  })},
        {"obj", fromFile("model.obj", [](const fs::path& f) { loadObjPreview(f); })},
        {"gltf", fromFile("model.gltf", [](const fs::path& f) { loadGltfPreview(f); })},
        {"glb", fromFile("model.glb", [](const fs::path& f) { loadGltfPreview(f); })},
        {"svg", fromFile("drawing.svg", [](const fs::path& f) { loadSvgPreview(f); })},
        {"image", [](const uint8_t* data, std::size_t size) { decodeImageMemory(data, size); }},
        {"wav", fromFile("sound.wav", analyseSound)},
        {"mp3", fromFile("sound.mp3", analyseSound)},
    };
    return table;
}

} // namespace

const std::vector<std::string_view>& readerNames()
{
    static const std::vector<std::string_view> names = [] {
        std::vector<std::string_view> list;
        for (const auto& entry : readers())
            list.push_back(entry.first);
        return list;
    }();
    return names;
}

bool runReader(std::string_view reader, const uint8_t* data, std::size_t size)
{
    for (const auto& [name, read] : readers()) {
        if (name != reader) continue;
        read(data, size);
        return true;
    }
    return false;
}

} // namespace kavro_engine::fuzz

// Each reader writes the input to a file of its kind in a scratch folder and reads it back. The
// folder is removed when the process ends.

#include "fuzz_readers.hpp"

#include "app/pack_extractor.hpp"
#include "assets/audio_analysis.hpp"
#include "assets/audio_player.hpp"
#include "assets/depth_sequence_manifest.hpp"
#include "assets/gltf_dependency_scan.hpp"
#include "assets/image_decode.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "assets/raster_trace_cache.hpp"
#include "document/project_file.hpp"
#include "document/project_folder.hpp"
#include "procedural/arbaro_parameters.hpp"
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/procedural_generator.hpp"

#ifdef KAVRO_FUZZ_GUI_READERS
#include "editor/previews/asset_preview_service.hpp"
#include "editor/core/editor_config_json.hpp"
#include "editor/frame/dock_layout.hpp"
#include "window/gui_theme.hpp"
#include "window/layout_ini_filter.hpp"

#include <imgui.h>
#include <imgui_internal.h>
#endif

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

// One scratch folder per process, emptied before every input and removed at exit.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::random_device random;
        // Two random numbers in the name keep processes running side by side out of each other's
        // folders. Only the path is made here; writeInput creates the folder.
        path = fs::temp_directory_path() / ("kavro-fuzz-" + std::to_string(random()) + std::to_string(random()));
    }
    ~ScratchFolder()
    {
        // The error_code overload reports failure without throwing, which a destructor must not
        // do; a folder that cannot be removed is left behind.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // A copy would remove the folder in its own destructor while the other object still used the
    // path.
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    fs::path path;
};

const fs::path& scratchFolder()
{
    // Built on the first call and destroyed at normal process exit, which is what removes the
    // folder. A crash or abort skips static destructors and leaves the last input on disk.
    static const ScratchFolder folder;
    return folder.path;
}

fs::path writeInput(const std::string& name, const uint8_t* data, std::size_t size)
{
    std::error_code ignored;
    // Removing the whole folder also clears what a reader or table entry wrote beside the previous
    // input, such as an unpacked pack or a generated manifest. A failed removal is ignored, but
    // create_directories throws if the folder cannot be made.
    fs::remove_all(scratchFolder(), ignored);
    fs::create_directories(scratchFolder());
    const fs::path file = scratchFolder() / name;
    // Binary mode keeps the bytes unchanged on systems that translate line ends. The stream closes
    // on return, so the data is flushed before a reader opens the file.
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return file;
}

// Readers that fail by throwing are expected to throw their own errors for bad input.
void quietly(const std::function<void()>& read)
{
    // Only types derived from std::exception are swallowed; anything else thrown still reaches the
    // caller.
    try {
        read();
    } catch (const std::exception&) {
    }
}

using Reader = std::function<void(const uint8_t*, std::size_t)>;

// Each input is written into a folder of its own, which stands for the project that names it.
ProjectFolder inputProject(const fs::path& file)
{
    return ProjectFolder(file.parent_path());
}

Reader fromFile(std::string name, std::function<void(const fs::path&)> read)
{
    // The closure takes ownership of the name and the reader because it outlives this call inside
    // the static table. The write stays outside quietly, so an exception from preparing the
    // scratch folder is not mistaken for a reader rejecting its input.
    return [name = std::move(name), read = std::move(read)](const uint8_t* data, std::size_t size) {
        const fs::path file = writeInput(name, data, size);
        quietly([&] { read(file); });
    };
}

void analyseSound(const fs::path& file)
{
    AudioVisualization audio;
    audio.analyse(file, inputProject(file));
    // Reached only when the analysis returns; if it throws, quietly ends the input there.
    probeAudioDurationSeconds(file, inputProject(file));
}

#ifdef KAVRO_FUZZ_GUI_READERS
// One Dear ImGui context for the process, with its font atlas built once; each input starts from
// empty settings and the dark style.
void withGuiContext(const std::function<void()>& use)
{
    // The initialiser runs once, on the first input that needs a GUI. The context is never
    // destroyed, so later inputs reuse it.
    static ImGuiContext* const context = [] {
        ImGuiContext* created = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        // Without a file name Dear ImGui neither loads nor saves settings by itself, so the only
        // settings come from the input.
        io.IniFilename = nullptr;
        // There is no window to supply a size or frame time, and NewFrame needs both to be usable.
        io.DisplaySize = ImVec2(800.0f, 600.0f);
        io.DeltaTime = 1.0f / 60.0f;
        unsigned char* pixels = nullptr;
        int width = 0;
        int height = 0;
        // Asking for the pixels is what builds the atlas; no renderer exists to do it, and the
        // pixels themselves are not used.
        io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
        return created;
    }();
    ImGui::SetCurrentContext(context);
    // Drops the window and table settings an earlier input loaded, so a result does not depend on
    // the order of inputs. Clearing before use also covers an earlier input that ended in an
    // exception.
    ImGui::ClearIniSettings();
    use();
}

// A frame with a window and a table, so that loaded window and table settings are applied.
void drawSettingsFrame()
{
    ImGui::NewFrame();
    ImGui::Begin("Fuzz");
    // The flags let stored widths, order, visibility and sorting take effect on the four columns.
    // EndTable may be called only when BeginTable returned true, whereas End below must always
    // follow Begin.
    if (ImGui::BeginTable("grid", 4,
                          ImGuiTableFlags_Resizable | ImGuiTableFlags_Reorderable | ImGuiTableFlags_Hideable |
                              ImGuiTableFlags_Sortable)) {
        for (int column = 0; column < 4; ++column)
            ImGui::TableSetupColumn("c");
        ImGui::TableHeadersRow();
        ImGui::TableNextColumn();
        ImGui::TextUnformatted("x");
        ImGui::EndTable();
    }
    ImGui::End();
    ImGui::Render();
}

void readLayout(const fs::path& file)
{
    withGuiContext([&] {
        loadFilteredLayoutText(readLayoutFileText(file, inputProject(file)));
        drawSettingsFrame();
        // The second frame runs on the window and table state that the first one left after
        // applying the settings.
        drawSettingsFrame();
    });
}

void readTheme(const fs::path& file)
{
    withGuiContext([&] {
        std::string error;
        loadThemeFile(file, error);
    });
}

void readEditorConfiguration(const fs::path& file)
{
    // Throwaway destinations for the loaded values; nothing reads them afterwards.
    EditorUiState values;
    bool timelineSync = false;
    bool timelineFollow = false;
    loadEditorConfigFile(file, inputProject(file), EditorConfigTarget{values, timelineSync, timelineFollow});
}
#endif

const std::vector<std::pair<std::string_view, Reader>>& readers()
{
    // The single list behind both readerNames and runReader, so a new entry here becomes both
    // listed and runnable. The names are views of string literals and stay valid for the whole
    // process.
    static const std::vector<std::pair<std::string_view, Reader>> table = {
        {"project", fromFile("project.kavro.json", [](const fs::path& f) { loadProject(f); })},
        {"pack", fromFile("demo.kavropack",
                          [](const fs::path& f) {
                              // Unpacking goes below the scratch folder, so the next writeInput
                              // clears it along with the pack.
                              fs::path projectFile;
                              extractPack(f, f.parent_path() / "unpacked", projectFile);
                          })},
        {"depth_manifest",
         fromFile("clip.kavrodepth.json", [](const fs::path& f) { openDepthSequence(f, inputProject(f)); })},
        {"depth_field", fromFile("field.dpt",
                                 [](const fs::path& f) {
                                     // Here the input bytes are the field file, not the manifest.
                                     // A manifest is written beside it that names the field by
                                     // file name alone, as both share one folder, and opening that
                                     // manifest leads the reader to the input.
                                     DepthSequenceManifest manifest;
                                     manifest.field = f.filename();
                                     const fs::path manifestFile = f.parent_path() / "clip.kavrodepth.json";
                                     writeDepthSequenceManifest(manifest, manifestFile);
                                     openDepthSequence(manifestFile, inputProject(manifestFile));
                                 })},
        {"procedural_definition", fromFile("tree.kavro-procedural.json",
                                           [](const fs::path& f) {
                                               // The parameters are parsed only if the load
                                               // succeeds without throwing, so this entry covers
                                               // both stages with one input.
                                               parseArbaroParameters(
                                                   ProceduralAssetSerializer::load(f, inputProject(f)).parameters);
                                           })},
        {"preset", fromFile("oak.kavro-preset.json",
                            [](const fs::path& f) { ProceduralAssetSerializer::loadPreset(f, inputProject(f)); })},
        {"mesh_cache",
         fromFile("latest.kavro-mesh",
                  [](const fs::path& f) { ProceduralAssetSerializer::loadMeshCache(f, inputProject(f)); })},
        {"raster_trace_cache", fromFile("r.raster-trace.json",
                                        [](const fs::path& f) {
                                            std::vector<Polyline> paths;
                                            readRasterTraceCache(f, inputProject(f), "key", paths);
                                        })},
        {"obj", fromFile("model.obj", [](const fs::path& f) { loadObjPreview(f); })},
        {"gltf", fromFile("model.gltf", [](const fs::path& f) { loadGltfPreview(f); })},
        {"glb", fromFile("model.glb", [](const fs::path& f) { loadGltfPreview(f); })},
        {"gltf_manifest", fromFile("model.gltf", [](const fs::path& f) { readGltfManifest(f, inputProject(f)); })},
        {"glb_manifest", fromFile("model.glb", [](const fs::path& f) { readGlbManifest(f, inputProject(f)); })},
        {"svg", fromFile("drawing.svg", [](const fs::path& f) { loadSvgPreview(f); })},
        {"image", [](const uint8_t* data, std::size_t size) { decodeImageMemory(data, size); }},
        {"wav", fromFile("sound.wav", analyseSound)},
        {"mp3", fromFile("sound.mp3", analyseSound)},
#ifdef KAVRO_FUZZ_GUI_READERS
        {"editor_config", fromFile("editor.config.json", readEditorConfiguration)},
        {"layout", fromFile("editor.layout.ini", readLayout)},
        {"theme", fromFile("Fuzz.json", readTheme)},
        {"preview_metadata",
         fromFile("metadata.json", [](const fs::path& f) { readPreviewMetadataFile(f, 1, f.parent_path()); })},
#endif
    };
    return table;
}

} // namespace

const std::vector<std::string_view>& readerNames()
{
    // Copied from the table once, in table order, and kept static so that the returned reference
    // stays valid.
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
        // Returning true means the reader was found and ran, not that it accepted the bytes:
        // failures caught by quietly look the same as success here.
        read(data, size);
        return true;
    }
    return false;
}

} // namespace kavro_engine::fuzz

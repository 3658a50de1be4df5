// Loading the interface fonts into the font atlas.

#include "window/gui_fonts.hpp"

#include "window/window_constants.hpp"

#include "document/project_file_read.hpp"

#include <cstdio>
#include <cstring>

namespace kavro_engine {

namespace {

constexpr std::string_view kFontInterRegular = "Inter-Regular.ttf";
constexpr std::string_view kFontInterSemiBold = "Inter-SemiBold.ttf";
constexpr std::string_view kFontInterLight = "Inter-Light.ttf";
constexpr std::string_view kFontMono = "JetBrainsMono-Regular.ttf";
constexpr float kFontRegularPixels = 18.0f;
constexpr float kFontSemiBoldPixels = 18.0f;
constexpr float kFontLightPixels = 30.0f;
constexpr float kFontMonoPixels = 18.0f;
constexpr std::string_view kInterFontsMissing = "Inter fonts not found in: ";

ImFont* gMonoFont = nullptr;

} // namespace

ImFont* monoFont()
{
    // The font belongs to the atlas of the context it was loaded into and dies with that context;
    // a context made later (a test's, one after another) does not hold it.
    if (ImGui::GetCurrentContext() == nullptr || !ImGui::GetIO().Fonts->Fonts.contains(gMonoFont)) return nullptr;
    return gMonoFont;
}

ImFont* addFontIfExists(const std::filesystem::path& folder, std::string_view name, float pixelSize)
{
    // Read as every file of the program is, without blocking and only a regular file within the
    // bound; one that is missing, or that the file system refuses, is skipped.
    const BoundedFileRead read = readProgramFile(folder / name, kProgramFileMaxBytes);
    if (read.status != FileReadStatus::Ok || read.bytes.empty()) return nullptr;
    // The atlas takes the bytes and frees them with its own allocator.
    void* bytes = IM_ALLOC(read.bytes.size());
    std::memcpy(bytes, read.bytes.data(), read.bytes.size());
    // Named as the atlas names a font it reads itself: the file's name and the size.
    ImFontConfig config;
    std::snprintf(config.Name, sizeof(config.Name), "%.*s, %.0fpx", static_cast<int>(name.size()), name.data(),
                  static_cast<double>(pixelSize));
    return ImGui::GetIO().Fonts->AddFontFromMemoryTTF(bytes, static_cast<int>(read.bytes.size()), pixelSize, &config);
}

bool loadUiFonts(const std::filesystem::path& folder, std::string& error)
{
    ImGuiIO& io = ImGui::GetIO();
    io.Fonts->Clear();
    // The cleared atlas owned the previous default font.
    io.FontDefault = nullptr;
    gMonoFont = nullptr;

    ImFont* regular = addFontIfExists(folder, kFontInterRegular, kFontRegularPixels);
    addFontIfExists(folder, kFontInterSemiBold, kFontSemiBoldPixels);
    addFontIfExists(folder, kFontInterLight, kFontLightPixels);
    gMonoFont = addFontIfExists(folder, kFontMono, kFontMonoPixels);
    if (regular != nullptr) {
        io.FontDefault = regular;
        return true;
    }
    io.Fonts->AddFontDefault();
    error = std::string(kInterFontsMissing) + folder.string();
    return false;
}

} // namespace kavro_engine

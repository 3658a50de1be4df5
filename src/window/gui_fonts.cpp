// Loading the interface fonts into the font atlas.

#include "window/gui_fonts.hpp"

#include "window/window_constants.hpp"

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
    const std::filesystem::path path = folder / name;
    // A font file the file system refuses to look at is skipped like a missing one.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return nullptr;
    return ImGui::GetIO().Fonts->AddFontFromFileTTF(path.string().c_str(), pixelSize);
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

// The interface fonts that install-deps.sh puts into resources/fonts load into a Dear ImGui atlas
// (Inter comes as OpenType with CFF outlines from Debian).

#include <imgui.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(InterfaceFonts, LoadIntoTheFontAtlas)
{
    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    const std::filesystem::path fonts = std::filesystem::path(KAVRO_SOURCE_DIR) / "resources" / "fonts";
    for (const char* name :
         {"Inter-Regular.ttf", "Inter-SemiBold.ttf", "Inter-Light.ttf", "JetBrainsMono-Regular.ttf"}) {
        const std::string path = (fonts / name).string();
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_NE(io.Fonts->AddFontFromFileTTF(path.c_str(), 16.0f), nullptr) << path;
    }
    EXPECT_TRUE(io.Fonts->Build());
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    EXPECT_NE(pixels, nullptr);
    EXPECT_GT(width, 0);
    ImGui::DestroyContext();
}

} // namespace

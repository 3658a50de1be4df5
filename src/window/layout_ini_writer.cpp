// The layout file, written from Dear ImGui's settings through the one atomic-write helper.

#include "window/layout_ini_writer.hpp"

#include "document/atomic_file.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <cstddef>
#include <exception>
#include <string_view>

namespace kavro_engine {

bool writeLayoutIni(const std::filesystem::path& file, const std::vector<std::filesystem::path>& keep)
{
    const ImGuiContext* context = ImGui::GetCurrentContext();
    if (context == nullptr || file.empty() || !context->SettingsLoaded) return false;
    try {
        std::size_t size = 0;
        // The text sits in a buffer the context owns and rewrites at the next save, so it is used
        // at once; size leaves out the closing NUL.
        const char* text = ImGui::SaveIniSettingsToMemory(&size);
        AtomicWriteMessages messages{kAtomicWriteOpenError, kAtomicWriteError, false, file.parent_path()};
        messages.keep = keep;
        writeFileAtomically(file, std::string_view(text, size), messages);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

bool writeLayoutIniWhenDue(const std::filesystem::path& file, const std::vector<std::filesystem::path>& keep)
{
    // GetIO needs a current context, so this test has to come first.
    if (ImGui::GetCurrentContext() == nullptr) return false;
    ImGuiIO& io = ImGui::GetIO();
    if (!io.WantSaveIniSettings) return false;
    // Cleared before the write, so a failed write is not tried again every frame; the next attempt
    // waits until Dear ImGui raises the flag again.
    io.WantSaveIniSettings = false;
    return writeLayoutIni(file, keep);
}

} // namespace kavro_engine

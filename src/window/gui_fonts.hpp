#pragma once

// The interface fonts in the current Dear ImGui context's atlas: "Inter-Regular.ttf" 18 px (the
// default font), "Inter-SemiBold.ttf" 18, "Inter-Light.ttf" 30 and "JetBrainsMono-Regular.ttf" 18
// (the monospace font of the timeline transport and the viewport read-outs). Missing files are
// skipped, so the atlas holds the fonts found, in this order.

#include <imgui.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

// Clears the atlas and adds the four fonts from folder. True when "Inter-Regular.ttf" was loaded;
// otherwise Dear ImGui's built-in font is added after the fonts found, error is "Inter fonts not
// found in: <folder>", and the first font of the atlas is the one in use.
bool loadUiFonts(const std::filesystem::path& folder, std::string& error);

// Adds folder / name at pixelSize with the default configuration and glyph ranges; null when the
// file does not exist or the file system refuses to look at it.
ImFont* addFontIfExists(const std::filesystem::path& folder, std::string_view name, float pixelSize);

// The monospace font; null until fonts are loaded and whenever its file is missing (its users then
// draw the same text with the current font), and null while no context holds the atlas it was loaded into.
ImFont* monoFont();

} // namespace kavro_engine

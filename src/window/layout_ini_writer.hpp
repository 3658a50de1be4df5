#pragma once

// Writing the layout file ("editor.layout.ini"). Dear ImGui is given no file name, so it never opens
// the file itself (its own writer would follow a link planted under the name); it only says when its
// settings changed, and the layout is written here through a temporary file beside the file, created
// new and renamed over it.

#include <filesystem>
#include <vector>

namespace kavro_engine {

// Writes the current context's settings to `file`; a link standing under the file's name is
// replaced, not followed, and a folder on the way that leads out of the file's folder is refused.
// The tidy of leftover temporary files after the write leaves every file of `keep` (what the
// project beside the file lists). False when there is no context, `file` is empty, the settings were
// never loaded (nothing would be kept of the file's layout) or the write failed; never throws.
bool writeLayoutIni(const std::filesystem::path& file, const std::vector<std::filesystem::path>& keep = {});

// Writes the layout file when Dear ImGui asks for it (a moment after its settings changed) and
// clears the request. False when nothing was asked or the write failed; never throws.
bool writeLayoutIniWhenDue(const std::filesystem::path& file, const std::vector<std::filesystem::path>& keep = {});

} // namespace kavro_engine

#pragma once

// The system's own file dialogs, one implementation per system; the public functions of
// file_dialogs.hpp call them when no hook answers in their place.

#include "platform/file_dialogs.hpp"

namespace kavro_engine {

std::optional<std::filesystem::path> showNativeProjectFolderDialog();

// Reports why no dialog could be shown through report (one line, no prefix).
std::vector<std::filesystem::path> showNativeImportAssetsDialog(const DialogLog& report);

} // namespace kavro_engine

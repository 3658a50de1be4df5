// The file dialogs' hooks, which answer in place of the system's dialogs.

#include "platform/file_dialogs.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(FileDialogs, HooksAnswerInPlaceOfTheDialogs)
{
    setImportAssetsDialogHook([] { return std::vector<std::filesystem::path>{"/a/x.obj", "/b/y.png"}; });
    setProjectFolderDialogHook([] { return std::optional<std::filesystem::path>("/projects/demo"); });
    EXPECT_EQ(showImportAssetsDialog(), (std::vector<std::filesystem::path>{"/a/x.obj", "/b/y.png"}));
    EXPECT_EQ(chooseProjectFolder(), std::optional<std::filesystem::path>("/projects/demo"));
    setImportAssetsDialogHook({});
    setProjectFolderDialogHook({});
}

} // namespace
} // namespace kavro_engine

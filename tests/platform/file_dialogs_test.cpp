// The file dialogs' hooks and their answer when no dialog program is there.

#include "platform/file_dialogs.hpp"

#include "platform/platform_constants.hpp"
#include "platform/process_launch.hpp"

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

TEST(FileDialogs, WithoutZenityNothingIsChosenAndTheImportSaysWhy)
{
    if (findProgramOnPath(std::string(kDialogProgram))) GTEST_SKIP() << "zenity is installed here";
    std::vector<std::string> log;
    EXPECT_TRUE(showImportAssetsDialog([&log](const std::string& line) { log.push_back(line); }).empty());
    EXPECT_EQ(log, std::vector<std::string>{"Import dialog unavailable: zenity was not found on PATH"});
    EXPECT_FALSE(chooseProjectFolder().has_value());
}

} // namespace
} // namespace kavro_engine

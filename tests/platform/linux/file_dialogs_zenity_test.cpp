// The file dialogs' answer when zenity, the dialog program, is not there.

#include "platform/file_dialogs.hpp"

#include "platform/platform_constants.hpp"
#include "platform/process_launch.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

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

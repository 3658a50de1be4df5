#include "document/atomic_file.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    test::TempDir dir;
    const auto target = dir / "project.kavro.json";
    writeFileAtomically(target, "first\n");
    writeFileAtomically(target, "second\n");
    EXPECT_EQ(test::readFileText(target), "second\n");
    EXPECT_FALSE(std::filesystem::exists(temporaryPathFor(target)));
}

TEST(AtomicFile, AFailedMoveKeepsTheOldFile)
{
    test::TempDir dir;
    // The target is a non-empty folder, so the rename cannot replace it.
    const auto target = dir / "taken";
    test::writeFileText(target / "inside.txt", "kept");
    EXPECT_THROW(writeFileAtomically(target, "new"), std::runtime_error);
    EXPECT_EQ(test::readFileText(target / "inside.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(temporaryPathFor(target)));
}

} // namespace
} // namespace kavro_engine

// SPIR-V loading: the three error texts and the word contents.

#include "render/spirv_file.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using namespace kavro_engine;
using kavro_engine::test::TempDir;
using kavro_engine::test::writeFileText;

namespace {

// Checks how loadSpirv refuses a path and what it returns for a readable file, using files made in
// a temporary folder. The refusal test goes through loadError, which turns the thrown
// runtime_error into its message, so one comparison covers both the failure and its exact text.
std::string loadError(const std::filesystem::path& file)
{
    try {
        loadSpirv(file);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    // Matches none of the expected messages, so a load that wrongly succeeds fails the comparison.
    return "no error";
}

} // namespace

TEST(LoadSpirv, RejectsMissingEmptyAndOddSizedFiles)
{
    TempDir dir;
    const std::filesystem::path missing = dir / "missing.spv";
    EXPECT_EQ(loadError(missing), "KavroRenderer shader not found: " + missing.string());
    const std::filesystem::path six = dir / "six.spv";
    // Six bytes are one 32-bit word and two bytes over.
    writeFileText(six, "abcdef");
    EXPECT_EQ(loadError(six), "KavroRenderer shader has invalid SPIR-V size: " + six.string());
    const std::filesystem::path empty = dir / "empty.spv";
    writeFileText(empty, "");
    EXPECT_EQ(loadError(empty), "KavroRenderer shader has invalid SPIR-V size: " + empty.string());
    // A folder, or a FIFO that would block a plain open, is no shader file.
    EXPECT_EQ(loadError(dir.path()), "KavroRenderer shader not found: " + dir.path().string());
    const std::filesystem::path fifo = dir / "fifo.spv";
    // Where no FIFO can be made, this check is skipped.
    if (test::makeFifo(fifo)) {
        EXPECT_EQ(loadError(fifo), "KavroRenderer shader not found: " + fifo.string());
    }
}

TEST(LoadSpirv, ReadsWordsUnvalidated)
{
    TempDir dir;
    const std::filesystem::path file = dir / "words.spv";
    // The explicit length keeps the zero bytes; without it the string would end after five bytes.
    writeFileText(file, std::string("\x03\x02\x23\x07\x01\x00\x00\x00", 8));
    const std::vector<uint32_t> words = loadSpirv(file);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0], 0x07230203u); // the SPIR-V magic number, little-endian
    EXPECT_EQ(words[1], 1u);
}

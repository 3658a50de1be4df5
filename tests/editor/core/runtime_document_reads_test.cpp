// Procedural definitions and presets that panels ask for every frame are read from disk once per
// change of their file, not once per asking.

#include "editor/procedural/procedural_fixture.hpp"

#include "assets/file_stamp_cache.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;
using test::ProceduralFixture;

// Writes text over the file and puts its last-write time back: the file's stamp is what it was.
void rewriteKeepingStamp(const fs::path& file, const std::string& text)
{
    const fs::file_time_type written = fs::last_write_time(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
    fs::last_write_time(file, written);
}

std::string fileText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The same bytes but one: a mode of the same length, so the size does not tell the change.
std::string withMode(std::string text, const std::string& from, const std::string& to)
{
    text.replace(text.find(from), from.size(), to);
    return text;
}

TEST(DefinitionReads, ADefinitionAndItsPresetAreReadAgainOnlyWhenTheirFileChanges)
{
    ProceduralFixture fixture;
    const AssetRecord& asset = fixture.addAsset("a", "hold");
    const fs::path definitionFile = fixture.folder.path() / asset.source;
    EXPECT_EQ(fixture->proceduralDefinition(asset).parameters.at("mode"), "hold");

    // Asked again and again while the file keeps its stamp: the copy read first, whatever the bytes say now.
    rewriteKeepingStamp(definitionFile, withMode(fileText(definitionFile), "\"hold\"", "\"fail\""));
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_EQ(fixture->proceduralDefinition(asset).parameters.at("mode"), "hold") << frame;
    // A new write time is a change: the file is read again.
    fs::last_write_time(definitionFile, fs::last_write_time(definitionFile) + std::chrono::seconds(2));
    EXPECT_EQ(fixture->proceduralDefinition(asset).parameters.at("mode"), "fail");

    const fs::path preset = fixture.writePreset("oak", "hold");
    EXPECT_EQ(fixture->preset(preset).parameters.at("mode"), "hold");
    rewriteKeepingStamp(preset, withMode(fileText(preset), "\"hold\"", "\"fail\""));
    EXPECT_EQ(fixture->preset(preset).parameters.at("mode"), "hold");
    fs::last_write_time(preset, fs::last_write_time(preset) + std::chrono::seconds(2));
    EXPECT_EQ(fixture->preset(preset).parameters.at("mode"), "fail");
}

// A file that cannot be read keeps failing with its message until it changes; then it is read afresh.
TEST(DefinitionReads, AFailedReadIsKeptUntilTheFileChanges)
{
    test::TempDir folder;
    const fs::path file = folder.path() / "value.txt";
    std::ofstream(file) << "bad";
    FileStampCache<StampedRead<int>> cache;
    int reads = 0;
    const auto read = [&reads](const fs::path& path) {
        ++reads;
        const std::string text = fileText(path);
        if (text == "bad") throw std::runtime_error("not a number: " + path.filename().string());
        return std::stoi(text);
    };
    for (int frame = 0; frame < 3; ++frame) {
        try {
            readThroughStamp(cache, "k", file, read);
            ADD_FAILURE() << "a failed read is thrown again";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "not a number: value.txt");
        }
    }
    EXPECT_EQ(reads, 1);

    std::ofstream(file) << "42";
    fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
    EXPECT_EQ(readThroughStamp(cache, "k", file, read), 42);
    EXPECT_EQ(readThroughStamp(cache, "k", file, read), 42);
    EXPECT_EQ(reads, 2);
    // A file that is gone changes its stamp too.
    fs::remove(file);
    EXPECT_THROW(readThroughStamp(cache, "k", file, read), std::exception);
    EXPECT_EQ(reads, 3);
}

} // namespace
} // namespace kavro_engine

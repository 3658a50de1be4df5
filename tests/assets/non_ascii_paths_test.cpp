// Files in a folder whose name is not ASCII, opened by the readers that hand a path to a C library:
// where paths are UTF-16, a path narrowed to the system's code page would name another file.

#include "assets/audio_analysis.hpp"
#include "assets/audio_player.hpp"
#include "assets/preview_mesh_loaders.hpp"
#include "document/utf8_path.hpp"
#include "support/temp_dir.hpp"
#include "support/wav_fixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace kavro_engine {
namespace {

std::filesystem::path nonAsciiFolder(const test::TempDir& dir)
{
    const std::filesystem::path folder = dir.path() / pathFromUtf8("D\xC3\xA9mo \xC3\xBC \xE5\x90\x8D");
    std::filesystem::create_directories(folder);
    return folder;
}

TEST(NonAsciiPaths, SoundsOpenForProbeAnalysisAndPlayback)
{
    test::TempDir dir;
    const std::filesystem::path file = nonAsciiFolder(dir) / pathFromUtf8("t\xC3\xB6n.wav");
    test::writeWavFile(file, test::sineSamples(440.0, 8000, 4000), 1, 8000);

    EXPECT_FLOAT_EQ(probeAudioDurationSeconds(file, ProjectFolder((file).parent_path())), 0.5f);
    AudioVisualization analysis;
    EXPECT_TRUE(analysis.analyse(file, ProjectFolder((file).parent_path())));
    AudioPlayer player(AudioBackend::Null);
    EXPECT_TRUE(player.load(file, ProjectFolder(file.parent_path())));
}

TEST(NonAsciiPaths, SvgDrawingLoads)
{
    test::TempDir dir;
    const std::filesystem::path file = nonAsciiFolder(dir) / pathFromUtf8("z\xC3\xA9.svg");
    test::writeFileText(file, R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">
      <polyline points="0,0 10,0 10,10" fill="none" stroke="black"/></svg>)");
    const PreviewMesh mesh = loadSvgPreview(file);
    EXPECT_EQ(mesh.statusText, "");
    EXPECT_EQ(mesh.vertices.size(), 3u);
}

} // namespace
} // namespace kavro_engine

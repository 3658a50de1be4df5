// Problems the renderer works around reach the log once per cause, however many frames meet them.

#include "render/renderer_problems.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(RendererProblems, EachCauseIsTakenOnce)
{
    RendererProblems problems;
    for (int frame = 0; frame < 3; ++frame) {
        noteRendererProblem(problems, "Depth layer left out: layer-a: unreadable");
        noteRendererProblem(problems, "Thumbnail not drawn: mesh: no memory");
    }
    EXPECT_EQ(takeRendererProblems(problems), (std::vector<std::string>{"Depth layer left out: layer-a: unreadable",
                                                                        "Thumbnail not drawn: mesh: no memory"}));
    EXPECT_FALSE(noteRendererProblem(problems, "Depth layer left out: layer-a: unreadable"));
    EXPECT_TRUE(takeRendererProblems(problems).empty());
    // Another cause of the same layer is news.
    EXPECT_TRUE(noteRendererProblem(problems, "Depth layer left out: layer-a: truncated frame"));
    EXPECT_EQ(takeRendererProblems(problems).size(), 1u);
}

} // namespace
} // namespace kavro_engine

// A row of items flowing onto further lines where its width asks.

#include "editor/widgets/line_flow.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace kavro_engine {
namespace {

TEST(LineFlow, ItemsStayOnTheLineWhileTheyFitThenStartTheNext)
{
    struct Case {
        const char* name;
        std::vector<float> widths;
        float rowWidth;
        std::vector<int> lines;
    };
    // Spacing 1 between two items on a line.
    const Case cases[] = {
        {"no items", {}, 100.0f, {}},
        {"all on one line", {30.0f, 30.0f, 30.0f}, 100.0f, {0, 0, 0}},
        {"exactly the row", {49.5f, 49.5f}, 100.0f, {0, 0}},
        {"just past the row", {49.5f, 49.6f}, 100.0f, {0, 1}},
        {"the last one wraps", {40.0f, 40.0f, 40.0f}, 100.0f, {0, 0, 1}},
        {"a wide item has its own line", {20.0f, 150.0f, 20.0f}, 100.0f, {0, 1, 2}},
        {"a wide first item", {150.0f, 20.0f, 20.0f}, 100.0f, {0, 1, 1}},
        {"one per line", {60.0f, 60.0f, 60.0f}, 100.0f, {0, 1, 2}},
        {"nothing fits beside", {10.0f, 10.0f}, 0.0f, {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(flowLines(c.widths, c.rowWidth, 1.0f), c.lines) << c.name;
}

} // namespace
} // namespace kavro_engine

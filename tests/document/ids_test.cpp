/*
 * Checks that makeId returns its prefix, a hyphen and 32 lower-case hex digits, and that ids do
 * not repeat within a thread or between two threads running at once.
 */
#include "document/ids.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kavro_engine {
namespace {

TEST(Ids, PrefixHyphenAndThirtyTwoLowerCaseHexDigits)
{
    const std::regex tail("^-[0-9a-f]{32}$");
    for (const char* prefix : {"", "project", "asset", "visual_layer", "progressive-profile", "procedural-job"}) {
        const std::string id = makeId(prefix);
        const std::string prefixText(prefix);
        // The 33 is the hyphen and the 32 digits: "asset" gives 5 + 33 = 38 characters.
        ASSERT_EQ(id.size(), prefixText.size() + 33) << id;
        EXPECT_EQ(id.substr(0, prefixText.size()), prefixText);
        EXPECT_TRUE(std::regex_match(id.substr(prefixText.size()), tail)) << id;
    }
}

TEST(Ids, CallsGiveDifferentIds)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
        seen.insert(makeId("object"));
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(Ids, ThreadsDrawFromTheirOwnSequences)
{
    // Each thread seeds its own generator: no two threads repeat each other's ids.
    std::vector<std::string> a;
    std::vector<std::string> b;
    // Each thread appends to its own vector, so no lock is needed; the vectors may be read only
    // after both joins.
    std::thread first([&] {
        for (int i = 0; i < 500; ++i)
            a.push_back(makeId("x"));
    });
    std::thread second([&] {
        for (int i = 0; i < 500; ++i)
            b.push_back(makeId("x"));
    });
    first.join();
    second.join();
    std::set<std::string> seen(a.begin(), a.end());
    seen.insert(b.begin(), b.end());
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace
} // namespace kavro_engine

#include "document/ids.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace kavro_engine {
namespace {

TEST(Ids, PrefixHyphenAndThirtyTwoLowerCaseHexDigits)
{
    const std::regex tail("^-[0-9a-f]{32}$");
    for (const char* prefix : {"", "project", "asset", "visual_layer", "progressive-profile", "procedural-job"}) {
        const std::string id = makeId(prefix);
        const std::string prefixText(prefix);
        ASSERT_EQ(id.size(), prefixText.size() + 33) << id;
        EXPECT_EQ(id.substr(0, prefixText.size()), prefixText);
        EXPECT_TRUE(std::regex_match(id.substr(prefixText.size()), tail)) << id;
    }
}

TEST(Ids, CallsGiveDifferentIds)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i) seen.insert(makeId("object"));
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace
} // namespace kavro_engine

// The flat hash set against the standard set on the same keys: growth from a small start, repeats,
// and hashes that collide outright or differ only in their high bits.

#include "document/flat_set.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kavro_engine {
namespace {

struct ConstantHash {
    std::size_t operator()(std::string_view) const { return 7; }
};

struct HighBitsHash {
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text) << 40; }
};

template <class Hash> void expectSameAsStandardSet(std::size_t keyCount, std::size_t expected)
{
    std::mt19937 random(12345);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < keyCount; ++i)
        texts.push_back("id-" + std::to_string(random() % (keyCount / 2 + 1)));
    texts.push_back("");

    FlatSet<std::string_view, Hash> flat(expected);
    std::unordered_set<std::string_view> reference;
    for (const std::string& text : texts)
        ASSERT_EQ(flat.insert(text), reference.insert(text).second) << text;
    EXPECT_EQ(flat.size(), reference.size());
    for (std::size_t i = 0; i < keyCount; ++i) {
        const std::string probe = "id-" + std::to_string(i);
        EXPECT_EQ(flat.contains(probe), reference.count(probe) > 0) << probe;
    }
}

TEST(FlatSet, AgreesWithTheStandardSet)
{
    expectSameAsStandardSet<std::hash<std::string_view>>(20000, 0);
    expectSameAsStandardSet<std::hash<std::string_view>>(20000, 20000);
    expectSameAsStandardSet<HighBitsHash>(5000, 0);
    expectSameAsStandardSet<ConstantHash>(300, 0);
}

} // namespace
} // namespace kavro_engine

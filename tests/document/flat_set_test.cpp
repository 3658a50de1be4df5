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
        const std::string_view* found = flat.find(probe);
        ASSERT_EQ(found != nullptr, reference.count(probe) > 0) << probe;
        if (found) {
            EXPECT_EQ(*found, probe);
        }
    }
}

// A key carrying a value beside its id: the first insert's value is the one found again.
struct Numbered {
    std::string_view id;
    int number = 0;
    bool operator==(const Numbered& other) const { return id == other.id; }
};

struct NumberedHash {
    std::size_t operator()(const Numbered& key) const { return std::hash<std::string_view>()(key.id); }
};

TEST(FlatSet, AgreesWithTheStandardSet)
{
    expectSameAsStandardSet<std::hash<std::string_view>>(20000, 0);
    expectSameAsStandardSet<std::hash<std::string_view>>(20000, 20000);
    expectSameAsStandardSet<HighBitsHash>(5000, 0);
    expectSameAsStandardSet<ConstantHash>(300, 0);
}

TEST(FlatSet, FindsTheFirstInsertedValueOfAKey)
{
    std::vector<std::string> ids;
    for (int i = 0; i < 1000; ++i)
        ids.push_back("id-" + std::to_string(i % 300));
    FlatSet<Numbered, NumberedHash> flat; // grows from its smallest size
    EXPECT_FALSE(flat.contains({"id-0"}));
    for (std::size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(flat.findOrInsert({ids[i], static_cast<int>(i)}).number, static_cast<int>(i % 300));
    EXPECT_EQ(flat.size(), 300u);
    EXPECT_EQ(flat.find({"id-7"})->number, 7);
    EXPECT_EQ(flat.find({"id-300"}), nullptr);
}

} // namespace
} // namespace kavro_engine

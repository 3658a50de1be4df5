// The load budget refuses only inside an armed section, at the allocation that crosses it, once; past
// the budget anywhere else it admits and marks the load exceeded, so a teardown that allocates (a JSON
// tree's destructor) never meets a refusal, and the program goes on.

// The test program counts its heap as the programs do (obj_load_budget_test.cpp replaces its
// allocation functions).
#include "document/json_depth.hpp"
#include "document/load_budget.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine {
namespace load_budget_teardown {
namespace {

// An array of `count` strings of `length` bytes each.
std::string arrayOfStrings(std::size_t count, std::size_t length)
{
    std::string text = "{\"strings\": [";
    for (std::size_t i = 0; i < count; ++i) {
        if (i != 0) text += ',';
        text += '"' + std::string(length, 'x') + '"';
    }
    return text + "]}";
}

// The tree builder parses in an armed section: under a budget the parse crosses, it is refused at the
// crossing allocation and unwinds, what it built released without allocating; under one it keeps
// within, it parses. The next parse under no budget works.
TEST(LoadBudget, ARefusalThrownMidParseUnwinds)
{
    const std::string text = arrayOfStrings(400, 500);
    bool anyRefused = false;
    bool anyParsed = false;
    for (const uint64_t budget : {uint64_t{1}, uint64_t{100}, uint64_t{20'000}, uint64_t{100'000}, uint64_t{200'000},
                                  uint64_t{210'000}, uint64_t{1'000'000}}) {
        bool parsed = false;
        bool refused = false;
        bool exceeded = false;
        {
            LoadBudgetScope scope(budget);
            try {
                ParsedJsonTree tree;
                parseJsonTextInto(text, tree.document);
                parsed = tree.document.at("strings").size() == 400;
            } catch (const LoadBudgetExceeded&) {
                refused = true;
            }
            exceeded = scope.exceeded();
        }
        EXPECT_NE(parsed, refused) << budget;
        EXPECT_EQ(exceeded, refused) << budget;
        anyRefused = anyRefused || refused;
        anyParsed = anyParsed || parsed;
    }
    EXPECT_TRUE(anyRefused);
    EXPECT_TRUE(anyParsed);
    EXPECT_EQ(nlohmann::json::parse(text).at("strings").size(), 400u);
}

// The library's own tree, built and destroyed past the budget outside a section (its destructor lists
// the nodes it frees), is admitted all the way: the scope is exceeded, nothing is thrown.
TEST(LoadBudget, ATreeDestroyedPastTheBudgetOutsideASectionDoesNotThrow)
{
    const std::string text = arrayOfStrings(500, 100);
    for (const uint64_t budget : {uint64_t{1}, uint64_t{10'000}, uint64_t{50'000}}) {
        bool exceeded = false;
        {
            LoadBudgetScope scope(budget);
            EXPECT_NO_THROW({
                const nlohmann::json tree = nlohmann::json::parse(text);
                EXPECT_EQ(tree.at("strings").size(), 500u);
            }) << budget;
            // Built within no budget and destroyed inside a small one.
            exceeded = scope.exceeded();
        }
        EXPECT_TRUE(exceeded) << budget;
    }
    auto tree = std::make_unique<nlohmann::json>(nlohmann::json::parse(text));
    LoadBudgetScope scope(16);
    EXPECT_NO_THROW(tree.reset());
    const auto block = std::make_unique<char[]>(1'000);
    EXPECT_TRUE(scope.exceeded());
}

struct AllocatesWhenDestroyed {
    std::size_t bytes;
    ~AllocatesWhenDestroyed() { std::vector<char> scratch(bytes); }
};

// Allocates blocks of `bytes`, at most `most`, until one is refused; the blocks admitted before it.
std::size_t allocateUntilRefused(std::size_t bytes, std::size_t most)
{
    std::vector<std::unique_ptr<char[]>> blocks;
    blocks.reserve(most);
    try {
        while (blocks.size() < most)
            blocks.push_back(std::make_unique<char[]>(bytes));
    } catch (const LoadBudgetExceeded&) {
        return blocks.size();
    }
    return SIZE_MAX;
}

// Inside a section the allocation that crosses the budget is refused at once and only once: after it,
// and while any exception is in flight, everything is admitted. A scope opened inside a section is
// not armed by it. The scope says it was exceeded throughout.
TEST(LoadBudget, ASectionRefusesTheCrossingAllocationOnce)
{
    constexpr std::size_t kBlock = 1'024;
    {
        LoadBudgetScope scope(64 * 1'024);
        EXPECT_EQ(allocateUntilRefused(kBlock, 1'000), SIZE_MAX) << "no section, no refusal";
        EXPECT_TRUE(scope.exceeded());
    }
    {
        LoadBudgetScope scope(64 * 1'024);
        std::size_t admitted = 0;
        {
            const LoadBudgetRefusalSection refusable;
            admitted = allocateUntilRefused(kBlock, 1'000);
            // Once refused, the section admits: what a handler builds, and any reader after it.
            EXPECT_EQ(allocateUntilRefused(kBlock, 200), SIZE_MAX);
            const LoadBudgetRefusalSection again;
            EXPECT_EQ(allocateUntilRefused(kBlock, 200), SIZE_MAX);
        }
        // The blocks' own list and their heap headers count too: refused before 64 blocks, never
        // long before.
        EXPECT_LT(admitted, 64u);
        EXPECT_GT(admitted, 40u);
        EXPECT_TRUE(scope.exceeded());
    }
    {
        // A destructor that allocates past the budget while an exception unwinds is admitted.
        LoadBudgetScope scope(4'096);
        const LoadBudgetRefusalSection refusable;
        EXPECT_THROW(
            {
                AllocatesWhenDestroyed guard{16'384};
                throw std::runtime_error("parse error");
            },
            std::runtime_error);
        EXPECT_TRUE(scope.exceeded());
    }
    {
        LoadBudgetScope outer(1'000'000);
        const LoadBudgetRefusalSection refusable;
        {
            LoadBudgetScope inner(4'096);
            EXPECT_NO_THROW(std::make_unique<char[]>(16'384)) << "a scope inside a section is not armed";
            EXPECT_TRUE(inner.exceeded());
        }
        // The inner load's excess is the outer one's: no second refusal follows.
        EXPECT_NO_THROW(std::make_unique<char[]>(2'000'000));
        EXPECT_TRUE(outer.exceeded());
    }
    {
        // Outside any scope a section does nothing.
        const LoadBudgetRefusalSection refusable;
        EXPECT_NO_THROW(std::make_unique<char[]>(1'000'000));
    }
    // The next scope starts afresh.
    LoadBudgetScope next(4'096);
    const auto block = std::make_unique<char[]>(1'000);
    EXPECT_FALSE(next.exceeded());
    EXPECT_GT(loadBudgetRoom(), 2'000u);
    EXPECT_LE(loadBudgetRoom(), 4'096u - 1'000u);
    markLoadBudgetExceeded();
    EXPECT_TRUE(next.exceeded());
}

// An enclosing scope learns of a refusal inside, and its own allocations after it are admitted while
// the program builds its message.
TEST(LoadBudget, AnEnclosingScopeIsRefusedWithTheLoadItHolds)
{
    LoadBudgetScope outer(8'192);
    {
        LoadBudgetScope inner(1'000'000);
        EXPECT_EQ(inner.budgetBytes(), 8'192u);
        const LoadBudgetRefusalSection refusable;
        EXPECT_NE(allocateUntilRefused(1'024, 1'000), SIZE_MAX);
    }
    EXPECT_TRUE(outer.exceeded());
    const LoadBudgetRefusalSection refusable;
    const std::string message(20'000, 'x');
    EXPECT_EQ(message.size(), 20'000u);
}

struct RecordingProbe : LoadBudgetProbe {
    std::size_t allocations = 0;
    int64_t mostNeeded = 0;
};

// The probe hears of each counted allocation and caps each scope opened while it is set.
TEST(LoadBudget, AProbeHearsEachAllocationAndCapsEachScope)
{
    RecordingProbe probe;
    probe.scopeBudgetCap = 2'000;
    probe.onAllocation = [](LoadBudgetProbe& base, int64_t heldBefore, std::size_t size) noexcept {
        auto& recording = static_cast<RecordingProbe&>(base);
        ++recording.allocations;
        recording.mostNeeded = std::max(recording.mostNeeded, heldBefore + static_cast<int64_t>(size));
    };
    setLoadBudgetProbe(&probe);
    {
        LoadBudgetScope scope(1'000'000);
        EXPECT_EQ(scope.budgetBytes(), 2'000u);
        const auto first = std::make_unique<char[]>(500);
        const auto second = std::make_unique<char[]>(700);
        EXPECT_FALSE(scope.exceeded());
    }
    setLoadBudgetProbe(nullptr);
    EXPECT_EQ(probe.allocations, 2u);
    EXPECT_GE(probe.mostNeeded, 1'200);
    LoadBudgetScope uncapped(1'000'000);
    EXPECT_EQ(uncapped.budgetBytes(), 1'000'000u);
}

} // namespace
} // namespace load_budget_teardown
} // namespace kavro_engine

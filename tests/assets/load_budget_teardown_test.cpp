// The load budget refuses the first allocation past it and nothing after: a refused load tears down
// what it built, allocating as it likes up to the ceiling, and the program goes on.

// The test program counts its heap as the programs do (obj_load_budget_test.cpp replaces its
// allocation functions).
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

// A tree whose destructor allocates (it lists the nodes it frees), refused at every depth of its
// parse: each parse is refused and unwinds, or parses (within the grace past a lowered budget, the scope
// then exceeded); the next parse under no budget works.
TEST(LoadBudget, ARefusedParseUnwindsThroughDestructorsThatAllocate)
{
    const std::string text = arrayOfStrings(2'000, 1'000);
    bool anyRefused = false;
    for (const uint64_t budget : {uint64_t{1}, uint64_t{100}, uint64_t{40'000}, uint64_t{1'000'000},
                                  uint64_t{2'000'000}, uint64_t{2'100'000}, uint64_t{8'000'000}}) {
        bool parsed = false;
        bool refused = false;
        bool exceeded = false;
        {
            LoadBudgetScope scope(budget);
            try {
                const nlohmann::json tree = nlohmann::json::parse(text);
                parsed = tree.at("strings").size() == 2'000;
            } catch (const LoadBudgetExceeded&) {
                refused = true;
            }
            exceeded = scope.exceeded();
        }
        EXPECT_NE(parsed, refused) << budget;
        EXPECT_TRUE(exceeded || !refused) << budget;
        anyRefused = anyRefused || refused;
    }
    EXPECT_TRUE(anyRefused);
    EXPECT_EQ(nlohmann::json::parse(text).at("strings").size(), 2'000u);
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

// Allocations past the budget are admitted within the grace, so a destructor that allocates can finish;
// the next is refused. Unwinding from any exception may pass the budget. Once refused, a load may allocate again
// up to the ceiling, and no further. The scope says it was exceeded throughout.
TEST(LoadBudget, ARefusedOrUnwindingLoadIsHeldByTheCeilingAlone)
{
    {
        LoadBudgetScope scope(4'096);
        EXPECT_THROW(
            {
                AllocatesWhenDestroyed guard{16'384};
                throw std::runtime_error("parse error");
            },
            std::runtime_error);
        EXPECT_TRUE(scope.exceeded());
    }
    {
        constexpr uint64_t kBudget = 4'096;
        LoadBudgetScope scope(kBudget);
        {
            // What a JSON tree's destructor does at the end of a parse that fit: admitted.
            AllocatesWhenDestroyed tree{8'192};
        }
        EXPECT_TRUE(scope.exceeded());
        constexpr std::size_t kBlock = 64 * 1024;
        const std::size_t admitted = allocateUntilRefused(kBlock, 1'000);
        EXPECT_LE(admitted * kBlock, kBudget + kLoadBudgetGraceFloorBytes);
        EXPECT_GE((admitted + 1) * kBlock, kLoadBudgetGraceFloorBytes);
        // What a handler builds after the refusal is admitted.
        const std::string message = "refused: " + std::string(100'000, 'x');
        EXPECT_EQ(message.size(), 100'009u);
        EXPECT_THROW(std::make_unique<char[]>(loadBudgetCeiling(kBudget)), LoadBudgetExceeded);
        // A block its caller can do without stays refused.
        EXPECT_EQ(countedBoundedMalloc(16), nullptr);
    }
    {
        // The grace has room for a little more than the budget, never for a block past it.
        LoadBudgetScope scope(4'096);
        EXPECT_THROW(std::make_unique<char[]>(kLoadBudgetGraceFloorBytes + 8'192), LoadBudgetExceeded);
        EXPECT_TRUE(scope.exceeded());
    }
    EXPECT_EQ(loadBudgetCeiling(10), 10 + kLoadBudgetTeardownFloorBytes);
    EXPECT_EQ(loadBudgetCeiling(1'000'000'000), 2'000'000'000u);
    // The next scope starts afresh.
    LoadBudgetScope next(4'096);
    const auto block = std::make_unique<char[]>(1'000);
    EXPECT_FALSE(next.exceeded());
}

// An enclosing scope learns of a refusal inside, and its own allocations after it are admitted while
// the program builds its message.
TEST(LoadBudget, AnEnclosingScopeIsRefusedWithTheLoadItHolds)
{
    LoadBudgetScope outer(8'192);
    {
        LoadBudgetScope inner(1'000'000);
        EXPECT_EQ(inner.budgetBytes(), 8'192u);
        EXPECT_NE(allocateUntilRefused(64 * 1024, 1'000), SIZE_MAX);
    }
    EXPECT_TRUE(outer.exceeded());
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

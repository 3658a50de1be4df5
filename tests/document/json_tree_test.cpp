// Parsing into a value the caller owns and releasing it without allocating, and the estimate of a
// parsed tree's heap that large documents are judged by before they are parsed. This program's
// operator new is replaced here to count the heap that parsing keeps and releasing takes.

#include "document/document_constants.hpp"
#include "document/json_depth.hpp"
#include "document/json_document.hpp"
#include "document/json_weight.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// Each block carries its size in front, so a release can subtract what its allocation added.
constexpr std::size_t kTreeTestHeader = 16;
std::atomic<long long> gTreeTestLiveBytes{0};
std::atomic<long long> gTreeTestAllocations{0};
std::atomic<long long> gTreeTestPeakBytes{0};

// What glibc takes for a request: 8 bytes more, rounded up to 16, at least 32.
long long glibcChunkBytes(std::size_t size)
{
    const std::size_t chunk = (size + 8 + 15) / 16 * 16;
    return static_cast<long long>(chunk < 32 ? 32 : chunk);
}

void* treeTestAllocate(std::size_t size)
{
    void* block = std::malloc(size + kTreeTestHeader);
    if (!block) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    const long long live =
        gTreeTestLiveBytes.fetch_add(glibcChunkBytes(size), std::memory_order_relaxed) + glibcChunkBytes(size);
    long long peak = gTreeTestPeakBytes.load(std::memory_order_relaxed);
    while (live > peak && !gTreeTestPeakBytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
    }
    gTreeTestAllocations.fetch_add(1, std::memory_order_relaxed);
    return static_cast<char*>(block) + kTreeTestHeader;
}

void treeTestRelease(void* memory) noexcept
{
    if (!memory) return;
    void* block = static_cast<char*>(memory) - kTreeTestHeader;
    gTreeTestLiveBytes.fetch_sub(glibcChunkBytes(*static_cast<std::size_t*>(block)), std::memory_order_relaxed);
    std::free(block);
}

} // namespace

void* operator new(std::size_t size)
{
    return treeTestAllocate(size);
}
void* operator new[](std::size_t size)
{
    return treeTestAllocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return treeTestAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    try {
        return treeTestAllocate(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* memory) noexcept
{
    treeTestRelease(memory);
}
void operator delete[](void* memory) noexcept
{
    treeTestRelease(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    treeTestRelease(memory);
}
void operator delete[](void* memory, std::size_t) noexcept
{
    treeTestRelease(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    treeTestRelease(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    treeTestRelease(memory);
}

namespace kavro_engine {
namespace {

std::string parseIntoFailure(const std::string& text)
{
    nlohmann::json document;
    try {
        parseJsonTextInto(text, document);
    } catch (const nlohmann::json::exception& error) {
        releaseJsonTree(document);
        return error.what();
    }
    return {};
}

std::string libraryParseFailure(const std::string& text)
{
    try {
        (void)parseJsonText(text);
    } catch (const nlohmann::json::exception& error) {
        return error.what();
    }
    return {};
}

// A random document of every token kind: arrays and objects up to six deep, keys and strings short
// and long, escapes, numbers of each kind.
nlohmann::json randomTreeValue(std::mt19937& random, int depth)
{
    const auto kind = static_cast<unsigned>(random() % (depth < 6 ? 9u : 6u));
    switch (kind) {
    case 0: return nullptr;
    case 1: return random() % 2 == 0;
    case 2: return static_cast<int>(random() % 2000) - 1000;
    case 3: return static_cast<double>(random()) / 7.0;
    case 4: return std::string(random() % 3, 'a');
    case 5: return std::string(random() % 60, 'b') + "\"\\\n";
    case 6:
    case 7: {
        nlohmann::json array = nlohmann::json::array();
        const auto count = static_cast<unsigned>(random() % 12);
        for (unsigned i = 0; i < count; ++i)
            array.push_back(randomTreeValue(random, depth + 1));
        return array;
    }
    default: {
        nlohmann::json object = nlohmann::json::object();
        const auto count = static_cast<unsigned>(random() % 12);
        for (unsigned i = 0; i < count; ++i)
            object[std::string(random() % 40, 'k') + std::to_string(i)] = randomTreeValue(random, depth + 1);
        return object;
    }
    }
}

TEST(JsonTree, ParsesAndFailsAsTheLibraryDoes)
{
    const std::string tooDeep = std::string(kJsonMaxNestingDepth + 1, '[') + std::string(kJsonMaxNestingDepth + 1, ']');
    const std::string valid[] = {
        "{}",
        "\xEF\xBB\xBF[1, -2, 3.5, 18446744073709551615, true, false, null]",
        R"({"a": [1, {"b": "x\u00e9\n"}], "c": {}, "d": []})",
        R"({"k": [1, [2, [3]]], "k": "last wins", "z": {"k": {"q": 1}, "k": [4]}})",
        "  \"text\"  \n",
    };
    for (const std::string& text : valid) {
        nlohmann::json document;
        parseJsonTextInto(text, document);
        EXPECT_EQ(document, nlohmann::json::parse(text)) << text;
        releaseJsonTree(document);
        EXPECT_TRUE(document.is_null());
    }
    const std::string invalid[] = {"",        "[1,]",      "{} x",       "/* note */ {}", "[1 2]",
                                   "[1e400]", "{\"a\" 1}", "[\"\xFF\"]", tooDeep};
    for (const std::string& text : invalid) {
        const std::string failure = parseIntoFailure(text);
        EXPECT_FALSE(failure.empty()) << text;
        EXPECT_EQ(failure, libraryParseFailure(text)) << text;
    }
}

TEST(JsonTree, ReleaseTakesNoMemoryAfterAFailedParse)
{
    std::string text = "[";
    for (int i = 0; i < 2000; ++i)
        text += R"({"a": [1, [2, {"b": "a string longer than fifteen bytes"}]], "c": [[], {}]},)";
    text += "oops]";

    nlohmann::json document;
    EXPECT_THROW(parseJsonTextInto(text, document), nlohmann::json::parse_error);
    // What was built before the error stays for the caller.
    ASSERT_TRUE(document.is_array());
    EXPECT_EQ(document.size(), 2000u);

    const long long before = gTreeTestAllocations.load();
    releaseJsonTree(document);
    EXPECT_EQ(gTreeTestAllocations.load(), before);
    EXPECT_TRUE(document.is_null());
}

TEST(JsonTree, EstimateAndWeightCoverTheParsedTreesHeap)
{
    std::mt19937 random(20261212);
    std::string tinyValues = "[0";
    for (int i = 0; i < 5000; ++i)
        tinyValues += ",0";
    tinyValues += "]";
    std::string emptyContainers = "[[]";
    for (int i = 0; i < 5000; ++i)
        emptyContainers += i % 2 ? ",[]" : ",{}";
    emptyContainers += "]";
    std::vector<std::string> texts = {tinyValues, emptyContainers, R"({"a":"","bbbbbbbbbbbbbbbbbbbbbbb":"x"})"};
    for (int i = 0; i < 40; ++i) {
        const nlohmann::json value = randomTreeValue(random, 0);
        texts.push_back(value.dump());
        texts.push_back(writeJsonDocument(value));
    }
    // The weight also covers the parse's scratch: the lexer's buffers for a long string, key or number
    // (and a short string that takes over the room a long number left), and its raw copy of a long
    // stretch without strings or numbers.
    const std::string longText(300000, 'x');
    const std::string longDigits(300000, '7');
    std::string literals = "[null";
    for (int i = 0; i < 60000; ++i)
        literals += i % 2 ? ", true" : ",   null";
    literals += "]";
    const std::string scratchTexts[] = {"{\"" + longText + "\": 1, \"name\": \"" + longText + "\"}",
                                        "[0." + longDigits + ", \"a\", \"b\"]", literals,
                                        "[1," + std::string(300000, ' ') + "2]"};
    // What parsing keeps when done, and the most it held at once.
    const auto parseHeap = [](const std::string& text) {
        nlohmann::json document;
        const long long before = gTreeTestLiveBytes.load();
        gTreeTestPeakBytes.store(before);
        parseJsonTextInto(text, document);
        const long long kept = gTreeTestLiveBytes.load() - before;
        const long long peak = gTreeTestPeakBytes.load() - before;
        releaseJsonTree(document);
        return std::pair<std::uintmax_t, std::uintmax_t>(static_cast<std::uintmax_t>(kept),
                                                         static_cast<std::uintmax_t>(peak));
    };
    for (const std::string& text : texts) {
        const auto [kept, peak] = parseHeap(text);
        EXPECT_GE(jsonTreeBytesEstimate(text), kept) << text.substr(0, 200);
        EXPECT_GE(jsonTreeWeight(text), peak) << text.substr(0, 200);
    }
    for (const std::string& text : scratchTexts)
        EXPECT_GE(jsonTreeWeight(text), parseHeap(text).second) << text.substr(0, 200);
    // Whitespace weighs nothing: a document weighs the same compact or indented.
    for (int i = 0; i < 20; ++i) {
        const nlohmann::json value = randomTreeValue(random, 0);
        EXPECT_EQ(jsonTreeWeight(value.dump()), jsonTreeWeight(writeJsonDocument(value))) << value.dump();
    }
}

} // namespace
} // namespace kavro_engine

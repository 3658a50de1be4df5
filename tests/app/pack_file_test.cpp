// The pack format's primitives: little-endian integers, the entry path rule and pack names.

#include "app/pack_file.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <sstream>

namespace kavro_engine {
namespace {

TEST(PackFile, IntegersAreLittleEndianAndRoundTrip)
{
    std::ostringstream out;
    ASSERT_TRUE(writeU32(out, 0x01020304u));
    // This value fills all 64 bits, and its lowest byte, FE, differs from the others, so dropped
    // or swapped bytes would show.
    ASSERT_TRUE(writeU64(out, std::numeric_limits<std::uint64_t>::max() - 1));
    EXPECT_EQ(out.str().substr(0, 4), std::string("\x04\x03\x02\x01", 4));

    std::istringstream in(out.str());
    std::uint32_t small = 0;
    std::uint64_t large = 0;
    ASSERT_TRUE(readU32(in, small));
    ASSERT_TRUE(readU64(in, large));
    EXPECT_EQ(small, 0x01020304u);
    EXPECT_EQ(large, std::numeric_limits<std::uint64_t>::max() - 1);
    // The two reads above took all 12 bytes.
    EXPECT_FALSE(readU32(in, small)) << "nothing left to read";
}

TEST(PackFile, EntryPathRule)
{
    struct Case {
        const char* path;
        bool safe;
    };
    // What counts is whether the path climbs above its start: "a/b/../../c" only returns to it,
    // while "assets/../../evil" goes one level higher. Drive and backslash forms are refused on
    // every platform.
    const Case cases[] = {
        {"project.kavro.json", true},
        {"assets/./x.png", true},
        {"assets/sub/../x.png", true},
        {"a/b/../../c", true},
        {"", false},
        {"../evil", false},
        {"assets/../../evil", false},
        {"/etc/passwd", false},
        {"C:evil", false},
        {"C:/evil", false},
        {"c:\\evil", false},
        {"\\\\server\\share\\x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isSafeRelativePath(c.path), c.safe) << c.path;
}

TEST(PackFile, PackPathIsJudgedByTheExactExtension)
{
    struct Case {
        const char* path;
        bool pack;
    };
    // Only the last extension counts, in exact case. To std::filesystem a name whose only dot
    // comes first has no extension, so ".kavropack" is not a pack.
    const Case cases[] = {
        {"demo.kavropack", true},  {"folder/x.y.kavropack", true}, {"/abs/a.kavropack", true},
        {"demo.KavroPack", false}, {"demo.kavropack.bak", false},  {"demo", false},
        {".kavropack", false},     {"folder/.kavropack", false},   {"project.kavro.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPackPath(c.path), c.pack) << c.path;
}

} // namespace
} // namespace kavro_engine

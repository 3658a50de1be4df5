// The name limit pathconf gives is the one the folder keeps: a name of that length is taken, one
// byte more is refused.

#include "platform/file_name_limit.hpp"

#include "platform/platform_constants.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace kavro_engine {
namespace {

TEST(FileNameLimit, AFolderTakesNamesUpToItsLimitAndNoLonger)
{
    test::TempDir dir;
    const std::size_t limit = fileNameLimit(dir.path());
    ASSERT_GE(limit, 14u); // POSIX's least
    EXPECT_TRUE(std::ofstream(dir / std::string(limit, 'n')).is_open());
    EXPECT_FALSE(std::ofstream(dir / std::string(limit + 1, 'n')).is_open());

    // A folder the system cannot ask about gets the portable limit.
    EXPECT_EQ(fileNameLimit(dir / "missing"), kPortableFileNameLimit);
}

} // namespace
} // namespace kavro_engine

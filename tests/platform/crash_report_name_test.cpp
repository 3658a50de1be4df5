// The crash report's file base name, the same on every system.

#include "platform/crash_reports.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(CrashReports, BaseNameShowsLocalTimeAndProcess)
{
    EXPECT_EQ(crashReportBaseName({2027, 2, 3, 9, 5, 7}, 812), "KavroEngine-2027-02-03_09-05-07-pid812");
    EXPECT_EQ(crashReportBaseName({2026, 12, 31, 23, 59, 59}, 4242), "KavroEngine-2026-12-31_23-59-59-pid4242");
}

} // namespace
} // namespace kavro_engine

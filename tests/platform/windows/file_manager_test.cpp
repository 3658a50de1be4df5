// The parameters that have Explorer show a file selected.

#include "platform/windows/explorer_select.hpp"

#include <gtest/gtest.h>

namespace kavro_engine {
namespace {

TEST(ExplorerSelect, QuotesThePathAfterTheSwitch)
{
    EXPECT_EQ(explorerSelectParameters(L"C:\\Projects\\demo\\assets\\pot one.obj"),
              std::optional<std::wstring>(L"/select,\"C:\\Projects\\demo\\assets\\pot one.obj\""));
    EXPECT_EQ(explorerSelectParameters(L"C:\\D\u00e9mo \u540d\\a,b.png"),
              std::optional<std::wstring>(L"/select,\"C:\\D\u00e9mo \u540d\\a,b.png\""));
    // A quote would end the path early and let the rest become further parameters.
    EXPECT_FALSE(explorerSelectParameters(L"C:\\x\\a\" /root,C:\\b").has_value());
}

} // namespace
} // namespace kavro_engine

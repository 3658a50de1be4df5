// Environment variables as UTF-8 and the user's application-data folder from "APPDATA".

#include "platform/environment.hpp"

#include <gtest/gtest.h>

#include <windows.h>

namespace kavro_engine {
namespace {

// Sets (or, with nullptr, removes) a variable for one test and puts the old value back after it.
class ScopedVariable {
public:
    ScopedVariable(const wchar_t* name, const wchar_t* value) : name_(name)
    {
        wchar_t buffer[32768];
        const DWORD length = GetEnvironmentVariableW(name, buffer, 32768);
        if (length > 0 && length < 32768) previous_ = std::wstring(buffer, length);
        SetEnvironmentVariableW(name, value);
    }
    ~ScopedVariable() { SetEnvironmentVariableW(name_.c_str(), previous_ ? previous_->c_str() : nullptr); }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    std::wstring name_;
    std::optional<std::wstring> previous_;
};

TEST(Environment, UserApplicationDataFolderIsAppData)
{
    {
        ScopedVariable appData(L"APPDATA", L"C:\\Users\\D\u00e9mo \u540d\\AppData\\Roaming");
        EXPECT_EQ(userApplicationDataFolder(),
                  std::optional<std::filesystem::path>(L"C:\\Users\\D\u00e9mo \u540d\\AppData\\Roaming"));
    }
    {
        ScopedVariable appData(L"APPDATA", L"");
        EXPECT_FALSE(userApplicationDataFolder().has_value());
    }
    {
        ScopedVariable appData(L"APPDATA", nullptr);
        EXPECT_FALSE(userApplicationDataFolder().has_value());
    }
}

TEST(Environment, ReadsVariablesAsUtf8)
{
    ScopedVariable probe(L"KAVRO_PROBE_VARIABLE", L"D\u00e9mo \u00fc \u540d");
    EXPECT_EQ(environmentVariable("KAVRO_PROBE_VARIABLE"),
              std::optional<std::string>("D\xC3\xA9mo \xC3\xBC \xE5\x90\x8D"));
    EXPECT_FALSE(environmentVariable("KAVRO_SURELY_UNSET_VARIABLE").has_value());
    {
        // Longer than the first buffer the reader tries.
        ScopedVariable longValue(L"KAVRO_PROBE_LONG", std::wstring(3000, L'x').c_str());
        EXPECT_EQ(environmentVariable("KAVRO_PROBE_LONG"), std::optional<std::string>(std::string(3000, 'x')));
    }
    EXPECT_TRUE(hasGraphicalDisplay());
}

} // namespace
} // namespace kavro_engine

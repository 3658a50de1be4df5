#pragma once

// An environment variable set (or removed) for the life of a test and restored afterwards, on Linux
// and on Windows alike.

#include <optional>
#include <string>

namespace kavro_engine::test {

// The variable the user's application-data folder is found from: "APPDATA" on Windows, the XDG
// configuration home on Linux.
const char* applicationDataVariable();

// Sets name to value, or removes it when there is no value.
void setEnvironmentVariable(const char* name, const std::optional<std::string>& value);

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> previous_;
};

} // namespace kavro_engine::test

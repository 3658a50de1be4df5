// Environment changes for tests: POSIX setenv/unsetenv, or the C runtime's _putenv_s on Windows
// (where an empty value removes the variable).

#include "support/scoped_environment.hpp"

#include <cstdlib>
#include <stdexcept>

namespace kavro_engine::test {

const char* applicationDataVariable()
{
#ifdef _WIN32
    return "APPDATA";
#else
    return "XDG_CONFIG_HOME";
#endif
}

void setEnvironmentVariable(const char* name, const std::optional<std::string>& value)
{
#ifdef _WIN32
    const int result = _putenv_s(name, value ? value->c_str() : "");
#else
    const int result = value ? setenv(name, value->c_str(), 1) : unsetenv(name);
#endif
    if (result != 0) throw std::runtime_error(std::string("cannot set the environment variable ") + name);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name)
{
    if (const char* old = std::getenv(name)) previous_ = old;
    setEnvironmentVariable(name, value);
}

ScopedEnvironment::~ScopedEnvironment()
{
    try {
        setEnvironmentVariable(name_, previous_);
    } catch (const std::runtime_error&) {
        // A destructor must not throw; the next test sets what it needs itself.
    }
}

} // namespace kavro_engine::test

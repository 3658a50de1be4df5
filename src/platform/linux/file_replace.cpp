#include "platform/file_replace.hpp"

namespace kavro_engine {

// rename(2) replaces the target atomically; a failure is never a passing one.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)
{
    error.clear();
    std::filesystem::rename(from, to, error);
}

} // namespace kavro_engine

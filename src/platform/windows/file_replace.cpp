/*
 * Renames a file over another, retrying while permission is denied, as when another program
 * briefly holds the target open.
 */
#include "platform/file_replace.hpp"

#include <chrono>
#include <thread>

namespace kavro_engine {

namespace {

// 100 attempts have 99 waits of 10 ms between them, about one second.
constexpr int kReplaceAttempts = 100;
constexpr auto kReplaceRetryDelay = std::chrono::milliseconds(10);

} // namespace

void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error)
{
    for (int attempt = 1;; ++attempt) {
        error.clear();
        std::filesystem::rename(from, to, error);
        if (!error || error != std::errc::permission_denied || attempt == kReplaceAttempts) return;
        std::this_thread::sleep_for(kReplaceRetryDelay);
    }
}

} // namespace kavro_engine

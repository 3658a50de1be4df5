#include "document/ids.hpp"

#include "document/document_constants.hpp"

#include <array>
#include <cstdint>
#include <random>

namespace kavro_engine {

namespace {

// Ids: prefix, hyphen, two 64-bit words as 16 lower-case hex digits each.
constexpr std::size_t kIdHexDigitsPerWord = 16;
constexpr std::size_t kIdSeedWords = 8;

void appendHexWord(std::string& text, uint64_t word)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    for (int shift = static_cast<int>(kIdHexDigitsPerWord - 1) * 4; shift >= 0; shift -= 4) {
        text.push_back(kDigits[(word >> shift) & 0xF]);
    }
}

} // namespace

std::string makeId(std::string_view prefix)
{
    // Each thread seeds its generator once from several words of the system's random source, so the
    // two output words carry more than one 32-bit seed's worth of randomness; seeding per call cost
    // far more than the id itself. No state is shared between threads.
    thread_local std::mt19937_64 generator = [] {
        std::random_device device;
        std::array<std::random_device::result_type, kIdSeedWords> seedWords{};
        for (auto& word : seedWords)
            word = device();
        std::seed_seq seed(seedWords.begin(), seedWords.end());
        return std::mt19937_64(seed);
    }();

    const uint64_t first = generator();
    const uint64_t second = generator();
    std::string id;
    id.reserve(prefix.size() + 1 + 2 * kIdHexDigitsPerWord);
    id.append(prefix);
    id.push_back('-');
    appendHexWord(id, first);
    appendHexWord(id, second);
    return id;
}

} // namespace kavro_engine

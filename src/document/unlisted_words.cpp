// The process-wide list of unlisted enumeration words, behind one mutex.

#include "document/unlisted_words.hpp"

#include "document/document_constants.hpp"

#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>

namespace kavro_engine {

namespace {

// Maps words to numbers and back. A word's number is its index in words_, and numbers_ is the
// reverse lookup, so entries are appended but not removed or reordered.
class UnlistedWords {
public:
    uint16_t numberOf(std::string_view word)
    {
        const std::lock_guard lock(mutex_);
        const auto found = numbers_.find(word);
        if (found != numbers_.end()) return found->second;
        // Known words have returned above, so a full list still serves them and refuses just new
        // ones.
        if (words_.size() >= kCapacity)
            throw std::runtime_error(std::string(kTooManyUnlistedWordsPrefix) + std::string(word));
        const auto number = static_cast<uint16_t>(words_.size());
        words_.emplace_back(word);
        // The deque never moves its strings, so the map's views stay valid.
        numbers_.emplace(std::string_view(words_.back()), number);
        return number;
    }

    std::string_view wordOf(uint16_t number)
    {
        // Reading needs the lock too, as another thread may be appending. The returned view
        // outlives the lock because stored strings stay unchanged.
        const std::lock_guard lock(mutex_);
        if (number >= words_.size()) return {};
        return words_[number];
    }

private:
    // 65535 - 256 + 1 = 65280 words, so the last number, 65279, plus 256 still fits in 16 bits.
    static constexpr std::size_t kCapacity = std::numeric_limits<uint16_t>::max() - kFirstUnlistedWordValue + 1;

    std::mutex mutex_;
    std::deque<std::string> words_;
    std::unordered_map<std::string_view, uint16_t> numbers_;
};

UnlistedWords& unlistedWords()
{
    static UnlistedWords words;
    return words;
}

} // namespace

uint16_t unlistedWordNumber(std::string_view word)
{
    return unlistedWords().numberOf(word);
}

std::string_view unlistedWord(uint16_t number)
{
    return unlistedWords().wordOf(number);
}

} // namespace kavro_engine

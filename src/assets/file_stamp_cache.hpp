#pragma once

// Values read from files, kept until one of those files changes: an entry remembers the stamp of each
// file it was made from, and is handed out again only while every stamp still reads the same. Asking
// costs a stamp per file (a status query), never a read.

#include "assets/file_stamp.hpp"

#include <filesystem>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kavro_engine {

// The files a value was made from, each with the stamp it had then (none when it could not be read:
// a file that appears later changes the stamp too).
struct FileStampSet {
    std::vector<std::filesystem::path> files;
    std::vector<std::optional<FileStamp>> stamps;
};

// Stamps every file now.
FileStampSet stampFiles(std::vector<std::filesystem::path> files);
// Every file still has the stamp it had.
bool fileStampsCurrent(const FileStampSet& set);

template <class Value> class FileStampCache {
public:
    // The value kept under key while its files are unchanged; null when there is none or a file changed.
    const Value* find(const std::string& key) const
    {
        const auto found = entries_.find(key);
        if (found == entries_.end() || !fileStampsCurrent(found->second.first)) return nullptr;
        return &found->second.second;
    }
    // Keeps value under key, made from the files whose stamps are given (taken before they were read, so
    // that a write during the read makes the entry stale).
    void keep(const std::string& key, FileStampSet stamps, Value value)
    {
        entries_.insert_or_assign(key, std::pair<FileStampSet, Value>(std::move(stamps), std::move(value)));
    }
    void forget(const std::string& key) { entries_.erase(key); }
    void clear() { entries_.clear(); }

private:
    std::unordered_map<std::string, std::pair<FileStampSet, Value>> entries_;
};

// One file as read: the record, or the message of the read that failed.
template <class Record> struct StampedRead {
    std::optional<Record> record;
    std::string error;
};

// The record read from `file` by `read`, kept under `key` and read again only once the file changed. A
// read that failed is kept too: its message is thrown again (std::runtime_error) until the file changes.
template <class Record, class Read>
Record readThroughStamp(FileStampCache<StampedRead<Record>>& cache, const std::string& key,
                        const std::filesystem::path& file, Read&& read)
{
    if (const StampedRead<Record>* kept = cache.find(key)) {
        if (kept->record) return *kept->record;
        throw std::runtime_error(kept->error);
    }
    FileStampSet stamps = stampFiles({file});
    StampedRead<Record> fresh;
    try {
        fresh.record = read(file);
    } catch (const std::exception& error) {
        fresh.error = error.what();
    }
    cache.keep(key, std::move(stamps), fresh);
    if (!fresh.record) throw std::runtime_error(fresh.error);
    return std::move(*fresh.record);
}

} // namespace kavro_engine

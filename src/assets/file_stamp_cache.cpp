// The stamps behind a FileStampCache entry.

#include "assets/file_stamp_cache.hpp"

namespace kavro_engine {

FileStampSet stampFiles(std::vector<std::filesystem::path> files)
{
    FileStampSet set;
    set.stamps.reserve(files.size());
    for (const std::filesystem::path& file : files)
        set.stamps.push_back(readFileStamp(file));
    // Moved only after the loop has walked the paths; stamps[i] belongs to files[i].
    set.files = std::move(files);
    return set;
}

bool fileStampsCurrent(const FileStampSet& set)
{
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        // Two empty stamps compare equal, so a file that is still unreadable counts as unchanged.
        if (readFileStamp(set.files[i]) != set.stamps[i]) return false;
    }
    return true;
}

} // namespace kavro_engine

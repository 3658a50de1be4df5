// NTFS, ReFS, exFAT and FAT's long names all take 255 UTF-16 code units per name.

#include "platform/file_name_limit.hpp"

#include "platform/platform_constants.hpp"

namespace kavro_engine {

std::size_t fileNameLimit(const std::filesystem::path&)
{
    return kPortableFileNameLimit;
}

} // namespace kavro_engine

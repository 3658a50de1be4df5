#include "document/atomic_file.hpp"

#include <fstream>
#include <string>
#include <system_error>

namespace kavro_engine {

std::filesystem::path temporaryPathFor(const std::filesystem::path& target)
{
    std::filesystem::path temporary = target;
    temporary += std::string(kTemporaryFileSuffix);
    return temporary;
}

void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const AtomicWriteMessages& messages)
{
    const std::filesystem::path temporary = temporaryPathFor(target);
    const std::string named = messages.nameTarget ? target.string() : temporary.string();
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) throw AtomicWriteError(std::string(messages.openError) + named);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw AtomicWriteError(std::string(messages.writeError) + named);
        }
    }
    std::error_code error;
    std::filesystem::rename(temporary, target, error);
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        throw std::runtime_error(std::string(kAtomicReplaceError) + target.string() + ": " + error.message());
    }
}

} // namespace kavro_engine

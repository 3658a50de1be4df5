// SPIR-V file loading with the renderer's three error texts.

#include "render/spirv_file.hpp"

#include "render/render_constants.hpp"

#include "document/project_file_read.hpp"

#include <cstring>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

// Error texts.
constexpr std::string_view kShaderNotFoundPrefix = "KavroRenderer shader not found: ";
constexpr std::string_view kShaderInvalidSizePrefix = "KavroRenderer shader has invalid SPIR-V size: ";
constexpr std::string_view kShaderUnreadablePrefix = "KavroRenderer shader cannot be read: ";

[[noreturn]] void throwShaderError(std::string_view prefix, const std::filesystem::path& file)
{
    throw std::runtime_error(std::string(prefix) + file.string());
}

} // namespace

std::vector<uint32_t> loadSpirv(const std::filesystem::path& file)
{
    return loadSpirvWords(file, {kShaderNotFoundPrefix, kShaderInvalidSizePrefix, kShaderUnreadablePrefix});
}

std::vector<uint32_t> loadSpirvWords(const std::filesystem::path& file, const SpirvFileErrors& errors)
{
    // Read without blocking, and only a regular file within the bound: a FIFO or a device put under a
    // shader's name cannot be opened as one.
    const BoundedFileRead read = readProgramFile(file, kProgramFileMaxBytes);
    switch (read.status) {
    case FileReadStatus::Ok: break;
    case FileReadStatus::Missing:
    case FileReadStatus::NotRegular: throwShaderError(errors.cannotOpen, file);
    case FileReadStatus::TooLarge:
    case FileReadStatus::Unreadable: throwShaderError(errors.cannotRead, file);
    }
    if (read.bytes.empty() || read.bytes.size() % 4 != 0) throwShaderError(errors.invalidSize, file);
    std::vector<uint32_t> words(read.bytes.size() / 4u, 0u);
    std::memcpy(words.data(), read.bytes.data(), read.bytes.size());
    return words;
}

} // namespace kavro_engine

// SPIR-V file loading with the renderer's three error texts.

#include "render/spirv_file.hpp"

#include "render/render_constants.hpp"

#include <fstream>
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
    std::ifstream stream(file, std::ios::binary | std::ios::ate);
    if (!stream) throwShaderError(kShaderNotFoundPrefix, file);
    const std::streamoff size = stream.tellg();
    if (size <= 0 || size % 4 != 0) throwShaderError(kShaderInvalidSizePrefix, file);
    std::vector<uint32_t> words(static_cast<size_t>(size) / 4u, 0u);
    stream.seekg(0);
    if (!stream.read(reinterpret_cast<char*>(words.data()), size)) throwShaderError(kShaderUnreadablePrefix, file);
    return words;
}

} // namespace kavro_engine

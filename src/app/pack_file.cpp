// Primitive readers and writers of the pack format and the entry path rule.

#include "app/pack_file.hpp"

#include "app/app_constants.hpp"

namespace kavro_engine {

namespace {

constexpr std::string_view kPackExtension = ".kavropack";

// Shifting takes the value apart lowest byte first, so the file does not depend on the host's byte
// order: 0x01020304 is written as 04 03 02 01.
template <typename Value> bool writeLittleEndian(std::ostream& out, Value value)
{
    char bytes[sizeof(Value)];
    for (std::size_t index = 0; index < sizeof(Value); ++index)
        bytes[index] = static_cast<char>((value >> (8 * index)) & 0xFF);
    out.write(bytes, sizeof(Value));
    return out.good();
}

template <typename Value> bool readLittleEndian(std::istream& in, Value& value)
{
    // Zeroed so that bytes a short read never delivers count as 0 instead of being indeterminate.
    unsigned char bytes[sizeof(Value)] = {};
    in.read(reinterpret_cast<char*>(bytes), sizeof(Value));
    Value result = 0;
    for (std::size_t index = 0; index < sizeof(Value); ++index)
        result |= static_cast<Value>(bytes[index]) << (8 * index);
    // Assigned even after a short read, so callers must test the result before using the value. An
    // integer ending exactly at the end of the file still gives true, as end-of-file is set only
    // by reading past it.
    value = result;
    return in.good();
}

} // namespace

bool writeU32(std::ostream& out, std::uint32_t value)
{
    return writeLittleEndian(out, value);
}

bool writeU64(std::ostream& out, std::uint64_t value)
{
    return writeLittleEndian(out, value);
}

bool readU32(std::istream& in, std::uint32_t& value)
{
    return readLittleEndian(in, value);
}

bool readU64(std::istream& in, std::uint64_t& value)
{
    return readLittleEndian(in, value);
}

bool isSafeRelativePath(const std::filesystem::path& path)
{
    if (path.empty()) return false;
    if (path.has_root_name() || path.has_root_directory()) return false;
    // A drive letter is a root name only on Windows; a pack may come from there.
    const std::string text = path.generic_string();
    if (text.size() >= 2 && text[1] == ':' &&
        ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z')))
        return false;
    // On POSIX a backslash is an ordinary character, so the root tests above let a leading one
    // through.
    if (text.starts_with("\\")) return false;
    // Normalising first lets "a/../b" pass as "b", while "a/../../b" becomes "../b" and is
    // refused.
    for (const std::filesystem::path& element : path.lexically_normal()) {
        if (element == "..") return false;
    }
    return true;
}

bool isPackPath(const std::filesystem::path& path)
{
    return path.extension() == kPackExtension;
}

} // namespace kavro_engine

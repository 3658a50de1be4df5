// The streaming JSON writer: the layout of the library's dump with a two-space indent, produced
// piece by piece into a buffer that is handed on in chunks.

#include "document/json_writer.hpp"

#include "document/document_constants.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace kavro_engine {

namespace {

// JSON documents: two-space indent, one final line feed.
constexpr int kJsonIndent = 2;

constexpr auto kIndentWidth = static_cast<std::size_t>(kJsonIndent);

// Plain printable ASCII other than the quote and the backslash is written as it stands; anything else
// goes through the library, which escapes and validates UTF-8 exactly as its dump does.
bool needsEscaping(std::string_view text)
{
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x80 || c == '"' || c == '\\') return true;
    }
    return false;
}

} // namespace

JsonWriter::JsonWriter(Sink sink, std::size_t flushThreshold) : sink_(std::move(sink)), flushThreshold_(flushThreshold)
{
    buffer_.reserve(flushThreshold_ + flushThreshold_ / 4);
}

void JsonWriter::put(std::string_view bytes)
{
    buffer_.append(bytes);
}

void JsonWriter::flushIfFull()
{
    if (!sink_ || buffer_.size() < flushThreshold_) return;
    sink_(buffer_);
    buffer_.clear();
}

void JsonWriter::beforeValue()
{
    // Checked before every value, not only when a container closes: a long flat list of numbers would
    // otherwise collect in the buffer whole.
    flushIfFull();
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (open_.empty()) return;
    put(open_.back() == 0 ? "\n" : ",\n");
    ++open_.back();
    buffer_.append(open_.size() * kIndentWidth, ' ');
}

void JsonWriter::key(std::string_view name)
{
    beforeValue();
    quoted(name);
    put(": ");
    afterKey_ = true;
}

void JsonWriter::beginObject()
{
    beforeValue();
    put("{");
    open_.push_back(0);
}

void JsonWriter::beginArray()
{
    beforeValue();
    put("[");
    open_.push_back(0);
}

void JsonWriter::closeContainer(char close)
{
    const std::size_t written = open_.back();
    open_.pop_back();
    if (written != 0) {
        put("\n");
        buffer_.append(open_.size() * kIndentWidth, ' ');
    }
    buffer_.push_back(close);
    flushIfFull();
}

void JsonWriter::endObject()
{
    closeContainer('}');
}

void JsonWriter::endArray()
{
    closeContainer(']');
}

void JsonWriter::boolean(bool value)
{
    beforeValue();
    put(value ? "true" : "false");
}

void JsonWriter::integer(int64_t value)
{
    beforeValue();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonWriter::unsignedInteger(uint64_t value)
{
    beforeValue();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof(digits), value).ptr;
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonWriter::number(double value)
{
    beforeValue();
    if (!std::isfinite(value)) replacedNonFinite_ = true;
    value = finiteJsonNumber(value);
    // The library's own shortest round-trip formatting, so that both writers agree to the byte.
    char digits[64];
    const char* end = nlohmann::detail::to_chars(digits, digits + sizeof(digits), value);
    put(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void JsonWriter::string(std::string_view text)
{
    beforeValue();
    quoted(text);
}

void JsonWriter::quoted(std::string_view text)
{
    if (!needsEscaping(text)) {
        buffer_.push_back('"');
        put(text);
        buffer_.push_back('"');
        return;
    }
    put(nlohmann::json(std::string(text)).dump());
}

void JsonWriter::value(const nlohmann::json& tree)
{
    switch (tree.type()) {
    case nlohmann::json::value_t::object:
        beginObject();
        for (const auto& [name, member] : tree.items()) {
            key(name);
            value(member);
        }
        endObject();
        return;
    case nlohmann::json::value_t::array:
        beginArray();
        for (const nlohmann::json& element : tree)
            value(element);
        endArray();
        return;
    case nlohmann::json::value_t::string: string(tree.get_ref<const std::string&>()); return;
    case nlohmann::json::value_t::boolean: boolean(tree.get<bool>()); return;
    case nlohmann::json::value_t::number_integer: integer(tree.get<int64_t>()); return;
    case nlohmann::json::value_t::number_unsigned: unsignedInteger(tree.get<uint64_t>()); return;
    case nlohmann::json::value_t::number_float: number(tree.get<double>()); return;
    default:
        beforeValue();
        put(tree.dump());
        return;
    }
}

void JsonWriter::finish()
{
    buffer_.push_back('\n');
    if (!sink_) return;
    sink_(buffer_);
    buffer_.clear();
}

// --- Members ---

JsonMemberList::Member& JsonMemberList::next(std::string_view key)
{
    if (count_ == kCapacity) throw std::logic_error("JSON record has more members than the writer holds");
    Member& member = members_[count_++];
    member = Member{};
    member.key = key;
    return member;
}

void JsonMemberList::add(std::string_view key, const void* value, WriteFunction writeValue)
{
    Member& member = next(key);
    member.value = value;
    member.write = writeValue;
}

void JsonMemberList::addText(std::string_view key, std::string_view text)
{
    next(key).text = text;
}

void JsonMemberList::operator()(std::string_view key, std::string&& text)
{
    if (ownedCount_ == owned_.size()) throw std::logic_error("JSON record computes more texts than the writer holds");
    owned_[ownedCount_] = std::move(text);
    addText(key, owned_[ownedCount_++]);
}

void JsonMemberList::write(JsonWriter& writer)
{
    // Insertion sort of positions: a record has a few dozen members at most.
    std::array<uint8_t, kCapacity> order{};
    for (std::size_t i = 0; i < count_; ++i) {
        std::size_t slot = i;
        while (slot > 0 && members_[i].key < members_[order[slot - 1]].key) {
            order[slot] = order[slot - 1];
            --slot;
        }
        order[slot] = static_cast<uint8_t>(i);
    }
    writer.beginObject();
    for (std::size_t i = 0; i < count_; ++i) {
        const Member& member = members_[order[i]];
        writer.key(member.key);
        if (member.write) {
            member.write(writer, member.value);
        } else {
            writer.string(member.text);
        }
    }
    writer.endObject();
}

} // namespace kavro_engine

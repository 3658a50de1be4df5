#pragma once

// A streaming form of writeJsonDocument: the same bytes (members sorted by key, two-space indent,
// LF line ends and one final LF, floats in shortest round-trip form of the widened double, non-finite
// numbers as finiteJsonNumber gives them, text that is not valid UTF-8 failing with the library's
// error) written straight from the records, with no tree in between. Records list their members once,
// through a visitor (`visitJsonMembers`), and both their nlohmann form and this writer are driven
// from that list.

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace kavro_engine {

class JsonWriter {
public:
    // Receives the text written so far whenever the buffer passes its threshold, and at finish().
    using Sink = std::function<void(std::string_view)>;

    // Without a sink the whole document collects in text().
    JsonWriter() = default;
    explicit JsonWriter(Sink sink, std::size_t flushThreshold = kDefaultFlushThreshold);

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    // Object members must come in sorted order; writeJsonMembers sorts them.
    void key(std::string_view name);

    void boolean(bool value);
    void integer(int64_t value);
    void unsignedInteger(uint64_t value);
    void number(double value); // written as finiteJsonNumber(value)
    void string(std::string_view text);
    void value(const nlohmann::json& tree);

    // Ends the document with its newline and hands everything left to the sink.
    void finish();
    const std::string& text() const { return buffer_; }
    std::string takeText() { return std::move(buffer_); }
    // Whether a NaN or an infinity was written as the number finiteJsonNumber gives: the text then
    // reads back as other values than those written.
    bool replacedNonFiniteNumber() const { return replacedNonFinite_; }

    static constexpr std::size_t kDefaultFlushThreshold = std::size_t{1} << 16;

private:
    void beforeValue();
    void closeContainer(char close);
    void put(std::string_view bytes);
    void quoted(std::string_view text);
    void flushIfFull();

    std::string buffer_;
    Sink sink_;
    std::size_t flushThreshold_ = 0;
    // Number of elements written in each open container, innermost last.
    std::vector<std::size_t> open_;
    bool afterKey_ = false;
    bool replacedNonFinite_ = false;
};

// --- Values ---

inline void writeJson(JsonWriter& writer, bool value)
{
    writer.boolean(value);
}
inline void writeJson(JsonWriter& writer, std::string_view text)
{
    writer.string(text);
}
inline void writeJson(JsonWriter& writer, const std::string& text)
{
    writer.string(text);
}
inline void writeJson(JsonWriter& writer, const char* text)
{
    writer.string(text);
}
inline void writeJson(JsonWriter& writer, const nlohmann::json& tree)
{
    writer.value(tree);
}

// JSON has no spelling for NaN or an infinity, so the writers put the nearest number that every
// number field reads back: an infinity becomes the largest finite float with its sign (a float field
// reads it back exactly, and no field reads it as anything but a huge number), NaN becomes 0.
inline double finiteJsonNumber(double value)
{
    if (std::isnan(value)) return 0.0;
    constexpr auto kLargest = static_cast<double>(std::numeric_limits<float>::max());
    if (std::isinf(value)) return value > 0.0 ? kLargest : -kLargest;
    return value;
}

template <class T>
requires(std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) void writeJson(JsonWriter& writer, T value)
{
    if constexpr (std::is_floating_point_v<T>) {
        writer.number(static_cast<double>(value));
    } else if constexpr (std::is_signed_v<T>) {
        writer.integer(static_cast<int64_t>(value));
    } else {
        writer.unsignedInteger(static_cast<uint64_t>(value));
    }
}

template <class T> void writeJson(JsonWriter& writer, const std::vector<T>& list);
template <class T, std::size_t N> void writeJson(JsonWriter& writer, const std::array<T, N>& list);

template <class List> void writeJsonList(JsonWriter& writer, const List& list)
{
    writer.beginArray();
    for (const auto& element : list)
        writeJson(writer, element);
    writer.endArray();
}

template <class T> void writeJson(JsonWriter& writer, const std::vector<T>& list)
{
    writeJsonList(writer, list);
}

template <class T, std::size_t N> void writeJson(JsonWriter& writer, const std::array<T, N>& list)
{
    writeJsonList(writer, list);
}

// --- Records ---

// The members of one object as a record's visitor names them, written in sorted key order. Values are
// referenced, not copied; a text the visitor computes on the spot is kept here until written.
class JsonMemberList {
public:
    template <class T> void operator()(std::string_view key, const T& value)
    {
        if constexpr (std::is_convertible_v<const T&, std::string_view> && !std::is_same_v<T, std::string>) {
            addText(key, std::string_view(value));
        } else {
            add(key, &value,
                [](JsonWriter& writer, const void* stored) { writeJson(writer, *static_cast<const T*>(stored)); });
        }
    }
    // A computed text: owned until written.
    void operator()(std::string_view key, std::string&& text);

    void write(JsonWriter& writer);

    static constexpr std::size_t kCapacity = 32;

private:
    using WriteFunction = void (*)(JsonWriter&, const void*);
    struct Member {
        std::string_view key;
        const void* value = nullptr;
        WriteFunction write = nullptr;
        std::string_view text;
    };
    void add(std::string_view key, const void* value, WriteFunction writeValue);
    void addText(std::string_view key, std::string_view text);
    Member& next(std::string_view key);

    std::array<Member, kCapacity> members_{};
    std::size_t count_ = 0;
    std::array<std::string, 2> owned_;
    std::size_t ownedCount_ = 0;
};

// Sets the members a record's visitor names on an nlohmann object.
struct JsonTreeMembers {
    nlohmann::json& object;
    template <class T> void operator()(std::string_view key, const T& value) { object[std::string(key)] = value; }
};

// A record's two JSON forms from its one list of members, `visitJsonMembers(record, members)`: the
// streaming form in sorted key order, and the nlohmann object.
template <class Record> void writeJsonMembers(JsonWriter& writer, const Record& record)
{
    JsonMemberList members;
    visitJsonMembers(record, members);
    members.write(writer);
}

template <class Record> void treeFromJsonMembers(nlohmann::json& json, const Record& record)
{
    json = nlohmann::json::object();
    JsonTreeMembers members{json};
    visitJsonMembers(record, members);
}

// The whole document of one record, ending in its newline.
template <class Record> std::string writeJsonText(const Record& record)
{
    JsonWriter writer;
    writeJson(writer, record);
    writer.finish();
    return writer.takeText();
}

} // namespace kavro_engine

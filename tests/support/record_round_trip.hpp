#pragma once

// Record checks beside record_json.hpp: a read over a given start record, the tail of a library message, a trip
// through the document writer, and the keys a record writes.

#include "document/json_document.hpp"
#include "support/record_json.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine::test {

// Reads the text over a record that already holds values, as the nested-record readers do.
template <class T> T readOver(std::string_view text, T record)
{
    from_json(nlohmann::json::parse(text), record);
    return record;
}

// Whether a message ends with the expected text; the library puts its error id in front.
inline bool messageEndsWith(const std::string& message, std::string_view expected)
{
    return message.ends_with(expected);
}

// Writes the record as a document and reads it back.
template <class T> T throughDocument(const T& record)
{
    return readRecord<T>(writeJsonDocument(nlohmann::json(record)));
}

// The keys the record writes, sorted.
template <class T> std::vector<std::string> writtenKeys(const T& record)
{
    const nlohmann::json json = record;
    std::vector<std::string> keys;
    for (const auto& item : json.items())
        keys.push_back(item.key());
    return keys;
}

} // namespace kavro_engine::test

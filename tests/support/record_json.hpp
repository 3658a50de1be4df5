#pragma once

// Helpers for tests of the document records: read a record from JSON text, catch the message a
// reader fails with, and find the golden files of tests/document/data.

#include <nlohmann/json.hpp>

#include <exception>
#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine::test {

// Reads JSON text into a default-constructed record, as the list readers do.
template <class Record> Record readRecord(std::string_view text)
{
    Record record;
    nlohmann::json::parse(text).get_to(record);
    return record;
}

// The message the reader fails with, or "" when the read succeeds.
template <class Record> std::string readFailure(std::string_view text)
{
    try {
        (void)readRecord<Record>(text);
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

template <class Record> nlohmann::json writeRecord(const Record& record)
{
    return nlohmann::json(record);
}

inline std::filesystem::path documentTestData(std::string_view name)
{
    return std::filesystem::path(KAVRO_SOURCE_DIR) / "tests" / "document" / "data" / name;
}

} // namespace kavro_engine::test

#pragma once

// The readers the fuzz targets drive, by name: each takes the bytes of one file and hands them to
// the same entry point the program uses. Failures the reader reports (a status, an error or an
// exception of its own) end the run quietly; only a crash or a sanitizer report is a finding.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kavro_engine::fuzz {

// The names of every reader, in a fixed order.
const std::vector<std::string_view>& readerNames();

// Runs the named reader over the bytes; false for an unknown name.
bool runReader(std::string_view reader, const uint8_t* data, std::size_t size);

} // namespace kavro_engine::fuzz

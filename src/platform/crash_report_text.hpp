#pragma once

// Text building for the crash handlers of both systems: a fixed-capacity buffer that never
// allocates (the handlers run in a crashed process) and the report's file base name.

#include "platform/crash_reports.hpp"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// Text beyond the capacity is dropped; the text stays NUL-terminated.
struct CrashTextBuffer {
    char* data;
    std::size_t capacity;
    std::size_t length = 0;

    void append(const char* text, std::size_t count);
    void append(std::string_view text) { append(text.data(), text.size()); }
    // value in base (10 or 16, lower-case digits), left-padded with zeros to minimumDigits.
    void appendUnsigned(std::uint64_t value, unsigned base, int minimumDigits = 1);
};

// Appends "KavroEngine-" + date and time + "-pid" + process id (see crashReportBaseName).
void appendCrashBaseName(CrashTextBuffer& text, const CrashTime& time, std::int64_t processId);

} // namespace kavro_engine

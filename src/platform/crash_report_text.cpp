// The crash report's file base name and the allocation-free text buffer it is built in.

#include "platform/crash_report_text.hpp"

namespace kavro_engine {

namespace {

// Builds the report name piece by piece in a char array the caller owns, then copies it to a
// std::string only for callers that want one. Literals and numbers alike go through the one
// bounded append, which alone advances the length and writes the terminator.
constexpr std::string_view kCrashBaseNamePrefix = "KavroEngine-";

} // namespace

void CrashTextBuffer::append(const char* text, std::size_t count)
{
    // One byte stays reserved for the NUL: a capacity of 8 holds 7 characters.
    for (std::size_t index = 0; index < count && length + 1 < capacity; ++index)
        data[length++] = text[index];
    data[length] = '\0';
}

void CrashTextBuffer::appendUnsigned(std::uint64_t value, unsigned base, int minimumDigits)
{
    // A 64-bit value needs at most 20 decimal or 16 hexadecimal digits; base 2 would overrun this.
    char digits[32];
    int count = 0;
    // Digits come out lowest first; testing after the first pass makes zero print as "0".
    do {
        const unsigned digit = static_cast<unsigned>(value % base);
        digits[count++] = static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10);
        value /= base;
    } while (value != 0);
    // Padding goes in after the digits because the array is emitted backwards: 3 with a minimum of
    // 2 is stored as '3', '0' and appended as "03".
    while (count < minimumDigits && count < static_cast<int>(sizeof(digits)))
        digits[count++] = '0';
    while (count > 0)
        append(&digits[--count], 1);
}

void appendCrashBaseName(CrashTextBuffer& text, const CrashTime& time, std::int64_t processId)
{
    text.append(kCrashBaseNamePrefix);
    text.appendUnsigned(static_cast<std::uint64_t>(time.year), 10);
    text.append("-", 1);
    text.appendUnsigned(static_cast<std::uint64_t>(time.month), 10, 2);
    text.append("-", 1);
    text.appendUnsigned(static_cast<std::uint64_t>(time.day), 10, 2);
    text.append("_", 1);
    text.appendUnsigned(static_cast<std::uint64_t>(time.hour), 10, 2);
    text.append("-", 1);
    text.appendUnsigned(static_cast<std::uint64_t>(time.minute), 10, 2);
    text.append("-", 1);
    text.appendUnsigned(static_cast<std::uint64_t>(time.second), 10, 2);
    text.append("-pid");
    text.appendUnsigned(static_cast<std::uint64_t>(processId), 10);
}

std::string crashReportBaseName(const CrashTime& time, std::int64_t processId)
{
    char buffer[128];
    CrashTextBuffer text{buffer, sizeof(buffer)};
    appendCrashBaseName(text, time, processId);
    return std::string(text.data, text.length);
}

} // namespace kavro_engine

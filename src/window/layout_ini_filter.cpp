// Filtering the layout file's [Table] entries to the values Dear ImGui's table settings can hold.

#include "window/layout_ini_filter.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"

#include <imgui.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace kavro_engine {
namespace {

// Dear ImGui keeps a table's column display order and sort order in 64-bit masks.
constexpr int kMaxTableColumns = 64;
constexpr float kMaxRefScale = 1000.0f;
constexpr int kMaxColumnWidth = 1 << 16;
constexpr float kMaxColumnWeight = 1.0e6f;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

void skipBlank(std::string_view& text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
}

bool consume(std::string_view& text, std::string_view prefix)
{
    if (!text.starts_with(prefix)) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// A decimal integer as sscanf's %d reads it (optional sign); none when it is missing or does not fit.
std::optional<int> readInt(std::string_view& text)
{
    std::string_view digits = text;
    if (digits.starts_with('+')) digits.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{}) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// Up to eight hexadecimal digits, as %08X reads them.
std::optional<uint32_t> readHex(std::string_view& text)
{
    const std::string_view digits = text.substr(0, 8);
    uint32_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc{}) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

std::optional<float> readFloat(std::string_view& text)
{
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || !std::isfinite(value)) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

// The column count of a [Table] entry's name "0x<id>,<count>", when Dear ImGui can hold it.
std::optional<int> tableColumnCount(std::string_view name)
{
    if (!consume(name, "0x") || !readHex(name) || !consume(name, ",")) return std::nullopt;
    const std::optional<int> count = readInt(name);
    if (!count || *count < 1 || *count > kMaxTableColumns) return std::nullopt;
    return count;
}

std::string formatted(const char* format, auto... values)
{
    char buffer[64] = {};
    std::snprintf(buffer, sizeof(buffer), format, values...);
    return buffer;
}

// One kept line of a [Table] entry: its text in Dear ImGui's form, and for a column line the column
// and whether it sets the display order.
struct TableLine {
    std::string text;
    int column = -1;
    bool hasOrder = false;
};

// A line of a [Table] entry in Dear ImGui's form, when every value it holds is in range; the fields
// are read in Dear ImGui's order, and reading stops at the first one that is not there, as its does.
std::optional<TableLine> filteredTableLine(std::string_view line, int columnCount)
{
    if (consume(line, "RefScale=")) {
        const std::optional<float> scale = readFloat(line);
        if (!scale || *scale < 0.0f || *scale > kMaxRefScale) return std::nullopt;
        return TableLine{formatted("RefScale=%g", static_cast<double>(*scale))};
    }
    if (!consume(line, "Column")) return std::nullopt;
    skipBlank(line);
    const std::optional<int> column = readInt(line);
    if (!column || *column < 0 || *column >= columnCount) return std::nullopt;
    TableLine kept{{}, *column, false};
    std::string& out = kept.text;
    out = formatted("Column %-2d", *column);
    skipBlank(line);
    if (consume(line, "UserID=0x")) {
        const std::optional<uint32_t> id = readHex(line);
        if (!id) return std::nullopt;
        out += formatted(" UserID=0x%08X", *id);
        skipBlank(line);
    }
    if (consume(line, "Width=")) {
        const std::optional<int> width = readInt(line);
        if (!width || *width < 0 || *width > kMaxColumnWidth) return std::nullopt;
        out += formatted(" Width=%d", *width);
        skipBlank(line);
    }
    if (consume(line, "Weight=")) {
        const std::optional<float> weight = readFloat(line);
        if (!weight || *weight <= 0.0f || *weight > kMaxColumnWeight) return std::nullopt;
        out += formatted(" Weight=%.4f", static_cast<double>(*weight));
        skipBlank(line);
    }
    if (consume(line, "Visible=")) {
        const std::optional<int> visible = readInt(line);
        if (!visible || (*visible != 0 && *visible != 1)) return std::nullopt;
        out += formatted(" Visible=%d", *visible);
        skipBlank(line);
    }
    if (consume(line, "Order=")) {
        const std::optional<int> order = readInt(line);
        if (!order || *order < 0 || *order >= columnCount) return std::nullopt;
        out += formatted(" Order=%d", *order);
        kept.hasOrder = true;
        skipBlank(line);
    }
    if (consume(line, "Sort=")) {
        const std::optional<int> sort = readInt(line);
        if (!sort || line.empty()) return std::nullopt;
        const int sortOrder = *sort;
        if (sortOrder < 0 || sortOrder >= columnCount) return std::nullopt;
        out += formatted(" Sort=%d%c", sortOrder, line.front() == '^' ? '^' : 'v');
    }
    return kept;
}

// One [Table] entry being read. Once any column line sets a display order, Dear ImGui takes the
// order of every column from the settings, and a column without one keeps -1, which it then uses
// as a shift count: such an entry is dropped whole.
struct PendingTable {
    bool open = false; // inside a [Table] entry with a valid name
    int columnCount = 0;
    std::string text; // the header and the kept lines
    bool anyOrder = false;
    uint64_t orderedColumns = 0;
};

void flushTable(PendingTable& table, std::string& out)
{
    if (!table.open) return;
    const uint64_t allColumns =
        table.columnCount >= kMaxTableColumns ? ~uint64_t{0} : (uint64_t{1} << table.columnCount) - 1;
    if (!table.anyOrder || table.orderedColumns == allColumns) out += table.text;
    table = PendingTable{};
}

} // namespace

std::string filterLayoutIni(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    // Inside a valid [Table] entry: the entry so far. `skipping` while the lines of an entry with a
    // bad name are dropped. (A plain record rather than an optional: GCC's Release build warns about
    // an optional's payload here.)
    PendingTable table;
    bool skipping = false;
    while (!text.empty()) {
        const std::size_t end = text.find_first_of("\r\n");
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.find('\0') != std::string_view::npos) continue;

        // A section header, read as Dear ImGui reads it: "[type][name]".
        if (line.front() == '[' && line.back() == ']') {
            flushTable(table, out);
            skipping = false;
            const std::string_view inner = line.substr(1, line.size() - 2);
            const std::size_t typeEnd = inner.find(']');
            const std::size_t nameStart =
                typeEnd == std::string_view::npos ? std::string_view::npos : inner.find('[', typeEnd + 1);
            if (typeEnd != std::string_view::npos && nameStart != std::string_view::npos &&
                inner.substr(0, typeEnd) == "Table") {
                const std::optional<int> count = tableColumnCount(inner.substr(nameStart + 1));
                if (!count) {
                    skipping = true;
                    continue;
                }
                table.open = true;
                table.columnCount = *count;
                table.text.assign(line).push_back('\n');
                continue;
            }
            out.append(line).push_back('\n');
            continue;
        }
        if (skipping) continue;
        if (!table.open) {
            out.append(line).push_back('\n');
            continue;
        }
        const std::optional<TableLine> kept = filteredTableLine(line, table.columnCount);
        if (!kept) continue;
        table.text.append(kept->text).push_back('\n');
        if (kept->hasOrder) {
            table.anyOrder = true;
            table.orderedColumns |= uint64_t{1} << kept->column;
        }
    }
    flushTable(table, out);
    return out;
}

void loadFilteredLayoutText(std::string_view text)
{
    // Loading even an empty text marks the settings as loaded, so Dear ImGui never reads the file.
    const std::string filtered = filterLayoutIni(text);
    ImGui::LoadIniSettingsFromMemory(filtered.c_str(), filtered.size());
}

void loadFilteredLayoutIni(const std::filesystem::path& file)
{
    loadFilteredLayoutText(readBoundedFile(file, kSettingsFileMaxBytes).bytes);
}

} // namespace kavro_engine

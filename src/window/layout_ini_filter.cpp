// Filtering the layout file's [Table] entries to the values Dear ImGui's table settings can hold.

#include "window/layout_ini_filter.hpp"

#include <imgui.h>
#include <imgui_internal.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <utility>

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

// The id and column count of a [Table] entry's name "0x<id>,<count>", when Dear ImGui can hold them.
std::optional<std::pair<uint32_t, int>> tableName(std::string_view name)
{
    if (!consume(name, "0x")) return std::nullopt;
    const std::optional<uint32_t> id = readHex(name);
    if (!id || !consume(name, ",")) return std::nullopt;
    const std::optional<int> count = readInt(name);
    if (!count || *count < 1 || *count > kMaxTableColumns) return std::nullopt;
    return std::pair{*id, *count};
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
    int order = -1;
    int sort = -1;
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
    TableLine kept{{}, *column, -1, -1};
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
        kept.order = *order;
        skipBlank(line);
    }
    if (consume(line, "Sort=")) {
        const std::optional<int> sort = readInt(line);
        if (!sort || line.empty()) return std::nullopt;
        const int sortOrder = *sort;
        if (sortOrder < 0 || sortOrder >= columnCount) return std::nullopt;
        out += formatted(" Sort=%d%c", sortOrder, line.front() == '^' ? '^' : 'v');
        kept.sort = sortOrder;
    }
    return kept;
}

// One [Table] entry being read: its header and kept lines, and for each column the display order
// and sort order its lines left (a later line for a column overwrites what an earlier one set, as in
// Dear ImGui).
struct PendingTable {
    bool open = false; // inside a [Table] entry with a valid name
    int columnCount = 0;
    std::string text; // the header and the kept lines
    std::array<int, kMaxTableColumns> order{};
    std::array<int, kMaxTableColumns> sort{};
};

// Whether Dear ImGui can apply the entry's orders. Once any column line sets a display order, Dear
// ImGui takes the order of every column from the settings, and a column left without one keeps -1,
// which it then uses as a shift count; display orders and sort orders index and shift 64-bit masks, so
// each must be unique, and Dear ImGui asserts that fewer than 64 columns are sorted.
bool tableOrdersHold(const PendingTable& table)
{
    uint64_t orders = 0;
    uint64_t sorts = 0;
    int orderCount = 0;
    int sortCount = 0;
    for (int column = 0; column < table.columnCount; ++column) {
        const std::size_t at = static_cast<std::size_t>(column);
        if (table.order[at] >= 0) {
            const uint64_t bit = uint64_t{1} << table.order[at];
            if (orders & bit) return false;
            orders |= bit;
            ++orderCount;
        }
        if (table.sort[at] >= 0) {
            const uint64_t bit = uint64_t{1} << table.sort[at];
            if (sorts & bit) return false;
            sorts |= bit;
            ++sortCount;
        }
    }
    if (sortCount >= kMaxTableColumns) return false;
    return orderCount == 0 || orderCount == table.columnCount;
}

void flushTable(PendingTable& table, std::string& out)
{
    if (table.open && tableOrdersHold(table)) out += table.text;
    table = PendingTable{};
}

void openTable(PendingTable& table, uint32_t id, int columnCount)
{
    table = PendingTable{};
    table.open = true;
    table.columnCount = columnCount;
    table.order.fill(-1);
    table.sort.fill(-1);
    table.text = formatted("[Table][0x%08X,%d]\n", id, columnCount);
}

void addTableLine(PendingTable& table, const TableLine& line)
{
    table.text.append(line.text).push_back('\n');
    if (line.column < 0) return;
    const std::size_t at = static_cast<std::size_t>(line.column);
    if (line.order >= 0) table.order[at] = line.order;
    if (line.sort >= 0) table.sort[at] = line.sort;
}

// The type and name of a section header "[type][name]", split where Dear ImGui splits it: the type
// ends at the first ']', the name starts after the next '[' and runs to the closing ']' (it may hold
// brackets itself). None when Dear ImGui would skip the line: it then leaves the entry before it
// open, so the lines after it still belong to that entry.
struct SectionHeader {
    std::string_view type;
    std::string_view name;
};

std::optional<SectionHeader> sectionHeader(std::string_view line)
{
    const std::string_view inner = line.substr(1, line.size() - 2);
    const std::size_t typeEnd = inner.find(']');
    if (typeEnd == std::string_view::npos) return std::nullopt;
    const std::size_t nameStart = inner.find('[', typeEnd + 1);
    if (nameStart == std::string_view::npos) return std::nullopt;
    return SectionHeader{inner.substr(0, typeEnd), inner.substr(nameStart + 1)};
}

// Dear ImGui finds a section's handler by the hash of its type, so any type with the hash of "Table"
// opens a table entry.
bool isTableType(std::string_view type)
{
    const std::string name(type);
    return ImHashStr(name.c_str()) == ImHashStr("Table");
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

        // A section header, detected as Dear ImGui detects it: a line that starts with '[' and ends
        // with ']' (a comment line starts with ';').
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::optional<SectionHeader> header = sectionHeader(line);
            // Dear ImGui ignores a malformed header and goes on with the entry before it; so is it
            // dropped here, and the entry goes on.
            if (!header) continue;
            flushTable(table, out);
            skipping = false;
            if (isTableType(header->type)) {
                const std::optional<std::pair<uint32_t, int>> name = tableName(header->name);
                if (!name) {
                    skipping = true;
                    continue;
                }
                openTable(table, name->first, name->second);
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
        if (kept) addTableLine(table, *kept);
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

} // namespace kavro_engine

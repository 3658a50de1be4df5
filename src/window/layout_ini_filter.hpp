#pragma once

// The layout file ("editor.layout.ini") comes with a project folder, so it may come from anyone. Dear
// ImGui 1.90.1 trusts the numbers in its [Table] entries (a negative column count indexes before its
// own buffer), so the text is filtered before Dear ImGui reads it.

#include <string>
#include <string_view>

namespace kavro_engine {

// The layout text with every [Table] entry Dear ImGui cannot take safely removed. Sections are split
// as Dear ImGui splits them (a malformed header line is skipped and the entry before it goes on), and
// every section Dear ImGui would hand to its table handler is filtered as a table: an entry whose name
// is not "0x<hex id>,<column count>" with 1..64 columns is dropped with its lines; a line inside an
// entry is kept only when every value Dear ImGui would read from it is in range (it is written back in
// Dear ImGui's own form, as is the header); an entry whose display orders or sort orders repeat, or
// whose orders leave a column out, is dropped whole. Everything outside [Table] entries passes
// unchanged, except malformed header lines and lines holding a zero byte, which are dropped.
std::string filterLayoutIni(std::string_view text);

// On the current context: filters a layout file's text and hands it to Dear ImGui, which then does
// not read the file itself (it still writes it). An empty text loads nothing but still counts.
void loadFilteredLayoutText(std::string_view text);

} // namespace kavro_engine

// Command-line quoting after the C runtime's parsing rules: 2n backslashes before a double quote
// stand for n backslashes and end or start a quoted part, 2n + 1 for n backslashes and a literal
// quote; backslashes before anything else are literal.

#include "platform/windows/command_line_quoting.hpp"

namespace kavro_engine {

std::wstring quoteCommandLineArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        backslashes = 0;
        quoted += c;
    }
    // Doubled, so that the closing quote stays a quote.
    quoted.append(backslashes * 2, L'\\');
    quoted += L'"';
    return quoted;
}

std::optional<std::wstring> windowsCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments)
{
    if (program.find(L'"') != std::wstring::npos) return std::nullopt;
    std::wstring line =
        program.empty() || program.find_first_of(L" \t") != std::wstring::npos ? L"\"" + program + L"\"" : program;
    for (const std::wstring& argument : arguments) {
        line += L' ';
        line += quoteCommandLineArgument(argument);
    }
    return line;
}

} // namespace kavro_engine

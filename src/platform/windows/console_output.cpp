// Console encoding on Windows: the console shows output bytes in its output code page, which is
// the system's OEM code page unless the program says otherwise.

#include "platform/console_output.hpp"

#include "platform/windows/windows_api.hpp"

namespace kavro_engine {

void useUtf8ConsoleOutput()
{
    // Fails without a console (output redirected to a file or a pipe), where bytes pass unchanged.
    SetConsoleOutputCP(CP_UTF8);
}

} // namespace kavro_engine

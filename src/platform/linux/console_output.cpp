// Console encoding on Linux: terminals decode the program's bytes with the locale's encoding,
// UTF-8 on every desktop this program supports, so the output needs no switch.

#include "platform/console_output.hpp"

namespace kavro_engine {

void useUtf8ConsoleOutput() {}

} // namespace kavro_engine

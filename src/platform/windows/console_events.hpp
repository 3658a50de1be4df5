#pragma once

// How the console's control events map onto the stop signals that the rest of the program knows.

namespace kavro_engine {

// Ctrl+C is SIGINT; Ctrl+Break, closing the console, logoff and shutdown are SIGTERM; 0 for an
// event that is no stop request.
int stopSignalForConsoleEvent(unsigned long controlEvent);

} // namespace kavro_engine

#pragma once

// A polite stop on SIGINT and SIGTERM (on Windows the console's Ctrl+C, which counts as SIGINT, and
// Ctrl+Break, close, logoff and shutdown, which count as SIGTERM): the first such signal is only
// recorded, so that the frame loop can end and the program can clean up on its normal way out (an
// extracted pack's folder, for example); a second one ends the process as the signal always would.

namespace kavro_engine {

// Installs the handlers of SIGINT and SIGTERM (Windows: the console control handler). A signal that
// the process was started with ignored (a background job's SIGINT, for example) stays ignored.
void installStopSignalHandlers();

// The number of the first stop signal received since the handlers were installed; 0 when none.
int stopSignalReceived();

} // namespace kavro_engine

#pragma once

// The text encoding of the console the program writes to.

namespace kavro_engine {

// Makes the console show the program's UTF-8 output as text: on Windows the console's output code
// page becomes UTF-8; a Linux terminal takes the bytes as they are. Call once at start, before
// anything is written.
void useUtf8ConsoleOutput();

} // namespace kavro_engine

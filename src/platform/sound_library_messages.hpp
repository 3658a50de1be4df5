#pragma once

// The sound libraries that the audio engine loads at run time on Linux (ALSA, JACK) write every
// failed probe to standard error: dozens of lines on a machine without a sound card or a JACK
// server. This turns their message output off for the whole process; the audio engine's own results
// still say whether a device was found. Windows' sound interfaces write no such messages.

namespace kavro_engine {

// Loads ALSA and JACK when they are installed (keeping them loaded, so that the setting stays when
// the audio engine loads and unloads them) and gives each a message handler that drops the text.
// Safe to call more than once; a library that is not installed is passed over.
void silenceSoundLibraryMessages();

} // namespace kavro_engine

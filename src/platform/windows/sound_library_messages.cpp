// Windows' sound interfaces (WASAPI, DirectSound) report failures only through their results and
// write nothing to standard error, so there is nothing to silence.

#include "platform/sound_library_messages.hpp"

namespace kavro_engine {

void silenceSoundLibraryMessages() {}

} // namespace kavro_engine

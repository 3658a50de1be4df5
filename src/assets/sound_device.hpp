#pragma once

// Whether the machine has a sound output that the audio engine can play on.

namespace kavro_engine {

// False when every real backend fails and only miniaudio's null backend is left (nothing would be
// heard). Probed once per process, quietly.
bool systemSoundDeviceAvailable();

} // namespace kavro_engine

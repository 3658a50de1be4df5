// The sound-device probe: one playback device opened as the audio engine opens its own.

#include "assets/sound_device.hpp"

#include "platform/sound_library_messages.hpp"

#include <miniaudio.h>

namespace kavro_engine {

bool systemSoundDeviceAvailable()
{
    // The backends in miniaudio's order, the null backend last: landing on it means that every
    // real one failed.
    static const bool available = [] {
        silenceSoundLibraryMessages();
        ma_device_config config = ma_device_config_init(ma_device_type_playback);
        ma_device device;
        if (ma_device_init_ex(nullptr, 0, nullptr, &config, &device) != MA_SUCCESS) return false;
        const bool real = device.pContext->backend != ma_backend_null;
        ma_device_uninit(&device);
        return real;
    }();
    return available;
}

} // namespace kavro_engine

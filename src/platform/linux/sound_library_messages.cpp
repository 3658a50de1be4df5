// Quiet ALSA and JACK through their own message hooks, found with dlsym so that neither library is
// a link dependency (the audio engine loads them the same way).

#include "platform/sound_library_messages.hpp"

#include "platform/platform_constants.hpp"

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace kavro_engine {

namespace {

constexpr std::string_view kAlsaLibrary = "libasound.so.2";
constexpr std::string_view kJackLibrary = "libjack.so.0";

// snd_lib_error_handler_t: file, line, function, error number, printf format and its arguments.
void dropAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

void dropJackMessage(const char*) {}

using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler);
using JackMessageFunction = void (*)(const char*);
using JackSetMessageFunction = void (*)(JackMessageFunction);

// The library's handle, kept open for the rest of the process; null when it is not installed.
void* openLibrary(std::string_view name)
{
    return ::dlopen(std::string(name).c_str(), RTLD_NOW | RTLD_LOCAL);
}

template <typename Function> Function findFunction(void* library, const char* name)
{
    return reinterpret_cast<Function>(::dlsym(library, name));
}

void silenceOnce()
{
    if (void* alsa = openLibrary(kAlsaLibrary)) {
        if (const auto setHandler = findFunction<AlsaSetErrorHandler>(alsa, "snd_lib_error_set_handler"))
            setHandler(dropAlsaMessage);
    }
    if (void* jack = openLibrary(kJackLibrary)) {
        if (const auto setError = findFunction<JackSetMessageFunction>(jack, "jack_set_error_function"))
            setError(dropJackMessage);
        if (const auto setInfo = findFunction<JackSetMessageFunction>(jack, "jack_set_info_function"))
            setInfo(dropJackMessage);
    }
}

} // namespace

void silenceSoundLibraryMessages()
{
    static std::once_flag once;
    std::call_once(once, silenceOnce);
}

} // namespace kavro_engine

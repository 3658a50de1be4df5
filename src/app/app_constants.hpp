#pragma once

// Fixed texts and numbers of the application shell: command line, entry routine, splash and pack
// files.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Command line ---

inline constexpr std::string_view kOptionPlayback = "--playback";

// --- Entry routine ---

inline constexpr std::string_view kInteractiveAppUnavailableError =
    "The interactive application (editor and playback) is not part of this build yet";

// --- Start-up splash ---

inline constexpr std::string_view kSplashStarting = "Starting KavroEngine...";

// --- Pack files ---

inline constexpr char kPackMagic[8] = {'V', 'O', 'Z', 'I', 'Z', 'A', 'V', '1'};
inline constexpr std::uint32_t kPackVersion = 1;
inline constexpr std::uint32_t kPackMaxPathLength = 1024;

inline constexpr std::string_view kPackExtractionExistsError = "KavroPack extraction directory already exists: ";

// A file a model of the packed project may not read or that is missing (a material library, buffer
// or picture): kPackModelFileError + modelFileProblemText (the file, its reason and the model).
inline constexpr std::string_view kPackModelFileError = "Model dependency cannot be packed: ";
inline constexpr std::string_view kPackModelFileOutsideReason = "outside the project folder";

} // namespace kavro_engine

#pragma once

// Files that must never be seen half-written: the bytes go to a temporary file beside the target,
// "<target>.<process id>-<counter>.tmp", which is then renamed over the target in one step. Where that
// name would pass the longest name the folder takes while the target's own name does not, the
// temporary file is "<cut name>~<hash>.<process id>-<counter>.tmp" instead: the target's name cut on
// a character boundary, then the hash of the whole name, so that every name the folder takes can be
// written. The old file stays complete until the rename replaces it; of two writers of one target the
// last rename wins, each with a whole file. The temporary file is always created new (never opened
// through a link planted under its name, never shared with another writer), and the rename replaces a
// link under the target's name instead of writing through it. After a successful rename the target's
// temporary files left by writers that were killed are removed.

#include "document/document_constants.hpp"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace kavro_engine {

// How a caller words the two failures of the temporary file: its prefix followed by a path, the
// temporary file's unless `nameTarget` asks for the target's. A failed move is worded
// `replaceError` + the target + ": " + the system's reason. A write below a project (or another
// folder it must not leave) names that folder in `insideFolder`: a folder on the way to the target
// that leads out of it through a link or ".." is then refused before anything is touched.
// `tidyLeftovers` removes, after the rename, what killed writers of the target left beside it, which
// takes a listing of the target's folder; a writer filling a folder it created itself, where nobody
// can have left anything, turns it off and keeps its writes from growing with the folder. The tidy
// never removes a file of `keep` (compared by file identity): a writer beside a project's files hands
// it what the project lists (projectListedFiles), since a user's file may bear a leftover's name.
struct AtomicWriteMessages {
    std::string_view openError = kAtomicWriteOpenError;
    std::string_view writeError = kAtomicWriteError;
    bool nameTarget = false;
    std::filesystem::path insideFolder;
    std::string_view replaceError = kAtomicReplaceError;
    bool tidyLeftovers = true;
    std::vector<std::filesystem::path> keep;
};

// The temporary file could not be opened or written; the target is untouched.
class AtomicWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws AtomicWriteError, worded by `messages`, when the temporary file cannot be created or
// written, std::runtime_error kPathLeavesFolderPrefix + target when the target's folder leaves
// `insideFolder`, and std::runtime_error when the move fails; a failed move removes the temporary file and
// leaves the target as it was.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                         const AtomicWriteMessages& messages = {});

// The same, for bytes produced piece by piece: `produce` hands each piece to the writer it is given.
// An exception from `produce` removes the temporary file and leaves the target as it was.
using AtomicWriteProducer = std::function<void(const std::function<void(std::string_view)>& write)>;
void streamFileAtomically(const std::filesystem::path& target, const AtomicWriteProducer& produce,
                          const AtomicWriteMessages& messages = {});

// The same, for writers that seek back to fill in what they learn later (a size, for example):
// `produce` writes to the temporary file's own stream, which must still be good when it returns.
using AtomicStreamProducer = std::function<void(std::ostream& out)>;
void writeStreamAtomically(const std::filesystem::path& target, const AtomicStreamProducer& produce,
                           const AtomicWriteMessages& messages = {});

// "<target>.<process id>-<counter>.tmp": the temporary file of one write. The counter is the
// process's own, so that no two writes of one process share a name. When that name is longer than
// `nameLimit` (the folder's fileNameLimit, in units of the native name) and the target's name is not,
// the target's name is cut to leave room for the longest process id and counter and followed by "~"
// and the 16 hexadecimal digits of its FNV-1a hash: "<cut name>~<hash>.<process id>-<counter>.tmp".
// The cut depends on the target's name and the limit only, and never splits a character (a UTF-8
// sequence, a UTF-16 surrogate pair).
std::filesystem::path temporaryPathOfWriter(const std::filesystem::path& target, std::uint64_t processId,
                                            std::uint64_t counter, std::size_t nameLimit);

// "<target>.tmp": the one name that earlier versions gave every temporary file of `target`. A killed
// write of such a version may have left it; the next successful write removes it, so it must never
// name a file that is worth keeping (an input of the write, for example).
std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

// The temporary files of `target` that stand beside it now, in any form above (the writers' whole and
// shortened names, the earlier fixed name); empty when its folder cannot be listed.
std::vector<std::filesystem::path> temporaryPathsOf(const std::filesystem::path& target);

// Removes the temporary files of `target` whose writer no longer runs, and one under the earlier fixed
// name; a live writer's file, a folder under such a name, and any file that is one of `keep` (compared
// by file identity) stay. Never throws.
void removeLeftoverTemporaries(const std::filesystem::path& target,
                               const std::vector<std::filesystem::path>& keep = {});

// True for a file named as temporaryPathOfWriter names one (in either form), whatever its stem and
// whether or not its writer still runs or its target stands beside it, and for a file named as
// temporaryPathFor names one whose target stands beside it: a write in progress or one that was
// killed, no finished file. A caller that must keep a user's own file of such a name asks the
// project's list first (projectListedFiles). Never throws.
bool isTemporaryWritePath(const std::filesystem::path& path);

} // namespace kavro_engine

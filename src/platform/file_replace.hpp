#pragma once

// Moving a finished file over its target in one step. The entry under the target's name (a link
// included) is replaced, never followed.

#include <filesystem>
#include <system_error>

namespace kavro_engine {

// Sets `error` when the move failed; the target is then as it was. On Windows a replace fails with
// "access denied" for as long as another writer's replace of the same target is under way (or a
// reader holds the target open without sharing its deletion): that failure is tried again for a
// short while, so that two writers of one file both succeed and the last one wins.
void replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::error_code& error);

} // namespace kavro_engine

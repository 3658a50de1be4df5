#pragma once

// Brings a project into the shape the rest of the program expects (profiles repaired, legacy transform
// keys as tracks, sequence entries placed and sized, current schema version), and makes new projects.

#include "document/project_records.hpp"

#include <string>

namespace kavro_engine {

// Never fails. Running it again on its result changes nothing but the ids of tracks that were deleted
// while their object still carries legacy transform keys.
void normalizeProject(Project& project);

// Whether normalizeProject would leave alone every record that validation reads: the version, the
// scenes' tracks (every legacy transform key has its track) and the sequence entries. Draw profiles
// are not looked at. Copies only the sequence.
bool normalizationKeepsCheckedRecords(const Project& project);

// The default project with a fresh "project-..." id and the given name.
Project createProject(const std::string& name);

} // namespace kavro_engine

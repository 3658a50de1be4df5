#pragma once

// Checks a whole project for broken structure and references. Every problem is an error; a project is
// valid exactly when the list is empty.

#include "document/project_records.hpp"

#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine {

// One English message per problem, in a fixed order: project level, assets, scenes (layers, objects,
// content assets, camera, tracks, content tracks), sequence entries, soundtrack. Changes nothing.
std::vector<std::string> validateProject(const Project& project);

// Throws std::runtime_error "Project validation failed: <path>" followed by "\n- <message>" per problem
// when validateProject reports anything. The path only names the file in the message.
void validateProjectOrThrow(const Project& project, const std::filesystem::path& path);

} // namespace kavro_engine

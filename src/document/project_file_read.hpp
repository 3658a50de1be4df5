#pragma once

// The one way the program reads a file that a project names: the project file, its definitions and
// presets, caches, manifests, its assets and the files they list. Every read names its project: a file
// named inside the project folder that the pack would refuse (it lies outside once links are resolved,
// or a ".." after a link leads elsewhere) is not read; the file's kind and size are checked before its
// first byte, so only a regular file within the caller's bound is read, without blocking; and the read
// and the caller's parse run under one load budget, so a file whose parse would take more memory than
// the budget is refused by name and nothing else ends. A file named outside the folder is read where it
// lies, under the same bounds. Files that are not a project's (the program's own, a file the user picks
// to import) are read through the functions named for them at the end, under the same bounds.

#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/file_input_stream.hpp"
#include "document/project_folder.hpp"
#include "platform/existing_file.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace kavro_engine {

// The most heap the parsed tree of a project may take, weighed from its text before the parse: half
// the load budget, so that the records read from the tree fit beside it. Loading refuses a file past
// it, and saving refuses to write one.
inline constexpr std::uintmax_t kProjectLoadTreeMaxBytes = kProjectFileLoadBudget / 2;

// The most heap the parsed tree of a procedural definition, preset or depth-sequence manifest may take,
// estimated from its text before the parse: far above any set of parameters, far below what a file of
// tiny values within the file bound would ask.
inline constexpr std::uintmax_t kDefinitionJsonTreeMaxBytes = std::uintmax_t{128} * 1024 * 1024;

enum class ProjectFileReadStatus {
    Ok,
    Missing,    // no entry at the path (or a dangling link)
    Unreadable, // the entry exists but could not be opened or read
    Refused,    // the project's rule, not a regular file, larger than the bound, or past the load budget
};

struct ProjectFileRead {
    ProjectFileReadStatus status = ProjectFileReadStatus::Ok;
    // Empty when the read and the parse succeeded; else the caller's words for a missing or unreadable
    // file, or the refusal. Names the file either way.
    std::string error;

    bool ok() const { return status == ProjectFileReadStatus::Ok; }
};

// The caller's words: `openError` + path for a file that is missing or cannot be read,
// `budgetPrefix` + loadBudgetRefusal for a parse that passed the load budget.
struct ProjectFileReadWords {
    std::string_view openError;
    std::string_view budgetPrefix;
};

struct ProjectFileReadLimits {
    std::uintmax_t maxBytes = 0;
    // The heap the read and the parse may take together; inside an enclosing load budget the smaller
    // of the two binds.
    std::uint64_t budgetBytes = kProjectFileLoadBudget;
};

// Reads the whole file and hands its bytes to `parse`, which may keep or drop them. An exception
// `parse` throws passes through unchanged, unless the load budget was passed: then, as when `parse`
// returns after a library's allocations passed it, the file is refused. Never throws otherwise.
ProjectFileRead readProjectFile(const std::filesystem::path& file, const ProjectFolder& project,
                                const ProjectFileReadLimits& limits, const ProjectFileReadWords& words,
                                const std::function<void(std::string&& bytes)>& parse);

// As readProjectFile, for readers that take a stream: the file is opened without blocking and read as
// `parse` asks, never past the bound.
ProjectFileRead readProjectFileStream(const std::filesystem::path& file, const ProjectFolder& project,
                                      const ProjectFileReadLimits& limits, const ProjectFileReadWords& words,
                                      const std::function<void(std::istream& in)>& parse);

// For readers that take a file handle or read through callbacks (a decoder's own file access): the
// project's rule applied, `out` opened without blocking on a regular file within `maxBytes`, and left
// open for the caller, who reads it under the load budget it keeps itself. On any
// failure `out` is left closed.
ProjectFileRead openProjectFile(const std::filesystem::path& file, const ProjectFolder& project,
                                std::uintmax_t maxBytes, const ProjectFileReadWords& words, ExistingFile& out);

// As openProjectFile, for readers that seek and read a file piece by piece through a stream: `out`
// holds the open stream when the file may be read, and nothing otherwise.
ProjectFileRead openProjectFileStream(const std::filesystem::path& file, const ProjectFolder& project,
                                      std::uintmax_t maxBytes, const ProjectFileReadWords& words,
                                      std::unique_ptr<FileInputStream>& out);

// As readProjectFile, with any failure thrown as std::runtime_error carrying its message.
void readProjectFileOrThrow(const std::filesystem::path& file, const ProjectFolder& project,
                            const ProjectFileReadLimits& limits, const ProjectFileReadWords& words,
                            const std::function<void(std::string&& bytes)>& parse);

// A file of the program's own (a shader, a font, a theme), which no project names: read where it lies,
// its kind and size checked before its first byte and without blocking. Never throws.
BoundedFileRead readProgramFile(const std::filesystem::path& file, std::uintmax_t maxBytes);

// A file of the preset library (the program's own presets and the user's, with their thumbnails),
// which no project names: read where it lies, under the same bounds and budget.
ProjectFileRead readPresetLibraryFile(const std::filesystem::path& file, const ProjectFileReadLimits& limits,
                                      const ProjectFileReadWords& words,
                                      const std::function<void(std::string&& bytes)>& parse);

// A file the user picked to import, before it is copied into the project: read where it lies, under
// the same bounds and budget, any failure thrown as readProjectFileOrThrow throws it.
void readImportedFileOrThrow(const std::filesystem::path& file, const ProjectFileReadLimits& limits,
                             const ProjectFileReadWords& words, const std::function<void(std::string&& bytes)>& parse);

// Files a library opens through its own file callbacks, which carry no project: each is named for what
// it reads, under the same bounds and checks as the door above, and every caller hands it only a name
// that its entry already passed under the project's rule.

// A model's own file, or a file it names, as its loader (tinyobjloader's material reader, tinygltf's
// file callbacks, the loaders' own readers) opens it: the model was entered under the project's rule,
// and what it names was located by the model-file rule (locateModelFile), which confines it to the
// project once links are resolved.
ProjectFileRead openModelLoaderFile(const std::filesystem::path& file, std::uintmax_t maxBytes,
                                    const ProjectFileReadWords& words, ExistingFile& out);
ProjectFileRead readModelLoaderFile(const std::filesystem::path& file, const ProjectFileReadLimits& limits,
                                    const ProjectFileReadWords& words,
                                    const std::function<void(std::string&& bytes)>& parse);

// A sound as the audio library's file callbacks open it: the soundtrack, the preview player, the
// analysis and the duration probe hand over only a sound that audioFileRefusal passed under the
// project's rule.
ProjectFileRead openAudioLibraryFile(const std::filesystem::path& file, std::uintmax_t maxBytes, ExistingFile& out);

} // namespace kavro_engine

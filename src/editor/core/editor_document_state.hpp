#pragma once

// The open document of the editor runtime: the project and its file, the run mode, the unsaved flag,
// the last scan's results, the log and the write-back caches of procedural definitions and presets.

#include "animation/animation_constants.hpp"
#include "document/application_mode.hpp"
#include "document/log_message.hpp"
#include "document/project_records.hpp"
#include "editor/core/editor_constants.hpp"
#include "editor/core/name_field.hpp"
#include "procedural/procedural_constants.hpp"
#include "procedural/procedural_asset_serializer.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace kavro_engine {

using ProceduralDefinitionCache = std::unordered_map<std::string, ProceduralAssetDefinition>; // by asset id
using ProceduralPresetCache = std::unordered_map<std::string, ProceduralPresetDefinition>;    // by resolved path

struct EditorDocumentState {
    EditorDocumentState(Project openProject, std::filesystem::path projectFile, ApplicationMode runMode);
    // The runtime holds its one open document in place: it is neither copied nor moved.
    EditorDocumentState(const EditorDocumentState&) = delete;
    EditorDocumentState& operator=(const EditorDocumentState&) = delete;

    Project project;
    std::filesystem::path projectPath;
    ApplicationMode mode = ApplicationMode::Editor;
    // The Name fields of the selected scene and object: each writes its text only to the item it was
    // filled from.
    NameField<kNameBufferSize> sceneNameBuffer;
    NameField<kNameBufferSize> objectNameBuffer;
    // Fields drawn from their item's text every frame (one item at a time): the Name row of the
    // procedural draft or the Preset Editor, the text generator's Text field and a draw profile's
    // name. They last between frames for their restore counts.
    NameField<kProceduralNameBufferBytes> proceduralNameBuffer;
    NameField<kParameterTextBufferBytes> parameterTextBuffer;
    NameField<kProfileNameBufferBytes> profileNameBuffer;
    bool hasUnsavedChanges = false;
    std::unordered_set<std::string> missingAssetIds;
    std::unordered_set<std::string> changedAssetIds;
    std::vector<LogMessage> logLines; // oldest first
    // Edits newer than their files; every reader sees these first, a successful save empties them.
    ProceduralDefinitionCache proceduralDefinitions;
    ProceduralPresetCache presets;
};

// The document part of an undo snapshot.
struct EditorDocumentSnapshot {
    Project project;
    ProceduralDefinitionCache proceduralDefinitions;
    ProceduralPresetCache presets;
};

// Undo or redo replaced the document: an edit under way in any of its fields must not go on over the
// restored text.
inline void noteNamesRestored(EditorDocumentState& document)
{
    noteNameRestored(document.sceneNameBuffer);
    noteNameRestored(document.objectNameBuffer);
    noteNameRestored(document.proceduralNameBuffer);
    noteNameRestored(document.parameterTextBuffer);
    noteNameRestored(document.profileNameBuffer);
}

// How a text asset is listed: its "text" parameter with white space runs folded to one space, cut
// after 32 UTF-8 characters with "..." appended; "(empty)" for no text.
std::string textParameterCaption(const nlohmann::json& parameters);

} // namespace kavro_engine

#pragma once

// Small widgets and values the Inspector and the Scene Browser share: the label column of a row,
// the right-click "Reset To Default" menu, and the colours of scenes, accents and the scene-content
// headers.

#include "document/asset_records.hpp"
#include "document/scene_records.hpp"
#include "editor/core/runtime.hpp"

#include <imgui.h>

#include <string>
#include <vector>

namespace kavro_engine {

// Width of the widest row label in the current font; rows place their fields after it.
float inspectorLabelWidth();
// Where a row's field starts: the label column plus a gap.
float inspectorFieldOffset();

// The narrowest the Inspector keeps its rows whole at: a keyframe indicator, the label column, a
// field showing a number such as "-000.000" and its die beside one another, with the window's
// padding, its scrollbar and a section's indent.
float inspectorMinimumWidth();

// Opens popupId on a right-button release inside the row (rowMin to the work area's right edge, one
// frame high) and shows its one item; true on the frame "Reset To Default" is chosen. A menu that an
// item of the row opened on the same release (the keyframe indicator's) is left open instead.
bool drawResetToDefaultMenu(const char* popupId, const ImVec2& rowMin);

// "#RRGGBB" (exactly seven characters, hex digits of either case) as an opaque colour; anything
// else gives the fallback.
ImVec4 parseHexColor(const std::string& text, ImVec4 fallback);
// A scene's colour: its own "#RRGGBB" text, else its palette entry by index.
ImVec4 sceneColor(int index, const std::string& color);
ImVec4 accentColor(int index);
// The header tint of the hand's or the camera's block of the scene content.
ImVec4 sceneContentHeaderColor(bool camera);

// ----- Scene Content widgets -----

// The label, then the check box at the field column (or after a longer label); true on a change.
bool drawLabelledCheckbox(const char* label, const char* id, bool* value);
// The width drawLabelledCheckbox takes: its label column and the box.
float labelledCheckboxWidth(const char* label);
// Picks a raster asset of the list (or "None", which empties the id); true when a choice was made.
bool drawRasterAssetCombo(const char* label, const std::vector<AssetRecord>& assets, std::string& assetId);
// "3D pencil model": an OBJ or glTF asset, or none; true when a choice was made.
bool drawPencilModelCombo(const std::vector<AssetRecord>& assets, std::string& assetId);
// Position, rotation and scale rows of the hand's or the camera's transform, with keyframe
// indicators when asked; scale stays at least 0.001. True when any row changed.
bool drawSceneContentTransformRows(EditorApp::Runtime& runtime, Scene& scene, const char* label, Transform& transform,
                                   bool withIndicators, SceneContentTarget target);

} // namespace kavro_engine

#pragma once

// The "Preset Browser" window: generator cards, then the chosen generator's presets as a grid of
// preview cards with an enlarged preview under the mouse, and the actions on the selected preset
// (create an asset, copy into the project, rename, open in the Preset Editor). The panel keeps only
// its selection and the rename dialog; every action goes back through the context. The card layout,
// the label and the hover placement are pure functions below.

#include "editor/core/name_field.hpp"

#include <array>
#include <filesystem>
#include <optional>
#include <string>

namespace kavro_engine {

struct PresetBrowserContext;

class PresetBrowserPanel {
public:
    void draw(PresetBrowserContext& ctx);

    std::string selectedGenerator;        // empty: the generator cards are shown
    std::filesystem::path selectedPreset; // empty: none
    std::filesystem::path renameTarget;   // set while the rename dialog is in use
    NameField<256> renameBuffer;          // the new display name, owned by the target's path

private:
    void drawGeneratorCards(PresetBrowserContext& ctx);
    void drawPresetGrid(PresetBrowserContext& ctx);
    // Draws one card in view; true when its image or placeholder is hovered.
    bool drawPresetCard(PresetBrowserContext& ctx, const std::filesystem::path& preset, float card);
    void drawHoverPreview(PresetBrowserContext& ctx, const std::filesystem::path& preset);
    void drawSelectedPreset(PresetBrowserContext& ctx);
    void drawRenameDialog(PresetBrowserContext& ctx);
    void choosePreset(PresetBrowserContext& ctx, const std::filesystem::path& preset);
};

struct PresetCardLayout {
    float card = 0.0f; // side of the square preview, pixels
    int columns = 1;
};

// card = min(max((avail - 48) / 3, 96), iconSize clamped to 96..240); columns = (avail + 12) / (card + 12),
// at least 1; avail is at least 1.
PresetCardLayout presetCardLayout(float availableWidth, float iconSize);

// The display name when not empty; else the file name without ".kavro-preset.json", else its stem.
std::string presetLabel(const std::string& displayName, const std::filesystem::path& preset);

// What the hover preview is placed from: the browser window, the viewport's left edge (-1 without
// one), the preview width setting, the mouse and the style's metrics.
struct HoverPreviewInputs {
    float windowX = 0.0f;
    float windowY = 0.0f;
    float windowWidth = 0.0f;
    float windowHeight = 0.0f;
    float viewportLeft = -1.0f;
    float previewWidth = 0.0f;
    float mouseX = 0.0f;
    float mouseY = 0.0f;
    float paddingX = 0.0f;
    float paddingY = 0.0f;
    float lineHeightWithSpacing = 0.0f;
    float itemSpacingY = 0.0f;
};

struct HoverPreviewRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

// The hover window beside the mouse, kept within the browser window and left of the viewport when
// the browser lies left of it; none when no room is left.
std::optional<HoverPreviewRect> hoverPreviewPlacement(const HoverPreviewInputs& in);

} // namespace kavro_engine

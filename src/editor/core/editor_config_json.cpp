// The table of the editor configuration's keys and the reader and writer it drives.

#include "editor/core/editor_config_json.hpp"
#include "document/atomic_file.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"

#include "document/json_document.hpp"
#include "document/json_rules.hpp"
#include "editor/core/editor_constants.hpp"
#include "document/project_file_read.hpp"
#include "document/json_depth.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <variant>
#include <vector>

namespace kavro_engine {

namespace {

// Serves as the message handed to the file calls and as the prefix writeEditorConfigText looks for
// to tell an opening failure from a writing failure.
constexpr std::string_view kEditorConfigOpenError = "config file cannot be opened";
constexpr std::string_view kEditorConfigWriteError = "config file cannot be written";
constexpr std::string_view kEditorConfigLoadWarning = "Editor config could not be loaded: ";
constexpr std::string_view kEditorConfigSaveWarning = "Editor config could not be saved: ";
// Reaches snprintf through data(), which needs the terminating zero of a string literal. A view of
// part of a longer text would not do here.
constexpr std::string_view kUiScaleLogFormat = "UI font scale: %.0f%%";
constexpr std::size_t kUiScaleLogMaxLength = 95;
// Names of the configuration's choices, by index of the field; reading compares exactly and takes
// index 0 for any other text. Two short forms read as the long ones and are written long.
constexpr std::string_view kInspectorPreviewAspectNames[] = {"4:3", "16:10", "16:9"};
constexpr std::string_view kPreviewBackgroundNames[] = {"Checkerboard", "Gray", "White", "Cream", "Greenscreen"};
constexpr std::string_view kScreenshotResolutionNames[] = {"1920x1080", "4K (3840x2160)", "8K (7680x4320)"};
// Entry i is the short form of entry i of the long names, so "4K" reads as index 1 and is saved as
// "4K (3840x2160)". Keep both arrays in the same order.
constexpr std::string_view kScreenshotResolutionShortNames[] = {"1920x1080", "4K", "8K"};
constexpr std::string_view kTimelineAudioViewNames[] = {"waveform", "spectrogram"};
// Interface scale limits.
constexpr float kUiScaleMin = 0.75f;
// Both scale limits apply when the file is read and when the scale is stepped, so a stepped scale
// stays valid for the next load.
constexpr float kUiScaleMax = 4.0f;
// Window size limits of a size read from the configuration, in pixels.
constexpr int kConfigWindowMinWidth = 640;
constexpr int kConfigWindowMaxWidth = 3840;
constexpr int kConfigWindowMinHeight = 360;
constexpr int kConfigWindowMaxHeight = 2160;

using Values = EditorUiState;

// Fields are reached through accessors, so keys can name fields of the nested window records too.
template <auto Member> auto& direct(Values& values)
{
    // The member is a template argument, so each instantiation is an ordinary function without
    // captured state, and its address fits the plain function pointers of the key records.
    return values.*Member;
}
template <auto Outer, auto Inner> auto& nested(Values& values)
{
    return (values.*Outer).*Inner;
}

// The limits are inclusive and are applied on reading only; the writer stores the field as it is.
struct FloatKey {
    float& (*field)(Values&);
    float min;
    float max;
};
struct BoolKey {
    bool& (*field)(Values&);
};
struct TextKey {
    std::string& (*field)(Values&);
};
// An index field stored as one of its names; the short forms read as the same index.
struct ChoiceKey {
    int32_t& (*field)(Values&);
    // Must not be empty, because choiceName falls back to the first name. The spans don't own
    // their names, so they have to point at arrays that outlive the table.
    std::span<const std::string_view> names;
    std::span<const std::string_view> shortNames;
};
// The window size has two key pairs: the older "windowWidth" is only the default of "windowedWidth",
// which is read into the size the window opens with and written from the last windowed size.
struct WindowSizeKey {
    // Used directly as an index into two-element arrays, so no other value is allowed.
    int axis; // 0 width, 1 height
    bool windowed;
};
// These switches are not fields of Values, so the record has no accessor: reading goes to the
// target's timeline members and writing takes the two bool arguments.
struct TimelineKey {
    bool follow; // false: the sync switch
};
struct FilterKey {
    std::unordered_set<std::string>& (*field)(Values&);
};

// The type held in the variant selects the branch in both readKey and keyJson. The last else in
// each one handles FilterKey, so a new kind of key needs its own branch before it in both
// functions.
struct ConfigKey {
    std::string_view key;
    std::variant<FloatKey, BoolKey, TextKey, ChoiceKey, WindowSizeKey, TimelineKey, FilterKey> target;
};

// In reading order; the writer's order does not matter (the document writer sorts keys).
const std::array<ConfigKey, 25> kConfigKeys = {{
    {"uiScale", FloatKey{&nested<&Values::gui, &GuiSettings::uiScale>, kUiScaleMin, kUiScaleMax}},
    {"viewportZoom", FloatKey{&direct<&Values::viewportZoom>, 1.0f, 8.0f}},
    {"viewportPanX", FloatKey{&direct<&Values::viewportPanX>, -100000.0f, 100000.0f}},
    {"viewportPanY", FloatKey{&direct<&Values::viewportPanY>, -100000.0f, 100000.0f}},
    {"windowWidth", WindowSizeKey{0, false}},
    {"windowHeight", WindowSizeKey{1, false}},
    {"windowedWidth", WindowSizeKey{0, true}},
    {"windowedHeight", WindowSizeKey{1, true}},
    {"windowMaximized", BoolKey{&nested<&Values::placement, &WindowPlacement::maximized>}},
    {"focusMode", BoolKey{&direct<&Values::focusMode>}},
    {"theme", TextKey{&nested<&Values::gui, &GuiSettings::theme>}},
    {"smartWheelRequiresCtrl", BoolKey{&direct<&Values::smartWheelRequiresCtrl>}},
    {"smartWheelInverted", BoolKey{&direct<&Values::smartWheelInverted>}},
    {"presetHoverPreviewWidth", FloatKey{&direct<&Values::presetHoverPreviewWidth>, 240.0f, 900.0f}},
    {"presetBrowserIconSize", FloatKey{&direct<&Values::presetBrowserIconSize>, 96.0f, 240.0f}},
    {"autoRegenerateProceduralPreview", BoolKey{&direct<&Values::autoRegenerateProceduralPreview>}},
    {"useRightMouseButtonForRotations", BoolKey{&direct<&Values::useRightMouseButtonForRotations>}},
    {"inspectorPreviewAspect", ChoiceKey{&direct<&Values::inspectorPreviewAspect>, kInspectorPreviewAspectNames, {}}},
    {"previewBackground", ChoiceKey{&direct<&Values::previewBackground>, kPreviewBackgroundNames, {}}},
    {"screenshotResolution",
     ChoiceKey{&direct<&Values::screenshotResolution>, kScreenshotResolutionNames, kScreenshotResolutionShortNames}},
    {"useVulkanAssetPreview", BoolKey{&direct<&Values::useVulkanAssetPreview>}},
    {"timelineSync", TimelineKey{false}},
    {"timelineFollow", TimelineKey{true}},
    {"timelineAudioView", ChoiceKey{&direct<&Values::timelineAudioView>, kTimelineAudioViewNames, {}}},
    {"assetFilters", FilterKey{&direct<&Values::assetFilters>}},
}};

using SizeField = int32_t& (*)(Values&);
constexpr SizeField kWindowSizeFields[2] = {&direct<&Values::windowWidth>, &direct<&Values::windowHeight>};
// Same axis order as kWindowSizeFields and the two limit arrays: 0 is width, 1 is height.
constexpr SizeField kWindowedSizeFields[2] = {&nested<&Values::placement, &WindowPlacement::windowedWidth>,
                                              &nested<&Values::placement, &WindowPlacement::windowedHeight>};
constexpr int32_t kWindowSizeMin[2] = {kConfigWindowMinWidth, kConfigWindowMinHeight};
constexpr int32_t kWindowSizeMax[2] = {kConfigWindowMaxWidth, kConfigWindowMaxHeight};

// Turns a saved name into its index. "8K" and "8K (7680x4320)" both give 2, and unknown text gives
// 0. The size check on the short names lets a choice have none.
int32_t choiceIndex(const ChoiceKey& choice, const std::string& text)
{
    for (std::size_t i = 0; i < choice.names.size(); ++i) {
        if (text == choice.names[i]) return static_cast<int32_t>(i);
        if (i < choice.shortNames.size() && text == choice.shortNames[i]) return static_cast<int32_t>(i);
    }
    return 0;
}

// An index outside the names gives the first one, matching the 0 that choiceIndex returns for
// unknown text, so a stray index never reads past the span.
std::string_view choiceName(const ChoiceKey& choice, int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= choice.names.size()) return choice.names.front();
    return choice.names[static_cast<std::size_t>(index)];
}

// Reads one key of the table; `sizes` carries the read "windowWidth"/"windowHeight" to their windowed keys.
void readKey(const nlohmann::json& document, const ConfigKey& key, const EditorConfigTarget& target,
             std::array<int32_t, 2>& sizes)
{
    // Supplies the fallback for absent keys and is built once. It can't be const, because the
    // accessors take a mutable reference.
    static Values defaults; // read only
    const auto it = document.find(key.key);
    const bool present = it != document.end();
    Values& values = target.values;
    std::visit(
        [&](const auto& entry) {
            using Entry = std::decay_t<decltype(entry)>;
            if constexpr (std::is_same_v<Entry, FloatKey>) {
                // Starts from the default, not from the current value, so an absent key resets the
                // field. The clamp then also covers what was read: a uiScale of 0.5 becomes 0.75.
                float value = entry.field(defaults);
                if (present) readNumber(*it, value);
                entry.field(values) = std::clamp(value, entry.min, entry.max);
            } else if constexpr (std::is_same_v<Entry, BoolKey>) {
                // A present value of another JSON type makes get throw. That ends the whole read,
                // and keys earlier in the table have already been applied by then.
                entry.field(values) = present ? it->template get<bool>() : entry.field(defaults);
            } else if constexpr (std::is_same_v<Entry, TextKey>) {
                entry.field(values) = present ? it->template get<std::string>() : entry.field(defaults);
            } else if constexpr (std::is_same_v<Entry, ChoiceKey>) {
                entry.field(values) = present ? choiceIndex(entry, it->template get<std::string>()) : 0;
            } else if constexpr (std::is_same_v<Entry, WindowSizeKey>) {
                const auto axis = static_cast<std::size_t>(entry.axis);
                // The windowed key starts from what its older key left in `sizes`, so a file with
                // only "windowWidth": 1600 opens at 1600, while a "windowedWidth" of 1920 beside
                // it wins. This works only while the older keys come first in the table.
                int32_t value = entry.windowed ? sizes[axis] : kWindowSizeFields[axis](values);
                if (present) readNumber(*it, value);
                if (!entry.windowed) {
                    // The older key only hands its value on. Neither the field nor the limits are
                    // touched until the windowed key of the same axis is read.
                    sizes[axis] = value;
                    return;
                }
                // Limits are per axis: a width of 5000 becomes 3840 and a height of 200 becomes
                // 360. The result goes to the opening size, not to the placement's windowed size.
                kWindowSizeFields[axis](values) = std::clamp(value, kWindowSizeMin[axis], kWindowSizeMax[axis]);
            } else if constexpr (std::is_same_v<Entry, TimelineKey>) {
                bool& field = entry.follow ? target.timelineFollow : target.timelineSync;
                const bool fallback = entry.follow ? kTimelineFollowDefault : kTimelineSyncDefault;
                field = present ? it->template get<bool>() : fallback;
            } else {
                // Collected in a new set that replaces the old one, so filters from before the
                // load don't linger: an absent key leaves the set empty, and repeated names
                // collapse to one.
                std::unordered_set<std::string> filters;
                if (present) {
                    // The vector is a temporary that lives until the loop ends, so its strings can
                    // be moved out instead of copied.
                    for (std::string& filter : it->template get<std::vector<std::string>>())
                        filters.insert(std::move(filter));
                }
                entry.field(values) = std::move(filters);
            }
        },
        key.target);
}

// Counterpart of readKey: gives the JSON value for one table entry, with the two timeline switches
// passed in because Values doesn't hold them.
nlohmann::json keyJson(const ConfigKey& key, Values& values, bool timelineSync, bool timelineFollow)
{
    return std::visit(
        [&](const auto& entry) -> nlohmann::json {
            using Entry = std::decay_t<decltype(entry)>;
            if constexpr (std::is_same_v<Entry, FloatKey> || std::is_same_v<Entry, BoolKey> ||
                          std::is_same_v<Entry, TextKey>) {
                return entry.field(values);
            } else if constexpr (std::is_same_v<Entry, ChoiceKey>) {
                return std::string(choiceName(entry, entry.field(values)));
            } else if constexpr (std::is_same_v<Entry, WindowSizeKey>) {
                const auto axis = static_cast<std::size_t>(entry.axis);
                // Each key of a pair has its own source, the opening size or the placement's last
                // windowed size. On the next load the windowed one takes precedence.
                return (entry.windowed ? kWindowedSizeFields[axis] : kWindowSizeFields[axis])(values);
            } else if constexpr (std::is_same_v<Entry, TimelineKey>) {
                return entry.follow ? timelineFollow : timelineSync;
            } else {
                const auto& set = entry.field(values);
                std::vector<std::string> filters(set.begin(), set.end());
                // An unordered set has no fixed order; sorting makes equal filter sets produce
                // equal file text.
                std::sort(filters.begin(), filters.end());
                return filters;
            }
        },
        key.target);
}

} // namespace

void readEditorConfig(const nlohmann::json& document, const EditorConfigTarget& target)
{
    // Searching a JSON value that isn't an object finds no key, so without this check a file
    // holding, say, an array would quietly reset the settings to their defaults.
    if (!document.is_object())
        throw std::runtime_error("editor config must be a JSON object, but is " + std::string(document.type_name()));
    // Seeded with the caller's current size, so a file with none of the four size keys keeps it,
    // subject to the limits. Other keys fall back to defaults instead.
    std::array<int32_t, 2> sizes = {target.values.windowWidth, target.values.windowHeight};
    for (const ConfigKey& key : kConfigKeys)
        readKey(document, key, target, sizes);
}

// Builds an object with one member for each table entry, so a key added to the table is written as
// well as read.
nlohmann::json editorConfigJson(const EditorUiState& values, bool timelineSync, bool timelineFollow)
{
    Values copy = values; // the accessors reach fields of a mutable record
    nlohmann::json document = nlohmann::json::object();
    for (const ConfigKey& key : kConfigKeys)
        document[std::string(key.key)] = keyJson(key, copy, timelineSync, timelineFollow);
    return document;
}

// Returns an empty string on success and also when the file doesn't exist, in which case the
// target stays untouched. Any standard exception becomes a warning text for the caller instead of
// leaving the function.
std::string loadEditorConfigFile(const std::filesystem::path& file, const ProjectFolder& project,
                                 const EditorConfigTarget& target)
{
    try {
        if (!std::filesystem::exists(file)) return {};
        // A file of the project folder: read through its door.
        readProjectFileOrThrow(file, project, {kSettingsFileMaxBytes}, {kEditorConfigOpenError, {}},
                               [&](std::string&& bytes) {
                                   ParsedJsonTree tree;
                                   {
                                       // The inner block frees the file's text as soon as it is
                                       // parsed, so text and tree are not both held while the
                                       // settings are applied.
                                       const std::string text = std::move(bytes);
                                       // The last two arguments make a syntax error throw, which
                                       // ends in the warning below, and make comments in the file
                                       // count as syntax errors.
                                       tree.document = nlohmann::json::parse(text, nullptr, true, false);
                                   }
                                   readEditorConfig(tree.document, target);
                               });
        return {};
    } catch (const std::exception& error) {
        // uiScale is the first key read, so it may already be set when a later key fails. It goes
        // back to its default here, while other fields keep what was read before the failure.
        target.values.gui.uiScale = Values{}.gui.uiScale;
        return std::string(kEditorConfigLoadWarning) + error.what();
    }
}

// Reports a failed atomic write as a runtime_error with one of the two fixed messages. Exceptions
// of other types pass through unchanged.
void writeEditorConfigText(const std::filesystem::path& file, const std::string& text,
                           const std::vector<std::filesystem::path>& keep)
{
    AtomicWriteMessages messages{kEditorConfigOpenError, kEditorConfigWriteError};
    messages.keep = keep;
    try {
        writeFileAtomically(file, text, messages);
    } catch (const AtomicWriteError& error) {
        // The configuration's messages name no file.
        const bool opening = std::string_view(error.what()).starts_with(kEditorConfigOpenError);
        // Rebuilding the message from the constant drops whatever the writer added after the
        // prefix. A text that doesn't begin with the opening message counts as a writing failure.
        throw std::runtime_error(std::string(opening ? kEditorConfigOpenError : kEditorConfigWriteError));
    }
}

// Returns an empty string on success, otherwise a warning. Building the JSON happens inside the
// try as well, so a failure there is reported the same way as one of the file.
std::string saveEditorConfigFile(const std::filesystem::path& file, const EditorUiState& values, bool timelineSync,
                                 bool timelineFollow, const std::vector<std::filesystem::path>& keep)
{
    try {
        writeEditorConfigText(file, writeJsonDocument(editorConfigJson(values, timelineSync, timelineFollow)), keep);
        return {};
    } catch (const std::exception& error) {
        return std::string(kEditorConfigSaveWarning) + error.what();
    }
}

// Brings the size fields up to date from the window before a save. Only a plain window, neither
// fullscreen nor maximised and no longer at its fitted size, supplies a new size.
void captureWindowState(EditorUiState& values, const std::optional<EditorWindowGeometry>& window)
{
    WindowPlacement& placement = values.placement;
    // In fullscreen the window's own size says nothing about the size to reopen with, so the last
    // windowed size is used and the `window` argument is ignored.
    if (placement.fullscreen) {
        values.windowWidth = placement.windowedWidth;
        values.windowHeight = placement.windowedHeight;
        return;
    }
    if (!window) return;
    placement.maximized = window->maximized;
    // The flag is recorded, but the size fields stay, so the screen-filling size doesn't replace
    // the one to return to.
    if (placement.maximized) return;
    // A window still at the size it was fitted to keeps the saved size; once it changes, it is its own.
    if (placement.fittedWidth > 0 && window->width == placement.fittedWidth && window->height == placement.fittedHeight)
        return;
    // Zero switches the fitted-size test off. With a fit of 1600 by 900, a window of that size
    // keeps the saved size. Once it is 1500 by 900, that size is stored, and a later return to
    // 1600 by 900 is stored too.
    placement.fittedWidth = 0;
    placement.fittedHeight = 0;
    placement.windowedWidth = window->width;
    placement.windowedHeight = window->height;
    values.windowWidth = window->width;
    values.windowHeight = window->height;
}

// The sum is held within the limits, so a step at the edge does nothing more: 3.9 plus 0.25 gives
// 4.0, and 0.75 minus 0.1 stays 0.75.
float steppedUiScale(float scale, float delta)
{
    return std::clamp(scale + delta, kUiScaleMin, kUiScaleMax);
}

// Shows the scale as a whole percentage: 1.25 gives "UI font scale: 125%". The buffer has one
// extra character for the terminating zero, and snprintf cuts longer text to fit.
std::string uiScaleLogLine(float scale)
{
    char line[kUiScaleLogMaxLength + 1] = {};
    std::snprintf(line, sizeof line, kUiScaleLogFormat.data(), static_cast<double>(scale) * 100.0);
    return line;
}

} // namespace kavro_engine

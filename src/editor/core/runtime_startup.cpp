// Start-up of the runtime (layout, configuration, scan, window, Vulkan, interface, renderer,
// soundtrack, first frame) and the close request.

#include "editor/core/runtime.hpp"

#include "document/utf8_path.hpp"

#include <GLFW/glfw3.h>
#include <imgui.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kavro_engine {

namespace {

// Brings the runtime up in the order its parts depend on each other, and decides whether a close
// request may go through. GLFW's error messages are discarded, so initialize judges by return
// values and throws when GLFW, the window or Vulkan support is missing. The window stays hidden
// until either the editor's frame is evaluated or playback has started. A close request with
// unsaved changes in the editor is turned into dialog flags instead of closing.
void ignoreGlfwError(int, const char*) {}

} // namespace

void EditorApp::Runtime::initialize()
{
    ui.layoutIniPath = pathToUtf8(projectDirectory() / kLayoutIniName);
    // Reads the file at layoutIniPath, so the path must be set first.
    ui.useSavedLayout = isEditorMode() && layoutIniHasCurrentPanels();
    ui.windowWidth = document.project.settings.width;
    ui.windowHeight = document.project.settings.height;
    // Loaded after the project's size is copied and before the window hints and size are read, so
    // what it sets in ui counts for the window.
    if (isEditorMode()) loadEditorConfig();
    rescanAssets();

    glfwSetErrorCallback(ignoreGlfwError);
    if (glfwInit() != GLFW_TRUE) throw std::runtime_error(std::string(kGlfwInitFailed));
    glfwInitialized = true;

    // Vulkan draws here; with GLFW's default a context for OpenGL would be made, and no Vulkan
    // surface could be created on the window.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    glfwWindowHint(GLFW_MAXIMIZED, !launchFlags.fullscreen && ui.maximized ? GLFW_TRUE : GLFW_FALSE);

    int width = ui.windowWidth;
    int height = ui.windowHeight;
    GLFWmonitor* monitor = nullptr;
    const GLFWvidmode* videoMode = nullptr;
    if (launchFlags.fullscreen) {
        monitor = glfwGetPrimaryMonitor();
        videoMode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (videoMode) {
            width = videoMode->width;
            height = videoMode->height;
        } else {
            // Without a video mode the start falls back to a window of the configured size, and
            // the null monitor makes ui.fullscreen false below.
            monitor = nullptr;
            appendLog(std::string(kFullscreenStartFailed));
        }
    }
    const std::string_view title = isEditorMode() ? kEditorWindowTitle : kPlaybackWindowTitle;
    window = glfwCreateWindow(width, height, std::string(title).c_str(), monitor, nullptr);
    if (!window) throw std::runtime_error(std::string(kGlfwWindowFailed));

    ui.fullscreen = monitor != nullptr;
    ui.windowedWidth = ui.windowWidth;
    ui.windowedHeight = ui.windowHeight;
    // A monitor left non-null implies a video mode, so videoMode can be read here.
    if (ui.fullscreen) {
        // Where the window goes when it leaves fullscreen: centred on the monitor.
        const int x = (videoMode->width - ui.windowWidth) / 2;
        const int y = (videoMode->height - ui.windowHeight) / 2;
        // On a 1920 wide monitor a 1280 wide window gets x = 320; a 2560 wide one would get -320
        // and is put at 0.
        ui.windowX = x < 1 ? 0 : x;
        ui.windowY = y < 1 ? 0 : y;
    } else {
        glfwGetWindowPos(window, &ui.windowX, &ui.windowY);
    }
    if (glfwVulkanSupported() != GLFW_TRUE) throw std::runtime_error(std::string(kVulkanUnavailable));

    initializeVulkan();
    selectMsaaSamples();
    createSurface();
    initializeImGui();
    // Needs the context made by initializeImGui. The second flag keeps ImGui from changing the
    // cursor that is hidden at the end.
    if (launchFlags.hideCursor) ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouse | ImGuiConfigFlags_NoMouseCursorChange;
    // Takes the device, sample count, render pass and image count from the Vulkan window, so the
    // steps above must be done.
    initializeRenderer();
    installAssetPreviewHook();
    reloadSoundtrack();

    if (isEditorMode()) {
        evaluateAtGlobalTick();
    } else {
        if (launchFlags.preload) preloadSequenceResources();
        // Taken after the preload, so that the time spent loading does not count as playback time.
        playback.lastFrameTime = clockSeconds();
        startPlaybackSequence();
    }

    glfwShowWindow(window);
    if (launchFlags.hideCursor) {
        glfwFocusWindow(window);
        glfwSetInputMode(window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    }
}

// A saved layout counts only if both sections are in it; a file that cannot be opened gives false.
bool EditorApp::Runtime::layoutIniHasCurrentPanels() const
{
    std::ifstream file(pathFromUtf8(ui.layoutIniPath), std::ios::binary);
    if (!file) return false;
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return text.find(kLayoutProjectSettingsSection) != std::string::npos &&
           text.find(kLayoutHintsSection) != std::string::npos;
}

void EditorApp::Runtime::requestClose()
{
    if (isEditorMode() && document.hasUnsavedChanges) {
        ui.closeRequested = true;
        ui.closeDialogOpenPending = true;
        ui.closeDialogShown = false;
        // GLFW has already raised the flag when the user closes the window, so it is lowered to
        // keep the editor running while the dialog is open.
        setWindowShouldClose(false);
        return;
    }
    setWindowShouldClose(true);
}

} // namespace kavro_engine

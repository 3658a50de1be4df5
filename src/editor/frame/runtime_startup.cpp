// Start-up of the runtime (layout, configuration, scan, window, Vulkan, interface, renderer,
// soundtrack, first frame), the close request and shutdown.

#include "editor/core/runtime.hpp"

#include "document/utf8_path.hpp"
#include "editor/frame/dock_layout.hpp"
#include "editor/frame/startup_geometry.hpp"
#include "editor/procedural/procedural_generation_tracker.hpp"
#include "render/kavro_renderer.hpp"
#include "window/layout_ini_writer.hpp"
#include "window/vulkan_window.hpp"
#include "window/window_fit.hpp"

#include <imgui.h>

#include <stdexcept>

namespace kavro_engine {

namespace {

// Brings the runtime from an opened project to a visible window, and handles closing and teardown.
// initialize() is one chain of dependent steps: GLFW, window, Vulkan device and surface, ImGui,
// then the renderer, which reads the handles and formats that earlier steps left in vulkanWindow.
// A failed GLFW start, window creation or Vulkan check ends the chain with std::runtime_error.
// ui.placement records how the window opened and where it returns to after fullscreen.
// requestClose() sets either the window's close flag or the flags of the unsaved-changes dialog;
// shutdown() saves the editor's state first and releases the resources after it.
constexpr std::string_view kLayoutIniName = "editor.layout.ini";
constexpr std::string_view kEditorWindowTitle = "KavroEngine // Editor";
constexpr std::string_view kPlaybackWindowTitle = "KavroEngine // Playback";
constexpr std::string_view kGlfwInitFailed = "GLFW initialization failed";
constexpr std::string_view kGlfwWindowFailed = "GLFW window creation failed";
constexpr std::string_view kVulkanUnavailable = "Vulkan is not available through GLFW";
constexpr std::string_view kFullscreenStartFailed = "Fullscreen startup failed: no primary monitor";

void ignoreGlfwError(int, const char*) {}

// Shutdown goes on past a failing step: every later release still has to happen.
template <typename Step> void runShutdownStep(Step&& step) noexcept
{
    try {
        step();
    } catch (...) {
    }
}

} // namespace

void EditorApp::Runtime::initialize()
{
    ui.gui.layoutIniPath = pathToUtf8(projectDirectory() / kLayoutIniName);
    ui.windowWidth = document.project.settings.width;
    ui.windowHeight = document.project.settings.height;
    if (isEditorMode()) loadEditorConfig();
    rescanAssets();

    // GLFW accepts this callback before glfwInit, so errors raised during initialisation already
    // reach the empty handler; failures are noticed through the return values tested below.
    glfwSetErrorCallback(ignoreGlfwError);
    if (glfwInit() != GLFW_TRUE) throw std::runtime_error(std::string(kGlfwInitFailed));
    vulkanWindow.glfwInitialized = true;

    // Without GLFW_NO_API the window would get an OpenGL context, and no Vulkan surface could be
    // made for it. It stays hidden until glfwShowWindow at the end, when there is something to
    // draw.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);
    const bool openMaximized = !launchFlags.fullscreen && ui.placement.maximized;
    glfwWindowHint(GLFW_MAXIMIZED, openMaximized ? GLFW_TRUE : GLFW_FALSE);

    // A saved size larger than the screen opens the window at the screen's size.
    const MonitorRect saved{0, 0, ui.windowWidth, ui.windowHeight};
    const MonitorRect opened = launchFlags.fullscreen ? saved : fitWindowToWorkArea(saved, primaryMonitorWorkArea());
    int width = opened.width;
    int height = opened.height;
    GLFWmonitor* monitor = nullptr;
    const GLFWvidmode* videoMode = nullptr;
    if (launchFlags.fullscreen) {
        monitor = glfwGetPrimaryMonitor();
        videoMode = monitor ? glfwGetVideoMode(monitor) : nullptr;
        if (videoMode) {
            width = videoMode->width;
            height = videoMode->height;
        } else {
            // With no monitor the start falls back to a window: glfwCreateWindow receives null,
            // and placement.fullscreen becomes false below.
            monitor = nullptr;
            appendLog(LogSeverity::Warning, std::string(kFullscreenStartFailed));
        }
    }
    const std::string title(isEditorMode() ? kEditorWindowTitle : kPlaybackWindowTitle);
    vulkanWindow.window = glfwCreateWindow(width, height, title.c_str(), monitor, nullptr);
    if (!vulkanWindow.window) throw std::runtime_error(std::string(kGlfwWindowFailed));

    WindowPlacement& placement = ui.placement;
    placement.fullscreen = monitor != nullptr;
    placement.windowedWidth = ui.windowWidth;
    placement.windowedHeight = ui.windowHeight;
    if (placement.fullscreen) {
        // videoMode is not null here, because monitor stays set only when a mode was found. A 1280
        // wide window on a 1920 wide monitor returns to x = 320; a 2560 wide one would give -320
        // and gets 0.
        placement.windowX = fullscreenRestorePosition(videoMode->width, ui.windowWidth);
        placement.windowY = fullscreenRestorePosition(videoMode->height, ui.windowHeight);
    } else {
        // Where the window system put it, fitted once more with its frame and on its own monitor; a
        // maximised window keeps the size it returns to.
        const MonitorRect fitted = openMaximized ? opened : fitWindowToScreen(vulkanWindow.window);
        if (fitted.width != ui.windowWidth || fitted.height != ui.windowHeight) {
            placement.fittedWidth = fitted.width;
            placement.fittedHeight = fitted.height;
        }
        glfwGetWindowPos(vulkanWindow.window, &placement.windowX, &placement.windowY);
    }
    if (glfwVulkanSupported() != GLFW_TRUE) throw std::runtime_error(std::string(kVulkanUnavailable));

    initializeVulkan();
    selectMsaaSamples();
    createSurface();
    initializeImGui();
    loadLayoutFile();
    // GetIO() needs the context made by initializeImGui(). NoMouseCursorChange stops ImGui's GLFW
    // backend from changing the cursor mode, which would bring back the cursor hidden below.
    if (launchFlags.hideCursor)
        ImGui::GetIO().ConfigFlags |= ImGuiConfigFlags_NoMouse | ImGuiConfigFlags_NoMouseCursorChange;
    initializeRenderer();
    installAssetPreviewHook();
    reloadSoundtrack();

    if (isEditorMode()) {
        evaluateAtGlobalTick();
    } else {
        if (launchFlags.preload) preloadSequenceResources();
        // Read after the preload, so the time spent on it is not part of the stored frame time.
        playback.lastFrameTime = clockSeconds();
        startPlaybackSequence();
    }

    glfwShowWindow(vulkanWindow.window);
    if (launchFlags.hideCursor) {
        glfwFocusWindow(vulkanWindow.window);
        glfwSetInputMode(vulkanWindow.window, GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
    }
}

void EditorApp::Runtime::loadLayoutFile()
{
    ui.useSavedLayout = false;
    if (!isEditorMode() || ui.gui.layoutIniPath.empty()) return;
    const std::string text = readLayoutFileText(pathFromUtf8(ui.gui.layoutIniPath), ProjectFolder(projectDirectory()));
    ui.useSavedLayout = layoutHasCurrentPanels(text);
    loadLayoutSettings(dockLayout, text);
}

void EditorApp::Runtime::requestClose()
{
    if (isEditorMode() && document.hasUnsavedChanges) {
        ui.closeRequested = true;
        ui.closeDialogOpenPending = true;
        ui.closeDialogShown = false;
        // GLFW raises the close flag itself when the user clicks the close button, so it is
        // lowered again while the dialog waits for an answer.
        setWindowShouldClose(false);
        return;
    }
    setWindowShouldClose(true);
}

void EditorApp::Runtime::shutdown() noexcept
{
    if (shutDown) return;
    // Set before any work, so a second call returns at once.
    shutDown = true;
    if (isEditorMode()) runShutdownStep([this] { saveEditorConfig(); });
    if (isEditorMode() && vulkanWindow.imguiContextCreated)
        runShutdownStep([this] { writeLayoutIni(pathFromUtf8(ui.gui.layoutIniPath), listedProjectFiles()); });
    releaseRuntimeResources();
}

void EditorApp::Runtime::releaseRuntimeResources() noexcept
{
    // The worker stops first, so no generation runs while audio, renderer and window go away.
    runShutdownStep([this] { generationTracker->shutdown(); });
    runShutdownStep([this] { stopAudioPreview(); });
    runShutdownStep([this] { soundtrackPlayer.shutdown(); });
    runShutdownStep([this] {
        // The GPU may still be using the renderer's resources, so the device has to be idle before
        // they are destroyed; the device itself goes last.
        if (vulkanWindow.device) vulkanWindow.waitIdle();
    });
    renderer.shutdown();
    runShutdownStep([this] { vulkanWindow.destroy(); });
}

} // namespace kavro_engine

// VulkanWindow: acquiring, submitting and presenting frames; rebuilding on resize, multisampling
// changes and fullscreen switches; the GUI backends' start and stop.

#include "window/vulkan_window.hpp"

#include "vulkan/sample_count.hpp"

#include "window/text_field_paste.hpp"
#include "window/window_constants.hpp"
#include "window/window_fit.hpp"

#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

// Runs the frame cycle and the rebuilds that interrupt it. beginFrame acquires an image and opens
// its command buffer, submitFrame closes and queues it, and present shows it and moves on to the
// next semaphore pair. The stages share imguiWindow's two indices: FrameIndex names the acquired
// image, SemaphoreIndex the pair in use. Trouble with the swapchain is not handled on the spot but
// noted in swapchainRebuildNeeded, which the next handleResize acts on, so that call belongs
// before beginFrame.
constexpr std::string_view kLabelAcquireNextImage = "vkAcquireNextImageKHR";
constexpr std::string_view kLabelWaitForFences = "vkWaitForFences";
constexpr std::string_view kLabelResetFences = "vkResetFences";
constexpr std::string_view kLabelResetCommandPool = "vkResetCommandPool";
constexpr std::string_view kLabelBeginCommandBuffer = "vkBeginCommandBuffer";
constexpr std::string_view kLabelEndCommandBuffer = "vkEndCommandBuffer";
constexpr std::string_view kLabelQueueSubmit = "vkQueueSubmit";
constexpr std::string_view kLabelQueuePresent = "vkQueuePresentKHR";
constexpr std::string_view kWindowedRestored = "Windowed mode restored (Alt+Enter for fullscreen)";
constexpr std::string_view kFullscreenEnabled = "Fullscreen enabled (Alt+Enter to restore)";
constexpr std::string_view kFullscreenNoMonitor = "Fullscreen toggle failed: no primary monitor";
constexpr std::string_view kImGuiGlfwNullWindow = "Dear ImGui GLFW backend cannot use a null window";
constexpr std::string_view kImGuiGlfwInitFailed = "Dear ImGui GLFW backend initialization failed";
constexpr std::string_view kImGuiVulkanInitFailed = "Dear ImGui Vulkan backend initialization failed";

// Lets callers pass an empty log function, which would throw std::bad_function_call if it were
// called.
void logLine(const WindowLog& log, LogSeverity severity, std::string_view text)
{
    if (log) log(LogMessage{severity, std::string(text)});
}

} // namespace

// Blocks without a time limit, first for an image and then for that image's previous submission. A
// returned frame with ok set has an open command buffer that submitFrame must close.
VulkanFrame VulkanWindow::beginFrame()
{
    // The semaphore has to be named before the acquire tells which image comes back, so semaphore
    // pairs are counted by SemaphoreIndex and not by FrameIndex.
    const VkSemaphore acquired = imguiWindow.FrameSemaphores[imguiWindow.SemaphoreIndex].ImageAcquiredSemaphore;
    const VkResult result = vkAcquireNextImageKHR(device, imguiWindow.Swapchain, UINT64_MAX, acquired, VK_NULL_HANDLE,
                                                  &imguiWindow.FrameIndex);
    // No image was acquired, so this returns before any fence is reset; a reset fence with no
    // submission to signal it would block the next wait on it forever.
    if (result == VK_ERROR_OUT_OF_DATE_KHR) {
        swapchainRebuildNeeded = true;
        return VulkanFrame{};
    }
    // A suboptimal acquire did deliver an image and will signal the semaphore, so the frame is
    // still recorded and submitted, and the rebuild follows later.
    if (result == VK_SUBOPTIMAL_KHR) {
        swapchainRebuildNeeded = true;
    } else {
        checkVkResult(result, kLabelAcquireNextImage);
    }

    ImGui_ImplVulkanH_Frame* frame = &imguiWindow.Frames[imguiWindow.FrameIndex];
    // The image may come back while the GPU still runs the commands last recorded for it. Only
    // after this wait may its command pool be reset. The helper creates the fences signalled, so
    // the first use does not block.
    checkVkResult(vkWaitForFences(device, 1, &frame->Fence, VK_TRUE, UINT64_MAX), kLabelWaitForFences);
    checkVkResult(vkResetFences(device, 1, &frame->Fence), kLabelResetFences);
    // Resetting the pool returns its command buffer to the initial state, ready for
    // vkBeginCommandBuffer.
    checkVkResult(vkResetCommandPool(device, frame->CommandPool, 0), kLabelResetCommandPool);
    VkCommandBufferBeginInfo beginInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    checkVkResult(vkBeginCommandBuffer(frame->CommandBuffer, &beginInfo), kLabelBeginCommandBuffer);
    return VulkanFrame{frame, frame->CommandBuffer, true};
}

// Accepts the empty frame of a failed acquire and does nothing with it. Otherwise the work waits
// for the acquired image, and signals both the semaphore that present waits on and the fence that
// beginFrame waits on.
void VulkanWindow::submitFrame(const VulkanFrame& frame)
{
    if (frame.frame == nullptr || frame.commandBuffer == VK_NULL_HANDLE) return;
    checkVkResult(vkEndCommandBuffer(frame.commandBuffer), kLabelEndCommandBuffer);
    const ImGui_ImplVulkanH_FrameSemaphores& semaphores = imguiWindow.FrameSemaphores[imguiWindow.SemaphoreIndex];
    // Only colour output waits for the image; earlier stages such as vertex work may start before
    // the swapchain has released it.
    const VkPipelineStageFlags waitStage = VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT;
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.waitSemaphoreCount = 1;
    submit.pWaitSemaphores = &semaphores.ImageAcquiredSemaphore;
    submit.pWaitDstStageMask = &waitStage;
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &frame.commandBuffer;
    submit.signalSemaphoreCount = 1;
    submit.pSignalSemaphores = &semaphores.RenderCompleteSemaphore;
    checkVkResult(vkQueueSubmit(queue, 1, &submit, frame.frame->Fence), kLabelQueueSubmit);
}

void VulkanWindow::present()
{
    // Also covers a frame whose acquire failed, for which nothing was submitted and no semaphore
    // will be signalled. The semaphore index stays where it is.
    if (swapchainRebuildNeeded) return;
    const VkSemaphore renderComplete = imguiWindow.FrameSemaphores[imguiWindow.SemaphoreIndex].RenderCompleteSemaphore;
    VkPresentInfoKHR info{VK_STRUCTURE_TYPE_PRESENT_INFO_KHR};
    info.waitSemaphoreCount = 1;
    info.pWaitSemaphores = &renderComplete;
    info.swapchainCount = 1;
    info.pSwapchains = &imguiWindow.Swapchain;
    info.pImageIndices = &imguiWindow.FrameIndex;
    const VkResult result = vkQueuePresentKHR(queue, &info);
    if (result == VK_ERROR_OUT_OF_DATE_KHR || result == VK_SUBOPTIMAL_KHR) {
        // An outdated or suboptimal swapchain is an expected event here, not an error, and the
        // semaphore index still moves on below.
        swapchainRebuildNeeded = true;
    } else {
        checkVkResult(result, kLabelQueuePresent);
    }
    // The semaphore count of the swapchain helper is its image count.
    imguiWindow.SemaphoreIndex = (imguiWindow.SemaphoreIndex + 1) % imguiWindow.ImageCount;
}

// Does nothing while size and flag are unchanged, so it can be called every frame. Otherwise it
// replaces the swapchain and everything sized or counted by it.
void VulkanWindow::handleResize()
{
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    // A minimised window keeps its swapchain and the rebuild flag until it has a size again.
    if (width < 1 || height < 1) return;
    if (!swapchainRebuildNeeded && width == imguiWindow.Width && height == imguiWindow.Height) return;

    // Earlier frames may still use the targets, and Vulkan forbids destroying objects in use.
    waitIdle();
    // Must run before the helper, which replaces the frame array and image count that are needed
    // to find the old framebuffers.
    destroyRenderTargets();
    // The backend's state exists only between its init and shutdown. During changeMsaa the caller
    // has shut it down, so the call is skipped.
    if (imguiVulkanInitialized) ImGui_ImplVulkan_SetMinImageCount(kSwapchainMinImageCount);
    ImGui_ImplVulkanH_CreateOrResizeWindow(instance, physicalDevice, device, &imguiWindow, queueFamily, nullptr, width,
                                           height, kSwapchainMinImageCount);
    createRenderTargets();
    imguiWindow.FrameIndex = 0;
    swapchainRebuildNeeded = false;
}

void VulkanWindow::changeMsaa(MsaaMode mode, const WindowLog& log)
{
    waitIdle();
    selectMsaaSamples(mode, log);
    // The window size has not changed, so without the flag handleResize would return early and
    // keep targets with the old sample count.
    swapchainRebuildNeeded = true;
    handleResize();
}

// The placement holds the windowed state while the window is fullscreen: it is written on the way
// in and read on the way out. Nothing is rebuilt here, only requested.
void VulkanWindow::toggleFullscreen(WindowPlacement& placement, const WindowLog& log)
{
    if (window == nullptr) return;
    if (placement.fullscreen) {
        // The windowed rectangle may come from a larger screen: it returns fitted to this one.
        const MonitorRect restored = fitWindowToWorkArea(
            MonitorRect{placement.windowX, placement.windowY, placement.windowedWidth, placement.windowedHeight},
            primaryMonitorWorkArea());
        glfwSetWindowMonitor(window, nullptr, restored.x, restored.y, restored.width, restored.height, GLFW_DONT_CARE);
        // Maximising comes after the restored rectangle is set, so that un-maximising later has
        // that rectangle to return to.
        if (placement.maximized) glfwMaximizeWindow(window);
        placement.fullscreen = false;
        logLine(log, LogSeverity::Info, kWindowedRestored);
        // Set outright because the framebuffer may have the same size before and after the switch,
        // which the size comparison in handleResize would not notice.
        swapchainRebuildNeeded = true;
        return;
    }

    // Position and size must be read before the switch, since afterwards GLFW reports the
    // fullscreen ones.
    placement.maximized = glfwGetWindowAttrib(window, GLFW_MAXIMIZED) == GLFW_TRUE;
    glfwGetWindowPos(window, &placement.windowX, &placement.windowY);
    // A maximised window keeps the earlier windowed size to return to.
    if (!placement.maximized) glfwGetWindowSize(window, &placement.windowedWidth, &placement.windowedHeight);
    GLFWmonitor* monitor = glfwGetPrimaryMonitor();
    const GLFWvidmode* mode = monitor != nullptr ? glfwGetVideoMode(monitor) : nullptr;
    // Without a usable monitor the window itself has not been touched and placement.fullscreen is
    // still false, so the next toggle tries again.
    if (monitor == nullptr || mode == nullptr) {
        logLine(log, LogSeverity::Warning, kFullscreenNoMonitor);
        return;
    }
    glfwSetWindowMonitor(window, monitor, 0, 0, mode->width, mode->height, mode->refreshRate);
    placement.fullscreen = true;
    logLine(log, LogSeverity::Info, kFullscreenEnabled);
    swapchainRebuildNeeded = true;
}

void VulkanWindow::initImGuiGlfw()
{
    if (imguiGlfwInitialized) return;
    if (window == nullptr) throw std::runtime_error(std::string(kImGuiGlfwNullWindow));
    // With true the backend installs its own input callbacks and chains to those already set on
    // the window, so the program's callbacks have to be set before this. It also sets a clipboard
    // getter, which is why the replacement below comes after it.
    if (!ImGui_ImplGlfw_InitForVulkan(window, true)) throw std::runtime_error(std::string(kImGuiGlfwInitFailed));
    // A paste gives the text field being edited only what it can take, so that no field is emptied
    // by a paste too long for it. The backend keeps the window as the clipboard's user data.
    ImGui::GetIO().GetClipboardTextFn = [](void* userData) -> const char* {
        return fitClipboardToActiveTextField(glfwGetClipboardString(static_cast<GLFWwindow*>(userData)));
    };
    imguiGlfwInitialized = true;
}

// Needs the render pass and image count from createSurface. The GUI pipeline is built for this
// pass, and a pass remade on resize stays compatible as long as formats and sample count are the
// same. A new sample count breaks that, so the backend must then be started again.
void VulkanWindow::initImGuiVulkan()
{
    // Dear ImGui 1.90.1 takes no API version and receives the render pass beside the record.
    ImGui_ImplVulkan_InitInfo info{};
    info.Instance = instance;
    info.PhysicalDevice = physicalDevice;
    info.Device = device;
    info.QueueFamily = queueFamily;
    info.Queue = queue;
    info.PipelineCache = VK_NULL_HANDLE;
    info.DescriptorPool = descriptorPool;
    info.Subpass = 0;
    info.MinImageCount = kSwapchainMinImageCount;
    info.ImageCount = imguiWindow.ImageCount;
    // Must equal the sample count of the render pass the GUI is drawn in, or its pipeline could
    // not be used there.
    info.MSAASamples = sampleCountBit(static_cast<uint32_t>(msaaSamples));
    info.UseDynamicRendering = false;
    info.Allocator = nullptr;
    info.CheckVkResultFn = checkImGuiVulkanResult;
    if (!ImGui_ImplVulkan_Init(&info, imguiWindow.RenderPass))
        throw std::runtime_error(std::string(kImGuiVulkanInitFailed));
    imguiVulkanInitialized = true;
}

void VulkanWindow::shutdownImGuiVulkan()
{
    if (!imguiVulkanInitialized) return;
    // Frees pipeline, buffers and font texture at once, so the GPU must be idle; destroy waits for
    // that before calling this.
    ImGui_ImplVulkan_Shutdown();
    imguiVulkanInitialized = false;
}

void VulkanWindow::shutdownImGuiGlfw()
{
    if (!imguiGlfwInitialized) return;
    ImGui_ImplGlfw_Shutdown();
    imguiGlfwInitialized = false;
}

} // namespace kavro_engine

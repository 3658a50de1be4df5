#pragma once

// The one GLFW window of the program with every Vulkan object of its presentation: instance,
// devices, graphics queue, the GUI backend's descriptor pool, the device's one memory allocator
// (the renderer allocates through it too), the surface, the FIFO swapchain (made
// by Dear ImGui's swapchain helpers) and the program's own render pass with depth targets and, when
// multisampling, multisampled colour targets resolved into the swapchain image. Main thread only.
//
// Start-up: the owner creates the GLFW window (and sets glfwInitialized), then createDevice,
// selectMsaaSamples, createSurface, then the GUI context initialises the backends. Per frame:
// handleResize, beginFrame, recording, submitFrame, present. At the end: waitIdle, destroy.
//
// Every handle is set to null when it is destroyed, so each destroy step, and destroy itself, can
// run more than once.

#include "document/log_message.hpp"
#include "document/project_records.hpp"
#include "window/window_constants.hpp"
#include "window/window_placement.hpp"
#include "vulkan/vulkan_result.hpp"

#include <volk.h>
#include <vk_mem_alloc.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <imgui_impl_vulkan.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine {

// One log line; the runtime connects it to its log.
using WindowLog = std::function<void(const LogMessage&)>;

// An image with its view and its dedicated allocation.
struct RenderTargetImage {
    VkImage image = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VmaAllocation allocation = nullptr;
};

// The acquired swapchain frame; ok is false (and the pointers null) when no image was acquired.
struct VulkanFrame {
    ImGui_ImplVulkanH_Frame* frame = nullptr;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    bool ok = false;
};

// The Dear ImGui Vulkan backend's result check: checkVkResult labelled "Dear ImGui Vulkan backend".
void checkImGuiVulkanResult(VkResult result);

class VulkanWindow {
public:
    VulkanWindow() = default;
    VulkanWindow(const VulkanWindow&) = delete;
    VulkanWindow& operator=(const VulkanWindow&) = delete;
    ~VulkanWindow();

    GLFWwindow* window = nullptr;
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queueFamily = kNoQueueFamily;
    VkQueue queue = VK_NULL_HANDLE;
    VkDescriptorPool descriptorPool = VK_NULL_HANDLE;
    // The device's one allocator: the window's targets and everything the renderer allocates.
    VmaAllocator allocator = nullptr;
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    // Width, height, swapchain, surface format, present mode, render pass, clear value, current
    // image index (FrameIndex), image count (also the semaphore count), current semaphore index and
    // the per-image frames and semaphore pairs.
    ImGui_ImplVulkanH_Window imguiWindow;
    bool imguiContextCreated = false;
    bool imguiGlfwInitialized = false;
    bool imguiVulkanInitialized = false;
    bool glfwInitialized = false;
    bool swapchainRebuildNeeded = false;
    float clearColor[4] = {kDefaultClearColor[0], kDefaultClearColor[1], kDefaultClearColor[2], kDefaultClearColor[3]};
    int32_t msaaSamples = 1; // 1, 4, 8 or 16
    bool renderTargetsCreated = false;
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
    std::vector<RenderTargetImage> msaaColorTargets; // one per swapchain image when msaaSamples > 1
    std::vector<RenderTargetImage> depthTargets;     // one per swapchain image

    // Instance, physical device, queue family, device, queue, descriptor pool and allocator. A device
    // whose push-constant limit is below Vulkan's minimum of 128 bytes is refused.
    void createDevice();
    void selectMsaaSamples(MsaaMode requested, const WindowLog& log);
    // Surface, surface format, present mode, swapchain and render targets.
    void createSurface();
    void createRenderTargets();
    void destroyRenderTargets();

    VulkanFrame beginFrame();
    void submitFrame(const VulkanFrame& frame);
    void present();
    void handleResize();
    // The caller shuts the GUI backends down before and initialises them again after.
    void changeMsaa(MsaaMode mode, const WindowLog& log);
    void toggleFullscreen(WindowPlacement& placement, const WindowLog& log);

    void initImGuiGlfw();
    void initImGuiVulkan();
    void shutdownImGuiGlfw();
    void shutdownImGuiVulkan();

    void waitIdle();
    void destroy();

private:
    void createTargetImage(RenderTargetImage& target, VkFormat format, VkImageUsageFlags usage,
                           VkImageAspectFlags aspect, std::string_view kind);
    void destroyTargetImage(RenderTargetImage& target);
    void createMainRenderPass();
    void createFramebuffers();
};

} // namespace kavro_engine

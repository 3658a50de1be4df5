#pragma once

// Fixed texts and numbers of the presentation window and the GUI context. Each section belongs to
// one concept.

#include <cstdint>
#include <string_view>

namespace kavro_engine {

// --- Vulkan instance and device ---

inline constexpr std::string_view kVulkanApplicationName = "KavroEngine Editor";
inline constexpr std::string_view kVulkanEngineName = "KavroEngine";
inline constexpr uint32_t kVulkanApplicationVersion = 4096; // 0.1.0
inline constexpr uint32_t kVulkanEngineVersion = 4096;      // 0.1.0
// 1.1: the version the window's and the renderer's memory allocators are told; instance and
// allocators must agree.
inline constexpr uint32_t kVulkanInstanceApiVersion = (1u << 22) | (1u << 12);

inline constexpr std::string_view kExtensionPhysicalDeviceProperties2 = "VK_KHR_get_physical_device_properties2";
inline constexpr std::string_view kExtensionPortabilityEnumeration = "VK_KHR_portability_enumeration";
inline constexpr std::string_view kExtensionSwapchain = "VK_KHR_swapchain";

inline constexpr std::string_view kVkResultFailure = " failed with VkResult ";
inline constexpr std::string_view kNoGlfwInstanceExtensions = "GLFW did not provide Vulkan instance extensions";
inline constexpr std::string_view kNoPhysicalDevice = "No Vulkan physical device was found";
inline constexpr std::string_view kNoGraphicsQueueFamily = "No Vulkan graphics queue family was found";
inline constexpr std::string_view kNoSwapchainExtension = "Selected Vulkan device does not support VK_KHR_swapchain";
inline constexpr std::string_view kQueueCannotPresent =
    "Selected Vulkan queue family cannot present to the editor window";
inline constexpr std::string_view kNoDepthFormat = "No supported Vulkan depth format was found";

inline constexpr uint32_t kNoQueueFamily = 0xFFFFFFFFu;
// The GUI backend's font texture is the pool's one set.
inline constexpr uint32_t kGuiDescriptorPoolSets = 1;

// The most push-constant bytes any pipeline of the program uses: the minimum every Vulkan device
// guarantees. A device reporting less is not conformant and is refused with this message.
inline constexpr uint32_t kRequiredPushConstantBytes = 128;
inline constexpr std::string_view kPushConstantLimitRefusal = "Vulkan device reports maxPushConstantsSize ";
inline constexpr std::string_view kPushConstantLimitRefusalTail = " bytes; KavroEngine needs at least ";
inline constexpr std::string_view kBytesSuffix = " bytes";

// --- Swapchain, targets and frames ---

inline constexpr uint32_t kSwapchainMinImageCount = 2;
inline constexpr float kDefaultClearColor[4] = {0.055f, 0.047f, 0.055f, 1.0f};

inline constexpr std::string_view kLabelVolkInitialize = "volkInitialize";
inline constexpr std::string_view kLabelEnumerateInstanceExtensions = "vkEnumerateInstanceExtensionProperties";
inline constexpr std::string_view kLabelCreateInstance = "vkCreateInstance";
inline constexpr std::string_view kLabelEnumerateDeviceExtensions = "vkEnumerateDeviceExtensionProperties";
inline constexpr std::string_view kLabelCreateDevice = "vkCreateDevice";
inline constexpr std::string_view kLabelCreateDescriptorPool = "vkCreateDescriptorPool";
inline constexpr std::string_view kLabelCreateAllocator = "vmaCreateAllocator";
inline constexpr std::string_view kLabelCreateWindowSurface = "glfwCreateWindowSurface";
inline constexpr std::string_view kLabelSurfaceSupport = "vkGetPhysicalDeviceSurfaceSupportKHR";
inline constexpr std::string_view kLabelCreateRenderPass = "vkCreateRenderPass MSAA";
inline constexpr std::string_view kLabelCreateFramebuffer = "vkCreateFramebuffer MSAA";
inline constexpr std::string_view kLabelAcquireNextImage = "vkAcquireNextImageKHR";
inline constexpr std::string_view kLabelWaitForFences = "vkWaitForFences";
inline constexpr std::string_view kLabelResetFences = "vkResetFences";
inline constexpr std::string_view kLabelResetCommandPool = "vkResetCommandPool";
inline constexpr std::string_view kLabelBeginCommandBuffer = "vkBeginCommandBuffer";
inline constexpr std::string_view kLabelEndCommandBuffer = "vkEndCommandBuffer";
inline constexpr std::string_view kLabelQueueSubmit = "vkQueueSubmit";
inline constexpr std::string_view kLabelQueuePresent = "vkQueuePresentKHR";
// Render-target labels are "vmaCreateImage" and "vkCreateImageView" followed by the target's kind.
inline constexpr std::string_view kLabelCreateImage = "vmaCreateImage ";
inline constexpr std::string_view kLabelCreateImageView = "vkCreateImageView ";
inline constexpr std::string_view kTargetKindMsaa = "MSAA";
inline constexpr std::string_view kTargetKindDepth = "depth";

// --- Multisampling ---

inline constexpr std::string_view kMsaaUnavailableWarning = "Requested MSAA ";
inline constexpr std::string_view kMsaaUnavailableUsing = " is unavailable; using ";
// Sample counts tried from the highest down; 2 samples are never chosen.
inline constexpr int kMsaaCandidateSamples[] = {16, 8, 4, 1};

// --- Fullscreen ---

inline constexpr std::string_view kWindowedRestored = "Windowed mode restored (Alt+Enter for fullscreen)";
inline constexpr std::string_view kFullscreenEnabled = "Fullscreen enabled (Alt+Enter to restore)";
inline constexpr std::string_view kFullscreenNoMonitor = "Fullscreen toggle failed: no primary monitor";

// --- GUI backends ---

inline constexpr std::string_view kImGuiGlfwNullWindow = "Dear ImGui GLFW backend cannot use a null window";
inline constexpr std::string_view kImGuiGlfwInitFailed = "Dear ImGui GLFW backend initialization failed";
inline constexpr std::string_view kImGuiVulkanInitFailed = "Dear ImGui Vulkan backend initialization failed";
inline constexpr std::string_view kImGuiVulkanFunctionsFailed =
    "Dear ImGui Vulkan backend could not load Vulkan functions";
inline constexpr std::string_view kImGuiVulkanLabel = "Dear ImGui Vulkan backend";

// --- Resources, theme and fonts ---

inline constexpr std::string_view kResourcesFolderName = "resources";
inline constexpr std::string_view kFontsFolderName = "fonts";
inline constexpr std::string_view kThemesFolderName = "themes";
inline constexpr std::string_view kShadersFolderName = "shaders";
inline constexpr std::string_view kDefaultThemeName = "Default";
inline constexpr std::string_view kThemeFileExtension = ".json";
inline constexpr std::string_view kThemeColorsKey = "Colors";
inline constexpr std::string_view kThemeNotFound = "theme file not found: ";
inline constexpr std::string_view kThemeNotLoaded = "theme could not be loaded: ";

inline constexpr std::string_view kFontInterRegular = "Inter-Regular.ttf";
inline constexpr std::string_view kFontInterSemiBold = "Inter-SemiBold.ttf";
inline constexpr std::string_view kFontInterLight = "Inter-Light.ttf";
inline constexpr std::string_view kFontMono = "JetBrainsMono-Regular.ttf";
inline constexpr float kFontRegularPixels = 18.0f;
inline constexpr float kFontSemiBoldPixels = 18.0f;
inline constexpr float kFontLightPixels = 30.0f;
inline constexpr float kFontMonoPixels = 18.0f;
inline constexpr std::string_view kInterFontsMissing = "Inter fonts not found in: ";

} // namespace kavro_engine

// VulkanWindow: instance, device, queue and descriptor pool; the sample-count choice; teardown.

#include "window/vulkan_window.hpp"

#include "window/device_selection.hpp"
#include "window/msaa_choice.hpp"
#include "window/window_constants.hpp"
#include "vulkan/vulkan_allocator.hpp"
#include "vulkan/vulkan_constants.hpp"

#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine {

namespace {

// Brings Vulkan up from the loader to the memory allocator, and takes the whole window down again
// in reverse order of dependency. createDevice is a chain in which later steps use the handles
// made by earlier ones; it throws at the first failure, and whatever was already made stays in the
// members for destroy to release. The helpers above the class methods query Vulkan and leave the
// choice of device and queue family to functions that work on plain lists. selectMsaaSamples needs
// the physical device, and its result must be in place before render targets are made.
constexpr std::string_view kVulkanApplicationName = "KavroEngine Editor";
constexpr std::string_view kVulkanEngineName = "KavroEngine";
// Vulkan packs the minor number from bit 12 upwards and the patch number below it, so 0.1.0 is 1
// << 12 = 4096.
constexpr uint32_t kVulkanApplicationVersion = 4096; // 0.1.0
constexpr uint32_t kVulkanEngineVersion = 4096;      // 0.1.0
// The extension names reach Vulkan through data(), which works because each view covers a whole
// literal and so ends at its terminating zero.
constexpr std::string_view kExtensionPhysicalDeviceProperties2 = "VK_KHR_get_physical_device_properties2";
constexpr std::string_view kExtensionPortabilityEnumeration = "VK_KHR_portability_enumeration";
constexpr std::string_view kExtensionSwapchain = "VK_KHR_swapchain";
constexpr std::string_view kNoGlfwInstanceExtensions = "GLFW did not provide Vulkan instance extensions";
constexpr std::string_view kNoPhysicalDevice = "No Vulkan physical device was found";
constexpr std::string_view kNoGraphicsQueueFamily = "No Vulkan graphics queue family was found";
constexpr std::string_view kNoSwapchainExtension = "Selected Vulkan device does not support VK_KHR_swapchain";
// The GUI backend's font texture is the pool's one set.
constexpr uint32_t kGuiDescriptorPoolSets = 1;
constexpr std::string_view kLabelVolkInitialize = "volkInitialize";
constexpr std::string_view kLabelEnumerateInstanceExtensions = "vkEnumerateInstanceExtensionProperties";
constexpr std::string_view kLabelCreateInstance = "vkCreateInstance";
constexpr std::string_view kLabelEnumerateDeviceExtensions = "vkEnumerateDeviceExtensionProperties";
constexpr std::string_view kLabelCreateDevice = "vkCreateDevice";
constexpr std::string_view kLabelCreateDescriptorPool = "vkCreateDescriptorPool";
constexpr std::string_view kImGuiVulkanFunctionsFailed = "Dear ImGui Vulkan backend could not load Vulkan functions";
constexpr std::string_view kImGuiVulkanLabel = "Dear ImGui Vulkan backend";

std::runtime_error windowError(std::string_view message)
{
    return std::runtime_error(std::string(message));
}

// Dear ImGui's Vulkan backend and its swapchain helpers call Vulkan through their own pointers.
PFN_vkVoidFunction loadImGuiVulkanFunction(const char* name, void* instance)
{
    // The backend hands its user data back untyped; here it is the instance that createDevice
    // passes to ImGui_ImplVulkan_LoadFunctions.
    return vkGetInstanceProcAddr(static_cast<VkInstance>(instance), name);
}

// Asks twice, first for the count and then for the entries. The null layer name limits the answer
// to extensions of the loader, the drivers and implicitly enabled layers.
std::vector<VkExtensionProperties> instanceExtensions()
{
    uint32_t count = 0;
    checkVkResult(vkEnumerateInstanceExtensionProperties(nullptr, &count, nullptr), kLabelEnumerateInstanceExtensions);
    std::vector<VkExtensionProperties> extensions(count);
    checkVkResult(vkEnumerateInstanceExtensionProperties(nullptr, &count, extensions.data()),
                  kLabelEnumerateInstanceExtensions);
    // The second call writes back how many entries it filled, so a list that shrank between the
    // two calls leaves no blank entries at the end.
    extensions.resize(count);
    return extensions;
}

std::vector<VkExtensionProperties> deviceExtensions(VkPhysicalDevice physicalDevice)
{
    uint32_t count = 0;
    checkVkResult(vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, nullptr),
                  kLabelEnumerateDeviceExtensions);
    std::vector<VkExtensionProperties> extensions(count);
    checkVkResult(vkEnumerateDeviceExtensionProperties(physicalDevice, nullptr, &count, extensions.data()),
                  kLabelEnumerateDeviceExtensions);
    extensions.resize(count);
    return extensions;
}

// Throws when the chooser finds no device, which includes an empty list, so a returned handle is
// always one that the instance reported.
VkPhysicalDevice pickPhysicalDevice(VkInstance instance)
{
    uint32_t count = 0;
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    if (count > 0) vkEnumeratePhysicalDevices(instance, &count, devices.data());
    devices.resize(count);
    std::vector<VkPhysicalDeviceType> types;
    for (VkPhysicalDevice candidate : devices) {
        VkPhysicalDeviceProperties properties{};
        vkGetPhysicalDeviceProperties(candidate, &properties);
        // The chooser sees only the types and answers with an index that is then used on devices,
        // so both lists must keep the same order and length.
        types.push_back(properties.deviceType);
    }
    const std::optional<uint32_t> index = choosePhysicalDevice(types);
    if (!index) throw windowError(kNoPhysicalDevice);
    return devices[*index];
}

// Returns the chooser's answer unchecked; createDevice compares it with kNoQueueFamily. The
// surface does not exist yet, so whether the family can present is tested later, in createSurface.
uint32_t pickGraphicsQueueFamily(VkPhysicalDevice physicalDevice)
{
    uint32_t count = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, nullptr);
    std::vector<VkQueueFamilyProperties> families(count);
    if (count > 0) vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &count, families.data());
    families.resize(count);
    return chooseGraphicsQueueFamily(families);
}

} // namespace

void checkImGuiVulkanResult(VkResult result)
{
    checkVkResult(result, kImGuiVulkanLabel);
}

VulkanWindow::~VulkanWindow()
{
    destroy();
}

// Meant to run once on a window that GLFW has already set up. There is no rollback here: after an
// exception, destroy releases the handles made so far and skips those still null.
void VulkanWindow::createDevice()
{
    // volk finds the Vulkan loader at run time, and until this succeeds even the global functions,
    // such as the extension query below, are null pointers.
    checkVkResult(volkInitialize(), kLabelVolkInitialize);

    uint32_t glfwCount = 0;
    const char** glfwExtensions = glfwGetRequiredInstanceExtensions(&glfwCount);
    // GLFW returns null when it finds no Vulkan or no way to make a surface for this platform;
    // without its extensions createSurface could not work.
    if (glfwExtensions == nullptr || glfwCount == 0) throw windowError(kNoGlfwInstanceExtensions);
    std::vector<const char*> extensions(glfwExtensions, glfwExtensions + glfwCount);

    const std::vector<VkExtensionProperties> offered = instanceExtensions();
    VkInstanceCreateFlags instanceFlags = 0;
    if (hasExtension(offered, kExtensionPhysicalDeviceProperties2))
        extensions.push_back(kExtensionPhysicalDeviceProperties2.data());
    if (hasExtension(offered, kExtensionPortabilityEnumeration)) {
        extensions.push_back(kExtensionPortabilityEnumeration.data());
        // The loader leaves portability drivers, such as MoltenVK on macOS, out of the device list
        // unless this flag is set, and the flag is valid only together with the extension. Both
        // are therefore added in the same branch.
        instanceFlags |= VK_INSTANCE_CREATE_ENUMERATE_PORTABILITY_BIT_KHR;
    }

    VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    application.pApplicationName = kVulkanApplicationName.data();
    application.applicationVersion = kVulkanApplicationVersion;
    application.pEngineName = kVulkanEngineName.data();
    application.engineVersion = kVulkanEngineVersion;
    application.apiVersion = kVulkanApiVersion;
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.flags = instanceFlags;
    instanceInfo.pApplicationInfo = &application;
    instanceInfo.enabledExtensionCount = static_cast<uint32_t>(extensions.size());
    instanceInfo.ppEnabledExtensionNames = extensions.data();
    checkVkResult(vkCreateInstance(&instanceInfo, nullptr, &instance), kLabelCreateInstance);
    // Instance-level functions become callable here, so this must come before any physical device
    // is queried. The GUI backend keeps its own function table, which the next call fills for the
    // swapchain helpers used in createSurface.
    volkLoadInstance(instance);
    if (!ImGui_ImplVulkan_LoadFunctions(loadImGuiVulkanFunction, instance))
        throw windowError(kImGuiVulkanFunctionsFailed);

    physicalDevice = pickPhysicalDevice(instance);
    queueFamily = pickGraphicsQueueFamily(physicalDevice);
    // These refusals come before vkCreateDevice, so an unsuitable GPU is reported with its own
    // message rather than as a failed device creation.
    if (queueFamily == kNoQueueFamily) throw windowError(kNoGraphicsQueueFamily);
    if (!hasExtension(deviceExtensions(physicalDevice), kExtensionSwapchain)) throw windowError(kNoSwapchainExtension);

    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    // An empty string means that the limit is accepted; otherwise the text is the error message
    // itself.
    const std::string pushRefusal = pushConstantLimitRefusal(properties.limits.maxPushConstantsSize);
    if (!pushRefusal.empty()) throw windowError(pushRefusal);

    // Vulkan reads the priority through a pointer, so the variable has to live until
    // vkCreateDevice returns. With a single queue its value has nothing to be weighed against.
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    const char* swapchainExtension = kExtensionSwapchain.data();
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = 1;
    deviceInfo.ppEnabledExtensionNames = &swapchainExtension;
    checkVkResult(vkCreateDevice(physicalDevice, &deviceInfo, nullptr, &device), kLabelCreateDevice);
    // From here on volk's device functions point straight into this device's driver, which skips
    // the loader's dispatch but ties the global pointers to this one device.
    volkLoadDevice(device);
    vkGetDeviceQueue(device, queueFamily, 0, &queue);

    VkDescriptorPoolSize poolSize{VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER, kGuiDescriptorPoolSets};
    VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
    // The GUI backend frees its font texture's set individually, which Vulkan allows only for
    // pools created with this flag.
    poolInfo.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    poolInfo.maxSets = kGuiDescriptorPoolSets;
    poolInfo.poolSizeCount = 1;
    poolInfo.pPoolSizes = &poolSize;
    checkVkResult(vkCreateDescriptorPool(device, &poolInfo, nullptr, &descriptorPool), kLabelCreateDescriptorPool);

    allocator = createVulkanAllocator(instance, physicalDevice, device);
}

// Only sets msaaSamples; existing targets, render pass and GUI pipeline keep their old sample
// count until they are rebuilt, which is why changeMsaa follows this call with a rebuild.
void VulkanWindow::selectMsaaSamples(MsaaMode requested, const WindowLog& log)
{
    msaaSamples = 1;
    // A request for one sample needs no device query and can give no warning; the value set above
    // already stands.
    if (msaaSampleCount(requested) == 1) return;
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physicalDevice, &properties);
    const MsaaChoice choice = chooseMsaaSamples(requested, properties.limits.framebufferColorSampleCounts);
    msaaSamples = choice.samples;
    // The choice may differ from the request, and the warning is then the user's only notice. An
    // empty log function is skipped, since calling it would throw.
    if (!choice.warning.empty() && log) log(LogMessage{LogSeverity::Warning, choice.warning});
}

void VulkanWindow::waitIdle()
{
    // The result is dropped on purpose: teardown has to go on after a lost device too, and this
    // also runs from the destructor.
    if (device != VK_NULL_HANDLE) static_cast<void>(vkDeviceWaitIdle(device));
}

// The order follows ownership: GUI backends, GUI context, targets, swapchain and surface, pool,
// allocator, device, instance, window, GLFW. Each step tests its own handle or flag, so this also
// cleans up after a start-up that stopped halfway.
void VulkanWindow::destroy()
{
    waitIdle();
    // Both backends keep their state in the GUI context, and the Vulkan one frees device objects,
    // so they stop while context, device and window still exist.
    shutdownImGuiVulkan();
    shutdownImGuiGlfw();
    if (imguiContextCreated) {
        ImGui::DestroyContext();
        imguiContextCreated = false;
    }
    // Goes before the swapchain helper's cleanup, because it reads the helper's frame array to
    // find the framebuffers, and before the allocator that owns the targets' memory.
    destroyRenderTargets();
    bool surfaceDestroyed = false;
    if (instance != VK_NULL_HANDLE && device != VK_NULL_HANDLE) {
        // Destroys the swapchain, the frames, the semaphores and the swapchain window's surface.
        surfaceDestroyed = imguiWindow.Surface != VK_NULL_HANDLE;
        ImGui_ImplVulkanH_DestroyWindow(instance, device, &imguiWindow, nullptr);
        // surface and imguiWindow.Surface are the same handle, so the member is cleared here to
        // keep the branch below from destroying it a second time.
        if (surfaceDestroyed) surface = VK_NULL_HANDLE;
    }
    imguiWindow = ImGui_ImplVulkanH_Window();
    // Covers a surface that the helper did not destroy, for example one never handed over to
    // imguiWindow.
    if (!surfaceDestroyed && surface != VK_NULL_HANDLE && instance != VK_NULL_HANDLE) {
        vkDestroySurfaceKHR(instance, surface, nullptr);
        surface = VK_NULL_HANDLE;
    }
    if (device != VK_NULL_HANDLE && descriptorPool != VK_NULL_HANDLE) {
        vkDestroyDescriptorPool(device, descriptorPool, nullptr);
        descriptorPool = VK_NULL_HANDLE;
    }
    // Every allocation must be gone by now, including those the renderer made through this
    // allocator, and the device must still exist for its memory blocks to be released.
    if (allocator != nullptr) {
        vmaDestroyAllocator(allocator);
        allocator = nullptr;
    }
    if (device != VK_NULL_HANDLE) {
        vkDestroyDevice(device, nullptr);
        device = VK_NULL_HANDLE;
        // Queues belong to their device and have no destroy call; the physical device below
        // depends on the instance in the same way.
        queue = VK_NULL_HANDLE;
    }
    if (instance != VK_NULL_HANDLE) {
        vkDestroyInstance(instance, nullptr);
        instance = VK_NULL_HANDLE;
        physicalDevice = VK_NULL_HANDLE;
    }
    // The window outlives the surface made from it, and glfwTerminate comes last because it would
    // destroy any remaining window itself.
    if (window != nullptr) {
        glfwDestroyWindow(window);
        window = nullptr;
    }
    if (glfwInitialized) {
        glfwTerminate();
        glfwInitialized = false;
    }
}

} // namespace kavro_engine

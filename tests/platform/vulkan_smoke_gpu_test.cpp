// Proves the platform the renderer stands on: a GLFW window under the X server, a Vulkan instance
// and device through volk on the software driver, and a VMA allocator with one buffer.

#include <volk.h>
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#include <vk_mem_alloc.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Builds each layer on the handles of the one before it: loader and window system, window,
// instance, surface, physical device, queue family, logical device, allocator and buffer. The
// entry points volk loads bind this chain together, since a Vulkan call works only once the
// loading step for its level has run. ASSERT guards the results that later steps use, while the
// device type is merely an EXPECT, so another kind of device fails the test but still runs the
// rest. Teardown goes in the reverse order.
TEST(VulkanSmoke, WindowInstanceDeviceAndAllocator)
{
    ASSERT_EQ(volkInitialize(), VK_SUCCESS);
    ASSERT_EQ(glfwInit(), GLFW_TRUE);
    ASSERT_EQ(glfwVulkanSupported(), GLFW_TRUE);
    // GLFW would otherwise create an OpenGL context for the window, and a window that has one
    // cannot be given a Vulkan surface.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_VISIBLE, GLFW_TRUE);
    GLFWwindow* window = glfwCreateWindow(320, 240, "KavroEngine smoke", nullptr, nullptr);
    ASSERT_NE(window, nullptr);

    uint32_t extensionCount = 0;
    // GLFW owns the returned array, so it is not freed here. It names the surface extensions that
    // glfwCreateWindowSurface needs enabled on the instance.
    const char** extensions = glfwGetRequiredInstanceExtensions(&extensionCount);
    ASSERT_NE(extensions, nullptr);
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.pApplicationName = "KavroEngine";
    app.apiVersion = VK_API_VERSION_1_2;
    VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    instanceInfo.pApplicationInfo = &app;
    instanceInfo.enabledExtensionCount = extensionCount;
    instanceInfo.ppEnabledExtensionNames = extensions;
    VkInstance instance = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateInstance(&instanceInfo, nullptr, &instance), VK_SUCCESS);
    // Instance-level functions such as vkEnumeratePhysicalDevices are null pointers in volk until
    // this call.
    volkLoadInstance(instance);

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    ASSERT_EQ(glfwCreateWindowSurface(instance, window, nullptr, &surface), VK_SUCCESS);

    uint32_t deviceCount = 0;
    // The first call only fills in the count, the second fills a vector of that size.
    vkEnumeratePhysicalDevices(instance, &deviceCount, nullptr);
    ASSERT_GT(deviceCount, 0u);
    std::vector<VkPhysicalDevice> devices(deviceCount);
    vkEnumeratePhysicalDevices(instance, &deviceCount, devices.data());
    VkPhysicalDevice physical = devices[0];
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(physical, &properties);
    EXPECT_EQ(properties.deviceType, VK_PHYSICAL_DEVICE_TYPE_CPU) << properties.deviceName;

    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(physical, &familyCount, families.data());
    // UINT32_MAX stands for "none found", as no family index reaches it.
    uint32_t family = UINT32_MAX;
    for (uint32_t i = 0; i < familyCount; ++i) {
        VkBool32 present = VK_FALSE;
        vkGetPhysicalDeviceSurfaceSupportKHR(physical, i, surface, &present);
        // One family must both draw and present to this surface, so that the single queue
        // requested below is enough.
        if ((families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) && present) {
            family = i;
            break;
        }
    }
    ASSERT_NE(family, UINT32_MAX);

    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queueInfo.queueFamilyIndex = family;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    const char* deviceExtensions[] = {VK_KHR_SWAPCHAIN_EXTENSION_NAME};
    VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = 1;
    deviceInfo.ppEnabledExtensionNames = deviceExtensions;
    VkDevice device = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateDevice(physical, &deviceInfo, nullptr, &device), VK_SUCCESS);
    // Points volk's global device functions straight at this device, which suits a program with
    // one device.
    volkLoadDevice(device);

    VmaVulkanFunctions functions{};
    // VMA looks up the other functions it needs through these two, because volk leaves no
    // statically linked prototypes to fall back on.
    functions.vkGetInstanceProcAddr = vkGetInstanceProcAddr;
    functions.vkGetDeviceProcAddr = vkGetDeviceProcAddr;
    VmaAllocatorCreateInfo allocatorInfo{};
    allocatorInfo.vulkanApiVersion = VK_API_VERSION_1_2;
    allocatorInfo.physicalDevice = physical;
    allocatorInfo.device = device;
    allocatorInfo.instance = instance;
    allocatorInfo.pVulkanFunctions = &functions;
    VmaAllocator allocator = VK_NULL_HANDLE;
    ASSERT_EQ(vmaCreateAllocator(&allocatorInfo, &allocator), VK_SUCCESS);

    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = 4096;
    bufferInfo.usage = VK_BUFFER_USAGE_VERTEX_BUFFER_BIT;
    VmaAllocationCreateInfo allocationInfo{};
    allocationInfo.usage = VMA_MEMORY_USAGE_AUTO;
    // With the AUTO usage, VMA has to be told that the host will write, so that it picks memory
    // that can be mapped.
    allocationInfo.flags = VMA_ALLOCATION_CREATE_HOST_ACCESS_SEQUENTIAL_WRITE_BIT;
    VkBuffer buffer = VK_NULL_HANDLE;
    VmaAllocation allocation = VK_NULL_HANDLE;
    ASSERT_EQ(vmaCreateBuffer(allocator, &bufferInfo, &allocationInfo, &buffer, &allocation, nullptr), VK_SUCCESS);

    // The buffer goes before its allocator, the allocator before the device, and the surface
    // before the instance it was made from.
    vmaDestroyBuffer(allocator, buffer, allocation);
    vmaDestroyAllocator(allocator);
    vkDestroyDevice(device, nullptr);
    vkDestroySurfaceKHR(instance, surface, nullptr);
    vkDestroyInstance(instance, nullptr);
    glfwDestroyWindow(window);
    glfwTerminate();
}

} // namespace

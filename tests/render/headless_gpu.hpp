/*
 * Brings up a Vulkan instance, device, graphics queue and command pool with no window or surface,
 * and tears them down again. The constructor does the whole bring-up in one fixed order, because
 * each step needs handles or function pointers from the one before. Tests then read the public
 * handles, make render passes that this object keeps, and pass a recording callback that is
 * submitted and waited for. Vulkan calls whose result goes through the shared check throw on
 * failure, so a test stops at the first bad call.
 */
#pragma once

// A Vulkan device on the test run's driver (lavapipe under scripts/test.sh) without a window, for
// the renderer's GPU tests: the renderer takes raw handles, so a device, a queue and a render pass
// like the window's are all it needs. Header-only, used by this folder's *_gpu_test.cpp files.

#include <volk.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine::test {

// Throws for every code except VK_SUCCESS, so positive status codes such as VK_INCOMPLETE count as
// failures too. The message carries the numeric code, for example "vkCreateDevice failed: -3".
inline void checkVk(VkResult result, const char* what)
{
    if (result != VK_SUCCESS) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(result));
}

// Compiled shaders beside the test programs (the build copies them there).
inline std::filesystem::path testShaderDirectory()
{
    // Resolving the running executable keeps the lookup independent of the working directory; it
    // relies on Linux's /proc.
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "shaders";
}

class HeadlessGpu {
public:
    HeadlessGpu()
    {
        // volk supplies the Vulkan entry points as function pointers, and vkCreateInstance is null
        // until this call has loaded the Vulkan library.
        checkVk(volkInitialize(), "volkInitialize");
        VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        app.pApplicationName = "kavro render tests";
        app.apiVersion = VK_API_VERSION_1_1;
        VkInstanceCreateInfo instanceInfo{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        instanceInfo.pApplicationInfo = &app;
        checkVk(vkCreateInstance(&instanceInfo, nullptr, &instance), "vkCreateInstance");
        // Instance-level functions, including the device enumeration below, become callable only
        // here.
        volkLoadInstance(instance);

        uint32_t count = 0;
        vkEnumeratePhysicalDevices(instance, &count, nullptr);
        if (count == 0) throw std::runtime_error("no Vulkan device");
        std::vector<VkPhysicalDevice> devices(count);
        vkEnumeratePhysicalDevices(instance, &count, devices.data());
        // Takes the first device listed without ranking, so the installed driver decides which one
        // the tests run on.
        physicalDevice = devices[0];

        uint32_t familyCount = 0;
        vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, nullptr);
        std::vector<VkQueueFamilyProperties> families(familyCount);
        vkGetPhysicalDeviceQueueFamilyProperties(physicalDevice, &familyCount, families.data());
        // Stops at the first graphics family; the queue and the command pool must both use this
        // index.
        for (uint32_t i = 0; i < familyCount; ++i) {
            if (families[i].queueFlags & VK_QUEUE_GRAPHICS_BIT) {
                queueFamily = i;
                break;
            }
        }
        const float priority = 1.0f;
        VkDeviceQueueCreateInfo queueInfo{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
        queueInfo.queueFamilyIndex = queueFamily;
        queueInfo.queueCount = 1;
        queueInfo.pQueuePriorities = &priority;
        // No extensions or optional features are requested, so tests can rely on core
        // functionality only.
        VkDeviceCreateInfo deviceInfo{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
        deviceInfo.queueCreateInfoCount = 1;
        deviceInfo.pQueueCreateInfos = &queueInfo;
        checkVk(vkCreateDevice(physicalDevice, &deviceInfo, nullptr, &device), "vkCreateDevice");
        // Points volk's global device functions straight at this device's driver. They serve one
        // device at a time: loading another would replace them.
        volkLoadDevice(device);
        vkGetDeviceQueue(device, queueFamily, 0, &queue);

        VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
        poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        poolInfo.queueFamilyIndex = queueFamily;
        checkVk(vkCreateCommandPool(device, &poolInfo, nullptr, &commandPool), "vkCreateCommandPool");
    }

    ~HeadlessGpu()
    {
        if (device != VK_NULL_HANDLE) {
            // Vulkan forbids destroying objects the queue still uses. Child objects then go before
            // the device, and the device before the instance.
            vkDeviceWaitIdle(device);
            for (VkRenderPass pass : renderPasses_) vkDestroyRenderPass(device, pass, nullptr);
            vkDestroyCommandPool(device, commandPool, nullptr);
            vkDestroyDevice(device, nullptr);
        }
        if (instance != VK_NULL_HANDLE) vkDestroyInstance(instance, nullptr);
    }

    // A copy would destroy the same handles a second time.
    HeadlessGpu(const HeadlessGpu&) = delete;
    HeadlessGpu& operator=(const HeadlessGpu&) = delete;

    // A render pass like the window's main one: one colour attachment (with a depth attachment so
    // depth-tested fills can be drawn), kept until the device goes.
    VkRenderPass createRenderPass(VkFormat format, uint32_t samples)
    {
        // The flag values equal the counts they stand for, so 4 becomes VK_SAMPLE_COUNT_4_BIT.
        // Only powers of two from 1 to 64 are valid.
        const auto sampleBits = static_cast<VkSampleCountFlagBits>(samples);
        VkAttachmentDescription attachments[2]{};
        attachments[0].format = format;
        attachments[0].samples = sampleBits;
        attachments[0].loadOp = VK_ATTACHMENT_LOAD_OP_CLEAR;
        attachments[0].storeOp = VK_ATTACHMENT_STORE_OP_STORE;
        attachments[0].stencilLoadOp = VK_ATTACHMENT_LOAD_OP_DONT_CARE;
        attachments[0].stencilStoreOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachments[0].initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        // Leaves the colour image ready to be copied out once the pass ends.
        attachments[0].finalLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
        // Copying keeps the sample counts equal, as the subpass requires, and also the clear on
        // load, so beginning this pass takes two clear values: colour, then depth.
        attachments[1] = attachments[0];
        attachments[1].format = VK_FORMAT_D32_SFLOAT;
        attachments[1].storeOp = VK_ATTACHMENT_STORE_OP_DONT_CARE;
        attachments[1].finalLayout = VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL;
        VkAttachmentReference colorRef{0, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL};
        VkAttachmentReference depthRef{1, VK_IMAGE_LAYOUT_DEPTH_STENCIL_ATTACHMENT_OPTIMAL};
        VkSubpassDescription subpass{};
        subpass.pipelineBindPoint = VK_PIPELINE_BIND_POINT_GRAPHICS;
        subpass.colorAttachmentCount = 1;
        subpass.pColorAttachments = &colorRef;
        subpass.pDepthStencilAttachment = &depthRef;
        VkRenderPassCreateInfo info{VK_STRUCTURE_TYPE_RENDER_PASS_CREATE_INFO};
        info.attachmentCount = 2;
        info.pAttachments = attachments;
        info.subpassCount = 1;
        info.pSubpasses = &subpass;
        VkRenderPass pass = VK_NULL_HANDLE;
        checkVk(vkCreateRenderPass(device, &info, nullptr, &pass), "vkCreateRenderPass");
        // The destructor destroys the pass, so callers must not.
        renderPasses_.push_back(pass);
        return pass;
    }

    // Records one command buffer, submits it and waits until the device is idle.
    void submit(const std::function<void(VkCommandBuffer)>& record)
    {
        VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
        allocateInfo.commandPool = commandPool;
        allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        allocateInfo.commandBufferCount = 1;
        VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
        checkVk(vkAllocateCommandBuffers(device, &allocateInfo, &commandBuffer), "vkAllocateCommandBuffers");
        VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        checkVk(vkBeginCommandBuffer(commandBuffer, &begin), "vkBeginCommandBuffer");
        // Runs before submit returns, so the callback may capture locals by reference. It must end
        // any render pass it begins.
        record(commandBuffer);
        checkVk(vkEndCommandBuffer(commandBuffer), "vkEndCommandBuffer");
        VkSubmitInfo submitInfo{VK_STRUCTURE_TYPE_SUBMIT_INFO};
        submitInfo.commandBufferCount = 1;
        submitInfo.pCommandBuffers = &commandBuffer;
        // No fence is needed, since the wait below covers this work; after it, results can be read
        // and the command buffer freed.
        checkVk(vkQueueSubmit(queue, 1, &submitInfo, VK_NULL_HANDLE), "vkQueueSubmit");
        checkVk(vkDeviceWaitIdle(device), "vkDeviceWaitIdle");
        vkFreeCommandBuffers(device, commandPool, 1, &commandBuffer);
    }

    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physicalDevice = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkQueue queue = VK_NULL_HANDLE;
    VkCommandPool commandPool = VK_NULL_HANDLE;

private:
    std::vector<VkRenderPass> renderPasses_;
};

} // namespace kavro_engine::test

// The window fixture: opening, presenting and reading back frames.

#include "support/gui/gpu_window_fixture.hpp"
#include "support/vulkan_library_pins.hpp"

#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace kavro_engine::test {

namespace {

// A buffer and an image from the window's allocator, released in reverse order of creation.
struct CaptureResources {
    // Device and allocator are borrowed from the window and are not destroyed here. The other
    // handles start null and are filled one by one, so a throw from a failed step leaves a partly
    // filled struct that the destructor can still release.
    VkDevice device = VK_NULL_HANDLE;
    VmaAllocator allocator = nullptr;
    VkImage image = VK_NULL_HANDLE;
    VmaAllocation imageAllocation = nullptr;
    VkImageView view = VK_NULL_HANDLE;
    VkFramebuffer framebuffer = VK_NULL_HANDLE;
    VkBuffer buffer = VK_NULL_HANDLE;
    VmaAllocation bufferAllocation = nullptr;
    void* mapped = nullptr;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;

    ~CaptureResources()
    {
        // readBackFrame sets device before anything is created, so a null device means there is
        // nothing to release. The plain vkDestroy calls below accept null handles, which covers a
        // capture that stopped halfway. The GPU must be done with the resources by now;
        // submitAndWait sees to that by waiting on the fence.
        if (device == VK_NULL_HANDLE) return;
        vkDestroyFence(device, fence, nullptr);
        // Destroying the pool also frees the command buffer allocated from it, which is why the
        // struct keeps no handle for that buffer.
        vkDestroyCommandPool(device, pool, nullptr);
        if (buffer != VK_NULL_HANDLE) vmaDestroyBuffer(allocator, buffer, bufferAllocation);
        // The framebuffer refers to the view and the view to the image, so they go in that order.
        vkDestroyFramebuffer(device, framebuffer, nullptr);
        vkDestroyImageView(device, view, nullptr);
        if (image != VK_NULL_HANDLE) vmaDestroyImage(allocator, image, imageAllocation);
    }
};

// Builds the image that takes the swapchain image's place, with a view and a framebuffer for the
// window's own render pass. Format, size and sample count have to suit that pass, so they are
// taken from the window. capture.allocator must already be set; whatever is created before a
// failure stays in capture for its destructor.
void createCaptureImage(VulkanWindow& window, CaptureResources& capture)
{
    const VkFormat format = window.imguiWindow.SurfaceFormat.format;
    VkImageCreateInfo imageInfo{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
    imageInfo.imageType = VK_IMAGE_TYPE_2D;
    imageInfo.format = format;
    imageInfo.extent = {static_cast<uint32_t>(window.imguiWindow.Width),
                        static_cast<uint32_t>(window.imguiWindow.Height), 1};
    imageInfo.mipLevels = 1;
    imageInfo.arrayLayers = 1;
    imageInfo.samples = VK_SAMPLE_COUNT_1_BIT;
    imageInfo.tiling = VK_IMAGE_TILING_OPTIMAL;
    // The pass draws into the image as a colour attachment and recordCopyToBuffer then copies from
    // it; each use needs its own flag.
    imageInfo.usage = VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
    imageInfo.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    VmaAllocationCreateInfo allocationInfo{};
    allocationInfo.usage = VMA_MEMORY_USAGE_GPU_ONLY;
    checkVkResult(vmaCreateImage(capture.allocator, &imageInfo, &allocationInfo, &capture.image,
                                 &capture.imageAllocation, nullptr),
                  "capture vmaCreateImage");

    VkImageViewCreateInfo viewInfo{VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO};
    viewInfo.image = capture.image;
    viewInfo.viewType = VK_IMAGE_VIEW_TYPE_2D;
    viewInfo.format = format;
    viewInfo.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    checkVkResult(vkCreateImageView(window.device, &viewInfo, nullptr, &capture.view), "capture vkCreateImageView");

    // Image 0's depth and multisampled targets stand in for the frame's; the device is idle.
    std::vector<VkImageView> views;
    // The order of the views must match the render pass's attachments: multisampled colour,
    // single-sample colour, depth with MSAA, and colour, depth without it. recordMainPass counts
    // its clear values by the same order, so the two have to change together.
    if (window.msaaSamples > 1) views.push_back(window.msaaColorTargets[0].view);
    views.push_back(capture.view);
    views.push_back(window.depthTargets[0].view);
    VkFramebufferCreateInfo framebufferInfo{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
    framebufferInfo.renderPass = window.imguiWindow.RenderPass;
    framebufferInfo.attachmentCount = static_cast<uint32_t>(views.size());
    framebufferInfo.pAttachments = views.data();
    framebufferInfo.width = imageInfo.extent.width;
    framebufferInfo.height = imageInfo.extent.height;
    framebufferInfo.layers = 1;
    checkVkResult(vkCreateFramebuffer(window.device, &framebufferInfo, nullptr, &capture.framebuffer),
                  "capture vkCreateFramebuffer");
}

// Persistently mapped host memory the copied frame is read from.
void createCaptureBuffer(CaptureResources& capture, VkDeviceSize size)
{
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    bufferInfo.size = size;
    bufferInfo.usage = VK_BUFFER_USAGE_TRANSFER_DST_BIT;
    VmaAllocationCreateInfo allocationInfo{};
    // The mapped flag makes VMA map the memory at creation and hand back the pointer in
    // mappedInfo. The mapping lasts as long as the allocation, so no unmap is needed before
    // vmaDestroyBuffer.
    allocationInfo.flags = VMA_ALLOCATION_CREATE_MAPPED_BIT;
    allocationInfo.usage = VMA_MEMORY_USAGE_GPU_TO_CPU;
    VmaAllocationInfo mappedInfo{};
    checkVkResult(vmaCreateBuffer(capture.allocator, &bufferInfo, &allocationInfo, &capture.buffer,
                                  &capture.bufferAllocation, &mappedInfo),
                  "capture vmaCreateBuffer");
    capture.mapped = mappedInfo.pMappedData;
}

// The window's main pass over framebuffer, cleared with the window's clear colour and depth 1.
void recordMainPass(const VulkanWindow& window, VkCommandBuffer cmd, VkFramebuffer framebuffer,
                    const PassRecorder& inside)
{
    // Clear values are matched to attachments by index, and depth comes last. All three entries
    // first get the colour, then the last one in use is overwritten with depth: index 2 of three
    // with MSAA, index 1 of two without. VkClearValue is a union, so the depth value must be
    // written after the colour.
    VkClearValue clears[3]{};
    for (VkClearValue& clear : clears) {
        std::memcpy(clear.color.float32, window.clearColor, sizeof(window.clearColor));
    }
    const uint32_t clearCount = window.msaaSamples > 1 ? 3u : 2u;
    clears[clearCount - 1].depthStencil = {1.0f, 0};
    VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
    begin.renderPass = window.imguiWindow.RenderPass;
    begin.framebuffer = framebuffer;
    begin.renderArea.extent = {static_cast<uint32_t>(window.imguiWindow.Width),
                               static_cast<uint32_t>(window.imguiWindow.Height)};
    begin.clearValueCount = clearCount;
    begin.pClearValues = clears;
    vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
    // An empty recorder is allowed and leaves a frame that holds just the clear colour.
    if (inside) inside(cmd);
    vkCmdEndRenderPass(cmd);
}

// Records the copy of the finished colour image into the host buffer, with a barrier on either
// side. It must follow recordMainPass in the same command buffer, because the first barrier starts
// from the layout that pass leaves behind.
void recordCopyToBuffer(const VulkanWindow& window, VkCommandBuffer cmd, const CaptureResources& capture)
{
    // The copy may start only once the colour writes are finished and visible to transfer reads,
    // and the image must be in the layout that vkCmdCopyImageToBuffer is given below.
    VkImageMemoryBarrier toTransfer{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
    toTransfer.srcAccessMask = VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT;
    toTransfer.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    toTransfer.oldLayout = VK_IMAGE_LAYOUT_PRESENT_SRC_KHR; // the pass's final layout
    toTransfer.newLayout = VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL;
    toTransfer.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toTransfer.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toTransfer.image = capture.image;
    toTransfer.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                         nullptr, 0, nullptr, 1, &toTransfer);
    // Row length and image height stay 0, which means tightly packed rows. A 320 pixel wide frame
    // therefore takes 1280 bytes a row with no padding, the layout that FrameReadback::pixel
    // counts on.
    VkBufferImageCopy region{};
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageExtent = {static_cast<uint32_t>(window.imguiWindow.Width),
                          static_cast<uint32_t>(window.imguiWindow.Height), 1};
    vkCmdCopyImageToBuffer(cmd, capture.image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, capture.buffer, 1, &region);
    // Waiting on the fence does not by itself make the copied bytes visible to the CPU; this
    // barrier hands the transfer writes over to host reads.
    VkBufferMemoryBarrier toHost{VK_STRUCTURE_TYPE_BUFFER_MEMORY_BARRIER};
    toHost.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    toHost.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    toHost.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toHost.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
    toHost.buffer = capture.buffer;
    toHost.size = VK_WHOLE_SIZE;
    vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0, 0, nullptr, 1, &toHost, 0,
                         nullptr);
}

// Records before, the main pass and the copy into one command buffer, submits it and blocks until
// the GPU has finished. The pool and the fence go into capture, so they are released with the
// images even when a later step throws.
void submitAndWait(VulkanWindow& window, CaptureResources& capture, const PassRecorder& inside,
                   const PassRecorder& before)
{
    VkCommandPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    poolInfo.queueFamilyIndex = window.queueFamily;
    checkVkResult(vkCreateCommandPool(window.device, &poolInfo, nullptr, &capture.pool), "capture vkCreateCommandPool");
    VkCommandBufferAllocateInfo allocateInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    allocateInfo.commandPool = capture.pool;
    allocateInfo.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    allocateInfo.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    checkVkResult(vkAllocateCommandBuffers(window.device, &allocateInfo, &cmd), "capture vkAllocateCommandBuffers");
    VkFenceCreateInfo fenceInfo{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
    checkVkResult(vkCreateFence(window.device, &fenceInfo, nullptr, &capture.fence), "capture vkCreateFence");

    VkCommandBufferBeginInfo beginInfo{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    beginInfo.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    checkVkResult(vkBeginCommandBuffer(cmd, &beginInfo), "capture vkBeginCommandBuffer");
    // Runs ahead of the render pass, for commands that are not allowed inside one, such as copies
    // and most barriers.
    if (before) before(cmd);
    recordMainPass(window, cmd, capture.framebuffer, inside);
    recordCopyToBuffer(window, cmd, capture);
    checkVkResult(vkEndCommandBuffer(cmd), "capture vkEndCommandBuffer");
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    checkVkResult(vkQueueSubmit(window.queue, 1, &submit, capture.fence), "capture vkQueueSubmit");
    // The timeout is the largest there is, so this in effect waits until the work completes or the
    // device reports an error. After it the buffer holds the whole frame.
    checkVkResult(vkWaitForFences(window.device, 1, &capture.fence, VK_TRUE, UINT64_MAX), "capture vkWaitForFences");
}

} // namespace

std::array<uint8_t, 4> FrameReadback::pixel(int x, int y) const
{
    // Four bytes a pixel, row after row: in a frame 320 wide, pixel (2, 1) starts at (1 * 320 + 2)
    // * 4 = 1288. at() throws std::out_of_range past the end of the data, but x must be below
    // width: (320, 0) gives 1280, the first pixel of row 1.
    const size_t offset = (static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4;
    return {rgba.at(offset), rgba.at(offset + 1), rgba.at(offset + 2), rgba.at(offset + 3)};
}

// If a step throws, ~GpuWindow does not run, since the object was never completed; only the
// members already built are destroyed.
GpuWindow::GpuWindow(GpuWindowOptions options)
{
    // The software driver and the validation layer stay loaded, so their globals are not leaks.
    pinVulkanLibraries();
    // A display server busy with other test programs may refuse a connection for a moment.
    bool initialized = glfwInit() == GLFW_TRUE;
    // With the first try above this makes at most six attempts and about one second of sleeping.
    for (int attempt = 0; !initialized && attempt < 5; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        initialized = glfwInit() == GLFW_TRUE;
    }
    if (!initialized) throw std::runtime_error("GLFW initialization failed (is DISPLAY set?)");
    window.glfwInitialized = true;
    // Without this hint GLFW would create an OpenGL context for the window, and a Vulkan surface
    // cannot be created on such a window.
    glfwWindowHint(GLFW_CLIENT_API, GLFW_NO_API);
    glfwWindowHint(GLFW_RESIZABLE, GLFW_TRUE);
    window.window = glfwCreateWindow(options.width, options.height, options.title, nullptr, nullptr);
    if (window.window == nullptr) throw std::runtime_error("GLFW window creation failed");
    window.createDevice();
    window.selectMsaaSamples(options.msaa, logger());
    window.createSurface();
}

GpuWindow::~GpuWindow()
{
    window.destroy();
}

WindowLog GpuWindow::logger()
{
    // The callback holds a pointer to this GpuWindow, so it must not be called after the window is
    // gone. Copying is deleted, which keeps the pointer on the one object whose logLines it fills.
    return [this](const LogMessage& message) { logLines.push_back(logLineText(message)); };
}

bool GpuWindow::presentFrame(const PassRecorder& inside, const PassRecorder& before)
{
    window.handleResize();
    const VulkanFrame frame = window.beginFrame();
    // Nothing has been recorded at this point, so neither recorder is called and nothing is
    // submitted or presented for a failed frame.
    if (!frame.ok) return false;
    if (before) before(frame.commandBuffer);
    recordMainPass(window, frame.commandBuffer, frame.frame->Framebuffer, inside);
    window.submitFrame(frame);
    window.present();
    return true;
}

// Draws one frame into a private image, copies it to host memory and returns it as RGBA whatever
// the channel order of the swapchain. Throws std::runtime_error for formats other than the four
// listed, before any resource is created.
FrameReadback GpuWindow::readBackFrame(const PassRecorder& inside, const PassRecorder& before)
{
    const VkFormat format = window.imguiWindow.SurfaceFormat.format;
    // The sRGB variants are accepted as well; their bytes are copied as stored, without conversion
    // to linear values.
    const bool bgra = format == VK_FORMAT_B8G8R8A8_UNORM || format == VK_FORMAT_B8G8R8A8_SRGB;
    const bool rgba = format == VK_FORMAT_R8G8B8A8_UNORM || format == VK_FORMAT_R8G8B8A8_SRGB;
    if (!bgra && !rgba) throw std::runtime_error("readBackFrame: swapchain format is not 4 x 8 bits");

    // The capture borrows image 0's depth and multisampled targets, which an earlier presented
    // frame may still be using.
    window.waitIdle();
    FrameReadback result;
    result.width = window.imguiWindow.Width;
    result.height = window.imguiWindow.Height;
    const size_t size = static_cast<size_t>(result.width) * static_cast<size_t>(result.height) * 4;

    CaptureResources capture;
    // Both handles are needed before the create calls: the allocator for the creation itself, the
    // device so that the destructor cleans up.
    capture.device = window.device;
    capture.allocator = window.allocator;
    createCaptureImage(window, capture);
    createCaptureBuffer(capture, size);
    submitAndWait(window, capture, inside, before);

    // The memory need not be host-coherent: the copy is made visible to this read first.
    checkVkResult(vmaInvalidateAllocation(capture.allocator, capture.bufferAllocation, 0, VK_WHOLE_SIZE),
                  "capture vmaInvalidateAllocation");
    const auto* bytes = static_cast<const uint8_t*>(capture.mapped);
    result.rgba.assign(bytes, bytes + size);
    // Blue and red trade places while green and alpha stay: stored bytes 10, 20, 30, 255 become
    // 30, 20, 10, 255.
    if (bgra) {
        for (size_t i = 0; i < size; i += 4)
            std::swap(result.rgba[i], result.rgba[i + 2]);
    }
    return result;
}

void GpuWindow::resizeTo(int width, int height)
{
    glfwSetWindowSize(window.window, width, height);
    // GLFW learns of the new size from window events, so each round polls before it asks. When the
    // 100 rounds of 10 ms run out the method returns without an error, so a test that depends on
    // the exact size should check it.
    for (int attempt = 0; attempt < 100; ++attempt) {
        glfwPollEvents();
        int currentWidth = 0;
        int currentHeight = 0;
        glfwGetFramebufferSize(window.window, &currentWidth, &currentHeight);
        if (currentWidth == width && currentHeight == height) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void GpuWindowFixture::SetUp()
{
    // options() is called here and not in a constructor, where a derived fixture's override would
    // not be reached yet.
    gpu = std::make_unique<GpuWindow>(options());
}

void GpuWindowFixture::TearDown()
{
    // GoogleTest calls TearDown after a failed SetUp too; gpu is then empty and reset does
    // nothing.
    gpu.reset();
}

} // namespace kavro_engine::test

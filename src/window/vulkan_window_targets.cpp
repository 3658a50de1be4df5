// VulkanWindow: the surface and swapchain, and the program's render pass with its depth and
// multisampled colour targets and framebuffers.

#include "window/vulkan_window.hpp"

#include "window/window_constants.hpp"
#include "vulkan/depth_format.hpp"
#include "vulkan/main_render_pass.hpp"
#include "vulkan/render_target.hpp"

#include <stdexcept>
#include <string>

namespace kavro_engine {

namespace {

// Makes the surface and swapchain, then puts the program's own render pass, attachments and
// framebuffers in place of the swapchain helper's. The replacements are stored in the helper's own
// structure, so frame code and GUI backend find them there. createSurface does this once at
// start-up; later rebuilds run destroyRenderTargets, the helper and createRenderTargets in that
// order. The sample count must be settled beforehand, as it decides how many images there are and
// what each framebuffer holds.
constexpr std::string_view kQueueCannotPresent = "Selected Vulkan queue family cannot present to the editor window";
constexpr std::string_view kNoDepthFormat = "No supported Vulkan depth format was found";
constexpr std::string_view kLabelCreateWindowSurface = "glfwCreateWindowSurface";
constexpr std::string_view kLabelSurfaceSupport = "vkGetPhysicalDeviceSurfaceSupportKHR";
// The render pass and framebuffer labels are used with one sample too, since both cases go through
// the same calls.
constexpr std::string_view kLabelCreateRenderPass = "vkCreateRenderPass MSAA";
constexpr std::string_view kLabelCreateFramebuffer = "vkCreateFramebuffer MSAA";
// Render-target labels are "vkCreateImage" and "vkCreateImageView" followed by the target's kind;
// the allocator's one call that creates the image, its memory and their binding carries the
// image's label.
constexpr std::string_view kLabelCreateImage = "vkCreateImage ";
// The trailing space separates the kind that is appended, giving for example "vkCreateImageView
// depth".
constexpr std::string_view kLabelCreateImageView = "vkCreateImageView ";
constexpr std::string_view kTargetKindMsaa = "MSAA";
constexpr std::string_view kTargetKindDepth = "depth";

// Clears the framebuffers inside the helper's frames, so that neither a second call here nor the
// helper's own cleanup destroys them again.
void destroyFramebuffers(VkDevice device, ImGui_ImplVulkanH_Window& swapchainWindow)
{
    for (uint32_t i = 0; i < swapchainWindow.ImageCount; ++i) {
        VkFramebuffer& framebuffer = swapchainWindow.Frames[i].Framebuffer;
        if (framebuffer != VK_NULL_HANDLE) vkDestroyFramebuffer(device, framebuffer, nullptr);
        framebuffer = VK_NULL_HANDLE;
    }
}

} // namespace

// Relies on createDevice for the instance, device and queue family, and on msaaSamples, which
// createRenderTargets reads at the end.
void VulkanWindow::createSurface()
{
    checkVkResult(glfwCreateWindowSurface(instance, window, nullptr, &surface), kLabelCreateWindowSurface);
    // From here on the helper's structure holds the surface too, and destroy lets the helper
    // release it even when one of the checks below throws.
    imguiWindow.Surface = surface;

    VkBool32 supported = VK_FALSE;
    checkVkResult(vkGetPhysicalDeviceSurfaceSupportKHR(physicalDevice, queueFamily, surface, &supported),
                  kLabelSurfaceSupport);
    // The queue family was chosen for graphics before a surface existed, and the program uses one
    // queue for drawing and presenting, so a family that cannot present ends start-up.
    if (supported != VK_TRUE) throw std::runtime_error(std::string(kQueueCannotPresent));

    // UNORM first: the swapchain is never sRGB when the surface offers one of these.
    const VkFormat requestFormats[] = {VK_FORMAT_B8G8R8A8_UNORM, VK_FORMAT_R8G8B8A8_UNORM, VK_FORMAT_B8G8R8_UNORM,
                                       VK_FORMAT_R8G8B8_UNORM};
    imguiWindow.SurfaceFormat = ImGui_ImplVulkanH_SelectSurfaceFormat(physicalDevice, surface, requestFormats,
                                                                      static_cast<int>(std::size(requestFormats)),
                                                                      VK_COLORSPACE_SRGB_NONLINEAR_KHR);
    // FIFO is the one present mode that Vulkan requires of every surface, so the request cannot
    // fail; it holds presentation to the display's refresh.
    const VkPresentModeKHR presentModes[] = {VK_PRESENT_MODE_FIFO_KHR};
    imguiWindow.PresentMode = ImGui_ImplVulkanH_SelectPresentMode(physicalDevice, surface, presentModes, 1);

    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    // With no swapchain in the structure yet, this creates the first one, together with per-image
    // command buffers, fences and semaphores.
    ImGui_ImplVulkanH_CreateOrResizeWindow(instance, physicalDevice, device, &imguiWindow, queueFamily, nullptr, width,
                                           height, kSwapchainMinImageCount);
    createRenderTargets();
}

// Makes image, memory and view for one attachment of the swapchain's size. The target is an
// element of a member vector, so if the view fails, destroyRenderTargets can still release the
// image.
void VulkanWindow::createTargetImage(RenderTargetImage& target, VkFormat format, VkImageUsageFlags usage,
                                     VkImageAspectFlags aspect, std::string_view kind)
{
    const std::string imageLabel = std::string(kLabelCreateImage) + std::string(kind);
    const std::string viewLabel = std::string(kLabelCreateImageView) + std::string(kind);
    // Each target gets its own block, as a swapchain-sized attachment should.
    kavro_engine::createTargetImage(allocator, format, static_cast<uint32_t>(msaaSamples), usage,
                                    static_cast<uint32_t>(imguiWindow.Width), static_cast<uint32_t>(imguiWindow.Height),
                                    checkVkResult, imageLabel.c_str(), target.image, target.allocation,
                                    VMA_ALLOCATION_CREATE_DEDICATED_MEMORY_BIT);
    createTargetView(device, target.image, format, aspect, checkVkResult, viewLabel.c_str(), target.view);
}

// Accepts a target that was only partly made, or not at all. The view goes before the image it
// looks at, and the image's memory is freed together with it.
void VulkanWindow::destroyTargetImage(RenderTargetImage& target)
{
    if (target.view != VK_NULL_HANDLE) vkDestroyImageView(device, target.view, nullptr);
    if (target.image != VK_NULL_HANDLE) vmaDestroyImage(allocator, target.image, target.allocation);
    target = RenderTargetImage{};
}

// Needs depthFormat, so createRenderTargets finds that first. The pass ends with the swapchain
// image in the layout that vkQueuePresentKHR requires, so no separate transition is needed before
// present.
void VulkanWindow::createMainRenderPass()
{
    const MainRenderPassDescription description =
        describeMainRenderPass(imguiWindow.SurfaceFormat.format, depthFormat, static_cast<uint32_t>(msaaSamples),
                               VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    imguiWindow.RenderPass =
        kavro_engine::createMainRenderPass(device, description, checkVkResult, kLabelCreateRenderPass);
}

// Builds one framebuffer per swapchain image, pairing entry i of each target list with frame i.
// Render pass and targets must exist already.
void VulkanWindow::createFramebuffers()
{
    for (uint32_t i = 0; i < imguiWindow.ImageCount; ++i) {
        std::vector<VkImageView> views;
        // The order of the views must match the attachment order of the render pass: multisampled
        // colour if there is any, swapchain image, depth. With 4 samples that makes three views,
        // with 1 sample two, and the colour list is then empty and must not be indexed.
        if (msaaSamples > 1) views.push_back(msaaColorTargets[i].view);
        views.push_back(imguiWindow.Frames[i].BackbufferView);
        views.push_back(depthTargets[i].view);
        VkFramebufferCreateInfo info{VK_STRUCTURE_TYPE_FRAMEBUFFER_CREATE_INFO};
        info.renderPass = imguiWindow.RenderPass;
        info.attachmentCount = static_cast<uint32_t>(views.size());
        info.pAttachments = views.data();
        info.width = static_cast<uint32_t>(imguiWindow.Width);
        info.height = static_cast<uint32_t>(imguiWindow.Height);
        info.layers = 1;
        checkVkResult(vkCreateFramebuffer(device, &info, nullptr, &imguiWindow.Frames[i].Framebuffer),
                      kLabelCreateFramebuffer);
    }
}

// Expects both target lists to be empty, as they are at start-up and after destroyRenderTargets;
// handles left in them would be overwritten and leak.
void VulkanWindow::createRenderTargets()
{
    // Set before anything is made, so that after an exception further down destroyRenderTargets
    // does not return early but releases the part that exists.
    renderTargetsCreated = true;
    // The swapchain helper's single-attachment pass and framebuffers are replaced by the program's.
    destroyFramebuffers(device, imguiWindow);
    if (imguiWindow.RenderPass != VK_NULL_HANDLE) vkDestroyRenderPass(device, imguiWindow.RenderPass, nullptr);
    // Cleared at once, because the depth format check below can throw and destroyRenderTargets
    // would then destroy the same pass again.
    imguiWindow.RenderPass = VK_NULL_HANDLE;

    depthFormat = findDepthFormat(physicalDevice);
    if (depthFormat == VK_FORMAT_UNDEFINED) throw std::runtime_error(std::string(kNoDepthFormat));
    // With 3 swapchain images and 4 samples this gives 3 colour and 3 depth targets; with 1 sample
    // there are no colour targets, as drawing goes straight to the swapchain image.
    msaaColorTargets.resize(msaaSamples == 1 ? 0 : imguiWindow.ImageCount);
    depthTargets.resize(imguiWindow.ImageCount);
    for (RenderTargetImage& target : msaaColorTargets) {
        createTargetImage(target, imguiWindow.SurfaceFormat.format, VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT,
                          VK_IMAGE_ASPECT_COLOR_BIT, kTargetKindMsaa);
    }
    for (RenderTargetImage& target : depthTargets) {
        createTargetImage(target, depthFormat, VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT, VK_IMAGE_ASPECT_DEPTH_BIT,
                          kTargetKindDepth);
    }
    // The pass comes before the framebuffers, which are created against it.
    createMainRenderPass();
    createFramebuffers();
}

// The GPU must be done with the targets; handleResize and destroy wait for that first. Without
// targets it returns at once and does not touch the device, which may be null by then.
void VulkanWindow::destroyRenderTargets()
{
    if (!renderTargetsCreated) return;
    // Framebuffers refer to the image views and the render pass, so they go first.
    destroyFramebuffers(device, imguiWindow);
    for (RenderTargetImage& target : msaaColorTargets)
        destroyTargetImage(target);
    for (RenderTargetImage& target : depthTargets)
        destroyTargetImage(target);
    // Emptying the lists makes the next resize in createRenderTargets start from null handles,
    // also when the image count has changed.
    msaaColorTargets.clear();
    depthTargets.clear();
    if (imguiWindow.RenderPass != VK_NULL_HANDLE) vkDestroyRenderPass(device, imguiWindow.RenderPass, nullptr);
    imguiWindow.RenderPass = VK_NULL_HANDLE;
    renderTargetsCreated = false;
    depthFormat = VK_FORMAT_UNDEFINED;
}

} // namespace kavro_engine

// The window on the software driver under Xvfb: frames presented and read back, resize,
// multisampling switches, fullscreen, the GUI backends on the window, and repeated teardown.

#include "support/gui/gpu_window_fixture.hpp"
#include "window/gui_context.hpp"
#include "window/gui_fonts.hpp"
#include "window/msaa_choice.hpp"
#include "window/window_fit.hpp"

#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace kavro_engine::test {
namespace {

using VulkanWindowGpu = GpuWindowFixture;

// The result is a bit mask in which each bit's value is the sample count it stands for, so 1 and 4
// samples together read as 5. The multisampling test passes it to chooseMsaaSamples to work out
// what the window should have settled on.
uint32_t colorSampleCounts(const VulkanWindow& window)
{
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(window.physicalDevice, &properties);
    return properties.limits.framebufferColorSampleCounts;
}

// A difference of one step per component is allowed because a clear value need not land on a whole
// byte: 0.5 * 255 is 127.5, which may be stored as 127 or 128. The subtraction is done in int, so
// a pixel below the expected value gives a negative difference and does not wrap.
void expectNear(const std::array<uint8_t, 4>& pixel, const std::array<int, 4>& expected, const char* what)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_LE(std::abs(pixel[i] - expected[i]), 1) << what << " component " << i;
}

// The rule checked after each rebuild: one depth target and one framebuffer per swapchain image,
// and one multisampled colour target per image only while more than one sample is in use. At one
// sample that list must be empty.
void expectTargetsMatch(const VulkanWindow& window)
{
    EXPECT_TRUE(window.renderTargetsCreated);
    EXPECT_NE(window.depthFormat, VK_FORMAT_UNDEFINED);
    EXPECT_EQ(window.depthTargets.size(), window.imguiWindow.ImageCount);
    EXPECT_EQ(window.msaaColorTargets.size(), window.msaaSamples > 1 ? window.imguiWindow.ImageCount : 0u);
    for (uint32_t i = 0; i < window.imguiWindow.ImageCount; ++i)
        EXPECT_NE(window.imguiWindow.Frames[i].Framebuffer, VK_NULL_HANDLE);
}

TEST_F(VulkanWindowGpu, OpensPresentsAndRebuildsAtANewSize)
{
    VulkanWindow& window = gpu->window;
    // FIFO is the one present mode Vulkan requires of every surface, so this holds on any driver.
    EXPECT_EQ(window.imguiWindow.PresentMode, VK_PRESENT_MODE_FIFO_KHR);
    EXPECT_GE(window.imguiWindow.ImageCount, 2u);
    EXPECT_EQ(window.imguiWindow.Width, 320);
    expectTargetsMatch(window);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(gpu->presentFrame());

    gpu->resizeTo(400, 300);
    EXPECT_TRUE(gpu->presentFrame());
    EXPECT_EQ(window.imguiWindow.Width, 400);
    EXPECT_EQ(window.imguiWindow.Height, 300);
    // The flag must be down once the frame is through; left up, it would ask for another rebuild
    // although the size already matches.
    EXPECT_FALSE(window.swapchainRebuildNeeded);
    expectTargetsMatch(window);
    EXPECT_EQ(gpu->readBackFrame().width, 400);
}

TEST_F(VulkanWindowGpu, ReadBackShowsTheClearColourWithAndWithoutMultisampling)
{
    VulkanWindow& window = gpu->window;
    const float clear[4] = {1.0f, 0.5f, 0.25f, 1.0f};
    std::copy(std::begin(clear), std::end(clear), window.clearColor);
    // Going from one sample to four and back covers both directions of the switch, and the colour
    // read back must be the same each time.
    for (MsaaMode mode : {MsaaMode::None, MsaaMode::X4, MsaaMode::None}) {
        window.changeMsaa(mode, gpu->logger());
        const FrameReadback frame = gpu->readBackFrame();
        // The pixel reads below index into this buffer, so a wrong size ends the test here. Four
        // bytes per pixel make 320 x 240 come to 307200.
        ASSERT_EQ(frame.rgba.size(), static_cast<size_t>(frame.width * frame.height * 4));
        expectNear(frame.pixel(0, 0), {255, 128, 64, 255}, "corner");
        // The opposite corner catches a frame that was cleared or copied only in part.
        expectNear(frame.pixel(frame.width - 1, frame.height - 1), {255, 128, 64, 255}, "far corner");
    }
}

TEST_F(VulkanWindowGpu, MultisamplingSwitchesRebuildTheTargets)
{
    VulkanWindow& window = gpu->window;
    const uint32_t offered = colorSampleCounts(window);
    // X16 comes last because the checks after the loop look at the sample count and the log it
    // leaves behind.
    for (MsaaMode mode : {MsaaMode::X4, MsaaMode::None, MsaaMode::X4, MsaaMode::None, MsaaMode::X16}) {
        // Cleared on each pass, so the log holds only the lines of the current switch and the
        // count below is either none or one.
        gpu->logLines.clear();
        window.changeMsaa(mode, gpu->logger());
        // The expectation comes from the same chooser and the device's own mask, so the loop holds
        // on a driver with other sample counts too.
        const MsaaChoice expected = chooseMsaaSamples(mode, offered);
        EXPECT_EQ(window.msaaSamples, expected.samples) << msaaModeName(mode);
        EXPECT_EQ(gpu->logLines.size(), expected.warning.empty() ? 0u : 1u) << msaaModeName(mode);
        expectTargetsMatch(window);
        EXPECT_TRUE(gpu->presentFrame());
        EXPECT_TRUE(gpu->presentFrame());
    }
    // Mesa's software driver offers 1 and 4 samples for colour.
    if (offered == (VK_SAMPLE_COUNT_1_BIT | VK_SAMPLE_COUNT_4_BIT)) {
        EXPECT_EQ(window.msaaSamples, 4);
        EXPECT_EQ(gpu->logLines, std::vector<std::string>{"[warning] Requested MSAA 16x is unavailable; using 4x"});
    }
}

TEST_F(VulkanWindowGpu, FullscreenToggleRoundTripsThePlacement)
{
    VulkanWindow& window = gpu->window;
    WindowPlacement placement;
    gpu->logLines.clear();
    glfwSetWindowPos(window.window, 40, 30);
    glfwPollEvents();
    window.toggleFullscreen(placement, gpu->logger());
    ASSERT_EQ(gpu->logLines.size(), 1u);
    // A failed toggle shows only in the placement, still not fullscreen, and in the log line.
    if (!placement.fullscreen) {
        // No primary monitor: nothing changes and nothing is rebuilt.
        EXPECT_EQ(gpu->logLines[0], "[warning] Fullscreen toggle failed: no primary monitor");
        EXPECT_FALSE(window.swapchainRebuildNeeded);
        GTEST_SKIP() << "the display has no primary monitor";
    }
    EXPECT_EQ(gpu->logLines[0], "[info] Fullscreen enabled (Alt+Enter to restore)");
    EXPECT_TRUE(window.swapchainRebuildNeeded);
    // The placement keeps the size from before the switch, not the monitor's, since the way back
    // depends on it.
    EXPECT_EQ(placement.windowedWidth, 320);
    EXPECT_EQ(placement.windowedHeight, 240);
    EXPECT_FALSE(placement.maximized);
    // This frame comes while a rebuild is still due and its result is left unchecked; the next one
    // has to succeed.
    gpu->presentFrame();
    EXPECT_TRUE(gpu->presentFrame());
    const GLFWvidmode* mode = glfwGetVideoMode(glfwGetPrimaryMonitor());
    EXPECT_EQ(window.imguiWindow.Width, mode->width);

    window.toggleFullscreen(placement, gpu->logger());
    EXPECT_FALSE(placement.fullscreen);
    EXPECT_EQ(gpu->logLines.back(), "[info] Windowed mode restored (Alt+Enter for fullscreen)");
    EXPECT_TRUE(window.swapchainRebuildNeeded);
    gpu->resizeTo(320, 240);
    EXPECT_TRUE(gpu->presentFrame());
    EXPECT_EQ(window.imguiWindow.Width, 320);
    EXPECT_EQ(window.imguiWindow.Height, 240);
}

// A window larger than the screen, or kept from a larger screen for its return from fullscreen, is
// fitted to the primary monitor's work area (the test display's window system draws no frame).
TEST_F(VulkanWindowGpu, AWindowLargerThanTheScreenIsFittedToIt)
{
    GLFWwindow* window = gpu->window.window;
    const MonitorRect area = primaryMonitorWorkArea();
    if (area.width < 1 || area.height < 1) GTEST_SKIP() << "the display has no primary monitor";
    // Reads the content area, without any frame, after several rounds of event polling, because
    // the window system applies moves and resizes asynchronously.
    const auto clientRect = [&] {
        MonitorRect rect;
        for (int attempt = 0; attempt < 20; ++attempt)
            glfwPollEvents();
        glfwGetWindowPos(window, &rect.x, &rect.y);
        glfwGetWindowSize(window, &rect.width, &rect.height);
        return rect;
    };

    // Too large on both axes and also shifted, so the fit has to cut the size and move the window
    // to the area's origin. The returned rectangle and the window's real one are checked
    // separately.
    gpu->resizeTo(area.width + 640, area.height + 360);
    glfwSetWindowPos(window, area.x + 200, area.y + 100);
    const MonitorRect fitted = fitWindowToScreen(window);
    EXPECT_EQ(fitted, area);
    EXPECT_EQ(clientRect(), area);

    gpu->resizeTo(320, 240);
    glfwSetWindowPos(window, area.x + 40, area.y + 30);
    // Compared with the place the window really reached, not the one requested.
    const MonitorRect small = clientRect();
    EXPECT_EQ(fitWindowToScreen(window), small); // a window that fits stays where it is

    WindowPlacement placement;
    gpu->window.toggleFullscreen(placement, gpu->logger());
    ASSERT_TRUE(placement.fullscreen);
    // Written only once the window is fullscreen, because entering fullscreen stores the current
    // windowed size here and would overwrite these values. A work area 1280 wide gives a kept
    // width of 1920.
    placement.windowX = area.x + 300;
    placement.windowY = area.y + 200;
    placement.windowedWidth = area.width * 3 / 2;
    placement.windowedHeight = area.height * 3 / 2;
    gpu->window.toggleFullscreen(placement, gpu->logger());
    ASSERT_FALSE(placement.fullscreen);
    EXPECT_EQ(clientRect(), area);
    EXPECT_EQ(placement.windowedWidth, area.width * 3 / 2); // the kept size stays as it was
}

TEST_F(VulkanWindowGpu, DestroyRunsTwiceAndClearsEverything)
{
    VulkanWindow& window = gpu->window;
    GuiSettings settings;
    initializeImGuiContext(window, settings, KAVRO_SOURCE_DIR, true, gpu->logger());
    EXPECT_TRUE(gpu->presentFrame());
    window.destroy();
    // The second call finds null handles and lowered flags, and has to leave them that way.
    window.destroy();
    EXPECT_EQ(window.window, nullptr);
    EXPECT_EQ(window.instance, VK_NULL_HANDLE);
    EXPECT_EQ(window.device, VK_NULL_HANDLE);
    EXPECT_EQ(window.surface, VK_NULL_HANDLE);
    EXPECT_EQ(window.descriptorPool, VK_NULL_HANDLE);
    EXPECT_EQ(window.imguiWindow.Swapchain, VK_NULL_HANDLE);
    EXPECT_FALSE(window.renderTargetsCreated || window.imguiContextCreated || window.imguiGlfwInitialized ||
                 window.imguiVulkanInitialized || window.glfwInitialized);
    EXPECT_EQ(ImGui::GetCurrentContext(), nullptr);
}

// Opens the window with four samples from the start, so the GUI backends are first set up against
// a multisampled pass.
class VulkanWindowGuiGpu : public GpuWindowFixture {
protected:
    GpuWindowOptions options() const override
    {
        GpuWindowOptions multisampled;
        multisampled.msaa = MsaaMode::X4;
        return multisampled;
    }
};

// Draws a square of pure green with the GUI backends into the multisampled pass.
FrameReadback drawGuiSquare(GpuWindow& gpu)
{
    // Both backends start their frame before ImGui::NewFrame, which uses the input and display
    // size they supply.
    ImGui_ImplVulkan_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    ImGui::GetForegroundDrawList()->AddRectFilled(ImVec2(10, 10), ImVec2(60, 60), IM_COL32(0, 255, 0, 255));
    // Render closes the frame and builds the draw data that the callback below records, so it has
    // to come before the read-back.
    ImGui::Render();
    return gpu.readBackFrame([](VkCommandBuffer cmd) { ImGui_ImplVulkan_RenderDrawData(ImGui::GetDrawData(), cmd); });
}

TEST_F(VulkanWindowGuiGpu, GuiBackendsDrawIntoTheWindowsPassAcrossAnMsaaChange)
{
    VulkanWindow& window = gpu->window;
    ASSERT_EQ(window.msaaSamples, 4);
    const float clear[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    std::copy(std::begin(clear), std::end(clear), window.clearColor);
    GuiSettings settings;
    gpu->logLines.clear();
    initializeImGuiContext(window, settings, KAVRO_SOURCE_DIR, false, gpu->logger());
    // The streamed message is evaluated only when the check fails, and then the log has at least
    // one line for front() to return.
    EXPECT_TRUE(gpu->logLines.empty()) << gpu->logLines.front();
    EXPECT_NE(monoFont(), nullptr);

    FrameReadback frame = drawGuiSquare(*gpu);
    // The square spans 10 to 60 on both axes, so 30 is well inside it and 100 well outside.
    expectNear(frame.pixel(30, 30), {0, 255, 0, 255}, "inside the square");
    expectNear(frame.pixel(100, 100), {0, 0, 0, 255}, "outside the square");

    // The runtime's MSAA switch: backends down, new sample count, backends up again.
    window.shutdownImGuiVulkan();
    // A pipeline's sample count has to match the pass it draws in, so the backend's pipeline for
    // four samples cannot outlive this change.
    window.changeMsaa(MsaaMode::None, gpu->logger());
    window.initImGuiVulkan();
    frame = drawGuiSquare(*gpu);
    expectNear(frame.pixel(30, 30), {0, 255, 0, 255}, "inside the square without multisampling");
}

} // namespace
} // namespace kavro_engine::test

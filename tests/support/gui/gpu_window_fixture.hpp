#pragma once

// The one window fixture of the window and GPU tests: a VulkanWindow opened the way the runtime
// opens it (GLFW window without a client API, device, sample count, surface and swapchain) under the
// display the test run provides (Xvfb, Mesa's lavapipe through VK_ICD_FILENAMES; see
// scripts/test.sh), with frames presented for real and frames read back as RGBA.
//
//     class MyGpuTest : public GpuWindowFixture {};
//     TEST_F(MyGpuTest, ClearsToTheWindowColour)
//     {
//         FrameReadback frame = gpu->readBackFrame([&](VkCommandBuffer cmd) { /* draw */ });
//         EXPECT_EQ(frame.pixel(0, 0)[3], 255);
//     }
//
// Pipelines are built for gpu->window.imguiWindow.RenderPass with gpu->window.msaaSamples samples;
// the extent is imguiWindow.Width x imguiWindow.Height. Recorders inside the pass set their own
// viewport and scissor.

#include "window/vulkan_window.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace kavro_engine::test {

using PassRecorder = std::function<void(VkCommandBuffer)>;

struct GpuWindowOptions {
    int width = 320;
    int height = 240;
    MsaaMode msaa = MsaaMode::None;
    const char* title = "KavroEngine test";
};

// A frame in RGBA8, rows top to bottom, width x 4 bytes a row.
struct FrameReadback {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;

    std::array<uint8_t, 4> pixel(int x, int y) const;
};

class GpuWindow {
public:
    // Throws std::runtime_error when GLFW, the window or any Vulkan step fails.
    explicit GpuWindow(GpuWindowOptions options = {});
    ~GpuWindow();
    GpuWindow(const GpuWindow&) = delete;
    GpuWindow& operator=(const GpuWindow&) = delete;

    VulkanWindow window;
    std::vector<std::string> logLines; // what the window logged through logger(), as the Log shows it

    // A log callback that appends to logLines.
    WindowLog logger();

    // One real frame: handleResize, beginFrame, before (outside the pass), the window's render pass
    // on the acquired image's framebuffer cleared with clearColor, inside, submitFrame, present.
    // False when no image could be acquired (the swapchain then needs a rebuild).
    bool presentFrame(const PassRecorder& inside = {}, const PassRecorder& before = {});

    // The same recording with the window's render pass, image 0's depth and multisampled targets,
    // and in place of the swapchain image a capture image of its format and size (the swapchain's
    // images are colour attachments only and cannot be copied from), read back as RGBA. Waits for
    // the device before and after; nothing is presented.
    FrameReadback readBackFrame(const PassRecorder& inside = {}, const PassRecorder& before = {});

    // Sets the window's size and waits (at most about a second) until GLFW reports the new
    // framebuffer size.
    void resizeTo(int width, int height);
};

// Opens a GpuWindow with options() before each test and destroys it after.
class GpuWindowFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual GpuWindowOptions options() const { return {}; }

    std::unique_ptr<GpuWindow> gpu;
};

} // namespace kavro_engine::test

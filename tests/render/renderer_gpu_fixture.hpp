#pragma once

// The renderer's GPU tests on the shared window fixture: a KavroRenderer initialised with the
// window's instance, device, main render pass, colour format, sample count and frame slots, and
// the compiled shaders the build puts beside the test programs.

#include "platform/executable_path.hpp"
#include "render/kavro_renderer.hpp"
#include "support/vulkan_library_pins.hpp"

#include "support/gui/gpu_window_fixture.hpp"

#include <filesystem>
#include <functional>

namespace kavro_engine::test {

inline std::filesystem::path testShaderDirectory()
{
    return executableFolder() / "shaders";
}

class RendererGpuTest : public GpuWindowFixture {
protected:
    void SetUp() override
    {
        // Mesa's software driver keeps compiled-shader state in its own statics; once the loader
        // unloads it with the test's instance that state would be reported as leaked. Pinning the
        // driver keeps it reachable (a no-op on other drivers).
        test::pinVulkanLibraries();
        GpuWindowFixture::SetUp();
    }

    void initializeRenderer(KavroRenderer& renderer, const std::filesystem::path& shaders = testShaderDirectory())
    {
        VulkanWindow& w = gpu->window;
        renderer.initialize(RendererSetup{w.instance, w.physicalDevice, w.device, w.allocator, w.imguiWindow.RenderPass,
                                          w.imguiWindow.SurfaceFormat.format, static_cast<uint32_t>(w.msaaSamples),
                                          shaders, w.imguiWindow.ImageCount});
    }

    // Records work outside the render pass into one real frame and waits for it to finish.
    void recordFrame(const std::function<void(VkCommandBuffer)>& before)
    {
        ASSERT_TRUE(gpu->presentFrame({}, before));
        gpu->window.waitIdle();
    }
};

} // namespace kavro_engine::test

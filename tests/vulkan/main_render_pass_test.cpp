// The main render pass's description: its attachments, and that the window's pass and the scene
// layer's pass stay compatible.

#include "vulkan/main_render_pass.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace kavro_engine {
namespace {

// Vulkan's compatibility rule for two single-subpass passes: identical apart from the attachments'
// layouts and load and store operations.
bool compatible(const MainRenderPassDescription& a, const MainRenderPassDescription& b)
{
    // The sizes must match before the loop, which indexes both lists with one counter.
    if (a.attachments.size() != b.attachments.size() || a.multisampled != b.multisampled) return false;
    // Load and store operations and layouts are left out on purpose, since compatible passes may
    // differ in them.
    for (size_t i = 0; i < a.attachments.size(); ++i) {
        if (a.attachments[i].format != b.attachments[i].format) return false;
        if (a.attachments[i].samples != b.attachments[i].samples) return false;
        if (a.attachments[i].flags != b.attachments[i].flags) return false;
    }
    // Only the attachment index counts here; the layout in a reference may differ between
    // compatible passes.
    auto sameReference = [](VkAttachmentReference x, VkAttachmentReference y) { return x.attachment == y.attachment; };
    if (!sameReference(a.colorReference, b.colorReference) || !sameReference(a.depthReference, b.depthReference))
        return false;
    // The resolve reference matters only with multisampling. Checking one side is enough, because
    // the flags were found equal above.
    if (a.multisampled && !sameReference(a.resolveReference, b.resolveReference)) return false;
    const VkSubpassDependency& x = a.dependency;
    const VkSubpassDependency& y = b.dependency;
    // The subpass dependency has to match field by field, access and stage masks included.
    return x.srcSubpass == y.srcSubpass && x.dstSubpass == y.dstSubpass && x.srcStageMask == y.srcStageMask &&
           x.dstStageMask == y.dstStageMask && x.srcAccessMask == y.srcAccessMask &&
           x.dstAccessMask == y.dstAccessMask && x.dependencyFlags == y.dependencyFlags;
}

constexpr VkFormat kColor = VK_FORMAT_B8G8R8A8_UNORM;
constexpr VkFormat kDepth = VK_FORMAT_D32_SFLOAT;

// The two descriptions are built from the same arguments except the final layout: presentation for
// the window, colour attachment for the scene layer. Compatibility lets one set of pipelines draw
// in both.
TEST(MainRenderPass, WindowAndSceneLayerPassesAreCompatible)
{
    for (uint32_t samples : {1u, 4u, 8u, 16u}) {
        const MainRenderPassDescription window =
            describeMainRenderPass(kColor, kDepth, samples, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
        const MainRenderPassDescription layer =
            describeMainRenderPass(kColor, kDepth, samples, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
        EXPECT_TRUE(compatible(window, layer)) << samples;
        // A different sample count is another pass: the pipelines are rebuilt for it.
        const uint32_t other = samples == 1 ? 4u : 1u;
        // One sample is compared with 4, and 4, 8 and 16 with 1, so the attachment count differs
        // as well as the sample count: 2 against 3.
        EXPECT_FALSE(compatible(window, describeMainRenderPass(kColor, kDepth, other, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR)))
            << samples;
    }
}

TEST(MainRenderPass, AttachmentsFollowTheSampleCount)
{
    const MainRenderPassDescription single = describeMainRenderPass(kColor, kDepth, 1, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    // ASSERT rather than EXPECT, so a wrong count ends the test before the indexing below reads
    // past the list. Without multisampling the order is colour 0, depth 1.
    ASSERT_EQ(single.attachments.size(), 2u);
    EXPECT_FALSE(single.multisampled);
    EXPECT_EQ(single.attachments[0].samples, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_EQ(single.attachments[0].storeOp, VK_ATTACHMENT_STORE_OP_STORE);
    EXPECT_EQ(single.attachments[0].finalLayout, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR);
    EXPECT_EQ(single.depthReference.attachment, 1u);

    const MainRenderPassDescription multi =
        describeMainRenderPass(kColor, kDepth, 4, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    // Multisampling puts the resolve target between the two: multisampled colour 0, resolve 1,
    // depth 2. The depth index therefore moves from 1 to 2.
    ASSERT_EQ(multi.attachments.size(), 3u);
    EXPECT_TRUE(multi.multisampled);
    // The multisampled colour is not kept; the single-sampled resolve is the picture.
    EXPECT_EQ(multi.attachments[0].samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(multi.attachments[0].storeOp, VK_ATTACHMENT_STORE_OP_DONT_CARE);
    EXPECT_EQ(multi.attachments[1].samples, VK_SAMPLE_COUNT_1_BIT);
    EXPECT_EQ(multi.attachments[1].storeOp, VK_ATTACHMENT_STORE_OP_STORE);
    // The requested final layout lands on the resolve attachment, whereas with one sample it lands
    // on the colour attachment itself.
    EXPECT_EQ(multi.attachments[1].finalLayout, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL);
    EXPECT_EQ(multi.attachments[2].samples, VK_SAMPLE_COUNT_4_BIT);
    EXPECT_EQ(multi.attachments[2].format, kDepth);
    EXPECT_EQ(multi.resolveReference.attachment, 1u);
    EXPECT_EQ(multi.depthReference.attachment, 2u);

    // Vulkan has no sample-count bit for 3, so the description is refused with an exception.
    EXPECT_THROW(describeMainRenderPass(kColor, kDepth, 3, VK_IMAGE_LAYOUT_PRESENT_SRC_KHR), std::runtime_error);
}

} // namespace
} // namespace kavro_engine

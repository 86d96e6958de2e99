// The window's drawing path from QUORRIN_RENDERER, the GPU device and the OpenGL driver's name.
#include <gtest/gtest.h>

#include "platform/Renderer.h"

using stage::RenderPath;

namespace {

// Runs a table of inputs through the choice of drawing path and compares the path, then checks the
// wording of the reason. Each row gives the forced value, whether a GPU device exists and the
// driver's name, and the path expected from them. The choice depends on its arguments alone, so no
// window or graphics driver is needed.
struct Case {
    const char* forced;                            // QUORRIN_RENDERER, null when unset
    bool gpuDevice;
    const char* driver;                            // GL_RENDERER, "" when none
    RenderPath expected;
};

// The rows fix an order of precedence: a known forced value wins even without a GPU device, then a
// lack of device or driver name gives software, and only then does the name decide. An empty or
// unknown forced value counts as unset. Names match in part and in either case, as the row with
// llvmpipe inside zink's brackets shows.
const Case kCases[] = {
    // Hardware drivers: accelerated.
    {nullptr, true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", RenderPath::Accelerated},
    {nullptr, true, "AMD Radeon RX 580 Series (polaris10, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", RenderPath::Accelerated},
    {nullptr, true, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", RenderPath::Accelerated},
    {nullptr, true, "virgl (Intel(R) Xe Graphics)", RenderPath::Accelerated},
    {nullptr, true, "Apple M1", RenderPath::Accelerated},
    {"", true, "Mesa Intel(R) HD Graphics 4000 (IVB GT2)", RenderPath::Accelerated},
    {"no-such-path", true, "NVIDIA GeForce RTX 3070/PCIe/SSE2", RenderPath::Accelerated},
    // Software rasterisers, whatever the case of the name: software.
    {nullptr, true, "llvmpipe (LLVM 15.0.6, 256 bits)", RenderPath::Software},
    {nullptr, true, "LLVMPIPE (LLVM 11.0.1, 128 bits)", RenderPath::Software},
    {nullptr, true, "softpipe", RenderPath::Software},
    {nullptr, true, "Mesa DRI swrast", RenderPath::Software},
    {nullptr, true, "Software Rasterizer", RenderPath::Software},
    {nullptr, true, "zink (llvmpipe (LLVM 15.0.6, 256 bits))", RenderPath::Software},
    // No driver, or no GPU at all (the driver is then never asked).
    {nullptr, true, "", RenderPath::Software},
    {nullptr, false, "", RenderPath::Software},
    // QUORRIN_RENDERER forces either way.
    {"software", true, "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", RenderPath::Software},
    {"SOFTWARE", true, "NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", RenderPath::Software},
    {"gpu", true, "llvmpipe (LLVM 15.0.6, 256 bits)", RenderPath::Accelerated},
    {"gpu", false, "", RenderPath::Accelerated},
    {"accelerated", false, "", RenderPath::Accelerated},
};

TEST(RenderChoiceTest, PathForEachDriver) {
    for (const Case& c : kCases) {
        const stage::RenderChoice choice = stage::chooseRenderPath(c.forced, c.gpuDevice, c.driver);
        // A null forced value is replaced before printing, because streaming a null C string is
        // not allowed.
        EXPECT_EQ(choice.path, c.expected) << "forced " << (c.forced ? c.forced : "(unset)") << ", GPU device "
                                           << c.gpuDevice << ", driver \"" << c.driver << "\"";
        // A reason is due on both paths, not only when software is chosen.
        EXPECT_FALSE(choice.reason.empty()) << c.driver;
    }
}

TEST(RenderChoiceTest, ReasonNamesTheDriverOrTheForce) {
    EXPECT_NE(stage::chooseRenderPath(nullptr, true, "softpipe").reason.find("softpipe"), std::string::npos);
    // The driver name is empty here, so the text can only come from the forced value.
    EXPECT_NE(stage::chooseRenderPath("gpu", true, "").reason.find("QUORRIN_RENDERER=gpu"), std::string::npos);
    EXPECT_EQ(stage::chooseRenderPath(nullptr, false, "").reason, "no GPU device");
}

}  // namespace

/*
 * Checks IsProcessorRasteriser on renderer strings. Processor-based Mesa renderers and a missing
 * string count as processor rasterisers. Hardware drivers, including one whose name begins with
 * Mesa, do not.
 */
#include "render_backend.hpp"

#include <gtest/gtest.h>

namespace halvane::host {
namespace {

TEST(IsProcessorRasteriser, NamesMesasProcessorDriversAndNothingElse) {
    struct Case {
        const char* renderer;
        bool processor;
    };
    for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                          Case{"Software Rasterizer", true}, Case{nullptr, true},
                          Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                          Case{"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6, DRM 3.49)", false},
                          Case{"NVIDIA GeForce RTX 3060/PCIe/SSE2", false}}) {
        // A null renderer is printed as "(none)".
        EXPECT_EQ(IsProcessorRasteriser(c.renderer), c.processor) << (c.renderer ? c.renderer : "(none)");
    }
}

}  // namespace
}  // namespace halvane::host

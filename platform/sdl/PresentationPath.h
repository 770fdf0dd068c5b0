#pragma once

#include <string_view>

namespace tk::platform {

// How the window's pictures reach the screen. Through the GPU when the
// machine has one; where its only GL is a software rasteriser, drawing
// through it would pay for a general shader compiler (its code pages and
// its CPU) to do what the toolkit's own rasteriser does faster, so the CPU
// draws and the picture goes straight into the window's surface.
enum class PresentationPath { GPU, CPU };

// The choice, from what the environment says: `override` is ZIMBLE_RENDERER
// ("gpu" or "cpu" wins; anything else is ignored), `alwaysSoftware` is
// LIBGL_ALWAYS_SOFTWARE, `galliumDriver` is GALLIUM_DRIVER, and
// `hasRenderNode` whether a GPU render node can be opened.
PresentationPath choosePresentationPath(std::string_view override, std::string_view alwaysSoftware,
                                        std::string_view galliumDriver, bool hasRenderNode);

// The choice for this process, read from its environment and /dev/dri
// without loading any GL driver.
PresentationPath presentationPathHere();

}  // namespace tk::platform

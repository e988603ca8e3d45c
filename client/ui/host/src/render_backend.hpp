#pragma once

namespace halvane::host {

// Picks how Qt Quick draws the window; call after the application object exists and before the
// first window. A graphics driver that rasterises on the processor (a virtual display, a machine
// without a GPU driver) repaints the whole window on every frame of an animation, which keeps the
// main screen's glow and floating shapes at more than a core. Qt Quick's own software renderer
// repaints only what changed, so it takes over there. QT_QUICK_BACKEND and QSG_RHI_BACKEND still
// decide when they are set.
void ChooseRenderBackend();

// Whether an OpenGL renderer string names a rasteriser that runs on the processor.
bool IsProcessorRasteriser(const char* renderer);

}  // namespace halvane::host

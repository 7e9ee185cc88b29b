#pragma once
// The driver capabilities the renderer reads: those of the display device's last driver check,
// or a set a test installs to drive the shaders on the GL recorder. Main thread only.

#include "platformSDL/glCapabilities.h"

// The set in use.
const GLCapabilities& gfxCaps();
// Makes the set the one in use; null puts the display device's back. It must outlive its use.
void gfxUseCaps(const GLCapabilities* caps);

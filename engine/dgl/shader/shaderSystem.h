#pragma once
// Start-up and shutdown of the shaders' device objects, the shading-mode hint and the
// shader console functions. Main thread only.

#include <cstdint>

// After the driver check: toon shaders, the vendor's polygon-offset quirk, the fixed-function
// shader's texture, the device-event entry and the shading mode. False when the toon shaders
// cannot start (the video start-up then fails).
bool initShaders();
// Removes the device-event entry and releases the shaders' device objects.
void shutdownShaders();

// 0 fixed-function toon shading, 1 ARB program toon shading.
std::int32_t getShadingMode();
// True for 0, and for 1 when the ARB program toon shader initialised.
bool isShadingModeSupported(std::int32_t mode);
bool getMissingShaderMarking();

#pragma once
// The list of parts with device objects of their own (shaders, mesh buffers, the Flash
// player): around a change of display device or mode every entry's release callback runs
// before the textures are dropped, and every restore callback after they are rebuilt, both
// in list order. Main thread only; a callback may be null.

#include <cstdint>

using DeviceEventCallback = void (*)(void* user);

// Returns the entry's position, which stays valid until it is unregistered.
std::int32_t registerDeviceEventCallback(DeviceEventCallback restore, DeviceEventCallback release, void* user);
// Unknown positions are ignored.
void unregisterDeviceEventCallback(std::int32_t position);
void runDeviceReleaseCallbacks();
void runDeviceRestoreCallbacks();
// Live entries.
std::int32_t getDeviceEventCallbackCount();

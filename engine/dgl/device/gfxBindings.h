#pragma once
// The device's cached GL buffer bindings, shared by its drawing and buffer code (not for
// other layers): each call reaches GL only when the binding changes.

#include <cstdint>

void gfxBindArrayBuffer(std::uint32_t name);
void gfxBindElementBuffer(std::uint32_t name);

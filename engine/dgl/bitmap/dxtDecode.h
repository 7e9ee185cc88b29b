#pragma once
// Decodes DXT1 and DXT5 (S3TC) blocks of level 0 into RGBA bytes. Reads never pass the given
// byte count; blocks missing from it decode as opaque black.

#include <cstddef>
#include <cstdint>
#include <vector>

// RGBA, top row first, width x height pixels (sides of 0 give an empty result).
std::vector<std::uint8_t> decodeDxt(const std::uint8_t* blocks, std::size_t bytes, std::uint32_t width,
                                    std::uint32_t height, bool dxt5);

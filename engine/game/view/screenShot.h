#pragma once
// Screenshots: the GUI area of the window written as one PNG or JPEG, and a panorama series
// that turns the control object about the vertical axis, renders a frame per step and
// writes each as "FILE-N.png".
//
// Main thread only, with the canvas's GL context current. Files are written whole (a
// temporary file renamed into place) or not at all: a file that cannot be made prints
// "Failed to open file '...'." and nothing is written.

#include <cstdint>

// The most images one panorama writes.
inline constexpr std::int32_t kMaxPanoramaImages = 1024;

// JPEG when format is exactly "JPEG", otherwise PNG. False when nothing was written.
bool takeScreenShot(const char* file, const char* format);
// count images at (i - count / 2) steps of 0.75 field of view each; nothing without a camera
// query whose object is a scene object. The object keeps the last step's transform. The
// number of images written.
std::int32_t takePanoramaScreenShot(const char* file, std::int32_t count);

#pragma once
// GPalette: the 256-colour palette of Palettized bitmaps. It travels inside ".dbm" files as a
// small record and can be read from and written to Windows RIFF palette files. Plain data;
// not thread-safe. Every read and write answers false once its stream fails; a RIFF file of
// another kind is refused.

#include "math/mColor.h"

#include <array>
#include <cstdint>

class Stream;

class GPalette {
public:
   enum PaletteType : std::uint32_t { RGB = 0 };
   static constexpr int kColorCount = 256;

   GPalette() = default;
   GPalette(const GPalette&) = default;
   GPalette& operator=(const GPalette&) = default;
   virtual ~GPalette() = default;

   // The record inside bitmap files (version, type, 256 colours); false on a stream failure.
   bool read(Stream& stream);
   bool write(Stream& stream) const;

   // A RIFF "PAL " file; every alpha byte is read as 0. False on another kind of file or a
   // stream failure.
   bool readMSPalette(Stream& stream);
   bool writeMSPalette(Stream& stream) const;
   // The same on a plain file, opened for the call and closed afterwards.
   bool readMSPalette(const char* path);
   bool writeMSPalette(const char* path) const;

   std::uint32_t paletteType = RGB;
   std::array<ColorI, kColorCount> colors{};
};

/*
 * Expands compressed 4x4 blocks into an RGBA image, walking the blocks row by row. The colour half
 * of a block becomes a four-entry palette and sixteen 2-bit indices. A DXT5 block has eight bytes
 * of alpha in front of that half, and they are decoded second because the colour step writes alpha
 * too. Texels outside the image are dropped, and the output starts as opaque black, so running out
 * of blocks still leaves defined pixels.
 */
#include "dgl/bitmap/dxtDecode.h"

#include <array>

namespace {

// The top bits are repeated in the low ones so that the ends of the range stay exact: red 31
// becomes 248 | 7 = 255, and 0 stays 0.
std::array<std::uint8_t, 3> expand565(std::uint16_t c)
{
   const std::uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
   return {std::uint8_t((r << 3) | (r >> 2)), std::uint8_t((g << 2) | (g >> 4)), std::uint8_t((b << 3) | (b >> 2))};
}

std::uint16_t le16(const std::uint8_t* p)
{
   return std::uint16_t(p[0] | (p[1] << 8));
}

// The colour half of a block: 16 RGBA texels; fourColour forces the four-colour mode (DXT5).
void decodeColor(const std::uint8_t* b, bool fourColour, std::array<std::array<std::uint8_t, 4>, 16>& out)
{
   const std::uint16_t c0 = le16(b), c1 = le16(b + 2);
   const auto e0 = expand565(c0), e1 = expand565(c1);
   std::array<std::array<std::uint8_t, 4>, 4> palette{};
   palette[0] = {e0[0], e0[1], e0[2], 255};
   palette[1] = {e1[0], e1[1], e1[2], 255};
   // The order of the two raw words selects the mode: c0 > c1 gives two blends at thirds,
   // otherwise there is one midpoint and a transparent black entry.
   if (fourColour || c0 > c1) {
      for (int i = 0; i < 3; ++i) {
         palette[2][i] = std::uint8_t((2 * e0[i] + e1[i]) / 3);
         palette[3][i] = std::uint8_t((e0[i] + 2 * e1[i]) / 3);
      }
      palette[2][3] = palette[3][3] = 255;
   } else {
      for (int i = 0; i < 3; ++i)
         palette[2][i] = std::uint8_t((e0[i] + e1[i]) / 2);
      palette[2][3] = 255;
      palette[3] = {0, 0, 0, 0};
   }
   const std::uint32_t bits = std::uint32_t(b[4]) | (std::uint32_t(b[5]) << 8) | (std::uint32_t(b[6]) << 16) |
                              (std::uint32_t(b[7]) << 24);
   for (int t = 0; t < 16; ++t)
      out[std::size_t(t)] = palette[(bits >> (2 * t)) & 3];
}

void decodeAlpha(const std::uint8_t* b, std::array<std::array<std::uint8_t, 4>, 16>& out)
{
   const std::uint32_t a0 = b[0], a1 = b[1];
   std::array<std::uint8_t, 8> a{std::uint8_t(a0), std::uint8_t(a1)};
   // With a0 = 255 and a1 = 0 the first of six blends is 6 * 255 / 7 = 218. When a0 <= a1 only
   // four blends are made, which leaves room for an exact 0 and 255.
   if (a0 > a1) {
      for (std::uint32_t i = 1; i < 7; ++i)
         a[i + 1] = std::uint8_t(((7 - i) * a0 + i * a1) / 7);
   } else {
      for (std::uint32_t i = 1; i < 5; ++i)
         a[i + 1] = std::uint8_t(((5 - i) * a0 + i * a1) / 5);
      a[6] = 0;
      a[7] = 255;
   }
   // Sixteen 3-bit indices fill these 48 bits, and some cross a byte boundary, hence the single
   // integer.
   std::uint64_t bits = 0;
   for (int i = 0; i < 6; ++i)
      bits |= std::uint64_t(b[2 + i]) << (8 * i);
   for (int t = 0; t < 16; ++t)
      out[std::size_t(t)][3] = a[(bits >> (3 * t)) & 7];
}

} // namespace

std::vector<std::uint8_t> decodeDxt(const std::uint8_t* blocks, std::size_t bytes, std::uint32_t width,
                                    std::uint32_t height, bool dxt5)
{
   std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4, 0);
   for (std::size_t i = 3; i < rgba.size(); i += 4)
      rgba[i] = 255;
   const std::size_t blockBytes = dxt5 ? 16 : 8;
   // Rounding up covers partial blocks: a width of 5 needs 2 blocks, and 3 columns of the second
   // are dropped.
   const std::uint32_t across = (width + 3) / 4, down = (height + 3) / 4;
   std::array<std::array<std::uint8_t, 4>, 16> texels{};
   for (std::uint32_t by = 0; by < down; ++by)
      for (std::uint32_t bx = 0; bx < across; ++bx) {
         const std::size_t at = (std::size_t(by) * across + bx) * blockBytes;
         if (!blocks || at + blockBytes > bytes)
            return rgba;
         const std::uint8_t* b = blocks + at;
         decodeColor(dxt5 ? b + 8 : b, dxt5, texels);
         if (dxt5)
            decodeAlpha(b, texels);
         for (std::uint32_t ty = 0; ty < 4; ++ty)
            for (std::uint32_t tx = 0; tx < 4; ++tx) {
               const std::uint32_t x = bx * 4 + tx, y = by * 4 + ty;
               if (x >= width || y >= height)
                  continue;
               const auto& t = texels[ty * 4 + tx];
               std::uint8_t* p = &rgba[(std::size_t(y) * width + x) * 4];
               p[0] = t[0];
               p[1] = t[1];
               p[2] = t[2];
               p[3] = t[3];
            }
      }
   return rgba;
}

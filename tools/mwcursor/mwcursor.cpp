// mwcursor OUT.png: draws the sample's mouse cursor, a 32 x 32 RGBA arrow pointing up and left
// with its tip at (1, 1): a light fill inside a dark one-pixel outline, transparent around it.
// Each pixel is sampled at four points inside it, so the slanted edges come out smooth.
#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "toolKit.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const ToolKit::Tool kTool("mwcursor", "mwcursor OUT.png");
constexpr std::uint32_t kSide = 32;

struct Point {
   float x, y;
};

// The arrow's outline, clockwise from the tip.
constexpr std::array<Point, 7> kArrow{{{1, 1}, {1, 24}, {7, 18.5f}, {11.5f, 28}, {15, 26.5f}, {10.5f, 17}, {18, 17}}};

bool inside(const Point& p)
{
   bool in = false;
   for (std::size_t i = 0, j = kArrow.size() - 1; i < kArrow.size(); j = i++) {
      const Point& a = kArrow[i];
      const Point& b = kArrow[j];
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
         in = !in;
   }
   return in;
}

// Coverage 0..4 of the pixel whose corner is (x, y), with the shape grown by grow pixels.
int coverage(float x, float y, float grow)
{
   int hits = 0;
   for (const Point& offset : {Point{0.25f, 0.25f}, Point{0.75f, 0.25f}, Point{0.25f, 0.75f}, Point{0.75f, 0.75f}}) {
      const Point p{x + offset.x, y + offset.y};
      bool any = inside(p);
      for (const Point& d : {Point{grow, 0}, Point{-grow, 0}, Point{0, grow}, Point{0, -grow}})
         any = any || (grow > 0.0f && inside(Point{p.x + d.x, p.y + d.y}));
      hits += any ? 1 : 0;
   }
   return hits;
}

} // namespace

int main(int argc, char** argv)
{
   if (ToolKit::Tool::wantsHelp(argc, argv))
      return kTool.help();
   if (argc != 2)
      return kTool.usageError(argc < 2 ? "no output given" : "too many arguments");
   if (argv[1][0] == '-')
      return kTool.usageError(std::string("unknown option ") + argv[1]);
   std::unique_ptr<GBitmap> image(new GBitmap(kSide, kSide, false, GBitmap::RGBA));
   std::uint8_t* bits = image->getBits();
   for (std::uint32_t y = 0; y < kSide; ++y)
      for (std::uint32_t x = 0; x < kSide; ++x) {
         const int fill = coverage(float(x), float(y), 0.0f);
         const int outline = coverage(float(x), float(y), 1.0f);
         std::uint8_t* p = bits + (std::size_t(y) * kSide + x) * 4;
         // Inside: light; the ring the grown shape adds: dark; outside: clear.
         const std::uint8_t light = 245, dark = 20;
         const int shade = outline == 0 ? 0 : (fill * light + (outline - fill) * dark) / outline;
         p[0] = std::uint8_t(shade);
         p[1] = std::uint8_t(shade);
         p[2] = std::uint8_t(shade * 240 / 255);
         p[3] = std::uint8_t(outline * 255 / 4);
      }
   MemStream png;
   if (!image->writePng(png))
      return kTool.fail(argv[1], "the cursor could not be encoded");
   std::string reason;
   if (!ToolKit::writeWhole(argv[1], png.data(), png.getStreamSize(), reason))
      return kTool.fail(argv[1], reason);
   return ToolKit::kOk;
}

// mwguiart OUTDIR: draws the sample's GUI images into OUTDIR/ui/ (PNG, RGBA), the same bytes on
// every run: the main menu's text-button states, the multi-state "Continue" sheet, the emblem,
// the lantern's 4 x 2 animation sheet, the progress ring, the frame's nine-slice image, the
// party's portraits, the chapter strip's arrows (four states) and cards; the options screen's
// check-box bitmap array, the themed button's 36-piece array and the three choice pictures;
// the credits scroll control's 39-piece skin; the sample's title card. Colours are
// flat where the whole-program tests look.
#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "toolKit.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Rgba {
   std::uint8_t r, g, b, a;
};
constexpr Rgba kClear{0, 0, 0, 0};
// Clear: the texture filter blends a piece's rim with its separator, and clear blends invisibly.
constexpr Rgba kSeparator{0, 0, 0, 0};

class Image {
public:
   Image(std::uint32_t w, std::uint32_t h, Rgba fill = kClear) : mW(w), mH(h), mPixels(std::size_t(w) * h, fill) {}
   std::uint32_t width() const { return mW; }
   std::uint32_t height() const { return mH; }
   void set(std::int32_t x, std::int32_t y, Rgba c)
   {
      if (x >= 0 && y >= 0 && std::uint32_t(x) < mW && std::uint32_t(y) < mH)
         mPixels[std::size_t(y) * mW + std::uint32_t(x)] = c;
   }
   void fill(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, Rgba c)
   {
      for (std::int32_t j = y; j < y + h; ++j)
         for (std::int32_t i = x; i < x + w; ++i)
            set(i, j, c);
   }
   // A filled rectangle inside a border of the given thickness.
   void framed(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::int32_t t, Rgba border, Rgba inside)
   {
      fill(x, y, w, h, border);
      fill(x + t, y + t, w - 2 * t, h - 2 * t, inside);
   }
   // Pixels whose centre lies between the radii around (cx, cy).
   void ring(float cx, float cy, float inner, float outer, Rgba c)
   {
      for (std::uint32_t y = 0; y < mH; ++y)
         for (std::uint32_t x = 0; x < mW; ++x) {
            const float d = std::hypot(float(x) + 0.5f - cx, float(y) + 0.5f - cy);
            if (d >= inner && d <= outer)
               set(std::int32_t(x), std::int32_t(y), c);
         }
   }
   void blit(const Image& from, std::int32_t x, std::int32_t y)
   {
      for (std::uint32_t j = 0; j < from.mH; ++j)
         for (std::uint32_t i = 0; i < from.mW; ++i)
            set(x + std::int32_t(i), y + std::int32_t(j), from.mPixels[std::size_t(j) * from.mW + i]);
   }

   // The image as PNG bytes; empty when it cannot be encoded.
   std::vector<std::uint8_t> png() const
   {
      std::unique_ptr<GBitmap> bitmap(new GBitmap(mW, mH, false, GBitmap::RGBA));
      std::uint8_t* bits = bitmap->getBits();
      for (std::size_t i = 0; i < mPixels.size(); ++i) {
         bits[i * 4 + 0] = mPixels[i].r;
         bits[i * 4 + 1] = mPixels[i].g;
         bits[i * 4 + 2] = mPixels[i].b;
         bits[i * 4 + 3] = mPixels[i].a;
      }
      MemStream png;
      if (!bitmap->writePng(png))
         return {};
      return {png.data(), png.data() + png.getStreamSize()};
   }

private:
   std::uint32_t mW, mH;
   std::vector<Rgba> mPixels;
};

// Pieces laid out as the profiles cut them: a separator row above every row and a separator
// column after every piece, rows starting at the left edge.
Image bitmapArray(const std::vector<std::vector<Image>>& rows)
{
   std::uint32_t w = 1, h = 1;
   for (const auto& row : rows) {
      std::uint32_t rw = 0, rh = 0;
      for (const Image& p : row) {
         rw += p.width() + 1;
         rh = std::max(rh, p.height());
      }
      w = std::max(w, rw);
      h += rh + 1;
   }
   Image out(w, h, kSeparator);
   std::int32_t y = 1;
   for (const auto& row : rows) {
      std::int32_t x = 0;
      std::uint32_t rh = 0;
      for (const Image& p : row) {
         out.blit(p, x, y);
         x += std::int32_t(p.width()) + 1;
         rh = std::max(rh, p.height());
      }
      y += std::int32_t(rh) + 1;
   }
   return out;
}

Image textButton(Rgba border, Rgba inside)
{
   Image im(256, 56);
   im.framed(0, 0, 256, 56, 3, border, inside);
   return im;
}

// Six 64-texel rows of 256: background, enabled, hover, active and selected highlights, disabled.
Image continueSheet()
{
   Image im(256, 384);
   im.framed(0, 0, 256, 64, 3, {120, 90, 160, 255}, {60, 40, 90, 255});
   im.framed(0, 64, 256, 64, 3, {230, 230, 210, 255}, kClear);
   im.fill(6, 128 + 6, 244, 52, {255, 220, 90, 90});
   im.fill(6, 192 + 6, 244, 52, {255, 140, 40, 120});
   im.fill(6, 256 + 6, 244, 52, {90, 220, 120, 110});
   im.framed(0, 320, 256, 64, 3, {110, 110, 110, 255}, kClear);
   return im;
}

Image emblem()
{
   Image im(128, 128);
   im.ring(64, 64, 0, 60, {180, 140, 60, 255});
   im.ring(64, 64, 52, 60, {240, 210, 120, 255});
   // A pointer from the centre upwards, so the turn shows.
   im.fill(58, 10, 12, 54, {60, 30, 20, 255});
   im.fill(40, 58, 48, 12, {60, 30, 20, 255});
   return im;
}

// Eight 32 x 48 frames: the lantern's body and a flame that grows and shrinks.
Image lanternSheet()
{
   Image im(128, 96);
   const std::int32_t flame[8] = {8, 10, 12, 14, 12, 10, 8, 6};
   for (std::int32_t f = 0; f < 8; ++f) {
      const std::int32_t x = (f % 4) * 32, y = (f / 4) * 48;
      im.framed(x + 6, y + 8, 20, 34, 2, {70, 60, 50, 255}, {40, 35, 30, 200});
      const std::int32_t s = flame[f];
      im.fill(x + 16 - s / 2, y + 34 - 2 * s, s, 2 * s, {255, std::uint8_t(190 - 6 * s), 60, 255});
      im.fill(x + 12, y + 2, 8, 6, {70, 60, 50, 255});
   }
   return im;
}

Image ring()
{
   Image im(128, 128);
   im.ring(64, 64, 44, 62, {90, 200, 120, 255});
   return im;
}

// Check box pieces: off, on, inactive (also pressed while off), pressed while on.
Image checkBoxArray()
{
   auto box = [](Rgba border, Rgba inside, bool mark) {
      Image im(24, 24);
      im.framed(0, 0, 24, 24, 2, border, inside);
      if (mark)
         im.fill(6, 6, 12, 12, {90, 220, 120, 255});
      return im;
   };
   return bitmapArray({{box({200, 200, 220, 255}, {30, 35, 50, 255}, false),
                        box({200, 200, 220, 255}, {30, 35, 50, 255}, true),
                        box({110, 110, 110, 255}, {60, 60, 60, 255}, false),
                        box({255, 220, 90, 255}, {30, 35, 50, 255}, true)}});
}

// Four states of nine 8 x 8 pieces (corners, edges, middle) for the themed push button:
// normal, pressed, hovered, inactive.
Image themeArray()
{
   const Rgba edges[4] = {{200, 200, 220, 255}, {255, 220, 90, 255}, {255, 240, 160, 255}, {110, 110, 110, 255}};
   const Rgba middles[4] = {{50, 80, 120, 255}, {30, 50, 80, 255}, {70, 120, 180, 255}, {80, 80, 80, 255}};
   std::vector<std::vector<Image>> rows;
   for (int s = 0; s < 4; ++s) {
      std::vector<Image> row;
      for (int p = 0; p < 9; ++p)
         row.emplace_back(8, 8, p == 8 ? middles[s] : edges[s]);
      rows.push_back(std::move(row));
   }
   return bitmapArray(rows);
}

// The menu frame's nine-slice image: 16-texel corners and edges around the middle.
Image frame()
{
   Image im(64, 64, {35, 42, 60, 255});
   const Rgba edge{150, 120, 70, 255}, corner{200, 170, 90, 255};
   im.fill(16, 0, 32, 16, edge);
   im.fill(16, 48, 32, 16, edge);
   im.fill(0, 16, 16, 32, edge);
   im.fill(48, 16, 16, 32, edge);
   for (const auto& [x, y] : {std::pair{0, 0}, std::pair{48, 0}, std::pair{0, 48}, std::pair{48, 48}})
      im.fill(x, y, 16, 16, corner);
   return im;
}

Image portrait(Rgba face, bool lit)
{
   Image im(44, 44);
   im.ring(22, 22, 0, 21, lit ? Rgba{255, 240, 160, 255} : Rgba{200, 200, 220, 255});
   im.ring(22, 22, 0, 18, face);
   im.fill(15, 14, 4, 4, {20, 20, 30, 255});
   im.fill(25, 14, 4, 4, {20, 20, 30, 255});
   return im;
}

// The strip's arrow (drawn as the up arrow): a filled plate with a light triangle.
Image arrow(Rgba plate)
{
   Image im(40, 24, plate);
   for (std::int32_t y = 4; y < 20; ++y) {
      const std::int32_t half = (y - 4) + 1;
      im.fill(20 - half, y, 2 * half, 1, {240, 240, 230, 255});
   }
   return im;
}

// A chapter card: a plate with a darker band along its foot.
Image card(Rgba plate)
{
   Image im(170, 64, plate);
   im.fill(0, 52, 170, 12, {std::uint8_t(plate.r / 2), std::uint8_t(plate.g / 2), std::uint8_t(plate.b / 2), 255});
   return im;
}

// The credits scroll skin: 39 pieces in the order the scroll control reads them, three states
// each (normal, pressed, disabled), one group a row.
Image scrollSkin()
{
   const Rgba arrows[3] = {{120, 120, 160, 255}, {200, 200, 90, 255}, {70, 70, 70, 255}};
   const Rgba tracks[3] = {{40, 45, 60, 255}, {60, 65, 80, 255}, {30, 30, 30, 255}};
   const Rgba thumbs[3] = {{170, 170, 200, 255}, {230, 220, 120, 255}, {90, 90, 90, 255}};
   struct Group {
      std::uint32_t w, h;
      const Rgba* colours;
   };
   const Group groups[12] = {
       {16, 16, arrows}, {16, 16, arrows}, {16, 6, thumbs},  {16, 16, thumbs}, {16, 6, thumbs},  {16, 16, tracks},
       {16, 16, arrows}, {16, 16, arrows}, {6, 16, thumbs},  {16, 16, thumbs}, {6, 16, thumbs},  {16, 16, tracks}};
   std::vector<std::vector<Image>> rows;
   for (const Group& g : groups) {
      std::vector<Image> row;
      for (int s = 0; s < 3; ++s)
         row.emplace_back(g.w, g.h, g.colours[s]);
      rows.push_back(std::move(row));
   }
   // The corner, in three states too: 39 pieces in all.
   rows.push_back({Image(16, 16, {50, 50, 50, 255}), Image(16, 16, {50, 50, 50, 255}), Image(16, 16, {50, 50, 50, 255})});
   return bitmapArray(rows);
}

// The object browser's rows, 16 x 18 each: 0 blank, 1 end connector, 2 tee, 3 to 6 the open
// box (alone, with the line below, above, both), 7 to 10 the closed box the same way, 11 the
// vertical line, 12 the box highlight.
Image treeArray()
{
   constexpr std::int32_t w = 16, h = 18, mid = 8, midY = 9;
   // Opaque in the browser panel's colour: a clear pixel would read as a separator.
   const Rgba back{24, 28, 40, 255}, line{150, 150, 165, 255}, border{210, 210, 220, 255}, inside{40, 45, 60, 255},
              sign{250, 250, 250, 255};
   auto piece = [&](bool up, bool down, bool right) {
      Image im(w, h, back);
      if (up)
         im.fill(mid, 0, 1, midY + 1, line);
      if (down)
         im.fill(mid, midY, 1, h - midY, line);
      if (right)
         im.fill(mid, midY, w - mid, 1, line);
      return im;
   };
   auto box = [&](bool open, bool up, bool down) {
      Image im = piece(up, down, true);
      im.framed(mid - 4, midY - 4, 9, 9, 1, border, inside);
      im.fill(mid - 2, midY, 5, 1, sign);
      if (!open)
         im.fill(mid, midY - 2, 1, 5, sign);
      return im;
   };
   Image highlight(w, h, back);
   highlight.framed(mid - 5, midY - 5, 11, 11, 1, {255, 220, 90, 255}, {80, 90, 120, 255});
   std::vector<Image> row{Image(w, h, back), piece(true, false, true), piece(true, true, true)};
   for (bool open : {true, false}) {
      row.push_back(box(open, false, false));
      row.push_back(box(open, false, true));
      row.push_back(box(open, true, false));
      row.push_back(box(open, true, true));
   }
   row.push_back(piece(true, true, false));
   row.push_back(highlight);
   return bitmapArray({row});
}

// A 16 x 16 icon: a plate of its own colour with a lighter mark, so each name shows apart.
Image icon(int index)
{
   const Rgba plate{std::uint8_t(60 + (index * 37) % 160), std::uint8_t(70 + (index * 53) % 150),
                    std::uint8_t(90 + (index * 29) % 140), 255};
   Image im(16, 16);
   im.framed(1, 1, 14, 14, 1, {230, 230, 230, 255}, plate);
   im.fill(5, 5, 6, 6, {std::uint8_t(plate.r / 2 + 120), std::uint8_t(plate.g / 2 + 120), std::uint8_t(plate.b / 2 + 120), 255});
   return im;
}

// The object browser's default icon names (the lock mark's name repeats its folder and has
// no art, as in the browser's own list).
constexpr const char* kIconNames[] = {
   "default", "simgroup", "simgroup_closed", "simgroup_selected", "simgroup_selected_closed", "audio", "camera",
   "fxfoliage", "fxlight", "fxshapereplicator", "fxsunlight", "hidden", "interior", "lightning",
   "shll_icon_passworded", "mission_area", "particle", "path", "pathmarker", "physical_area", "precipitation",
   "shape", "sky", "static_shape", "sun", "terrain", "trigger", "water",
};

Image choice(Rgba c)
{
   Image im(64, 64);
   im.framed(0, 0, 64, 64, 3, {230, 230, 210, 255}, c);
   return im;
}

} // namespace

int main(int argc, char** argv)
{
   const ToolKit::Tool tool("mwguiart", "mwguiart OUTDIR");
   if (ToolKit::Tool::wantsHelp(argc, argv))
      return tool.help();
   if (argc != 2)
      return tool.usageError(argc < 2 ? "no output folder given" : "too many arguments");
   if (argv[1][0] == '-')
      return tool.usageError(std::string("unknown option ") + argv[1]);
   const std::filesystem::path out = std::filesystem::path(argv[1]) / "ui";
   struct Output {
      const char* name;
      Image image;
   };
   const Output outputs[] = {
       {"menu/button_n.png", textButton({200, 200, 220, 255}, {50, 80, 120, 255})},
       {"menu/button_h.png", textButton({255, 220, 90, 255}, {70, 120, 180, 255})},
       {"menu/button_d.png", textButton({255, 220, 90, 255}, {30, 50, 80, 255})},
       {"menu/button_i.png", textButton({120, 120, 120, 255}, {80, 80, 80, 255})},
       {"menu/continue.png", continueSheet()},
       {"menu/emblem.png", emblem()},
       {"menu/lantern.png", lanternSheet()},
       {"menu/ring.png", ring()},
       {"options/checkbox.png", checkBoxArray()},
       {"options/theme.png", themeArray()},
       {"options/choice0.png", choice({170, 60, 50, 255})},
       {"options/choice1.png", choice({60, 150, 70, 255})},
       {"options/choice2.png", choice({60, 90, 170, 255})},
       {"menu/frame.png", frame()},
       {"menu/portrait_bram.png", portrait({170, 110, 80, 255}, false)},
       {"menu/portrait_bram_h.png", portrait({170, 110, 80, 255}, true)},
       {"menu/portrait_orrin.png", portrait({90, 130, 170, 255}, false)},
       {"menu/portrait_orrin_h.png", portrait({90, 130, 170, 255}, true)},
       {"menu/portrait_ruvi.png", portrait({150, 90, 160, 255}, false)},
       {"menu/portrait_ruvi_h.png", portrait({150, 90, 160, 255}, true)},
       {"menu/arrow_n.png", arrow({60, 90, 130, 255})},
       {"menu/arrow_h.png", arrow({90, 140, 200, 255})},
       {"menu/arrow_d.png", arrow({200, 160, 60, 255})},
       {"menu/arrow_i.png", arrow({70, 70, 70, 255})},
       {"menu/card_a.png", card({150, 60, 50, 255})},
       {"menu/card_b.png", card({60, 130, 80, 255})},
       {"credits/scroll.png", scrollSkin()},
       {"menu/title_card.png", Image(64, 40, {150, 90, 40, 255})},
       {"story/second_card.png", Image(64, 40, {40, 90, 110, 255})},
       {"story/black.png", Image(8, 8, {0, 0, 0, 255})},
       {"story/border.png", Image(48, 48, {10, 10, 12, 255})},
       {"editor/tree.png", treeArray()},
   };
   // The whole set or none of it: the folders are made first, the files renamed in at the end.
   ToolKit::WholeFiles files;
   for (const Output& o : outputs) {
      const std::filesystem::path file = out / o.name;
      std::error_code ec;
      std::filesystem::create_directories(file.parent_path(), ec);
      if (ec)
         return tool.fail(file.parent_path().string(), ec.message());
      const std::vector<std::uint8_t> png = o.image.png();
      if (png.empty())
         return tool.fail(file.string(), "the image could not be encoded");
      if (!files.add(file.string(), png))
         return tool.fail(files.failedPath(), files.reason());
   }
   // The browser's icons, where its default list names them ("common/ui/NAME").
   const std::filesystem::path icons = std::filesystem::path(argv[1]) / "common" / "ui";
   {
      std::error_code ec;
      std::filesystem::create_directories(icons, ec);
      if (ec)
         return tool.fail(icons.string(), ec.message());
   }
   int index = 0;
   for (const char* name : kIconNames) {
      const std::vector<std::uint8_t> png = icon(index++).png();
      const std::filesystem::path file = icons / (std::string(name) + ".png");
      if (png.empty())
         return tool.fail(file.string(), "the image could not be encoded");
      if (!files.add(file.string(), png))
         return tool.fail(files.failedPath(), files.reason());
   }
   // The inspector's delete mark for dynamic-field rows: a red plate with a light cross.
   {
      Image mark(16, 16);
      mark.framed(0, 0, 16, 16, 1, {120, 30, 30, 255}, {200, 60, 50, 255});
      for (int i = 3; i < 13; ++i) {
         mark.fill(i, i, 1, 1, {250, 235, 220, 255});
         mark.fill(15 - i, i, 1, 1, {250, 235, 220, 255});
      }
      const std::filesystem::path file = icons / "inspector_delete.png";
      const std::vector<std::uint8_t> png = mark.png();
      if (png.empty())
         return tool.fail(file.string(), "the image could not be encoded");
      if (!files.add(file.string(), png))
         return tool.fail(files.failedPath(), files.reason());
   }
   if (!files.commit())
      return tool.fail(files.failedPath(), files.reason());
   return ToolKit::kOk;
}

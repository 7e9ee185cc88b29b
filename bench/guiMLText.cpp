// Markup layout: a 20,000-character text of mixed faces, sizes, styles, colours, links, tab
// stops and pictures laid out again and again (time per reflow, layout bytes used; goal at most
// 2 ms), and a text grown by repeated "addText" with reformatting, laid out after each add.
// Fonts come from an archive through the resource manager, as in the game; drawing is not
// timed here.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/font/gFontResources.h"
#include "dgl/texture/textureSeams.h"
#include "gui/controls/guiMLTextCtrl.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Ignores the console lines passed to it.
void quiet(Con::ConsoleLogLevel, const char*) {}

// Printable ASCII with advances that vary by character, as a real face's do.
std::string descriptor(const char* face, int lineHeight, int base, bool bold, bool italic)
{
   // The style flags are written as 1 or 0. They also separate the three descriptions that share
   // the face name "Book", and bold changes the glyph widths below.
   std::string s = std::string("info face=\"") + face + "\" size=14 bold=" + (bold ? "1" : "0") +
                   " italic=" + (italic ? "1" : "0") + "\n";
   s += "common lineHeight=" + std::to_string(lineHeight) + " base=" + std::to_string(base) + " pages=1\n";
   s += "page id=0 file=\"sheet.png\"\nchars count=95\n";
   for (int c = 32; c < 127; ++c) {
      // 'A' is 65, and 65 * 7 = 455 leaves 5 when divided by 6: the regular glyph is 10 wide and
      // advances 11, the bold one is 11 wide and advances 12. The space advances 4 in either
      // style, as the bold pixel belongs to the other branch.
      const int w = c == ' ' ? 0 : 5 + (c * 7) % 6 + (bold ? 1 : 0);
      s += "char id=" + std::to_string(c) + " x=0 y=0 width=" + std::to_string(w) +
           " height=12 xoffset=0 yoffset=2 xadvance=" + std::to_string(c == ' ' ? 4 : w + 1) + " page=0 chnl=15\n";
   }
   return s;
}

// Makes an RGBA picture with every byte 200, alpha included. The caller gets the bare pointer and
// passes it straight on to initFromBitmap.
GBitmap* flat(std::uint32_t w, std::uint32_t h)
{
   auto* b = new GBitmap(w, h, false, GBitmap::RGBA);
   std::memset(b->getBits(), 200, std::size_t(w) * h * 4);
   return b;
}

// Unlike a per-run fixture it has no teardown of its own: session() builds it once and both
// benchmarks share it, which is why the constructor can call Con::init without a guard.
struct Session {
   GfxGLRecorder gl;
   GuiControlProfile* profile = nullptr;
   TextureRef pictures[3];
   Session()
   {
      Con::init();
      Con::addOutputConsumer(&quiet);
      FrameAllocator::init();
      Sim::init();
      gl.setLogging(false);
      gfxResetDevice();
      ArchiveWriter w;
      // One file for each style the text uses. Bold has a line height of 19 and a base of 15
      // against 18 and 14 for the others, so a line that mixes styles has to settle on a common
      // baseline.
      const struct {
         const char* file;
         std::string text;
      } fonts[] = {{"fonts/Book 14.fnt", descriptor("Book", 18, 14, false, false)},
                   {"fonts/Book Bold 14.fnt", descriptor("Book", 19, 15, true, false)},
                   {"fonts/Book Italic 14.fnt", descriptor("Book", 18, 14, false, true)}};
      for (const auto& f : fonts)
         w.add(f.file, std::span(reinterpret_cast<const std::uint8_t*>(f.text.data()), f.text.size()),
               ArchiveFormat::Deflate);
      ArchiveMgr::getShared()->mountImage("bench.qxa", w.build());
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      addFontResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      // The first picture is the page that the three descriptions name; the other two carry the
      // names used by the bitmap tags in paragraph().
      pictures[0].initFromBitmap("fonts/sheet", flat(64, 64), BitmapTexture, true);
      pictures[1].initFromBitmap("art/portrait", flat(48, 48), BitmapTexture, true);
      pictures[2].initFromBitmap("art/icon", flat(16, 16), BitmapTexture, true);
      Con::setVariable("$fontPath", "fonts");
      profile = new GuiControlProfile;
      // The face and size are filled in before registerObject, so the profile is complete when it
      // registers. They match the "Book" files of size 14 in the archive.
      profile->mFontType = StringTable::insert("Book");
      profile->mFontSize = 14;
      profile->registerObject();
   }
};

// The static is built on the first call, inside whichever benchmark runs first and ahead of its
// timed loop.
Session& session()
{
   static Session s;
   return s;
}

// paragraph() takes its index modulo 18, the number of words here; the two have to change
// together.
const char* const kWords[] = {"the", "marsh", "lantern", "Bram", "walks", "slowly", "through", "reeds", "and",
                              "water", "where", "Orrin", "keeps", "watch", "over", "a", "sleeping", "village"};

// One paragraph of story text with the tags a page uses.
std::string paragraph(int n)
{
   // The text depends on n alone, so runs are comparable. The three openings follow separate
   // cycles: paragraph 0 has just the heading, 3 just the tab table, 5 the heading and the
   // portrait, and 45 is the first with all three.
   std::string p;
   if (n % 5 == 0)
      p += "<tag:" + std::to_string(n) + "><div:1><sb><color:f0c060>Chapter " + std::to_string(n) + "<spop>\n";
   if (n % 4 == 1)
      p += "<bitmap:art/portrait>";
   if (n % 7 == 3)
      p += "<tab:40,240>\tBram\tthe leader\n\tOrrin\tthe lantern bearer\n";
   for (int i = 0; i < 60; ++i) {
      // 7 and 18 share no factor, so any 18 words in a row use the whole list once. Paragraph 0
      // begins with indices 0, 7, 14, 3: "the reeds over Bram".
      const int k = (n * 31 + i * 7) % 18;
      // Tags go in ahead of the word with the same index, so words 5 to 8 are the first under this
      // style and words 11 to 13 form the first link. The differing periods make styles, links and
      // colours overlap in changing ways along the paragraph.
      if (i % 17 == 5)
         p += "<si>";
      if (i % 17 == 9)
         p += "<spop>";
      if (i % 23 == 11)
         p += "<a:gamelink " + std::to_string(i) + ">";
      if (i % 23 == 14)
         p += "</a>";
      if (i % 29 == 2)
         p += "<color:80e080>";
      if (i % 29 == 20)
         p += "<color:e6e6d2>";
      if (i % 41 == 30)
         p += "<font:Book:20>";
      if (i % 41 == 36)
         p += "<font:Book:14>";
      if (i % 37 == 18)
         p += "<bitmap:art/icon>";
      p += kWords[k];
      p += ' ';
   }
   return p + "<sbreak>\n";
}

std::string pageOf(std::size_t characters)
{
   std::string text;
   for (int n = 0; text.size() < characters; ++n)
      text += paragraph(n);
   // Whole paragraphs overshoot the target, so the text is cut to the exact length. The cut can
   // fall inside a word or a tag.
   text.resize(characters);
   return text;
}

void BM_ReflowMixedPage(benchmark::State& state)
{
   Session& s = session();
   const std::string text = pageOf(20000);
   auto* control = new GuiMLTextCtrl;
   control->setControlProfile(s.profile);
   control->registerObject();
   control->setBounds(Point2F(0, 0), Point2F(600, 20));
   control->setText(text.c_str(), text.size());
   std::size_t lines = 0;
   for (auto _ : state) {
      // Text and width stay the same, so each pass repeats the same layout; setting the text is
      // done once, outside the timing.
      control->reflow();
      benchmark::DoNotOptimize(control->getLayout().getLines());
   }
   // The lines form a linked list without a stored count, so they are walked here, after the
   // timing.
   for (const MLText::Line* l = control->getLayout().getLines(); l; l = l->next)
      ++lines;
   state.counters["layoutBytes"] = double(control->getLayout().getRecordBytes());
   state.counters["lines"] = double(lines);
   state.counters["height"] = double(control->getExtent().y);
   // The shared Session outlives this function, so the control has to be deleted here or it would
   // stay registered during later runs.
   control->deleteObject();
}
BENCHMARK(BM_ReflowMixedPage)->Unit(benchmark::kMicrosecond);

void BM_AddTextWithReformat(benchmark::State& state)
{
   Session& s = session();
   // Paragraph 3 opens with the tab table, which takes 55 characters, so each piece brings a tab
   // tag, two tabbed rows and about 145 characters of tagged words.
   const std::string piece = paragraph(3).substr(0, 200);
   for (auto _ : state) {
      // A new control for each pass starts the text from nothing again. Creating and deleting it
      // is part of the measured time.
      auto* control = new GuiMLTextCtrl;
      control->setControlProfile(s.profile);
      control->registerObject();
      control->setBounds(Point2F(0, 0), Point2F(600, 20));
      for (int i = 0; i < 50; ++i) {
         // The text grows by 200 characters an add and reaches 10,000 at the fiftieth. Calling
         // reflow after each add keeps the layouts from being put off and done together at the
         // end.
         control->addText(piece.c_str(), piece.size(), true);
         control->reflow();
      }
      control->deleteObject();
   }
   state.SetItemsProcessed(state.iterations() * 50);
}
BENCHMARK(BM_AddTextWithReformat)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

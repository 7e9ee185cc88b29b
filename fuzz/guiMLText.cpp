// Markup text is outside data (scripts, story and item texts): random 16-bit text goes through
// the reflow with a font of known metrics, a bitmap and a second face; the same text (as UTF-8)
// through a markup control that is drawn on the GL recorder, hit-tested, drag-selected,
// copied, edited and scrolled to tags; its bytes through the stripper. No crash, no read past
// the text, no endless loop, whatever the tags say.
#include "console/console.h"
#include "console/sim/simBase.h"
#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/frameAllocator.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "core/unicodeText.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/font/gFontResources.h"
#include "dgl/font/gSurface.h"
#include "dgl/texture/textureSeams.h"
#include "gui/controls/guiMLTextCtrl.h"
#include "gui/controls/guiMLTextStrip.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

// "Mono" 10: every printable character advances 10; "Mono Bold" 10 advances 12, taller.
std::string descriptor(int advance, int lineHeight, int base, bool bold)
{
   std::string s = std::string("info face=\"Mono\" size=10 bold=") + (bold ? "1" : "0") + " italic=0\n";
   s += "common lineHeight=" + std::to_string(lineHeight) + " base=" + std::to_string(base) + " pages=1\n";
   s += "page id=0 file=\"sheet.png\"\nchars count=95\n";
   for (int c = 32; c < 127; ++c)
      s += "char id=" + std::to_string(c) + " x=0 y=0 width=" + std::to_string(c == ' ' ? 0 : advance - 1) +
           " height=10 xoffset=0 yoffset=2 xadvance=" + std::to_string(advance) + " page=0 chnl=15\n";
   return s;
}

GBitmap* flat(std::uint32_t w, std::uint32_t h)
{
   auto* b = new GBitmap(w, h, false, GBitmap::RGBA);
   std::memset(b->getBits(), 200, std::size_t(w) * h * 4);
   return b;
}

GuiEvent at(float x, float y)
{
   GuiEvent e;
   e.mousePoint = Point2F(x, y);
   return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static bool started = false;
   static GuiControlProfile* profile = nullptr;
   static TextureRef keep[3];
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      FrameAllocator::init();
      Sim::init();
      auto* gl = new GfxGLRecorder;
      gl->setLogging(false);
      gfxResetDevice();
      ArchiveWriter w;
      const std::string regular = descriptor(10, 16, 12, false), bold = descriptor(12, 24, 18, true);
      w.add("fonts/Mono 10.fnt", std::span(reinterpret_cast<const std::uint8_t*>(regular.data()), regular.size()),
            ArchiveFormat::Deflate);
      w.add("fonts/Mono Bold 10.fnt", std::span(reinterpret_cast<const std::uint8_t*>(bold.data()), bold.size()),
            ArchiveFormat::Deflate);
      ArchiveMgr::getShared()->mountImage("fuzz.qxa", w.build());
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      addFontResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      // The sheet and the pictures are registered by name; the font loader and the bitmap tag
      // find them there.
      keep[0].initFromBitmap("fonts/sheet", flat(64, 64), BitmapTexture, true);
      keep[1].initFromBitmap("fuzz/pic", flat(30, 20), BitmapTexture, true);
      keep[2].initFromBitmap("fuzz/wide", flat(300, 10), BitmapTexture, true);
      Con::setVariable("$fontPath", "fonts");
      profile = new GuiControlProfile;
      profile->mFontType = StringTable::insert("Mono");
      profile->mFontSize = 10;
      profile->mCanHaveFocus = true;
      profile->mFontColors[0] = ColorI(10, 20, 30, 255);
      profile->registerObject();
      started = true;
   }
   if (size < 1)
      return 0;

   // The first byte picks bytes as characters (tags) or pairs as 16-bit units (anything).
   std::vector<char16_t> units;
   if (data[0] & 1) {
      for (std::size_t i = 1; i < size; ++i)
         units.push_back(char16_t(data[i]));
   } else {
      for (std::size_t i = 1; i + 1 < size; i += 2)
         units.push_back(char16_t(data[i] | (data[i + 1] << 8)));
   }
   std::vector<char16_t> text;
   for (char16_t u : units)
      if (u)
         text.push_back(u);
   const std::uint32_t length = std::uint32_t(text.size());
   text.push_back(0);

   MLText::Settings settings;
   settings.profile = profile;
   settings.width = float(40 + (data[0] >> 1) * 4);
   settings.lineSpacing = float(std::int32_t(data[0] % 7) - 1);
   {
      MLText::Layout layout;
      layout.reflow(text.data(), length, settings);
      for (const MLText::Line* l = layout.getLines(); l; l = l->next)
         for (const MLText::Atom* a = l->atoms; a; a = a->next)
            if (a->start + a->length > length)
               __builtin_trap(); // an atom past the text
   }

   // The control: UTF-8 of the same text.
   std::string utf8(std::size_t(length) * 3 + 1, '\0');
   utf8.resize(convertUTF16toUTF8(text.data(), length, utf8.data(), utf8.size()));
   auto* control = new GuiMLTextCtrl;
   control->setControlProfile(profile);
   control->registerObject();
   control->setBounds(Point2F(0, 0), Point2F(settings.width, 20));
   control->awaken();
   control->setText(utf8.c_str(), utf8.size());
   control->onPreRender();
   GSurface::reset();
   control->selectAll();
   control->onRender(Point2F(0, 0), RectF(0, 0, 640, 4096));
   control->setAlpha(0.5f);
   for (float y = -5; y < 200; y += 13)
      for (float x = -5; x < settings.width + 10; x += 17) {
         control->findHitAtom(Point2F(x, y));
         control->getTextPosition(Point2F(x, y));
      }
   control->onMouseDown(at(3, 3));
   control->onMouseDragged(at(float(data[size / 2]), float(data[size - 1])));
   control->onRender(Point2F(0, 0), RectF(0, 0, 640, 4096));
   control->onMouseUp(at(float(data[size / 2]), float(data[size - 1])));
   GuiEvent copy;
   copy.keyCode = 35; // C
   copy.modifier = 0x0C;
   control->onKeyDown(copy);
   Point2F top, bottom;
   ColorI colour;
   control->getCursorPositionAndColor(top, bottom, colour);
   control->deleteChars(data[0] % 7, data[size - 1] % 11);
   control->insertChars(reinterpret_cast<const char*>(data), std::min<std::size_t>(size, 16), data[size / 2] % 9);
   control->addText(utf8.c_str(), std::min<std::size_t>(utf8.size(), 40), true);
   control->reflow();
   control->scrollToTag(data[0] % 4);
   control->sleep();
   control->deleteObject();

   // The stripper on the raw bytes.
   std::string bytes(reinterpret_cast<const char*>(data), size);
   stripMLControlChars(bytes.c_str());
   return 0;
}

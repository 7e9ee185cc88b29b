// Keys and clipboard texts are outside data for the text entry box: random key events (codes,
// modifiers, characters) and random clipboard texts pasted into a box in each mode (plain,
// password, numbers only, overwrite, a small length limit, a history, ignored characters),
// with mouse presses and drags and a drawing after each step. No crash, no read past the
// text, the cursor and block never negative or reversed.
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
#include "dgl/font/gSurface.h"
#include "dgl/texture/textureSeams.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "platformSDL/platformServices.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void quiet(Con::ConsoleLogLevel, const char*) {}

// Builds a font descriptor for characters 32 to 126, the 95 that the count line declares. Each one
// advances 7, so a run of ten printable characters is 70 wide.
std::string descriptor()
{
   std::string s = "info face=\"Mono\" size=10 bold=0 italic=0\ncommon lineHeight=16 base=12 pages=1\n";
   s += "page id=0 file=\"sheet.png\"\nchars count=95\n";
   for (int c = 32; c < 127; ++c)
      s += "char id=" + std::to_string(c) + " x=0 y=0 width=6 height=10 xoffset=0 yoffset=2 xadvance=7 page=0 chnl=15\n";
   return s;
}

GuiEvent at(float x, float y, std::uint8_t clicks)
{
   GuiEvent e;
   e.mousePoint = Point2F(x, y);
   e.mouseClickCount = clicks;
   return e;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static bool started = false;
   static GuiControlProfile* profile = nullptr;
   static TextureRef sheet;
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      FrameAllocator::init();
      Sim::init();
      auto* gl = new GfxGLRecorder;
      gl->setLogging(false);
      gfxResetDevice();
      ArchiveWriter w;
      const std::string font = descriptor();
      // The entry's folder, name and number match $fontPath, mFontType and mFontSize set below;
      // change them together or the box's font is no longer found.
      w.add("fonts/Mono 10.fnt", std::span(reinterpret_cast<const std::uint8_t*>(font.data()), font.size()),
            ArchiveFormat::Deflate);
      ArchiveMgr::getShared()->mountImage("fuzz.qxa", w.build());
      EngineResourceReaders readers;
      addBitmapResourceReaders(readers);
      addFontResourceReaders(readers);
      registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
      TextureSeams::createManager();
      auto* bits = new GBitmap(64, 64, false, GBitmap::RGBA);
      std::memset(bits->getBits(), 200, std::size_t(64) * 64 * 4);
      // The name is the descriptor's page file without its extension, under the font folder. The
      // static reference keeps the texture alive between inputs.
      sheet.initFromBitmap("fonts/sheet", bits, BitmapTexture, true);
      Con::setVariable("$fontPath", "fonts");
      profile = new GuiControlProfile;
      profile->mFontType = StringTable::insert("Mono");
      profile->mFontSize = 10;
      profile->mCanKeyFocus = true;
      profile->mOpaque = true;
      profile->registerObject();
      started = true;
   }
   // The mode byte and the width byte are both read below, so shorter inputs stop here.
   if (size < 2)
      return 0;

   // The first byte picks the mode.
   const std::uint8_t mode = data[0];
   profile->mNumbersOnly = (mode & 0x01) != 0;
   // The profile outlives the input, so both fields are written anew each time. The top two bits
   // give 0 to 3, and 3 wraps to 0. Bit 7 also selects overwrite: 0x80 means justify 2 with
   // overwrite, 0xC0 justify 0 with overwrite.
   profile->mJustify = (mode >> 6) % 3;
   auto* edit = new GuiTextEditCtrl;
   edit->setControlProfile(profile);
   edit->setFieldFromString("password", (mode & 0x02) ? "1" : "0");
   edit->setFieldFromString("historySize", (mode & 0x04) ? "3" : "0");
   edit->setFieldFromString("maxLength", (mode & 0x08) ? "5" : "1024");
   edit->setFieldFromString("ignoreCharacters", (mode & 0x10) ? " <>" : "");
   edit->setFieldFromString("sinkAllKeyEvents", (mode & 0x20) ? "1" : "0");
   edit->registerObject();
   edit->setBounds(Point2F(0, 0), Point2F(float(20 + data[1] % 120), 20));
   edit->awaken();
   // Five letters, so under the limit of 5 the box starts out exactly full.
   edit->setText("start");
   if (mode & 0x80) {
      GuiEvent insert;
      insert.keyCode = 20; // Insert: overwrite mode
      edit->onKeyDown(insert);
   }

   // Then steps of four bytes: kind, code, modifier, character.
   for (std::size_t i = 2; i + 4 <= size; i += 4) {
      const std::uint8_t kind = data[i], code = data[i + 1], modifier = data[i + 2], ch = data[i + 3];
      switch (kind % 8) {
      case 0: { // a clipboard text of the next bytes, pasted
         // The loop condition keeps size - i - 4 from wrapping below zero. With size 20, i 2 and
         // code 200, the smaller of 14 and 80 is taken. These bytes are not skipped: the following
         // steps read them again as events.
         const std::size_t n = std::min<std::size_t>(size - i - 4, std::size_t(code % 120));
         const std::string text(reinterpret_cast<const char*>(data + i + 4), n);
         Platform::setClipboard(text.c_str());
         GuiEvent paste;
         paste.keyCode = 54; // V
         paste.modifier = 0x0C;
         edit->onKeyDown(paste);
         break;
      }
      case 1:
         // x runs from -10 to 149 while the box is 20 to 139 wide, so presses land inside it and
         // beyond either end. The low bit of ch makes it a single or double click.
         edit->onMouseDown(at(float(code % 160) - 10.0f, 5, std::uint8_t(1 + (ch & 1))));
         break;
      case 2:
         edit->onMouseDragged(at(float(code) - 60.0f, 5, 1));
         edit->onPreRender();
         break;
      case 3:
         // Steps are not paired, so a release or a drag can come with no press before it.
         edit->onMouseUp(at(0, 0, 1));
         break;
      // Kinds 4 to 7, half of all values, are plain key events.
      default: {
         GuiEvent key;
         key.keyCode = code % 100;
         key.modifier = std::uint16_t(modifier & 0x0F);
         key.ascii = ch;
         edit->onKeyDown(key);
         break;
      }
      }
      // Checked after each step, so a trap stops at the step that broke the cursor or block.
      if (edit->getCursorPos() < 0 || edit->getBlockStart() < 0 || edit->getBlockEnd() < edit->getBlockStart())
         __builtin_trap();
      GSurface::reset();
      // Bit 4 of kind lies outside the three bits that pick the action, so any action can be drawn
      // with the flag on or off.
      edit->drawText(RectF(0, 0, edit->getExtent().x, 20), (kind & 0x10) != 0);
      edit->getScriptValue();
   }
   edit->onLoseFirstResponder();
   edit->sleep();
   edit->deleteObject();
   return 0;
}

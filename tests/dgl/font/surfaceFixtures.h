#pragma once
// The 2-D layer and fonts on the GL recorder: every immediate draw's vertices and the render
// state it drew with, small descriptor texts, fonts built from them on generated sheets, and an
// archive of descriptors and grey sheets under "$fontPath".

#include "dgl/texture/textureFixtures.h"

#include "console/console.h"
#include "core/memStream.h"
#include "dgl/font/fontDescriptor.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gFontResources.h"
#include "dgl/font/gSurface.h"
#include "support/consoleCapture.h"

#include <cstring>
#include <string>
#include <vector>

namespace surfacetest {

struct Vertex {
   float x = 0, y = 0, z = 0;
   ColorI color{0, 0, 0, 0};
   float u = 0, v = 0;
};

// One glDrawArrays of immediate vertices with the state that was in force.
struct Draw {
   GLenum mode = 0;
   std::vector<Vertex> vertices;
   GfxStateBlock state;
};

// Replaces the recorder's glDrawArrays with one that also decodes the immediate vertices.
class DrawCapture {
public:
   DrawCapture()
   {
      mPrevious = &gfxGL();
      mTable = *mPrevious;
      sRecorded = mTable.DrawArrays;
      mTable.DrawArrays = &capture;
      gfxUseGLTable(&mTable);
      draws().clear();
   }
   ~DrawCapture()
   {
      gfxUseGLTable(mPrevious);
      draws().clear();
   }
   static std::vector<Draw>& draws()
   {
      static std::vector<Draw> d;
      return d;
   }

private:
   static void capture(GLenum mode, GLint first, GLsizei count)
   {
      const GfxImmediate& im = gfxGetDevice().immediate;
      Draw d;
      d.mode = mode;
      d.state = gfxGetState();
      const GfxVertexLayout l = gfxVertexLayout(im.format);
      for (GLsizei i = 0; im.buffer && i < count; ++i) {
         const std::uint8_t* p = im.buffer + std::size_t(first + i) * std::size_t(im.stride);
         Vertex v;
         std::memcpy(&v.x, p, 12);
         if (l.color >= 0)
            std::memcpy(&v.color, p + l.color, 4);
         if (l.texCoord >= 0) {
            std::memcpy(&v.u, p + l.texCoord, 4);
            std::memcpy(&v.v, p + l.texCoord + 4, 4);
         }
         d.vertices.push_back(v);
      }
      draws().push_back(d);
      sRecorded(mode, first, count);
   }
   const GfxGLTable* mPrevious = nullptr;
   GfxGLTable mTable{};
   static inline void (*sRecorded)(GLenum, GLint, GLsizei) = nullptr;
};

struct GlyphLine {
   int id, x, y, width, height, xoffset, yoffset, xadvance, page = 0;
};

// A descriptor text: lineHeight 16, base 12 unless given.
inline std::string descriptorText(const std::string& face, int size, const std::vector<std::string>& pages,
                                  const std::vector<GlyphLine>& glyphs, int lineHeight = 16, int base = 12,
                                  bool bold = false)
{
   std::string s =
       "info face=\"" + face + "\" size=" + std::to_string(size) + " bold=" + (bold ? "1" : "0") + " italic=0\n";
   s += "common lineHeight=" + std::to_string(lineHeight) + " base=" + std::to_string(base) +
        " pages=" + std::to_string(pages.size()) + "\n";
   for (std::size_t i = 0; i < pages.size(); ++i)
      s += "page id=" + std::to_string(i) + " file=\"" + pages[i] + "\"\n";
   s += "chars count=" + std::to_string(glyphs.size()) + "\n";
   for (const GlyphLine& g : glyphs)
      s += "char id=" + std::to_string(g.id) + " x=" + std::to_string(g.x) + " y=" + std::to_string(g.y) +
           " width=" + std::to_string(g.width) + " height=" + std::to_string(g.height) +
           " xoffset=" + std::to_string(g.xoffset) + " yoffset=" + std::to_string(g.yoffset) +
           " xadvance=" + std::to_string(g.xadvance) + " page=" + std::to_string(g.page) + " chnl=15\n";
   return s;
}

inline bool parse(const std::string& text, FontDescriptor& d, FontDescriptorError& error)
{
   MemStream in(text.data(), std::uint32_t(text.size()));
   return parseFontDescriptor(in, d, error);
}

// A grey sheet of the given side, every texel 255.
inline GBitmap* greySheet(std::uint32_t side)
{
   auto* b = new GBitmap(side, side, false, GBitmap::Alpha);
   std::memset(b->getBits(), 255, std::size_t(side) * side);
   return b;
}

// A font read from descriptor text, with one registered 64 x 64 sheet per page; a new reference.
inline GFont* fontFrom(const std::string& text)
{
   FontDescriptor d;
   FontDescriptorError error;
   EXPECT_TRUE(parse(text, d, error)) << error.line << ": " << error.message;
   std::vector<TextureRef> sheets;
   for (std::size_t i = 0; i < d.pageFiles.size(); ++i) {
      TextureRef t;
      EXPECT_TRUE(t.initFromBitmap(("gen/sheet" + std::to_string(i)).c_str(), greySheet(64), BitmapTexture, true));
      sheets.push_back(t);
   }
   auto* font = new GFont;
   font->initFromDescriptor(d, std::move(sheets));
   return font;
}

inline bitmaptest::Bytes greyPng(std::uint32_t side)
{
   bitmaptest::PngDesc d;
   d.width = d.height = side;
   d.colorType = PNG_COLOR_TYPE_GRAY;
   d.pixels.assign(std::size_t(side) * side, 200);
   return bitmaptest::pngFile(d);
}

inline bitmaptest::Bytes bytesOf(const std::string& s)
{
   return bitmaptest::Bytes(s.begin(), s.end());
}

// Mounts the files, registers bitmaps and fonts, starts the texture manager, sets "$fontPath".
inline void startFonts(const std::vector<std::pair<std::string, bitmaptest::Bytes>>& files)
{
   texturetest::startTextures(files);
   EngineResourceReaders readers;
   addBitmapResourceReaders(readers);
   addFontResourceReaders(readers);
   ResourceMgr::releaseShared();
   registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
   Con::setVariable("$fontPath", "fonts");
}

inline void stopFonts()
{
   ResourceMgr::releaseShared(); // the fonts release their sheets before the manager goes
   texturetest::stopTextures();
   Con::setVariable("$fontPath", "");
}

// The recorder, a fresh 2-D state, texture manager and draw capture.
class SurfaceTest : public gfxtest::GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      GSurface::reset();
      startFonts({});
      mCapture = std::make_unique<DrawCapture>();
   }
   void TearDown() override
   {
      mCapture.reset();
      stopFonts();
      GSurface::reset();
      GfxTest::TearDown();
   }
   static std::vector<Draw>& draws() { return DrawCapture::draws(); }

   std::unique_ptr<DrawCapture> mCapture;
   TestSupport::ConsoleCapture mConsole;
};

} // namespace surfacetest

// The texture manager on the GL recorder: names and sharing, padding, the placeholder,
// bump maps, uploads and sampling, purges, zombify and resurrect, the listings and the
// script functions that reach it.
#include "textureFixtures.h"

#include "core/resourcePath.h"
#include "dgl/device/deviceEvents.h"
#include "game/core/demoGame.h"
#include "support/consoleCall.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace texturetest;
using TestSupport::ConsoleCapture;

namespace {

// The data holds one level of six faces with three bytes a pixel, so a side of 6 needs 6 * 6 * 3 *
// 6 = 648 bytes.
Bytes cubeDds(std::uint32_t side)
{
   bitmaptest::DdsDesc d;
   d.width = d.height = side;
   d.caps = 0x8;
   d.caps2 = 0x200 | 0xFC00;
   return bitmaptest::ddsFile(d, std::size_t(side) * side * 3 * 6);
}

class TextureTest : public gfxtest::GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      // Several entries are chosen for their sides or their names. 300x200, 96 and 6 are not
      // powers of two, which leads to padding or to the placeholder; the DXT5 image has 96 / 4 =
      // 24 blocks of 16 bytes each way. "set.2" has a dot in its folder and ".x.png" a file name
      // that starts with one.
      startTextures({
          {"art/a/b.png", patternPng(4, 4)},
          {"art/wide.png", patternPng(300, 200)},
          {"art/dxt.dds", bitmaptest::ddsFile(dxt5(96), 24 * 24 * 16)},
          {"art/cube.dds", cubeDds(6)},
          {"art/grey.png", solidPng(2, 2, 100)},
          {"set.2/file.png", patternPng(2, 2)},
          {"art/.x.png", patternPng(2, 2)},
          {"common/ui/darkscroll.png", patternPng(2, 2)},
          {"common/ui/darkwindow.png", patternPng(2, 2)},
          {"common/ui/osxWindow.png", patternPng(2, 2)},
          {"common/ui/osxScroll.png", patternPng(2, 2)},
          {"common/ui/basepane.png", patternPng(2, 2)},
          {"common/ui/torquepane.png", patternPng(2, 2)},
      });
   }
   void TearDown() override
   {
      // The reverse of SetUp(): the manager goes first, while the base fixture it was started on
      // is still up.
      stopTextures();
      GfxTest::TearDown();
   }
   // Gives the device's record for the texture, where format, filters and wrap can be read without
   // a bind. The lookup gives null for a handle whose texture has been replaced, so check the
   // result if the handle may be old.
   static GfxSlot* slotOf(const TextureRef& t) { return gfxGetHandleTable().lookup(t.getHandle()); }
   // The tests pass the result on to initFromBitmap() or setFromBitmap() and do not delete it
   // themselves. The pixels are not set here.
   static GBitmap* plainBitmap(GBitmap::BitmapFormat format, std::uint32_t side = 4)
   {
      return new GBitmap(side, side, false, format);
   }
};

TEST_F(TextureTest, ExtensionsShareOneObjectAndTheClampMakesAnother)
{
   TextureRef png, dds, upper, clamped;
   ASSERT_TRUE(png.initByName("art/a/b.png", MeshTexture, false));
   // The archive has no b.dds. The extension is cut from the name before the search, so this finds
   // the object already made for b.png.
   ASSERT_TRUE(dds.initByName("art/a/b.dds", MeshTexture, false));
   ASSERT_TRUE(upper.initByName("ART/A/B", MeshTexture, false));
   EXPECT_EQ(png.getObject(), dds.getObject());
   EXPECT_EQ(png.getObject(), upper.getObject());
   EXPECT_EQ(png->refCount, 3u);
   EXPECT_STREQ(png.getName(), "art/a/b");

   ASSERT_TRUE(clamped.initByName("art/a/b", MeshTexture, true));
   EXPECT_NE(clamped.getObject(), png.getObject());
   EXPECT_NE(clamped.getBitmap(), png.getBitmap()); // read again, uncached
   EXPECT_EQ(clamped->refCount, 1u);
   // A wrap of 2 goes with the clamp and 1 with its absence; the same values return in the
   // sampling test below.
   EXPECT_EQ(slotOf(clamped)->wrap, 2);
   EXPECT_EQ(slotOf(png)->wrap, 1);
   EXPECT_EQ(ResourceMgr::getShared()->find("art/a/b.png"), nullptr); // not in the resource dictionary
}

TEST_F(TextureTest, NamesAreCutOnlyInTheirFileNamePart)
{
   // A dot counts as the start of an extension only after the last slash and not as the first
   // character of the file name. So "set.2/file" is not cut to "set", and "art/.x" keeps its whole
   // name.
   const struct {
      const char* asked;
      const char* object;
   } cases[] = {
       {"set.2/file.png", "set.2/file"},
       {"set.2/file", "set.2/file"},
       {"art/.x.png", "art/.x"},
       {"art/.x", "art/.x"},
   };
   for (const auto& c : cases) {
      TextureRef t;
      ASSERT_TRUE(t.initByName(c.asked, BitmapTexture, false)) << c.asked;
      EXPECT_STREQ(t.getName(), c.object) << c.asked;
   }
   // Four names were asked for, but each pair cuts to one name. The objects are still counted
   // although their references ended with each round of the loop.
   EXPECT_EQ(TextureManager::objectCount(), 2u);
}

TEST_F(TextureTest, MissingEmptyAndOverlongNames)
{
   ConsoleCapture cap;
   TextureRef t;
   EXPECT_FALSE(t.initByName(nullptr, BitmapTexture, false));
   EXPECT_FALSE(t.initByName("", BitmapTexture, false));
   EXPECT_FALSE(t.initByName("art/none", BitmapTexture, false));
   EXPECT_FALSE(t.initByName(std::string(255, 'a').c_str(), BitmapTexture, false));
   EXPECT_TRUE(cap.texts().empty()); // missing files are the caller's to report
   // 250 characters and "/b.png" make 256, one more than the name above, which was merely not
   // found. This one is reported, although it would be 252 characters long without its extension.
   EXPECT_FALSE(t.initByName((std::string(250, 'a') + "/b.png").c_str(), BitmapTexture, false));
   EXPECT_EQ(cap.texts(Con::Error).size(), 1u);
   EXPECT_TRUE(cap.contains("too long"));
   EXPECT_EQ(TextureManager::objectCount(), 0u);
}

TEST_F(TextureTest, PaddingRepeatsTheLastColumnAndRow)
{
   TextureRef t;
   ASSERT_TRUE(t.initByName("art/wide", BitmapTexture, false));
   EXPECT_EQ(t->bitmapWidth, 300u);
   EXPECT_EQ(t->bitmapHeight, 200u);
   EXPECT_EQ(t->texWidth, 512u);
   EXPECT_EQ(t->texHeight, 256u);
   const GBitmap& b = *t.getBitmap();
   ASSERT_EQ(b.getWidth(), 512u);
   ASSERT_EQ(b.getNumMipLevels(), 1u);
   // The bytes are widened to int so that a failed comparison prints numbers and not characters.
   // The lambda reads the bitmap held by t, so t has to outlive it.
   const auto pixel = [&b](std::uint32_t x, std::uint32_t y) {
      const std::uint8_t* p = b.pixelAddress(x, y);
      return std::array<int, 3>{p[0], p[1], p[2]};
   };
   // 300x200 is padded to 512x256. The pattern gives column 299 the value 299 - 256 = 43 in red
   // and 299 >> 8 = 1 in blue, and each column from 300 to 511 repeats it. Rows 200 to 255 repeat
   // row 199 in the same way, and the far corner takes both last values.
   const struct {
      std::uint32_t x, y;
      std::array<int, 3> want;
   } cases[] = {
       {10, 20, {10, 20, 0}},   {299, 20, {43, 20, 1}},  {300, 20, {43, 20, 1}},   {511, 20, {43, 20, 1}},
       {10, 199, {10, 199, 0}}, {10, 255, {10, 199, 0}}, {511, 255, {43, 199, 1}},
   };
   for (const auto& c : cases)
      EXPECT_EQ(pixel(c.x, c.y), c.want) << c.x << "," << c.y;

   // One level of the padded size went to the device.
   const auto uploads = mGL->named("glTexImage2D");
   ASSERT_EQ(uploads.size(), 1u);
   // Arguments 3 and 4 of glTexImage2D are the width and the height.
   EXPECT_EQ(uploads[0].args[3], 512);
   EXPECT_EQ(uploads[0].args[4], 256);
   EXPECT_EQ(t->memorySize, 512u * 256 * 3);
}

TEST_F(TextureTest, MeshTexturesGetTheirMipChain)
{
   TextureRef t;
   ASSERT_TRUE(t.initByName("art/wide", MeshTexture, false));
   // 512x256 halves down to 1x1 in ten levels, counting the first: 512, 256, 128 and so on to 1.
   // Each level is uploaded once, and memorySize covers the whole chain, not just the top level.
   EXPECT_EQ(t.getBitmap()->getNumMipLevels(), 10u);
   EXPECT_EQ(mGL->count("glTexImage2D"), 10u);
   EXPECT_EQ(t->memorySize, t.getBitmap()->getByteSize());
   EXPECT_EQ(slotOf(t)->mipLevels, 10);
}

TEST_F(TextureTest, CompressedAndCubeImagesWithOtherSidesBecomeThePlaceholder)
{
   ConsoleCapture cap;
   TextureRef dxt, cube;
   // The load still succeeds, with the placeholder in place of the image. For a compressed image
   // this happens without a message, while the cube below prints an error.
   ASSERT_TRUE(dxt.initByName("art/dxt", MeshTexture, false));
   EXPECT_TRUE(cap.texts().empty());
   ASSERT_TRUE(cube.initByName("art/cube", MeshTexture, false));
   EXPECT_TRUE(cap.containsLine(Con::Error, "NPOT cubemap!"));
   for (const TextureRef* t : {&dxt, &cube}) {
      EXPECT_EQ((*t)->bitmapWidth, 64u);
      EXPECT_EQ((*t)->bitmapHeight, 64u);
      EXPECT_EQ((*t)->texWidth, 64u);
      EXPECT_EQ((*t)->texHeight, 64u);
      const GBitmap* b = t->getBitmap();
      ASSERT_EQ(b->getFormat(), GBitmap::RGB);
      EXPECT_FALSE(b->isCube());
      // The placeholder is 64 * 64 pixels of three bytes, 12288 in all. The cube flag must be gone
      // too, because the replacement is a flat image.
      EXPECT_EQ(std::memcmp(b->getBits(0), TextureManager::placeholderPixels(), 12288), 0);
      EXPECT_NE(t->getHandle(), 0u);
   }
   // White letters on black.
   const std::uint8_t* image = TextureManager::placeholderPixels();
   // One byte of each pixel is enough to count, as the image is black and white. The bound of 200
   // only shows that letters are there; their exact shape is left open.
   int white = 0;
   for (int i = 0; i < 64 * 64; ++i)
      white += image[i * 3] == 255;
   EXPECT_GT(white, 200);
   EXPECT_EQ(image[0], 0);
}

TEST_F(TextureTest, BumpMapsHoldHalfTheirBytes)
{
   // The grey image holds 100 in every byte. A mesh texture keeps it, a bump map gets 100 / 2 =
   // 50, and the inverted one 77, which is (255 - 100) / 2 in whole numbers.
   const struct {
      TextureType type;
      int byte;
   } cases[] = {{MeshTexture, 100}, {BumpTexture, 50}, {InvertedBumpTexture, 77}};
   for (const auto& c : cases) {
      TextureRef t;
      ASSERT_TRUE(t.initByName("art/grey", c.type, false));
      EXPECT_EQ(t.getBitmap()->getBits(0)[0], c.byte) << TextureManager::typeName(c.type);
      // A 2x2 RGB image has 12 bytes, so index 11 is the last one: the change must reach the end
      // of the pixels.
      EXPECT_EQ(t.getBitmap()->getBits(0)[11], c.byte) << TextureManager::typeName(c.type);
   }
}

TEST_F(TextureTest, DeviceFormatsAndSamplingParameters)
{
   const struct {
      GBitmap::BitmapFormat format;
      std::uint32_t device;
   } formats[] = {
       {GBitmap::Intensity, kGfxTexLuminance},
       {GBitmap::Luminance, kGfxTexLuminance},
       {GBitmap::RGB, kGfxTexRGB},
       {GBitmap::RGBA, kGfxTexRGBA},
       {GBitmap::Alpha, kGfxTexAlpha},
       {GBitmap::BGR, kGfxTexBGR},
       {GBitmap::BGRA, kGfxTexBGRA},
       {GBitmap::DXT1, kGfxTexDXT1},
       {GBitmap::DXT5, kGfxTexDXT5},
       {GBitmap::Palettized, 0},
       {GBitmap::RGB565, 0},
       {GBitmap::RGB5551, 0},
   };
   for (const auto& f : formats) {
      EXPECT_EQ(TextureManager::deviceFormatOf(f.format, false), f.device) << GBitmap::formatName(f.format);
      // The cube flag is added only to a real device format. A format without one must stay 0, or
      // the flag alone would look like a usable format.
      EXPECT_EQ(TextureManager::deviceFormatOf(f.format, true), f.device ? f.device | kGfxTexCubeFlag : 0u);
   }

   TextureRef t;
   ASSERT_TRUE(t.initFromBitmap("gen/rgba", plainBitmap(GBitmap::RGBA), MeshTexture, false));
   GfxSlot* s = slotOf(t);
   ASSERT_NE(s, nullptr);
   EXPECT_EQ(s->format, kGfxTexRGBA);
   // A 4x4 mesh texture has the levels 4, 2 and 1.
   EXPECT_EQ(s->mipLevels, 3);
   EXPECT_EQ(s->mipFilter, 7);
   EXPECT_EQ(s->filter, 4);
   EXPECT_EQ(s->wrap, 1);
   EXPECT_EQ(mGL->count("glTexParameteri"), 0u); // applied at the first bind

   // The setters change the slot in place, so s keeps showing the current state. Each one also
   // updates the flags of the texture object, which the test compares as a whole before mipmapping
   // is turned on again.
   t.setMipmapped(false);
   t.setNearestFilter(true);
   t.setClamp(true);
   t.setAnisotropy(4.0f);
   EXPECT_EQ(s->mipFilter, 8);
   EXPECT_EQ(s->filter, 3);
   EXPECT_EQ(s->wrap, 2);
   EXPECT_EQ(s->anisotropy, 4);
   EXPECT_EQ(t->flags, std::uint32_t(kTextureClamp | kTextureNearest | kTextureNoMip));
   t.setMipmapped(true);
   EXPECT_EQ(s->mipFilter, 7);

   // The whole low flag byte is part of the key: a changed texture is not shared.
   TextureRef plain;
   ASSERT_TRUE(plain.initByName("art/a/b", MeshTexture, false));
   // This reference shares the object of plain, so the nearest filter set through it changes plain
   // as well. The next search asks for a texture without that flag, finds no match and makes a
   // second object.
   TextureRef nearest = plain;
   nearest.setNearestFilter(true);
   TextureRef again;
   ASSERT_TRUE(again.initByName("art/a/b", MeshTexture, false));
   EXPECT_NE(again.getObject(), plain.getObject());

   // Formats without a device format keep their bitmap and get no texture, silently.
   ConsoleCapture cap;
   for (const auto format : {GBitmap::RGB565, GBitmap::RGB5551}) {
      TextureRef none;
      // The call returns true even though there is no device texture, so success alone does not
      // promise a handle other than 0.
      ASSERT_TRUE(none.initFromBitmap(nullptr, plainBitmap(format), MeshTexture, false));
      EXPECT_EQ(none.getHandle(), 0u);
      EXPECT_NE(none.getBitmap(), nullptr);
   }
   EXPECT_TRUE(cap.texts().empty());
   TextureRef empty;
   empty.setClamp(true); // nothing on an empty reference
}

TEST_F(TextureTest, CubeMapsUploadEveryLevelOfEveryFace)
{
   bitmaptest::DdsDesc d;
   d.width = d.height = 4;
   d.caps = 0x8;
   d.caps2 = 0x200 | 0xFC00;
   d.flags |= 0x20000;
   d.mipCount = 3;
   // The three levels of a face have 16 + 4 + 1 = 21 pixels. With three bytes each and six faces
   // that is 378 bytes, which is also the memorySize expected below.
   const Bytes file = bitmaptest::ddsFile(d, (16 + 4 + 1) * 3 * 6);
   MemStream in(file.data(), std::uint32_t(file.size()));
   auto* cube = new GBitmap;
   ASSERT_TRUE(cube->readDds(in));
   ASSERT_TRUE(cube->isCube());
   TextureRef t;
   ASSERT_TRUE(t.initFromBitmap("gen/cube", cube, SkyTexture, false));
   EXPECT_EQ(slotOf(t)->format, kGfxTexBGR | kGfxTexCubeFlag);
   // Three levels for each of six faces make 18 uploads.
   EXPECT_EQ(mGL->count("glTexImage2D"), 18u);
   EXPECT_EQ(t->memorySize, (16u + 4 + 1) * 3 * 6);
   EXPECT_EQ(t.getBitmap()->getNumMipLevels(), 3u); // no mips built for a cube
}

TEST_F(TextureTest, RegistrationRefreshAndReplacement)
{
   ConsoleCapture cap;
   TextureRef t;
   ASSERT_TRUE(t.initFromBitmap("gen/x", plainBitmap(GBitmap::RGB), BitmapTexture, false));
   // The old handle is kept to show that refresh() replaces the device texture and does not refill
   // it: the new handle differs and the old one no longer finds a slot.
   const GfxHandle first = t.getHandle();
   t.getBitmap()->getBits(0)[0] = 7;
   t.refresh();
   EXPECT_NE(t.getHandle(), first); // a new device texture from the changed pixels
   EXPECT_EQ(gfxGetHandleTable().lookup(first), nullptr);
   EXPECT_TRUE(cap.texts().empty());

   TextureRef same;
   // The name is already taken, so the 8x8 bitmap goes into the existing object with a warning.
   // The reference t shares that object and sees the new width without being touched.
   ASSERT_TRUE(same.setFromBitmap("gen/x", plainBitmap(GBitmap::RGB, 8), BitmapTexture, false));
   EXPECT_EQ(same.getObject(), t.getObject());
   EXPECT_EQ(t->texWidth, 8u);
   EXPECT_TRUE(cap.containsLine(Con::Warning, "Replacing bitmap for texture object: gen/x."));

   // A null bitmap is refused with an error, and the texture keeps the 8x8 image it had.
   TextureManager::refreshTexture(t.getObject(), nullptr);
   EXPECT_TRUE(cap.containsLine(Con::Error, "Somebody tried to refresh a texture without a valid bitmap!"));
   EXPECT_EQ(t->texWidth, 8u);

   // The object still has its device texture, so the call reports that. A refresh is the way to
   // replace one, as shown above.
   TextureManager::createDeviceTexture(t.getObject());
   EXPECT_TRUE(cap.containsLine(Con::Error, "Texture object: gen/x already has a texture object."));

   // Kept bitmap, no device texture ever.
   TextureRef kept;
   ASSERT_TRUE(kept.initFromBitmap("gen/kept", plainBitmap(GBitmap::RGB), BitmapNoDownloadTexture, false));
   EXPECT_EQ(kept.getHandle(), 0u);
   EXPECT_NE(kept.getBitmap(), nullptr);
}

TEST_F(TextureTest, ReferencesCountAndNeverFreeByThemselves)
{
   TextureRef a;
   ASSERT_TRUE(a.initByName("art/a/b", BitmapTexture, false));
   // The plain pointer does not count as a reference, so it can watch the object after the last
   // reference is gone.
   TextureObject* object = a.getObject();
   {
      TextureRef b = a;
      TextureRef c;
      c = b;
      EXPECT_EQ(object->refCount, 3u);
      // A move hands the reference over, so the count stays at 3 and c ends up empty. At the end
      // of the block b and d give theirs back, which leaves the one held by a.
      TextureRef d = std::move(c);
      EXPECT_EQ(object->refCount, 3u);
      EXPECT_FALSE(c);
   }
   EXPECT_EQ(object->refCount, 1u);
   a.release();
   EXPECT_EQ(object->refCount, 0u);
   EXPECT_EQ(TextureManager::firstObject(), object); // still there until a purge
}

TEST_F(TextureTest, PurgeKeepsRetainedAndListedTextures)
{
   TextureRef held, retained, kept, dropped;
   ASSERT_TRUE(held.initByName("art/a/b", BitmapTexture, false));
   ASSERT_TRUE(retained.initByName("art/grey", BitmapTexture, false));
   ASSERT_TRUE(kept.initByName("common/ui/darkscroll", BitmapTexture, false));
   ASSERT_TRUE(dropped.initByName("set.2/file", BitmapTexture, false));
   // These pointers are taken before the references are released, since the flags are read from
   // objects nobody holds. That works because release() leaves the object in place until a purge.
   TextureObject* retainedObject = retained.getObject();
   TextureObject* keptObject = kept.getObject();
   retained.release();
   kept.release();
   dropped.release();

   // The mark is the first half of a purge. The darkscroll texture does not get it, even though it
   // has no reference at this point.
   TextureManager::flagAllForPurge();
   EXPECT_FALSE(keptObject->flags & kTexturePurge);
   EXPECT_TRUE(retainedObject->flags & kTexturePurge);
   retained = TextureRef(retainedObject); // a retain clears the mark
   retained.release();
   EXPECT_FALSE(retainedObject->flags & kTexturePurge);

   // Of the four objects only set.2/file is both unreferenced and still marked, so it alone goes.
   // The first has a reference, art/grey lost its mark when it was held again, and darkscroll was
   // not marked.
   TextureManager::freeUnusedTextures(true);
   EXPECT_EQ(TextureManager::objectCount(), 3u);
   EXPECT_EQ(TextureManager::dictionary().find(StringTable::insert("set.2/file"), BitmapTexture, false), nullptr);

   // The script functions: every unreferenced texture goes.
   TestSupport::callScript({"FlagResourcesForPurge"});
   // Unlike the call above, this one does not spare unreferenced textures that carry no mark:
   // darkscroll goes as well, and only the held texture is left.
   TestSupport::callScript({"PurgeResources"});
   EXPECT_EQ(TextureManager::objectCount(), 1u);
   EXPECT_EQ(TextureManager::firstObject(), held.getObject());
}

TEST_F(TextureTest, TheFiveInterfaceTexturesAreNeverFlaggedForPurge)
{
   struct Case {
      const char* name;
      bool kept;
   };
   const Case cases[] = {{"common/ui/darkscroll", true}, {"common/ui/darkwindow", true},
                         {"common/ui/osxWindow", true},  {"common/ui/osxScroll", true},
                         {"common/ui/basepane", true},   {"common/ui/torquepane", false}};
   // Each reference ends with its round of the loop, so the flags are tested on textures without a
   // holder. The pointers stay good because nothing is purged before they are read.
   std::vector<TextureObject*> objects;
   for (const Case& c : cases) {
      TextureRef t;
      ASSERT_TRUE(t.initByName(c.name, BitmapTexture, false)) << c.name;
      objects.push_back(t.getObject());
   }
   TestSupport::callScript({"FlagResourcesForPurge"});
   for (std::size_t i = 0; i < std::size(cases); ++i)
      EXPECT_EQ((objects[i]->flags & kTexturePurge) == 0, cases[i].kept) << cases[i].name;
}

// Collects the calls of two separate registries, device callbacks and texture events, in one list
// so that their order among each other can be compared. The functions are static and get the log
// as a void pointer, which must therefore be the address of a live CallbackLog. An event entry
// also notes whether the manager was a zombie at that moment.
struct CallbackLog {
   std::vector<std::string> entries;
   static void releaseA(void* log) { static_cast<CallbackLog*>(log)->entries.push_back("release A"); }
   static void releaseB(void* log) { static_cast<CallbackLog*>(log)->entries.push_back("release B"); }
   static void restoreA(void* log) { static_cast<CallbackLog*>(log)->entries.push_back("restore A"); }
   static void restoreB(void* log) { static_cast<CallbackLog*>(log)->entries.push_back("restore B"); }
   static void event(std::uint32_t code, void* log)
   {
      auto* l = static_cast<CallbackLog*>(log);
      l->entries.push_back("event " + std::to_string(code) + (TextureManager::isZombie() ? " zombie" : ""));
   }
};

TEST_F(TextureTest, ZombifyAndResurrectAroundTheDeviceCallbacks)
{
   TextureRef mesh, palettized, kept;
   ASSERT_TRUE(mesh.initByName("art/wide", MeshTexture, false));
   auto* indexed = plainBitmap(GBitmap::Palettized);
   // This texture has a bitmap but no device texture, as its format has no device format. It
   // causes the "when it doesn't exist" line in each round and is not counted among the zombied
   // textures.
   indexed->setPalette(std::make_unique<GPalette>());
   ASSERT_TRUE(palettized.initFromBitmap("gen/indexed", indexed, MeshTexture, false));
   ASSERT_TRUE(kept.initFromBitmap("gen/kept", plainBitmap(GBitmap::RGB), BitmapNoDownloadTexture, false));

   CallbackLog log;
   const std::int32_t a = registerDeviceEventCallback(CallbackLog::restoreA, CallbackLog::releaseA, &log);
   const std::int32_t b = registerDeviceEventCallback(CallbackLog::restoreB, CallbackLog::releaseB, &log);
   const std::uint32_t key = TextureManager::registerEventCallback(CallbackLog::event, &log);
   const std::uint32_t unused = TextureManager::registerEventCallback(CallbackLog::event, &log);
   // Keys are handed out in sequence. The second registration is taken back at once, so each event
   // is logged once and not twice.
   EXPECT_EQ(unused, key + 1);
   TextureManager::unregisterEventCallback(unused);

   ConsoleCapture cap;
   DemoGame game;
   // The second round shows that a resurrected manager can go through the same cycle again with
   // the same calls and messages.
   for (int round = 0; round < 2; ++round) {
      log.entries.clear();
      cap.clear();
      game.textureKill();
      EXPECT_EQ(mesh.getHandle(), 0u);
      EXPECT_EQ(mesh->memorySize, 0u);
      EXPECT_TRUE(TextureManager::isZombie());
      // A second call in the same state only prints a line and runs no callbacks; resurrect()
      // below behaves the same way. That is why the log holds a single set of entries.
      TextureManager::makeZombie();
      game.textureResurrect();
      TextureManager::resurrect();
      EXPECT_NE(mesh.getHandle(), 0u);
      EXPECT_NE(mesh->memorySize, 0u);
      // The release callbacks run before the manager becomes a zombie, and the restore callbacks
      // after it has come back. Event 0 is sent when the state is already set, event 1 when it is
      // cleared. Both device callbacks run in the order they were registered.
      EXPECT_EQ(log.entries, (std::vector<std::string>{"release A", "release B", "event 0 zombie", "event 1",
                                                       "restore A", "restore B"}));
      EXPECT_EQ(cap.texts(), (std::vector<std::string>{
                                 "Zombifying the TextureManager...",
                                 "Tried to delete texture object for texture: gen/indexed when it doesn't exist.",
                                 "  Done, zombied 1 textures.",
                                 "Texture manager is already a zombie!",
                                 "Resurrecting the TextureManager...",
                                 "  Done, resurrected 1 textures.",
                                 "Texture manager is not a zombie.",
                             }));
   }
   // The log is a local variable whose address was given to both registries, so the callbacks must
   // be taken out before the test returns.
   unregisterDeviceEventCallback(b);
   unregisterDeviceEventCallback(a);
   TextureManager::unregisterEventCallback(key);
}

TEST_F(TextureTest, FlushTextureCacheReportsScreenCaptures)
{
   TextureRef capture, mesh;
   // A screen capture may come without a name and without a bitmap. It gets a 1x1 device texture.
   ASSERT_TRUE(capture.initFromBitmap(nullptr, nullptr, ScreenCaptureTexture, false));
   ASSERT_NE(capture.getHandle(), 0u);
   EXPECT_EQ(capture->texWidth, 1u);
   ASSERT_TRUE(mesh.initByName("art/a/b", MeshTexture, false));
   ConsoleCapture cap;
   TestSupport::callScript({"flushTextureCache"});
   // The flush drops the device textures and builds them again from their bitmaps. The capture has
   // no bitmap and ends without a handle, so two textures are zombied but only one is resurrected.
   EXPECT_EQ(capture.getHandle(), 0u);
   EXPECT_NE(mesh.getHandle(), 0u);
   EXPECT_TRUE(cap.containsLine(Con::Error, "Texture: nil doesn't have a bitmap to resurrect from, ignoring."));
   EXPECT_TRUE(cap.containsLine(Con::Normal, "  Done, zombied 2 textures."));
   EXPECT_TRUE(cap.containsLine(Con::Normal, "  Done, resurrected 1 textures."));
}

// Binary mode keeps tabs and line ends as they were written. A file that cannot be opened gives an
// empty string, so a missing dump shows up as a failed comparison.
std::string readFile(const std::string& path)
{
   std::ifstream in(path, std::ios::binary);
   std::stringstream s;
   s << in.rdbuf();
   return s.str();
}

TEST_F(TextureTest, TextureTableGoesToTheUserFolder)
{
   TestSupport::TempFolder folder("mw_textures");
   // The user and work folders are kept apart so that the test can tell which one receives the
   // dump; its last line checks that the work folder did not.
   folder.useAsBaseFolders("user", "work");
   ConsoleCapture cap;
   TestSupport::callScript({"dumpTextureStats", "1"});
   EXPECT_EQ(readFile(folder / "user/texture_dump.txt"),
             "index\tname\tdimension\tsize\ttype\tformat\tmipmaps\trefCount\tglobj\tvmem\n");
   EXPECT_TRUE(cap.containsLine(Con::Normal, "> 0 in 0 textures"));

   TextureRef small, wide, capture;
   ASSERT_TRUE(small.initByName("art/a/b", BitmapTexture, false));
   ASSERT_TRUE(wide.initByName("art/wide", BitmapTexture, false));
   ASSERT_TRUE(capture.initFromBitmap(nullptr, nullptr, ScreenCaptureTexture, false));
   // The extra reference gives art/a/b the count of 2 in its row.
   TextureRef twice = small;
   cap.clear();
   TestSupport::callScript({"dumpTextureStats", "true"});
   char expected[512];
   // The rows come by size, largest first, not in the order of loading: 512 * 256 * 3 = 393216,
   // then 4 * 4 * 3 = 48, then the capture with 0. The capture has no name, type or bitmap format
   // to show, and the globj column holds the texture handles.
   std::snprintf(expected, sizeof expected,
                 "index\tname\tdimension\tsize\ttype\tformat\tmipmaps\trefCount\tglobj\tvmem\n"
                 "1\tart/wide\t512x256\t393216\tBitmap\tRGB\t1\t1\t%u\tfalse\n"
                 "2\tart/a/b\t4x4\t48\tBitmap\tRGB\t1\t2\t%u\tfalse\n"
                 "3\tnil\t1x1\t0\t\tNIL\t0\t1\t%u\tfalse\n",
                 wide.getHandle(), small.getHandle(), capture.getHandle());
   EXPECT_EQ(readFile(folder / "user/texture_dump.txt"), expected);
   // 393216 + 48 = 393264 bytes, and divided by 1024 that is 384.047.
   EXPECT_TRUE(cap.containsLine(Con::Normal, "> 384.047K in 3 textures"));

   // The argument 0 selects the readable listing, where the large size is given in K and the 48
   // bytes as a plain number.
   TestSupport::callScript({"dumpTextureStats", "0"});
   const std::string listing = readFile(folder / "user/texture_dump.txt");
   EXPECT_NE(listing.find("   1) name: art/wide"), std::string::npos) << listing;
   EXPECT_NE(listing.find("space: 384.000K type: Bitmap"), std::string::npos) << listing;
   EXPECT_NE(listing.find("space:       48 type: Bitmap"), std::string::npos) << listing;
   EXPECT_FALSE(std::filesystem::exists(folder / "work/texture_dump.txt"));
}

TEST_F(TextureTest, DictionaryDumpCountsEachChain)
{
   TextureRef a, b;
   ASSERT_TRUE(a.initByName("art/a/b", BitmapTexture, false));
   // The clamp makes a second object under the same name. The chain is picked from the name alone,
   // so both land in one chain and its line ends in 2.
   ASSERT_TRUE(b.initByName("art/a/b", BitmapTexture, true));
   ConsoleCapture cap;
   TestSupport::callScript({"dumpTextureDictionaryStats"});
   char chain[32];
   // The dictionary has 1024 chains, and only the one in use is printed, with its number padded to
   // four places on the right.
   std::snprintf(chain, sizeof chain, "%-4u) 2", hashPath("art/a/b") % 1024);
   EXPECT_EQ(cap.texts(), (std::vector<std::string>{"TextureDictionary hash table dump.",
                                                    "------------------------------------------------", chain,
                                                    "------------------------------------------------"}));
}

TEST_F(TextureTest, ReferencesOutliveTheManager)
{
   TextureRef held;
   ASSERT_TRUE(held.initByName("art/a/b", MeshTexture, false));
   TextureRef unheld;
   ASSERT_TRUE(unheld.initByName("art/grey", MeshTexture, false));
   // This leaves one object without a reference and one with a reference when the manager goes, so
   // both ways of ending are covered.
   unheld.release();
   TextureSeams::destroyManager();
   EXPECT_FALSE(TextureManager::isActive());
   // The manager takes the handle and the bitmap away, but the object itself stays for its holder.
   // Copies still count on it, as the steps below show.
   EXPECT_EQ(held.getHandle(), 0u);
   EXPECT_EQ(held.getBitmap(), nullptr);
   held.refresh(); // nothing to rebuild from, and no manager
   TextureRef copy = held;
   held.release();
   copy.release(); // the last reference frees the emptied object (checked by the sanitizers)
   EXPECT_FALSE(TextureRef().initByName("art/a/b", MeshTexture, false));
   // TearDown() destroys the manager through stopTextures(), so the test puts one back first.
   TextureSeams::createManager();
}

TEST_F(TextureTest, LoadingScreenHoldsItsTexturesByGLName)
{
   std::int32_t w = 0, h = 0;
   // The sizes returned are those of the image, 300x200, and not the padded 512x256. The result is
   // a GL name, not a device handle, and it is also what the release takes.
   const std::uint32_t name = TextureSeams::loadLoadingTexture("art/wide", w, h);
   ASSERT_NE(name, 0u);
   EXPECT_EQ(w, 300);
   EXPECT_EQ(h, 200);
   TextureObject* object = TextureManager::firstObject();
   EXPECT_EQ(object->refCount, 1u);
   EXPECT_EQ(object->type, BitmapTexture);
   EXPECT_GT(mGL->count("glTexParameteri"), 0u); // sampling parameters reached GL for the raw bind
   // A failed load returns 0 and resets the width, so the values of the earlier image do not stay
   // behind.
   EXPECT_EQ(TextureSeams::loadLoadingTexture("art/none", w, h), 0u);
   EXPECT_EQ(w, 0);
   TextureSeams::releaseLoadingTexture(name + 100); // not one of ours
   EXPECT_EQ(object->refCount, 1u);
   // The GL name is enough to find the held reference and give it back. As with other references,
   // the object remains with a count of 0.
   TextureSeams::releaseLoadingTexture(name);
   EXPECT_EQ(object->refCount, 0u);
}

} // namespace

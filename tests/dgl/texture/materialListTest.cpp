// Material lists: both name-list forms, their faults, and loading the textures by folder.
#include "textureFixtures.h"

#include "core/memStream.h"
#include "dgl/texture/materialList.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

using namespace texturetest;

namespace {

// The count is its own argument, apart from the names, so a case can claim more names than follow
// it, as the one with 0xFFFFFFFF and a single name does.
Bytes binaryList(std::uint32_t count, const std::vector<std::string>& names)
{
   MemStream out;
   out.write(std::uint8_t(1));
   out.write(count);
   for (const std::string& n : names)
      out.writeString(n);
   return Bytes(out.data(), out.data() + out.getStreamSize());
}

std::vector<std::string> namesOf(const MaterialList& list)
{
   std::vector<std::string> names;
   for (std::uint32_t i = 0; i < list.size(); ++i)
      names.push_back(list.getName(i));
   return names;
}

struct ReadCase {
   const char* what;
   Bytes file;
   bool ok;
   std::vector<std::string> names;
};

Bytes text(const std::string& s)
{
   return Bytes(s.begin(), s.end());
}

TEST(MaterialListRead, BothFormsAndTheirFaults)
{
   // A failed read keeps the names it got before the fault: "Oak", "", "Ash" fails and leaves Oak.
   // An empty line in the text form is not a fault but the end of the list, so "Ignored" is not
   // read and a file that starts with one gives an empty list. The cut count has two of its four
   // bytes. Folders are dropped at either kind of slash.
   const ReadCase cases[] = {
       {"binary with folders", binaryList(3, {"textures/wood/Oak", "x\\y\\Pine", "Ash"}), true, {"Oak", "Pine", "Ash"}},
       {"binary empty name", binaryList(3, {"Oak", "", "Ash"}), false, {"Oak"}},
       {"binary count beyond the data", binaryList(0xFFFFFFFFu, {"Oak"}), false, {"Oak"}},
       {"binary cut count", Bytes{1, 2, 0}, false, {}},
       {"text", text("textures/wood/Oak\nx\\y\\Pine\r\n\nIgnored\n"), true, {"Oak", "Pine"}},
       {"text without an end line", text("Oak\nPine"), true, {"Oak", "Pine"}},
       {"text starting empty", text("\nOak\n"), true, {}},
       {"nothing", Bytes{}, false, {}},
   };
   for (const ReadCase& c : cases) {
      MaterialList list;
      // No case expects this name, so it proves that read() replaces the old list, even when it
      // fails.
      list.addMaterial("left over");
      MemStream in(c.file.data(), std::uint32_t(c.file.size()));
      EXPECT_EQ(list.read(in), c.ok) << c.what;
      EXPECT_EQ(namesOf(list), c.names) << c.what;
      for (std::uint32_t i = 0; i < list.size(); ++i)
         EXPECT_FALSE(list.getTexture(i)) << c.what;
   }
   MaterialList list;
   // The name comes back cut to kMaxTextLine characters, and the rest of the long line must not
   // turn up as a second entry.
   const Bytes longLine = text(std::string(2000, 'n') + "\n");
   MemStream in(longLine.data(), std::uint32_t(longLine.size()));
   EXPECT_TRUE(list.readText(in));
   ASSERT_EQ(list.size(), 1u);
   EXPECT_EQ(list.getName(0).size(), MaterialList::kMaxTextLine);
}

TEST(MaterialListRead, WrittenListsReadBack)
{
   const char* names[] = {"Oak", "Pine", "Ash"};
   MaterialList list(3, names);
   MemStream binary;
   ASSERT_TRUE(list.write(binary));
   MemStream textForm;
   ASSERT_TRUE(list.writeText(textForm));
   // Both streams go through the same read(), which has to tell the binary form from the text form
   // by itself. A second stream over the bytes reads them from their start.
   for (MemStream* s : {&binary, &textForm}) {
      MemStream in(s->data(), s->getStreamSize());
      MaterialList back;
      EXPECT_TRUE(back.read(in));
      EXPECT_EQ(namesOf(back), (std::vector<std::string>{"Oak", "Pine", "Ash"}));
   }
}

class MaterialListLoad : public gfxtest::GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      startTextures({{"shapes/tree/Oak.png", patternPng(2, 2)},
                     {"shapes/tree/Pine.png", patternPng(2, 2)},
                     {"Ash.png", patternPng(2, 2)}});
   }
   void TearDown() override
   {
      stopTextures();
      GfxTest::TearDown();
   }
};

TEST_F(MaterialListLoad, LoadsByFolderAndSkipsEmptyNames)
{
   // The null entry is a material without a name. It keeps its place in the list, so Pine stays at
   // index 2, and it gets no texture without failing the load.
   const char* names[] = {"Oak", nullptr, "Pine"};
   MaterialList list(3, names);
   // Type and clamp are set before load(), which passes them on to the textures it makes; entry 2
   // is checked for both.
   list.setTextureType(MeshTexture);
   list.setClampToEdge(true);
   EXPECT_TRUE(list.load("shapes/tree"));
   EXPECT_STREQ(list.getTexture(0).getName(), "shapes/tree/Oak");
   EXPECT_FALSE(list.getTexture(1));
   EXPECT_EQ(list.getTexture(2)->type, MeshTexture);
   EXPECT_EQ(list.getTexture(2)->flags, std::uint32_t(kTextureClamp));

   // A copy holds new references to the same textures.
   {
      // The inner scope ends the copy's life, so the count goes from 2 back to 1.
      MaterialList copy(list);
      EXPECT_EQ(copy.getTexture(0).getObject(), list.getTexture(0).getObject());
      EXPECT_EQ(list.getTexture(0)->refCount, 2u);
      EXPECT_TRUE(copy.getClampToEdge());
   }
   EXPECT_EQ(list.getTexture(0)->refCount, 1u);

   // Without a folder the names are looked up as they are; a missing one fails the load.
   const char* bare[] = {"Ash", "Oak"};
   // Ash lies at the root of the archive and is found. Oak exists only under shapes/tree, so its
   // entry stays empty, while the texture already loaded for Ash is kept.
   MaterialList plain(2, bare);
   EXPECT_FALSE(plain.load(nullptr));
   EXPECT_TRUE(plain.getTexture(0));
   EXPECT_FALSE(plain.getTexture(1));

   // Only the textures are dropped here; the three entries stay. Compare freeTextures(), which
   // empties the list itself.
   list.clearTextures();
   EXPECT_EQ(list.size(), 3u);
   EXPECT_FALSE(list.getTexture(0));
}

TEST_F(MaterialListLoad, OverlongPathGivesNoTexture)
{
   TestSupport::ConsoleCapture cap;
   const char* names[] = {"Oak"};
   MaterialList list(1, names);
   // The joined path is 508 + 1 for the slash + 3 for "Oak" = 512 characters. It is refused with
   // one error line, and no texture object is left behind.
   EXPECT_FALSE(list.load(std::string(508, 'f').c_str()));
   EXPECT_FALSE(list.getTexture(0));
   EXPECT_EQ(cap.texts(Con::Error).size(), 1u);
   EXPECT_EQ(TextureManager::objectCount(), 0u);
}

TEST_F(MaterialListLoad, MaterialsAddedFromBitmaps)
{
   MaterialList list;
   // addMaterial() returns the index of the new entry, so the first call gives 0 and the next one
   // 1.
   EXPECT_EQ(list.addMaterial("gen/a", new GBitmap(2, 2, false, GBitmap::RGB), MeshTexture, false), 0u);
   TextureRef shared = list.getTexture(0);
   EXPECT_EQ(list.addMaterial(shared, "again"), 1u);
   EXPECT_EQ(list.getTexture(1).getObject(), shared.getObject());
   // Two list entries and the local reference make three. freeTextures() gives back the two of the
   // list, which leaves one.
   EXPECT_EQ(shared->refCount, 3u);
   list.freeTextures();
   EXPECT_EQ(list.size(), 0u);
   EXPECT_EQ(shared->refCount, 1u);
}

} // namespace

// The shape material list: arrays and defaults by version, IFL names, the shader section with
// its conversions and checks, copies, and the console functions.

#include "ts/tsByteIO.h"
#include "ts/tsMaterialList.h"

#include "console/console.h"
#include "support/consoleCall.h"
#include "support/consoleCapture.h"

#include <gtest/gtest.h>

namespace {

// A list of two materials written by hand for a version: names, then the arrays it holds.
std::vector<std::uint8_t> listImage(std::uint32_t version, const char* first, std::uint32_t firstFlags)
{
   // The blocks follow stream order, not version order: the shader indices, present from version
   // 28, come before the detail scales, present from 12. Moving a block would shift every later
   // value for the reader. Each array holds two entries, to match the count of 2 written first.
   TS::ByteWriter w;
   w.u32(2);
   w.shortString(first);
   w.shortString("plain");
   if (version >= 2) {
      w.u32(firstFlags);
      w.u32(0);
   }
   // Six words fill three arrays of two. As 7 is no index into a two-material list, it can't be
   // confused with a default, which is the material's own index or -1.
   if (version >= 5)
      for (int i = 0; i < 6; ++i)
         w.s32(7); // reflectance, bump and detail maps
   if (version >= 28) {
      w.s32(-1);
      w.s32(-1);
   }
   if (version >= 12) {
      w.f32(2.0f);
      w.f32(2.0f);
   }
   if (version >= 21) {
      w.f32(0.5f);
      w.f32(0.5f);
   }
   if (version >= 28) {
      w.u32(0); // empty string table
      w.u32(0); // no shaders
   }
   return w.data();
}

// A parameter is a name, a type and a value, all as text. They go into the image unconverted, so
// turning them into typed values is left to the read being tested.
struct Record {
   std::string type;
   std::vector<std::array<std::string, 3>> params;
};

// A version-29 list of n materials with the given shader indices and records.
std::vector<std::uint8_t> shaderImage(const std::vector<std::int32_t>& shaderIndices, const std::vector<Record>& records)
{
   // Going through the list's own write spares the tests from working out string table offsets.
   // Materials are pushed first because setShaderIndex addresses them by position.
   TSMaterialList list;
   for (std::size_t i = 0; i < shaderIndices.size(); ++i)
      list.push_back("m" + std::to_string(i), 0);
   for (const Record& r : records) {
      TSShaderRecord rec;
      rec.typeName = r.type;
      for (const auto& p : r.params)
         rec.rawParams.push_back({p[0], p[1], p[2]});
      list.addShaderRecord(rec);
   }
   for (std::size_t i = 0; i < shaderIndices.size(); ++i)
      list.setShaderIndex(std::uint32_t(i), shaderIndices[i]);
   TS::ByteWriter w;
   list.write(w, 29);
   return w.data();
}

// The message is copied after a success as well as a failure, so a caller that reuses one string
// never checks text left by an earlier read. Texture parameters are resolved against folder unless
// an override is set.
bool readList(const std::vector<std::uint8_t>& image, std::uint32_t version, TSMaterialList& list,
              std::string* error = nullptr, const std::string& folder = "art/shapes")
{
   TS::ByteReader r(image);
   const bool ok = list.read(r, version, folder);
   if (error)
      *error = r.error();
   return ok;
}

} // namespace

// The versions sit beside the points where the layout changes: 4 is the last without maps, 11 the
// last without detail scales, 20 the last without reflection amounts. 15 and 20 lie around version
// 16: flags written as 0x4 read as 0x44 at 15 and stay 0x4 at 20.
TEST(TSMaterialListRead, ArraysTakeTheirDefaultsWhereTheVersionLacksThem)
{
   struct Case {
      std::uint32_t version;
      std::uint32_t flags0;   // material 0 was written with flags 0x4 where the version has flags
      std::int32_t reflect1;  // material 1's reflectance map
      // Doubles as the expected detail map of material 0, since both maps default to -1 and both
      // are written as 7.
      std::int32_t bump0;
      float detailScale;
      float reflection;
   };
   const Case cases[] = {
       {1, 3, 1, -1, 1.0f, 1.0f},          // flags default to 3, maps to the defaults
       {4, 0x4 | 0x40, 1, -1, 1.0f, 1.0f}, // translucent before 16 gains 0x40
       {11, 0x44, 7, 7, 1.0f, 1.0f},
       {15, 0x44, 7, 7, 2.0f, 1.0f},
       {20, 0x4, 7, 7, 2.0f, 1.0f},
       {21, 0x4, 7, 7, 2.0f, 0.5f},
       {28, 0x4, 7, 7, 2.0f, 0.5f},
   };
   for (const Case& c : cases) {
      TSMaterialList list;
      // Writer and reader must be given the same version, because the image itself carries none. A
      // failed ASSERT ends the whole test, while the EXPECT lines below carry on, so they print
      // the version to tell the rows apart.
      ASSERT_TRUE(readList(listImage(c.version, "rock", 0x4), c.version, list)) << c.version;
      ASSERT_EQ(list.size(), 2u);
      EXPECT_EQ(list.getMaterialFlags(0), c.flags0) << c.version;
      EXPECT_EQ(list.getReflectanceMap(1), c.reflect1) << c.version;
      EXPECT_EQ(list.getBumpMap(0), c.bump0) << c.version;
      EXPECT_EQ(list.getDetailMap(0), c.bump0) << c.version;
      EXPECT_EQ(list.getShaderIndex(0), -1) << c.version;
      EXPECT_EQ(list.getDetailScale(1), c.detailScale) << c.version;
      EXPECT_EQ(list.getReflectionAmount(1), c.reflection) << c.version;
   }
}

TEST(TSMaterialListRead, AnimatedTextureNamesAreDropped)
{
   // One list takes all three reads, so a read must replace the materials already there. If it
   // appended, index 0 would still show the first read's name at the last check.
   TSMaterialList list;
   ASSERT_TRUE(readList(listImage(20, "water", 0x08000000), 20, list));
   // The material keeps its place and loses just its name, so "plain" stays at index 1 and indices
   // into the list remain valid.
   EXPECT_EQ(list.getMaterialName(0), "");
   EXPECT_EQ(list.getMaterialName(1), "plain");
   // Before version 6 a name ending in ".ifl" marks one too.
   ASSERT_TRUE(readList(listImage(5, "lava.IFL", 0), 5, list));
   // The flags are 0 here, so the name alone decides, and the upper-case extension shows that case
   // doesn't matter.
   EXPECT_EQ(list.getMaterialName(0), "");
   ASSERT_TRUE(readList(listImage(6, "lava.ifl", 0), 6, list));
   EXPECT_EQ(list.getMaterialName(0), "lava.ifl");
}

TEST(TSMaterialListShaders, RecordsConvertTheirParametersInFileOrder)
{
   // The capture has to exist before the read, because the two error lines checked further down
   // are printed during it.
   TestSupport::ConsoleCapture capture;
   // The override is static and shared by all lists, so it is set before the read; the path
   // expected for baseTexture starts with the folder given to readList.
   TSMaterialList::setTexturePathOverride("");
   const auto image = shaderImage({-1, 0, 1, 2},
                                  {{"toon",
                                    {{"lineOn", "bool", "true"},
                                     {"passes", "int", "3"},
                                     {"lineWidth", "float", "2.5"},
                                     {"lineColor", "float3", "0.25 0.5 1"},
                                     {"baseTexture", "texture", "skin"},
                                     {"label", "string", "hello there"},
                                     {"mystery", "matrix", "1"}}},
                                   {"wobbly", {{"lineOn", "bool", "1"}}},
                                   {"crap_toon", {}}});
   TSMaterialList list;
   ASSERT_TRUE(readList(image, 29, list));
   const auto& rec = list.getShaderRecords();
   ASSERT_EQ(rec.size(), 3u);
   // The materials keep pointing at their records, the unsupported one included.
   EXPECT_EQ(list.getShaderIndex(0), -1);
   EXPECT_EQ(list.getShaderIndex(2), 1);
   // An unsupported record keeps its slot, which is why material 2 can still point at index 1 and
   // later records don't move. Its parameters are dropped even though lineOn has a valid type.
   EXPECT_FALSE(rec[1].supported);
   EXPECT_TRUE(rec[1].params.empty());
   EXPECT_TRUE(rec[2].supported && rec[2].crapShader);
   EXPECT_FALSE(rec[0].crapShader);

   // Seven parameters were written and six survive. The dropped one is last, so positions 0 to 5
   // still match the order in the file.
   ASSERT_EQ(rec[0].params.size(), 6u); // "matrix" is not a parameter type
   EXPECT_EQ(rec[0].params[0].kind, TSShaderParam::Bool);
   EXPECT_TRUE(rec[0].params[0].boolValue);
   EXPECT_EQ(rec[0].params[1].kind, TSShaderParam::Int);
   EXPECT_EQ(rec[0].params[1].intValue, 3);
   EXPECT_EQ(rec[0].params[2].kind, TSShaderParam::Float);
   // Exact comparison works because 2.5, like 0.25, 0.5 and 1 in the colour below, has an exact
   // binary value.
   EXPECT_EQ(rec[0].params[2].floatValue, 2.5f);
   EXPECT_EQ(rec[0].params[3].kind, TSShaderParam::Float3);
   EXPECT_EQ(rec[0].params[3].float3Value, Point3F(0.25f, 0.5f, 1.0f));
   EXPECT_EQ(rec[0].params[4].kind, TSShaderParam::Texture);
   EXPECT_EQ(rec[0].params[4].textValue, "art/shapes/skin");
   EXPECT_EQ(rec[0].params[5].kind, TSShaderParam::String);
   // The folder is put in front of textures, not of plain strings, and the space inside the text
   // survives.
   EXPECT_EQ(rec[0].params[5].textValue, "hello there");

   EXPECT_TRUE(capture.containsLine(Con::Error, "Unsupported shader type: wobbly"));
   EXPECT_TRUE(capture.containsLine(Con::Error, "Unsupported shader param type: matrix"));

   // A copy has records of its own.
   TSMaterialList copy(list);
   ASSERT_EQ(copy.getShaderRecords().size(), 3u);
   EXPECT_EQ(copy.getShaderRecords()[0].params[4].textValue, "art/shapes/skin");
   EXPECT_NE(&copy.getShaderRecords()[0], &list.getShaderRecords()[0]);
   // Written again, the section reads back the same.
   TS::ByteWriter again;
   list.write(again, 29);
   // Byte equality needs the original text to be kept beside the converted values: the image still
   // holds the matrix parameter, the wobbly record's lineOn, and "skin" without its folder.
   EXPECT_EQ(again.data(), image);
}

TEST(TSMaterialListShaders, TexturePathOverrideReplacesTheShapeFolder)
{
   // The image stores the bare name "skin" and serves both reads, so the two different results
   // show that the path is joined at read time.
   const auto image = shaderImage({0}, {{"toon", {{"baseTexture", "texture", "skin"}}}});
   TSMaterialList list;
   TestSupport::callScript({"setShapeTexturePath", "mods/textures"});
   ASSERT_TRUE(readList(image, 29, list));
   EXPECT_EQ(list.getShaderRecords()[0].params[0].textValue, "mods/textures/skin");
   // This prepares the second read and also stops the shared override from reaching later tests.
   TestSupport::callScript({"setShapeTexturePath", ""});
   ASSERT_TRUE(readList(image, 29, list));
   EXPECT_EQ(list.getShaderRecords()[0].params[0].textValue, "art/shapes/skin");
}

TEST(TSMaterialListShaders, BadSectionsAreRefusedAndStrayIndicesMeanNoShader)
{
   // Indices that name no record count as none.
   TSMaterialList list;
   // With one record, 0 is the sole valid index. Both 5, past the end, and -7, below the usual -1,
   // become -1, and the read still succeeds.
   ASSERT_TRUE(readList(shaderImage({5, -7, 0}, {{"toon", {}}}), 29, list));
   EXPECT_EQ(list.getShaderIndex(0), -1);
   EXPECT_EQ(list.getShaderIndex(1), -1);
   EXPECT_EQ(list.getShaderIndex(2), 0);

   // A one-material list: name "m", flags, three maps, shader index, detail scale, reflection,
   // then the section: table "toon\0ab" (no NUL after "ab"), one record.
   auto section = [](std::uint32_t typeOffset, std::uint32_t shaderCount) {
      // The table is 7 bytes: "toon" with its NUL takes offsets 0 to 4, "ab" takes 5 and 6. Offset
      // 0 therefore names a type, 5 starts a string with no end, and 7 is the first offset
      // outside.
      TS::ByteWriter w;
      w.u32(1);
      w.shortString("m");
      for (int i = 0; i < 5; ++i)
         w.s32(0);
      w.f32(1.0f);
      w.f32(1.0f);
      // Listing the characters one by one matters: a string literal would add a closing NUL, and
      // the "ab" case would then be well formed.
      const char table[] = {'t', 'o', 'o', 'n', '\0', 'a', 'b'};
      w.u32(sizeof table);
      w.bytes(table, sizeof table);
      w.u32(shaderCount);
      w.u32(typeOffset);
      w.u32(0);
      return w.data();
   };
   std::string error;
   // This accepted image is the control: each refused one below differs from it in a single
   // argument, so the refusal comes from that value.
   EXPECT_TRUE(readList(section(0, 1), 29, list, &error)) << error;
   EXPECT_FALSE(readList(section(7, 1), 29, list, &error));
   EXPECT_NE(error.find("lies outside the string table"), std::string::npos) << error;
   EXPECT_FALSE(readList(section(5, 1), 29, list, &error));
   EXPECT_NE(error.find("has no end in the string table"), std::string::npos) << error;
   // The bytes after the count are still those of one record, so the count has to be refused as
   // too large for the data.
   EXPECT_FALSE(readList(section(0, 1000000), 29, list, &error));
   EXPECT_NE(error.find("shader count 1000000 is more than"), std::string::npos) << error;
}

TEST(TSMaterialListConsole, ToggleVertexBufferObjectsFlipsAndSays)
{
   // Two calls show both directions and leave the setting as it was found. The first expected line
   // says true, so the setting must be off when the test starts.
   TestSupport::ConsoleCapture capture;
   TestSupport::callScript({"toggleVertexBufferObjects"});
   TestSupport::callScript({"toggleVertexBufferObjects"});
   EXPECT_EQ(capture.texts(Con::Normal), (std::vector<std::string>{"Using vertex buffer objects: true",
                                                                    "Using vertex buffer objects: false"}));
}

TEST(TSMaterialListEdit, PushBackGivesOwnReflectanceAndNoShader)
{
   TSMaterialList list;
   list.push_back("a", 1);
   list.push_back("b", 2, 0, 3, 4, 0.5f, 0.25f);
   EXPECT_EQ(list.getReflectanceMap(0), 0);
   // The 0 was passed explicitly; left out, the second material would get its own index, 1.
   EXPECT_EQ(list.getReflectanceMap(1), 0);
   EXPECT_EQ(list.getBumpMap(1), 3);
   EXPECT_EQ(list.getDetailMap(1), 4);
   EXPECT_EQ(list.getShaderIndex(1), -1);
   EXPECT_EQ(list.getDetailScale(1), 0.5f);
   EXPECT_EQ(list.getReflectionAmount(1), 0.25f);
}

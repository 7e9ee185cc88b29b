// Character appearance: parts and variants from the mesh names of a shape the shape tool
// makes, selection, tints through the toon materials, snapshots, the game state's look, the
// network form, the dump and the random base textures.
#include "charFixture.h"

#include "core/resourcePath.h"
#include "dgl/shader/toonParams.h"
#include "game/player/crapSetup.h"
#include "net/bitStream.h"
#include "ts/tsMaterialList.h"
#include "ts/tsShapeInstance.h"

#include <map>
#include <set>

using namespace ShapeBaseFixtures;
using namespace CharFixtures;

namespace {

// Hair, shirt, mouth, wig, hands and a second-facing part in toon materials named after their
// parts; "_x" and "body" are no appearance meshes.
constexpr const char* kLookShape = R"(
shader crap_toon
param name string hair
param redColor float3 0.8 0.2 0.2
param greenColor float3 0.2 0.6 0.2
param blueColor float3 0.1 0.1 0.9
shader crap_toon
param name string shirt
param redColor float3 0.5 0.5 0.5
param greenColor float3 0.5 0.5 0.5
param blueColor float3 0.5 0.5 0.5
shader crap_toon
param name string mouth
param redColor float3 0.9 0.1 0.1
param greenColor float3 0.1 0.9 0.1
param blueColor float3 0.1 0.1 0.9
material hairMat shader 0
material shirtMat shader 1
material mouthMat shader 2
material plainMat
node root -
detail Detail-0 64
object hair_long-2 node root
box Detail-0 hairMat 0 0 0 1 1 1
object hair_short node root
box Detail-0 hairMat 0 0 0 1 1 1
object hair_long-3 node root
box Detail-0 hairMat 0 0 0 1 1 1
object shirt_tee_3 node root
box Detail-0 shirtMat 0 0 0 1 1 1
object Shirt_Vest node root
box Detail-0 shirtMat 0 0 0 1 1 1
object mouth_smile node root
box Detail-0 mouthMat 0 0 0 1 1 1
object wig_longhair node root
box Detail-0 plainMat 0 0 0 1 1 1
object wig_hair node root
box Detail-0 plainMat 0 0 0 1 1 1
object wig_bob node root
box Detail-0 plainMat 0 0 0 1 1 1
object hands_bare node root
box Detail-0 plainMat 0 0 0 1 1 1
object hands_wrapped node root
box Detail-0 plainMat 0 0 0 1 1 1
object hands_leatherGlove node root
box Detail-0 plainMat 0 0 0 1 1 1
object hands_ironGlove node root
box Detail-0 plainMat 0 0 0 1 1 1
object _x node root
box Detail-0 plainMat 0 0 0 1 1 1
object body node root
box Detail-0 plainMat 0 0 0 1 1 1
)";

// A shader of the tests' own: the toon parameters the appearance code reads and writes.
class FakeToonShader final : public Shader {
public:
   explicit FakeToonShader(std::string texture) : mTexture(std::move(texture)) {}
   // The copy carries the current texture along and belongs to the caller.
   Shader* clone() const override { return new FakeToonShader(mTexture); }
   const char* getName() const override { return "ToonShader"; }
   // The id is the hash of the same name that getName returns, so code that tells toon shaders by
   // either one accepts this class.
   std::uint32_t getTypeId() const override { return hashPath("ToonShader"); }
   void resetState() override {}
   bool applyState(std::int32_t) override { return true; }
   void setDefaultState() override {}
   void setParameter(std::uint32_t key, const ShaderParamValue& value) override
   {
      // Only a base texture given as a path is taken over; any other key or value type is ignored.
      if (key == ToonParam::keys().baseTexture && value.type == ShaderParamValue::kTexturePath)
         mTexture = value.text;
   }
   bool queryParameter(ShaderParamValue& value, std::uint32_t key) const override
   {
      // Other parameters count as absent, and value is left untouched for them.
      if (key != ToonParam::keys().baseTexture)
         return false;
      value.type = ShaderParamValue::kTexturePath;
      // The text points into mTexture, so it holds only until the texture is next set or the
      // shader goes away.
      value.text = mTexture.c_str();
      return true;
   }
   const std::string& texture() const { return mTexture; }

private:
   std::string mTexture;
};

// The stored look a test sets.
class StoredLookRules : public FakeCombatRules {
public:
   bool getStoredAppearance(StoredAppearance& out) override
   {
      // Without a stored look, out stays as the caller left it.
      if (!stored)
         return false;
      out = look;
      return true;
   }
   bool stored = true;
   StoredAppearance look;
};

// The same materials without names, so that they need no texture files to make their shaders.
void dropMaterialNames(TSShape& shape)
{
   // The shape's own list is read through this reference, so the new one is built beside it and
   // assigned only at the end.
   const TSMaterialList& named = shape.materialList;
   TSMaterialList list;
   // The shader records are copied first and in their order, so the shader indices set below still
   // point at the same records.
   for (const TSShaderRecord& record : named.getShaderRecords())
      list.addShaderRecord(record);
   for (std::uint32_t i = 0; i < named.size(); ++i) {
      list.push_back("", named.getMaterialFlags(i));
      list.setShaderIndex(i, named.getShaderIndex(i));
   }
   shape.materialList = list;
}

// Every test starts with the parts of kLookShape bound, hidden and unselected. Tests act on mSetup
// and check the result on mInstance, through the shown flags of its mesh objects and the
// parameters of its material shaders.
class CrapSetupTest : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      mShape = buildShape(kLookShape);
      // The names are saved before they are dropped, as materialColour still finds materials by
      // them.
      mMaterialNames = mShape->materialList.getMaterialNames();
      dropMaterialNames(*mShape);
      // The instance is made after the names are gone, so its materials come from the nameless
      // list.
      mInstance = std::make_unique<TSShapeInstance>(mShape.get(), true);
      mSetup.bindShape(mInstance.get());
   }
   void TearDown() override
   {
      // The setup lets go of the instance before the instance is destroyed, and the instance goes
      // before the shape it was made from.
      mSetup.bindShape(nullptr);
      mInstance.reset();
      mShape.reset();
      ShapeBaseTest::TearDown();
   }
   bool shown(const char* objectName)
   {
      // An unknown name fails the test and counts as not shown, so a misspelled name cannot pass
      // as a hidden mesh.
      TSShapeInstance::MeshObjectInstance* object = mInstance->findMeshObject(objectName);
      EXPECT_NE(object, nullptr) << objectName;
      return object && object->shown;
   }
   // The colour of a channel (0 red, 1 green, 2 blue) of the toon material named for a part.
   ColorF materialColour(const char* material, int channel)
   {
      const TSMaterialList* list = mInstance->getMaterialList();
      // The saved names and the instance's materials share their indices, because
      // dropMaterialNames keeps the order.
      for (std::uint32_t i = 0; i < list->size(); ++i) {
         if (mMaterialNames[i] != material)
            continue;
         ShaderParamValue v;
         v.type = ShaderParamValue::kColor3;
         const ToonParam::Keys& k = ToonParam::keys();
         const std::uint32_t key = channel == 0 ? k.redColor : channel == 1 ? k.greenColor : k.blueColor;
         EXPECT_TRUE(list->getMaterialShader(i)->queryParameter(v, key));
         return ColorF(v.color[0], v.color[1], v.color[2], 1.0f);
      }
      // Reached when no material has the name; the test fails and gets a default colour.
      ADD_FAILURE() << material;
      return {};
   }
   // A std::string must not be built from a null pointer, so null gets a text of its own that a
   // comparison can show.
   static std::string text(const char* name) { return name ? name : "(null)"; }

   std::unique_ptr<TSShape> mShape;
   std::vector<std::string> mMaterialNames;
   std::unique_ptr<TSShapeInstance> mInstance;
   CrapSetup mSetup;
};

TEST_F(CrapSetupTest, MeshNamesFormPartsAndVariantsInShapeOrder)
{
   ASSERT_EQ(mSetup.getPartCount(), 5);
   const std::map<std::string, std::vector<std::string>> expected = {
       {"hair", {"long", "short"}}, // hair_long-3 joins long
       {"shirt", {"tee", "Vest"}},  // Shirt_Vest is the same part
       {"mouth", {"smile"}},
       {"wig", {"longhair", "bob"}}, // wig_hair is contained in longhair and joins it
       {"hands", {"bare", "wrapped", "leatherGlove", "ironGlove"}},
   };
   for (std::int32_t p = 0; p < mSetup.getPartCount(); ++p) {
      const CrapPartType* part = mSetup.getPart(p);
      std::vector<std::string> variants;
      for (const CrapVariant& v : part->variants) {
         variants.push_back(v.name);
         EXPECT_EQ(v.flags, 0u);
      }
      // A part may carry either spelling of shirt, so that one is mapped to the key by a
      // comparison without case. An unexpected part name makes at() throw, which fails the test.
      EXPECT_EQ(variants, expected.at(Con::equalsNoCase(part->name, "shirt") ? "shirt" : part->name)) << part->name;
      // Binding selects nothing, marks nothing as changed and leaves the tints unset.
      EXPECT_EQ(part->currentVariant, -1);
      EXPECT_FALSE(part->changed);
      EXPECT_EQ(part->colorR, CrapPartType::kUnsetTint);
   }
   EXPECT_STREQ(mSetup.getPartName(0), "hair");
   EXPECT_EQ(mSetup.getPartName(5), nullptr);
   // hair_long-2 and hair_long-3 are objects 0 and 2 of the shape; hair_short lies between them as
   // object 1.
   EXPECT_EQ(mSetup.getPart(0)->variants[0].meshObjects, (std::vector<std::int32_t>{0, 2}));
   EXPECT_EQ(mSetup.getPart(3)->variants[0].meshObjects.size(), 2u);
   for (const char* name : {"hair_long-2", "hair_short", "shirt_tee_3", "wig_hair", "hands_bare"})
      EXPECT_FALSE(shown(name)) << name << " is hidden at binding";
   // Meshes that belong to no part are left alone at binding and stay visible.
   EXPECT_TRUE(shown("_x"));
   EXPECT_TRUE(shown("body"));
}

TEST_F(CrapSetupTest, LookupsMatchPartsByCaseAndVariantsByContainment)
{
   struct Case {
      const char* part;
      const char* variant;
      std::int32_t partIndex;
      std::int32_t variantIndex;
   };
   // A part name must match whole apart from case, so hai and hairs both miss. A variant matches
   // when its name contains the query, and the first in shape order wins: Glove finds leatherGlove
   // at 2 before ironGlove at 3.
   const Case cases[] = {
       {"hair", "long", 0, 0},  {"Hair", "SHORT", 0, 1}, {"hai", "long", -1, -1}, {"hairs", "long", -1, -1},
       {"wig", "hair", 3, 0},   {"wig", "ob", 3, 1},     {"wig", "wig", 3, -1},   {"hands", "Glove", 4, 2},
       {"hands", "iron", 4, 3}, {"mouth", "", 2, 0},
   };
   for (const Case& c : cases) {
      EXPECT_EQ(mSetup.findPart(c.part), c.partIndex) << c.part;
      // The part index goes in unchecked: -1 from a failed part lookup gives -1 for the variant as
      // well.
      EXPECT_EQ(mSetup.findVariant(mSetup.findPart(c.part), c.variant), c.variantIndex) << c.part << " " << c.variant;
      EXPECT_EQ(mSetup.hasVariant(c.part, c.variant), c.variantIndex >= 0);
   }
   EXPECT_EQ(mSetup.getVariantCount("hands"), 4);
   EXPECT_EQ(mSetup.getVariantCount("nothing"), 0);
   // Index 4 is one past the last of the four hand variants; it gives null, as the negative part
   // index does below.
   EXPECT_EQ(mSetup.getVariantName("hands", 4), nullptr);
   EXPECT_EQ(mSetup.getVariantName(-1, 0), nullptr);

   struct Step {
      const char* variant;
      const char* next;
      const char* previous;
   };
   // Both directions wrap around: after ironGlove, the last, comes bare, and before bare comes
   // ironGlove.
   const Step steps[] = {
       {"bare", "wrapped", "ironGlove"},
       {"ironGlove", "bare", "leatherGlove"},
       {"nothing", "bare", "ironGlove"}, // unmatched: the first forward, the last backward
   };
   for (const Step& s : steps) {
      EXPECT_EQ(text(mSetup.getNextVariantName("hands", s.variant)), s.next) << s.variant;
      EXPECT_EQ(text(mSetup.getPreviousVariantName("hands", s.variant)), s.previous) << s.variant;
   }
   EXPECT_EQ(mSetup.getNextVariantName("nothing", "bare"), nullptr);

   // Names are cut at 127 characters.
   const std::string longName = "hair" + std::string(200, 'x');
   EXPECT_EQ(mSetup.findPart(longName.c_str()), -1);
   EXPECT_EQ(mSetup.findVariant(0, (std::string(127, 'l') + "ong").c_str()), -1);
}

TEST_F(CrapSetupTest, SelectingCyclingAndHidingShowOneVariant)
{
   // Clears the captured output, so the check for silent failures further down sees only what this
   // test prints.
   lines();
   // Selecting shows all meshes of the variant, here both long ones, and hides those of the part's
   // other variants.
   EXPECT_TRUE(mSetup.selectVariant("hair", "long"));
   EXPECT_TRUE(shown("hair_long-2"));
   EXPECT_TRUE(shown("hair_long-3"));
   EXPECT_FALSE(shown("hair_short"));
   EXPECT_TRUE(mSetup.getPart(0)->changed);
   EXPECT_TRUE(mSetup.selectVariantByIndex("hair", 1));
   EXPECT_FALSE(shown("hair_long-2"));
   EXPECT_TRUE(shown("hair_short"));
   EXPECT_STREQ(mSetup.getSelectedVariantName("hair"), "short");
   EXPECT_EQ(mSetup.getSelectedVariantIndex("hair"), 1);
   EXPECT_FALSE(mSetup.isPartHidden("hair"));

   // An unknown name only returns false, as the empty output below shows; an index out of range
   // also prints an error.
   EXPECT_FALSE(mSetup.selectVariant("hair", "bald"));
   EXPECT_FALSE(mSetup.selectVariant("nothing", "long"));
   EXPECT_TRUE(lines().empty());
   // Hair has two variants, so 2 is the first index out of range.
   EXPECT_FALSE(mSetup.selectVariantByIndex("hair", 2));
   EXPECT_TRUE(printed("Error selecting CRaP item type"));
   EXPECT_STREQ(mSetup.getSelectedVariantName("hair"), "short") << "failures change nothing";

   mSetup.hidePart("hair");
   EXPECT_TRUE(mSetup.isPartHidden("hair"));
   EXPECT_EQ(mSetup.getSelectedVariantIndex("hair"), -1);
   EXPECT_EQ(mSetup.getSelectedVariantName("hair"), nullptr);
   // A part that does not exist counts as hidden, so callers need not look it up first.
   EXPECT_TRUE(mSetup.isPartHidden("nothing"));
   EXPECT_EQ(mSetup.getSelectedVariantIndex("nothing"), -1);

   struct Cycle {
      bool forward;
      const char* selected;
   };
   // Four hand variants from no selection: forward gives the first, backward n - 2 first.
   const Cycle cycles[] = {{true, "bare"}, {true, "wrapped"}, {false, "bare"}, {false, "ironGlove"}, {true, "bare"}};
   // The steps build on one another: from nothing to 0, on to 1, back to 0, back past the start to
   // 3, and forward past the end to 0.
   for (const Cycle& c : cycles) {
      EXPECT_TRUE(mSetup.cycleVariant("hands", 0, c.forward));
      EXPECT_STREQ(mSetup.getSelectedVariantName("hands"), c.selected);
   }
   mSetup.hidePart("hands");
   // Stepping back from no selection starts at -1: -1 - 1 + 4 = 2, which is leatherGlove.
   // getPreviousVariantName differs here and gives the last variant for an unmatched name.
   EXPECT_TRUE(mSetup.cycleVariant("hands", 0, false));
   EXPECT_STREQ(mSetup.getSelectedVariantName("hands"), "leatherGlove");
   EXPECT_FALSE(mSetup.cycleVariant("nothing", 0, true));
}

TEST_F(CrapSetupTest, TintsReplaceOnlyTheComponentsThatAreSet)
{
   // Read before tinting, as the components left unset must still match these afterwards.
   const ColorF before[3] = {materialColour("hairMat", 0), materialColour("hairMat", 1), materialColour("hairMat", 2)};
   // A negative component means unset and keeps the material's own value. This sets the hue of the
   // red channel, nothing in green, and saturation and value in blue.
   ASSERT_TRUE(
       mSetup.setPartColors("hair", ColorHSV(0.5f, -1, -1, 1), CrapPartType::kUnsetTint, ColorHSV(-1, 0.0f, 0.25f, 1)));
   const ColorHSV redBefore = ColorF::rgbToHsv(before[0]);
   // The material's red is (0.8, 0.2, 0.2), that is hue 0, saturation 0.75 and value 0.8. With
   // only the hue set to 0.5 it becomes (0.2, 0.8, 0.8).
   const ColorHSV red = ColorF::rgbToHsv(materialColour("hairMat", 0));
   EXPECT_NEAR(red.hue, 0.5f, 1e-4f);
   EXPECT_NEAR(red.saturation, redBefore.saturation, 1e-4f);
   EXPECT_NEAR(red.value, redBefore.value, 1e-4f);
   const ColorF green = materialColour("hairMat", 1);
   EXPECT_NEAR(green.red, before[1].red, 1e-5f);
   EXPECT_NEAR(green.green, before[1].green, 1e-5f);
   EXPECT_NEAR(green.blue, before[1].blue, 1e-5f);
   // Saturation 0 makes a grey, so all three components equal the value 0.25.
   const ColorF blue = materialColour("hairMat", 2);
   EXPECT_NEAR(blue.red, 0.25f, 1e-4f);
   EXPECT_NEAR(blue.green, 0.25f, 1e-4f);
   EXPECT_NEAR(blue.blue, 0.25f, 1e-4f);
   // Replacing, not accumulating: the same tint twice gives the same colour.
   mSetup.setPartColors("hair", ColorHSV(0.5f, -1, -1, 1), CrapPartType::kUnsetTint, ColorHSV(-1, 0.0f, 0.25f, 1));
   EXPECT_NEAR(ColorF::rgbToHsv(materialColour("hairMat", 0)).hue, 0.5f, 1e-4f);
   const ColorF shirt = materialColour("shirtMat", 0);
   EXPECT_NEAR(shirt.red, 0.5f, 1e-5f) << "another part's material stays";

   ColorHSV r, g, b;
   ASSERT_TRUE(mSetup.getPartColors("hair", r, g, b));
   // The stored tint comes back with its -1 entries, not the colour that resulted in the material.
   EXPECT_EQ(r, ColorHSV(0.5f, -1, -1, 1));
   EXPECT_FALSE(mSetup.getPartColors("nothing", r, g, b));
   EXPECT_FALSE(mSetup.setPartColors("nothing", r, g, b));

   // The colour query: the current variant's material colour; none without a selection, but
   // the stored red tint for a mouth, whatever the channel.
   EXPECT_EQ(mSetup.getSelectedColorHSV("hair", 2), CrapPartType::kUnsetTint);
   mSetup.selectVariant("hair", "long");
   EXPECT_NEAR(mSetup.getSelectedColorHSV("hair", 2).value, 0.25f, 1e-4f);
   // The variant asked for need not be the selected one. Long and short share hairMat, so the red
   // hue of the tint shows here too.
   EXPECT_NEAR(mSetup.getVariantColorHSV("hair", "short", 0).hue, 0.5f, 1e-4f);
   EXPECT_EQ(mSetup.getVariantColorHSV("hair", "bald", 0), CrapPartType::kUnsetTint);
   EXPECT_EQ(mSetup.getSelectedColorHSV("nothing", 0), CrapPartType::kUnsetTint);
   const ColorHSV mouthTint(0.1f, 0.2f, 0.3f, 1);
   mSetup.setPartColors("mouth", mouthTint, CrapPartType::kUnsetTint, CrapPartType::kUnsetTint);
   for (int channel = 0; channel < 3; ++channel)
      EXPECT_EQ(mSetup.getSelectedColorHSV("mouth", channel), mouthTint) << channel;
   // The wig has no selection either, but the stored tint stands in only for a mouth.
   EXPECT_EQ(mSetup.getSelectedColorHSV("wig", 0), CrapPartType::kUnsetTint);
}

TEST_F(CrapSetupTest, TheNetworkFormSendsChangedPartsOnce)
{
   // Two parts end up marked as changed, hair by selection and tint and wig by hiding, so the
   // message holds two records.
   mSetup.selectVariant("hair", "short");
   mSetup.setPartColors("hair", ColorHSV(0.5f, 1.0f, 0.2f, 1), ColorHSV(-1, 0.5f, -1, 1), CrapPartType::kUnsetTint);
   mSetup.hidePart("wig");
   std::uint8_t buffer[256] = {};
   BitStream out(buffer, sizeof buffer);
   mSetup.packChanges(&out);
   EXPECT_FALSE(mSetup.hasChanges());
   const std::uint32_t firstBits = out.getBitPosition();
   // Packing cleared the marks, so this call writes nothing but the 8-bit count.
   mSetup.packChanges(&out);
   EXPECT_EQ(out.getBitPosition(), firstBits + 8) << "the second time: a count of 0";

   // The receiving side: its own instance of the same shape, with a wig shown.
   TSShapeInstance clientInstance(mShape.get(), true);
   CrapSetup client;
   client.bindShape(&clientInstance);
   client.selectVariant("wig", "bob");
   client.selectVariant("shirt", "Vest");
   // The selections above marked the client's own parts; the marks are cleared so that hasChanges
   // at the end speaks for the reader alone.
   for (std::int32_t p = 0; p < client.getPartCount(); ++p)
      const_cast<CrapPartType*>(client.getPart(p))->changed = false;
   // Reading starts at the beginning of the buffer and covers the first message only; the empty
   // second one is left unread.
   BitStream in(buffer, sizeof buffer);
   client.unpackChanges(&in);
   EXPECT_EQ(client.getSelectedVariantIndex("hair"), 1);
   EXPECT_EQ(client.getSelectedVariantIndex("wig"), -1) << "255 hides the part";
   EXPECT_TRUE(client.isPartHidden("wig"));
   EXPECT_STREQ(client.getSelectedVariantName("shirt"), "Vest") << "unchanged parts are not sent";
   ColorHSV r, g, b;
   ASSERT_TRUE(client.getPartColors("hair", r, g, b));
   // Components travel as bytes and are rounded down: 0.5 * 255 = 127.5 is sent as 127 and comes
   // back as about 0.498. The value 0.2 is exactly 51 / 255 and survives.
   EXPECT_NEAR(r.hue, 127.0f / 255.0f, 1e-6f);
   EXPECT_NEAR(r.saturation, 1.0f, 1e-6f);
   EXPECT_NEAR(r.value, 51.0f / 255.0f, 1e-6f);
   EXPECT_EQ(g.hue, -1.0f) << "unset components stay unset";
   EXPECT_NEAR(g.saturation, 127.0f / 255.0f, 1e-6f);
   EXPECT_EQ(b.value, -1.0f);
   EXPECT_FALSE(client.hasChanges()) << "the reader never marks changes";
   client.bindShape(nullptr);

   // A record for a part the receiver lacks is read and dropped.
   std::uint8_t record[64] = {};
   BitStream write(record, sizeof record);
   // The message by hand: a count, then for each part its index, its variant and one flag for each
   // of the three components of three colours. A set flag means unset and has no byte after it, so
   // the whole takes 8 + 2 * (8 + 8 + 9) = 58 bits.
   write.writeInt(2, 8);
   // The unknown part 40 comes first, so the shirt, part 1, is read properly only if the record
   // before it was consumed in full.
   for (std::uint32_t part : {40u, 1u}) {
      write.writeInt(part, 8);
      write.writeInt(1, 8);
      for (int c = 0; c < 9; ++c)
         write.writeFlag(true);
   }
   BitStream read(record, sizeof record);
   mSetup.unpackChanges(&read);
   EXPECT_STREQ(mSetup.getSelectedVariantName("shirt"), "Vest");
   // Equal positions show that the dropped record was read to its last flag.
   EXPECT_EQ(read.getBitPosition(), write.getBitPosition());
}

TEST_F(CrapSetupTest, SnapshotsKeepEachGendersLookAndMatchGlovesByName)
{
   // Hands: an entry naming a glove takes the first glove, one without takes the first bare.
   struct GloveCase {
      const char* stored;
      const char* picked;
   };
   for (const GloveCase& c : {GloveCase{"ironGlove", "leatherGlove"}, GloveCase{"wrapped", "bare"}}) {
      mSetup.selectVariant("hands", c.stored);
      // The argument is the gender being changed to. The current look is stored under the gender
      // held until now, and applySnapshot then uses the look of the new one; here both are male.
      mSetup.takeSnapshot(true);
      mSetup.applySnapshot(0);
      EXPECT_STREQ(mSetup.getSelectedVariantName("hands"), c.picked) << c.stored;
   }

   // A male look, then a female body with a look of its own, then back.
   mSetup.selectVariant("hair", "long");
   mSetup.setPartColors("hair", ColorHSV(0.25f, 1, 1, 1), CrapPartType::kUnsetTint, CrapPartType::kUnsetTint);
   mSetup.takeSnapshot(false); // switching to a female body: the male look is kept
   EXPECT_FALSE(mSetup.isMale());
   mSetup.applySnapshot(0);
   EXPECT_STREQ(mSetup.getSelectedVariantName("hair"), "long") << "no female look yet: the current one stays";
   mSetup.selectVariant("hair", "short");
   mSetup.setPartColors("hair", ColorHSV(0.75f, 1, 1, 1), CrapPartType::kUnsetTint, CrapPartType::kUnsetTint);
   // Stores short hair with hue 0.75 as the female look and makes male current again, so the next
   // apply brings back long with 0.25.
   mSetup.takeSnapshot(true); // back to male
   mSetup.applySnapshot(0);
   EXPECT_STREQ(mSetup.getSelectedVariantName("hair"), "long");
   ColorHSV r, g, b;
   mSetup.getPartColors("hair", r, g, b);
   // An exact comparison works because a snapshot keeps the floats as they are; the bytes of the
   // network form would turn 0.25 into 63 / 255.
   EXPECT_EQ(r.hue, 0.25f);
   mSetup.takeSnapshot(false); // and female again
   mSetup.applySnapshot(0);
   EXPECT_STREQ(mSetup.getSelectedVariantName("hair"), "short");
   mSetup.getPartColors("hair", r, g, b);
   EXPECT_EQ(r.hue, 0.75f);

   // An entry without a selection keeps the part's selection; the snapshot outlives rebinding.
   mSetup.hidePart("mouth");
   mSetup.takeSnapshot(false);
   mSetup.selectVariant("mouth", "smile");
   // Rebinding builds the parts anew and unselected, which is why the mouth is selected again
   // before the snapshot is applied.
   mSetup.bindShape(mInstance.get());
   // One entry for each part, including the mouth that had no selection when the snapshot was
   // taken.
   EXPECT_EQ(mSetup.getSnapshot().size(), 5u);
   mSetup.selectVariant("mouth", "smile");
   mSetup.applySnapshot(0);
   EXPECT_STREQ(mSetup.getSelectedVariantName("mouth"), "smile");
}

TEST_F(CrapSetupTest, RandomLooksShowOneVariantOfEveryPart)
{
   std::set<std::string> seen;
   // With four hand variants picked evenly, the chance that 60 rounds miss one is 4 * 0.75^60,
   // less than one in a million.
   for (int i = 0; i < 60; ++i) {
      mSetup.randomize(0);
      for (std::int32_t p = 0; p < mSetup.getPartCount(); ++p) {
         const CrapPartType* part = mSetup.getPart(p);
         ASSERT_GE(part->currentVariant, 0);
         EXPECT_TRUE(part->changed);
      }
      seen.insert(mSetup.getSelectedVariantName("hands"));
   }
   EXPECT_EQ(seen.size(), 4u);

   // With every variant excluded the cycle stops after one round.
   for (CrapVariant& v : const_cast<CrapPartType*>(mSetup.getPart(4))->variants)
      v.flags = 8;
   mSetup.hidePart("hands");
   // The call still reports success when no variant is allowed; what matters is that it returns at
   // all.
   EXPECT_TRUE(mSetup.cycleVariantFrom("hands", -1, 8, true));
   EXPECT_TRUE(mSetup.cycleVariant("hands", 8, false));
   mSetup.randomize(8);
   // Even with every hand variant excluded, the random look does not leave the part empty.
   EXPECT_GE(mSetup.getSelectedVariantIndex("hands"), 0);
   // Excluded variants are stepped over.
   const_cast<CrapPartType*>(mSetup.getPart(4))->variants[3].flags = 0;
   mSetup.hidePart("hands");
   // From no selection the steps pass 0, 1 and 2, which are still excluded, and stop at 3.
   EXPECT_TRUE(mSetup.cycleVariant("hands", 8, true));
   EXPECT_STREQ(mSetup.getSelectedVariantName("hands"), "ironGlove");
}

TEST_F(CrapSetupTest, TheGameStatesLookIsCopiedIntoTheParts)
{
   mSetup.applyGameState(false);
   EXPECT_FALSE(mSetup.hasChanges()) << "nothing stored: nothing changes";

   auto rules = std::make_unique<StoredLookRules>();
   // Ownership goes to CombatRules below; the raw pointer lets the test go on changing the look
   // while the rules are installed.
   StoredLookRules* stored = rules.get();
   CombatRules::install(std::move(rules));
   StoredAppearance& look = stored->look;
   // A variant of -1 selects nothing, so only the parts set below can change their variant, while
   // the tints apply to all of them.
   for (int i = 0; i < StoredAppearance::kMaxParts; ++i) {
      look.variants[i] = -1;
      look.colorR[i] = look.colorG[i] = look.colorB[i] = ColorHSV(0.5f, 0.5f, 0.5f, 1);
   }
   look.variants[0] = 1; // hair: short
   look.variants[1] = 9; // shirt: beyond its variants, ignored
   look.colorR[0] = ColorHSV(0.9f, 0.1f, 0.1f, 1);
   mSetup.selectVariant("shirt", "Vest");
   mSetup.setPartColors("hair", ColorHSV(0.2f, 0.3f, 0.4f, 1), ColorHSV(0.2f, 0.3f, 0.4f, 1),
                        ColorHSV(0.2f, 0.3f, 0.4f, 1));
   // True takes only the hue from the stored colours: red gets 0.9 and keeps saturation 0.3 and
   // value 0.4 from the tint set above.
   mSetup.applyGameState(true);
   EXPECT_STREQ(mSetup.getSelectedVariantName("hair"), "short");
   EXPECT_STREQ(mSetup.getSelectedVariantName("shirt"), "Vest");
   ColorHSV r, g, b;
   mSetup.getPartColors("hair", r, g, b);
   EXPECT_EQ(r, ColorHSV(0.9f, 0.3f, 0.4f, 1)) << "hue only";
   EXPECT_EQ(g, ColorHSV(0.5f, 0.3f, 0.4f, 1));
   mSetup.applyGameState(false);
   mSetup.getPartColors("hair", r, g, b);
   EXPECT_EQ(r, ColorHSV(0.9f, 0.1f, 0.1f, 1)) << "whole colours";
   // The mouth has a stored variant of -1 but is marked all the same, since its tints were
   // written.
   EXPECT_TRUE(mSetup.getPart(2)->changed);

   // At most 16 parts are read.
   std::string many = "node root -\ndetail Detail-0 64\nmaterial m\n";
   // Seventeen parts p0 to p16 with a single variant a each, one more than a stored look has
   // entries.
   for (int i = 0; i < 17; ++i)
      many += "object p" + std::to_string(i) + "_a node root\nbox Detail-0 m 0 0 0 1 1 1\n";
   std::unique_ptr<TSShape> manyShape = buildShape(many);
   TSShapeInstance manyInstance(manyShape.get(), true);
   CrapSetup manyParts;
   manyParts.bindShape(&manyInstance);
   ASSERT_EQ(manyParts.getPartCount(), 17);
   for (int i = 0; i < StoredAppearance::kMaxParts; ++i)
      look.variants[i] = 0;
   manyParts.applyGameState(false);
   EXPECT_EQ(manyParts.getSelectedVariantIndex("p15"), 0);
   // p15 takes the last of the 16 entries; p16 has none and must stay unselected and unmarked
   // instead of being read from past the arrays.
   EXPECT_EQ(manyParts.getSelectedVariantIndex("p16"), -1);
   EXPECT_FALSE(manyParts.getPart(16)->changed);
   manyParts.bindShape(nullptr);
}

TEST_F(CrapSetupTest, DumpListsPartsAndVariantsInLowerCase)
{
   // Clears the captured output, as the whole dump is compared line by line.
   lines();
   mSetup.dump();
   // Order follows the shape, with variants indented by two spaces. Only the printed text is
   // lowered: the variants listed as vest and leatherglove keep the names Vest and leatherGlove in
   // the parts.
   const std::vector<std::string> expected = {"=============================================",
                                              "hair",
                                              "  long",
                                              "  short",
                                              "shirt",
                                              "  tee",
                                              "  vest",
                                              "mouth",
                                              "  smile",
                                              "wig",
                                              "  longhair",
                                              "  bob",
                                              "hands",
                                              "  bare",
                                              "  wrapped",
                                              "  leatherglove",
                                              "  ironglove",
                                              "============================================="};
   EXPECT_EQ(lines(), expected);
}

TEST_F(CrapSetupTest, BodyTypeNamesComeFromTheirBits)
{
   // Each of the five body types has one bit. No bit, the unknown bit 32 and the combination 3 of
   // the first two all end at maleSkinny.
   const std::pair<std::uint32_t, const char*> cases[] = {{1, "maleSkinny"},   {2, "maleMuscular"},  {4, "maleChubby"},
                                                          {8, "femaleSkinny"}, {16, "femaleChubby"}, {0, "maleSkinny"},
                                                          {3, "maleSkinny"},   {32, "maleSkinny"}};
   for (const auto& [bit, name] : cases)
      EXPECT_STREQ(mSetup.getBodyTypeName(bit), name) << bit;
}

TEST_F(CrapSetupTest, BaseTexturesTakeARandomVariantOfTheirCount)
{
   struct Case {
      const char* texture;
      std::set<std::string> results;
   };
   // The last two fields of a name are a count and an index, and whatever stands before them may
   // contain underscores itself. For old_coat_2_1 the count is 2, so the index becomes 0 or 1.
   // When either field is not a number or the count is 0, the name stays as it is.
   const Case cases[] = {
       {"skin_3_0", {"skin_3_0", "skin_3_1", "skin_3_2"}},
       {"old_coat_2_1", {"old_coat_2_0", "old_coat_2_1"}},
       {"skin_a_1", {"skin_a_1"}},
       {"skin1", {"skin1"}},
       {"skin_0_0", {"skin_0_0"}}, // a count of 0
       {"skin__1", {"skin__1"}},   // no count
       {"skin_2_x", {"skin_2_x"}},
   };
   for (const Case& c : cases) {
      std::set<std::string> results;
      // Sixty rounds make it practically certain that each of at most three results turns up, and
      // the exact set comparison also catches an index equal to the count.
      for (int i = 0; i < 60; ++i) {
         // A fresh shader each round, so every pick starts from the name in the table and not from
         // the last result.
         FakeToonShader shader(c.texture);
         Shader* shaders[] = {&shader};
         pickToonShaderVariant(shaders, 1);
         results.insert(shader.texture());
      }
      EXPECT_EQ(results, c.results) << c.texture;
   }
   pickToonShaderVariant(mInstance.get()); // the real toon materials: no base textures, no change
   // The cast gives the null pointer a type for the overload that takes an instance, which must
   // return without touching it.
   pickToonShaderVariant(static_cast<TSShapeInstance*>(nullptr));
}

} // namespace

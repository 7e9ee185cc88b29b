// Textured particles with real textures of the texture manager (on the GL recorder): the
// count of loaded textures with gaps among the names, random and animated choice, batch keys
// from the texture handles and the load error.
#include "dgl/texture/textureFixtures.h"
#include "particleFixtures.h"

#include "console/stringTable.h"
#include "game/particles/spriteParticle.h"

#include <set>

using namespace particletest;

namespace {

// Loads sprite data blocks with real textures and checks which index, handle and batch key their
// particles get. Setup starts the base fixture and then the texture manager with four small
// images; sprites() fills in the names and preloads them, and spawn() adds one particle whose
// index leads to a handle. Teardown runs the other way round, but shuts the simulation down first,
// while the texture manager that the data blocks' textures belong to is still running.
class TextureParticleTest : public ParticleTest {
protected:
   void SetUp() override
   {
      ParticleTest::SetUp();
      // The data blocks name these files without the extension, as art/p/a, and the lookup finds
      // the png.
      texturetest::startTextures({{"art/p/a.png", texturetest::solidPng(2, 2, 10)},
                                  {"art/p/b.png", texturetest::solidPng(2, 2, 20)},
                                  {"art/p/c.png", texturetest::solidPng(2, 2, 30)},
                                  {"art/p/d.png", texturetest::solidPng(2, 2, 40)}});
   }
   void TearDown() override
   {
      Sim::shutdown(); // the data blocks let go of their textures first
      texturetest::stopTextures();
      ParticleTest::TearDown();
   }
   SpriteParticleDataBlock* sprites(const char* name, std::initializer_list<const char*> textures)
   {
      auto* d = dataBlock<SpriteParticleDataBlock>(name);
      d->rho = 0.0f;
      d->lifetime = 0;
      int i = 0;
      // The data block keeps bare pointers, so the names are interned to outlive the caller's
      // list.
      for (const char* t : textures)
         d->textureName[i++] = StringTable::insert(t);
      // Textures are loaded here, so the names must be complete before this call; a failed load
      // reports its reason in the test output.
      char reason[256] = "";
      EXPECT_TRUE(d->preload(false, reason)) << reason;
      return d;
   }
   static SpriteParticle* spawn(NewParticleEmitter* e, SpriteParticleDataBlock* d)
   {
      return static_cast<SpriteParticle*>(*e->addParticle(MatrixF(), Point3F(0, 0, 0), d, nullptr));
   }
};

TEST_F(TextureParticleTest, GapsCountOnlyLoadedNamesAndRandomPicksStayBelowTheCount)
{
   SpriteParticleDataBlock* d = sprites("Gappy", {"art/p/a", "", "art/p/c", ""});
   EXPECT_EQ(d->getTextureCount(), 2u);
   d->randomTexture = true;
   auto* e = emitter(emitterData("GappyEmitter", {"Gappy"}));
   std::set<std::uint32_t> picked;
   // The pick runs over 0 up to the count of loaded names, not over the slots that hold one: with
   // a and c loaded it is 0 or 1, and c in slot 2 is never reached. Forty spawns make it
   // practically certain that both values turn up.
   for (int i = 0; i < 40; ++i)
      picked.insert(spawn(e, d)->getTextureIndex());
   EXPECT_EQ(picked, (std::set<std::uint32_t>{0, 1}));
   EXPECT_NE(d->getTextureHandle(0), 0u);
   EXPECT_EQ(d->getTextureHandle(1), 0u) << "index 1 names the empty slot: drawn untextured";
}

TEST_F(TextureParticleTest, AnimationStepsEvery40MsAt25FramesAndWrapsAfter160)
{
   SpriteParticleDataBlock* d = sprites("Flipbook", {"art/p/a", "art/p/b", "art/p/c", "art/p/d"});
   d->animateTexture = true;
   auto* e = emitter(emitterData("FlipbookEmitter", {"Flipbook"}));
   SpriteParticle* p = spawn(e, d);
   // The index is age * 25 / 1000, rounded down, modulo the 4 textures: 159 gives 3.975 and so 3,
   // 160 gives 4 and wraps to 0, 200 gives 5 and so 1.
   const std::pair<std::uint16_t, std::uint32_t> steps[] = {{0, 0}, {39, 0}, {40, 1}, {159, 3}, {160, 0}, {200, 1}};
   for (const auto& [age, index] : steps) {
      p->age = age;
      // The time step is 0 because the frame follows from the age alone.
      p->updateByType(0.0f);
      EXPECT_EQ(p->getTextureIndex(), index) << age;
   }
}

TEST_F(TextureParticleTest, KeysAreTheHandleOrItsInverseAndBatchesBindTheTexture)
{
   SpriteParticleDataBlock* add = sprites("AddA", {"art/p/a"});
   SpriteParticleDataBlock* blend = sprites("BlendA", {"art/p/a"});
   blend->inverseAlpha = true;
   auto* e = emitter(emitterData("KeysEmitter", {"AddA", "BlendA"}));
   SpriteParticle* a = spawn(e, add);
   SpriteParticle* b = spawn(e, blend);
   const GfxHandle handle = add->getTextureHandle(0);
   // A handle of 0 would make the key checks below pass for sprites without a texture.
   ASSERT_NE(handle, 0u);
   EXPECT_EQ(blend->getTextureHandle(0), handle) << "one texture shared";
   EXPECT_EQ(b->getBatchKey(), handle);
   EXPECT_EQ(a->getBatchKey(), ~handle) << "same texture, other blend: never one batch";
   a->beginBatch(1);
   EXPECT_EQ(gfxGetState().texture0, handle);
   a->endBatch();
}

TEST_F(TextureParticleTest, AMissingTextureFailsTheLoadAfterTryingTheRest)
{
   // Built by hand, since sprites() expects the load to succeed.
   auto* d = dataBlock<SpriteParticleDataBlock>("Broken");
   d->textureName[0] = StringTable::insert("art/p/missing");
   d->textureName[1] = StringTable::insert("art/p/b");
   char reason[256] = "";
   EXPECT_FALSE(d->preload(false, reason));
   EXPECT_STREQ(reason, "Missing particle texture: art/p/missing");
   // The missing name comes first, so a count of 1 shows that loading went on to the second one
   // before failing.
   EXPECT_EQ(d->getTextureCount(), 1u);
}

} // namespace

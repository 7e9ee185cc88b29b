// Particle data blocks over a real loopback connection: every field arrives, colour keys in
// 8 bits per channel, and the client copy of an emitter data block resolves its slots.
#include "../../net/netFixture.h"

#include "console/stringTable.h"
#include "game/particles/particleEmitter.h"
#include "game/particles/spriteParticle.h"

namespace {

class ParticleNet : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      connectClient();
   }
   template <class T> T* dataBlock(const char* name)
   {
      auto* db = new T;
      db->assignName(name);
      // The id is assigned before registration, and received() later finds the client's copy by
      // it.
      EXPECT_TRUE(db->assignDataBlockId());
      EXPECT_TRUE(db->registerObject()); // into the DataBlockGroup that is sent
      return db;
   }
   template <class T> T* received(const T* sent)
   {
      // Both ends live in one process, so the copy is looked up through the client connection, by
      // the sender's id. The cast gives null when nothing arrived or the block is of another kind.
      return dynamic_cast<T*>(mClient->findReceivedDataBlock(sent->getId()));
   }
};

TEST_F(ParticleNet, SpriteAndEmitterDataBlocksArriveWhole)
{
   auto* s = dataBlock<SpriteParticleDataBlock>("NetSpark");
   s->lifetime = 1500;
   s->lifetimeVariance = 250;
   s->ejectionVelocity = 2.5f;
   s->period = 40;
   s->particlesPerPeriodVariance = 3;
   s->thetaVariance = 45.0f;
   s->rotationAxis = Point3F(0, 1, 0);
   // This axis has unit length, 0.36 + 0.64 = 1. The checks on the two axes allow an error of
   // 0.01, while the plain float fields have to arrive exactly.
   s->tangentAxis = Point3F(0.6f, 0, 0.8f);
   s->drag = 0.5f;
   s->baseSizeZ = 4.0f;
   s->allowLighting = true;
   s->lockScaleToX = true;
   s->isLocalSpace = true;
   s->hasTransparency = false;
   s->time[3] = 0.7f;
   s->sizeX[2] = 3.0f;
   s->spinRate[4] = 90.0f;
   s->tangentCoeff[1] = -2.0f;
   s->color[1] = ColorF(0.5f, 0.25f, 0.1f, 0.3f);
   s->textureName[0] = StringTable::insert("");
   s->textureName[2] = StringTable::insert("art/particles/smoke");
   s->animateTexture = true;
   s->animationRate = 12;
   s->inverseAlpha = true;
   s->billboard = true;
   s->allowDisplacement = true;
   s->displacementVariance = 0.25f;
   s->driftSpeed = 3.0f;
   s->useDriftColor = true;
   s->maxSpeed = 2.0f;
   s->driftColor = ColorF(1, 0.5f, 0, 1);
   auto* e = dataBlock<NewParticleEmitterDataBlock>("NetSpray");
   e->lifetime = 3000;
   e->start[1] = 0.25f;
   e->end[1] = 0.75f;
   // The slot names the sprite block made above by string; the client has to resolve that name to
   // a data block on its own side.
   e->name[1] = StringTable::insert("NetSpark");
   e->boxSizeOverride = 5.0f; // not sent

   mServer->transmitDataBlocks();
   pump(2);
   // With nothing pending, a lookup that fails below cannot be put down to too few rounds.
   ASSERT_EQ(mServer->getDataBlocksPending(), 0u);
   SpriteParticleDataBlock* cs = received(s);
   NewParticleEmitterDataBlock* ce = received(e);
   ASSERT_NE(cs, nullptr);
   ASSERT_NE(ce, nullptr);
   // Were the two pointers equal, the checks below would compare the sent object with itself.
   ASSERT_NE(cs, s);

   EXPECT_EQ(cs->lifetime, 1500);
   EXPECT_EQ(cs->lifetimeVariance, 250);
   EXPECT_EQ(cs->ejectionVelocity, 2.5f);
   EXPECT_EQ(cs->period, 40);
   EXPECT_EQ(cs->particlesPerPeriodVariance, 3);
   EXPECT_EQ(cs->thetaVariance, 45.0f);
   EXPECT_NEAR(cs->rotationAxis.y, 1.0f, 0.01f);
   EXPECT_NEAR(cs->tangentAxis.x, 0.6f, 0.01f);
   EXPECT_NEAR(cs->tangentAxis.z, 0.8f, 0.01f);
   EXPECT_EQ(cs->drag, 0.5f);
   EXPECT_EQ(cs->baseSizeZ, 4.0f);
   EXPECT_TRUE(cs->allowLighting);
   EXPECT_TRUE(cs->lockScaleToX);
   EXPECT_TRUE(cs->isLocalSpace);
   EXPECT_FALSE(cs->hasTransparency);
   // Not set above, so the default is what shows here, as with end[0] further down.
   EXPECT_TRUE(cs->batchedRendering);
   EXPECT_EQ(cs->time[3], 0.7f);
   EXPECT_EQ(cs->sizeX[2], 3.0f);
   EXPECT_EQ(cs->spinRate[4], 90.0f);
   EXPECT_EQ(cs->tangentCoeff[1], -2.0f);
   // Channels are scaled by 255 and cut off, not rounded: 0.5 * 255 = 127.5 gives 127 and 0.3 *
   // 255 = 76.5 gives 76. Coming back, 127 / 255 is about 0.498, so a colour can differ slightly
   // from the one sent.
   EXPECT_EQ(cs->color[1].toColorI(), ColorI(127, 63, 25, 76)) << "8 bits per channel";
   EXPECT_EQ(cs->color[1].red, 127 / 255.0f);
   EXPECT_STREQ(cs->textureName[0], "");
   EXPECT_EQ(cs->textureName[2], StringTable::insert("art/particles/smoke")) << "interned";
   EXPECT_TRUE(cs->animateTexture);
   EXPECT_EQ(cs->animationRate, 12);
   EXPECT_TRUE(cs->inverseAlpha);
   EXPECT_TRUE(cs->billboard);
   EXPECT_TRUE(cs->allowDisplacement);
   EXPECT_EQ(cs->displacementVariance, 0.25f);
   EXPECT_EQ(cs->driftSpeed, 3.0f);
   EXPECT_TRUE(cs->useDriftColor);
   EXPECT_EQ(cs->maxSpeed, 2.0f);
   EXPECT_EQ(cs->driftColor.toColorI(), ColorI(255, 127, 0, 255));

   EXPECT_EQ(ce->lifetime, 3000);
   EXPECT_EQ(ce->start[1], 0.25f);
   EXPECT_EQ(ce->end[1], 0.75f);
   EXPECT_EQ(ce->end[0], 1.0f);
   EXPECT_EQ(ce->name[1], StringTable::insert("NetSpark"));
   // The 5 set on the server stays there, and the client's copy shows 0.
   EXPECT_EQ(ce->boxSizeOverride, 0.0f);
   EXPECT_NE(ce->getParticleDataBlock(1), nullptr) << "the client's preload resolved the slot";
}

} // namespace

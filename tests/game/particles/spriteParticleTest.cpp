// Sprite particles and force sources: pools, batch keys and blending, texture animation,
// drift and drift colour, the drawing variants, and the force-source list and formula.
#include "particleFixtures.h"

#include "game/particles/particleForce.h"
#include "game/particles/spriteParticle.h"
#include "sceneGraph/sceneState.h"

#include <cstring>

using namespace particletest;

namespace {

// Spawns sprite particles one by one or through an emitter's emission, then reads back the pool,
// the graphics state and the immediate vertex buffer; force sources are scene objects that hand
// out a ParticleForce through getParticleForceData. The fixture's data blocks start with zero rho,
// thetaVariance and lifetime, so positions can be worked out by hand. Registered sources sit in
// one list outside the fixture, which is why teardown empties it before the base teardown runs. A
// drawn sprite goes through beginBatch, render and endBatch in that order, and its vertices are
// read before endBatch.
class ForceSource : public SceneObject {
public:
   explicit ForceSource(const Point3F& at) { setRenderTransform(MatrixF::fromTranslation(at)); }
   const void* getParticleForceData() const override { return &force; }
   ParticleForce force;
};

class SpriteTest : public ParticleTest {
protected:
   void TearDown() override
   {
      // Walks a copy, because unregisterForce removes entries from the very list getSources
      // returns.
      for (SceneObject* s : std::vector<SceneObject*>(ParticleForce::getSources()))
         ParticleForce::unregisterForce(s);
      ParticleTest::TearDown();
   }
   SpriteParticleDataBlock* sprites(const char* name)
   {
      auto* d = dataBlock<SpriteParticleDataBlock>(name);
      d->rho = 0.0f;
      d->thetaVariance = 0.0f;
      d->lifetime = 0;
      return d;
   }
   // addParticle returns the address of a particle pointer, or null when nothing was spawned, so
   // the result is checked before it is dereferenced. The cast holds because d is a sprite data
   // block.
   SpriteParticle* spawnOne(NewParticleEmitter* e, SpriteParticleDataBlock* d, const MatrixF& m = MatrixF())
   {
      NewParticle** head = e->addParticle(m, Point3F(0, 0, 0), d, nullptr);
      return head ? static_cast<SpriteParticle*>(*head) : nullptr;
   }
   // The source is adopted but not put in the force list; a test that needs it there calls
   // registerForce itself. Setting the transform again after adoption makes the position hold
   // whatever adoption did to it.
   ForceSource* source(const Point3F& at, float radius, float amount = 3.0f)
   {
      auto* s = new ForceSource(at);
      s->force.radius = radius;
      s->force.amount = amount;
      EXPECT_TRUE(adopt(s));
      s->setRenderTransform(MatrixF::fromTranslation(at));
      return s;
   }
   // writePos counts bytes, so 96 bytes written at a stride of 24 are 4 vertices. A stride of 0
   // means no format is set yet and gives 0 instead of a division by zero.
   static int verticesWritten()
   {
      const GfxImmediate& im = gfxGetDevice().immediate;
      return im.stride ? im.writePos / im.stride : 0;
   }
};

TEST_F(SpriteTest, PoolsGrowByBlocksOf512AndReuseReleasedSprites)
{
   auto* d = sprites("Pooled");
   auto* e = emitter(emitterData("PooledEmitter", {"Pooled"}));
   std::vector<SpriteParticle*> taken;
   // One more than a block of 512, so the last spawn forces a second block: 2 * 512 - 513 = 511
   // stay free.
   for (int i = 0; i < 513; ++i)
      taken.push_back(spawnOne(e, d));
   EXPECT_EQ(d->getPool().blockCount(), 2u);
   EXPECT_EQ(d->getPool().freeCount(), 511u);
   // The reset gives all 513 sprites back to the pool: 511 + 513 = 1024 free.
   e->reset(true);
   EXPECT_EQ(d->getPool().freeCount(), 1024u);
   EXPECT_EQ(spawnOne(e, d), taken.front()) << "the last one handed back (the oldest) comes out first";
   EXPECT_EQ(d->getPool().blockCount(), 2u) << "pools never shrink";

   dataBlock<TextureParticleDataBlock>("TextureOnly");
   auto* none = emitter(emitterData("TextureOnlyEmitter", {"TextureOnly"}));
   none->emitParticles(false, at(0), Point3F(0, 0, 0), 500, nullptr);
   EXPECT_EQ(none->getParticleCount(), 0u) << "the texture kind spawns nothing by itself";
}

TEST_F(SpriteTest, BatchKeyAndBlendFollowInverseAlpha)
{
   auto* additive = sprites("Additive");
   auto* alpha = sprites("Alpha");
   alpha->inverseAlpha = true;
   auto* e = emitter(emitterData("BlendEmitter", {"Additive", "Alpha"}));
   SpriteParticle* a = spawnOne(e, additive);
   SpriteParticle* b = spawnOne(e, alpha);
   // An additive sprite's key is the inverted texture handle and an inverseAlpha sprite's key is
   // the handle itself. With no texture the handle is 0, which gives ~0u here and 0 below, so the
   // two blend modes keep separate keys.
   EXPECT_EQ(a->getBatchKey(), ~0u) << "no texture, inverted";
   EXPECT_EQ(b->getBatchKey(), 0u);
   for (const auto& [p, blend] : {std::pair{a, 2}, std::pair{b, 1}}) {
      p->beginBatch(1);
      EXPECT_EQ(gfxGetState().blendMode, blend);
      EXPECT_EQ(gfxGetState().textureMode, 4);
      EXPECT_EQ(gfxGetDevice().immediate.kind, kGfxQuads);
      EXPECT_EQ(gfxGetDevice().immediate.format, std::uint32_t(kGfxFormatPCT));
      // Room for exactly the one sprite asked for: 4 vertices of 24 bytes.
      EXPECT_EQ(gfxGetDevice().immediate.capacityBytes, 4 * 24);
      p->endBatch();
   }
}

TEST_F(SpriteTest, AnimationWithoutALoadedTextureKeepsIndexZero)
{
   auto* d = sprites("Animated");
   d->animateTexture = true;
   d->animationRate = 25;
   auto* e = emitter(emitterData("AnimatedEmitter", {"Animated"}));
   SpriteParticle* p = spawnOne(e, d);
   // At 25 frames a second, age 120 would be frame 120 * 25 / 1000 = 3, so an index of 0 shows
   // that the missing textures decide and not the age.
   p->age = 120;
   p->updateByType(0.0f);
   EXPECT_EQ(p->getTextureIndex(), 0u) << "no loaded texture keeps index 0";
}

TEST_F(SpriteTest, DriftMovesTowardsTheForceTargetAndBlendsTheColour)
{
   auto* d = sprites("Drifting");
   d->allowDisplacement = true;
   d->displacementVariance = 0.0f;
   d->driftSpeed = 2.0f;
   d->useDriftColor = true;
   // maxSpeed divides the distance to the target when the colour is blended: 3 / 0.75 = 4. The
   // factor is not limited to 1, so green runs from 1 to 1 + (0 - 1) * 4 = -3.
   d->maxSpeed = 0.75f;
   d->driftColor = ColorF(1, 0, 0, 1);
   auto* e = emitter(emitterData("DriftEmitter", {"Drifting"}));
   ParticleForce::registerForce(source(Point3F(-1, 0, 0), 4.0f, 3.0f)); // pushes the origin 3 along +x
   SpriteParticle* p = spawnOne(e, d);
   p->advance(250);
   EXPECT_NEAR(p->getDrawnPosition().x, 0.5f, 1e-5f) << "2 units a second for 0.25 s, no clamp";
   // The target was 3 away: blend 4, over-driven before the byte clamp.
   EXPECT_NEAR(p->getCurrentColor().green, 1.0f - 4.0f, 1e-4f);
   // Red is 1 in both colours and stays 255; green and blue are -3 and are clamped to 0 only in
   // the byte colour.
   EXPECT_EQ(p->getCurrentColor().toColorI(), ColorI(255, 0, 0, 255));

   // As the divisor of the blend, 0 has to be caught: the particle still drifts but keeps its own
   // colour.
   d->maxSpeed = 0.0f;
   SpriteParticle* q = spawnOne(e, d);
   q->advance(100);
   EXPECT_EQ(q->getCurrentColor(), ColorF(1, 1, 1, 1)) << "maxSpeed 0 keeps the colour";

   d->allowDisplacement = false;
   SpriteParticle* r = spawnOne(e, d, at(7));
   r->advance(100);
   EXPECT_EQ(r->getDrawnPosition(), r->getPosition());
}

TEST_F(SpriteTest, ForcesReachInsideTheSquaredRadiusAndNotFromOnTop)
{
   // forceAt takes the source directly, so this one is never registered. The radius value is
   // compared with the squared distance, so 4 reaches just under 2 units.
   ForceSource* s = source(Point3F(0, 0, 0), 4.0f);
   struct Case {
      Point3F at;
      Point3F push;
   };
   const Case cases[] = {
       {{1, 0, 0}, {3, 0, 0}},          // inside: amount / d^2 along d
       {{1.9f, 0, 0}, {3 / 3.61f, 0, 0}},
       {{2, 0, 0}, {0, 0, 0}},          // d^2 equal to the radius value: no force
       {{1.5f, 0, 5}, {3 / 2.25f, 0, 0}}, // 2-D ignores height
       {{0.0005f, 0, 0}, {0, 0, 0}},    // too close to have a direction
   };
   for (const Case& c : cases) {
      const Point3F f = ParticleForce::forceAt(*s, c.at, 0.0f);
      EXPECT_NEAR(f.x, c.push.x, 1e-4f) << c.at.x;
      EXPECT_NEAR(f.z, c.push.z, 1e-4f);
   }
   // The table above ran with the defaults, which push and ignore height; both are now switched.
   s->force.reversed = true;
   s->force.twoD = false;
   // The last argument is added to the strength before the direction is applied: 3 / 1 + 1 = 4,
   // and the reversal makes it -4.
   EXPECT_NEAR(ParticleForce::forceAt(*s, Point3F(1, 0, 0), 1.0f).x, -4.0f, 1e-4f) << "pulls, plus the displacement";
   // With height counted, the squared distance is 2.25 + 25 = 27.25, well over 4; the same point
   // was pushed in the 2-D table.
   EXPECT_EQ(ParticleForce::forceAt(*s, Point3F(1.5f, 0, 5), 0.0f), Point3F(0, 0, 0)) << "3-D: out of reach";
}

TEST_F(SpriteTest, TheSourceListRefusesDoublesAndForgetsDeletedSources)
{
   ForceSource* a = source(Point3F(0, 0, 0), 1.0f);
   ForceSource* b = source(Point3F(5, 0, 0), 1.0f);
   ParticleForce::registerForce(a);
   ParticleForce::registerForce(b);
   // Reading the captured lines also clears them, so the next comparison sees only what the
   // repeated registration prints.
   lines();
   ParticleForce::registerForce(a);
   EXPECT_EQ(lines(), (std::vector<std::string>{"Force already added."}));
   EXPECT_EQ(ParticleForce::getSources(), (std::vector<SceneObject*>{a, b}));
   b->deleteObject();
   EXPECT_EQ(ParticleForce::getSources(), (std::vector<SceneObject*>{a}));
   EXPECT_TRUE(lines().empty()) << "a deleted source leaves silently";
   ParticleForce::unregisterForce(a);
   // The first call removes the source silently; only this second one finds nothing and prints.
   ParticleForce::unregisterForce(a);
   EXPECT_EQ(lines(), (std::vector<std::string>{"Force not added!"}));
   EXPECT_TRUE(ParticleForce::getSources().empty());
}

TEST_F(SpriteTest, DrawingVariantsEmitFourVerticesOrNone)
{
   auto* d = sprites("Drawn");
   auto* e = emitter(emitterData("DrawnEmitter", {"Drawn"}));
   SceneStateDesc desc;
   // The camera looks at the origin along y, so a velocity along y is seen end on while one along
   // z is seen from the side.
   desc.cameraPosition = Point3F(0, -10, 0);
   SceneState state(nullptr, desc);
   struct Case {
      const char* what;
      bool billboard, orient, local;
      Point3F velocity;
      bool withState;
      int vertices;
   };
   // An axial sprite needs an axis and a camera to turn its width towards: no velocity gives no
   // axis, an axis along the line of sight leaves no sideways direction, and a null state gives no
   // camera. A plain billboard can do without the state, a local-space one cannot.
   const Case cases[] = {
       {"billboard", true, false, false, {0, 0, 0}, true, 4},
       {"billboard for a GUI", true, false, false, {0, 0, 0}, false, 4},
       {"local billboard", true, false, true, {0, 0, 0}, true, 4},
       {"local billboard for a GUI", true, false, true, {0, 0, 0}, false, 0},
       {"axial on the up axis", false, false, false, {0, 0, 0}, true, 4},
       {"axial on no velocity", false, true, false, {0, 0, 0}, true, 0},
       {"axial on the velocity", false, true, false, {0, 0, 1}, true, 4},
       {"axial seen along its axis", false, true, false, {0, 1, 0}, true, 0},
       {"axial for a GUI", false, false, false, {0, 0, 0}, false, 0},
   };
   for (const Case& c : cases) {
      d->billboard = c.billboard;
      d->orientOnVelocity = c.orient;
      d->isLocalSpace = c.local;
      SpriteParticle* p = spawnOne(e, d);
      p->velocity = c.velocity;
      // Each batch starts writing from the beginning, so the count is this sprite's alone although
      // earlier ones stay in the emitter.
      p->beginBatch(1);
      p->render(c.withState ? &state : nullptr, MatrixF());
      EXPECT_EQ(verticesWritten(), c.vertices) << c.what;
      p->endBatch();
   }
}

TEST_F(SpriteTest, ABillboardFacesTheCameraTurnedByItsRotation)
{
   auto* d = sprites("Facing");
   d->billboard = true;
   d->baseSizeX = 2.0f;
   d->baseSizeY = 4.0f;
   auto* e = emitter(emitterData("FacingEmitter", {"Facing"}));
   SpriteParticle* p = spawnOne(e, d, at(0, 5, 0));
   p->rotation = 90.0f;
   p->beginBatch(1);
   p->render(nullptr, MatrixF());
   const GfxImmediate& im = gfxGetDevice().immediate;
   ASSERT_EQ(verticesWritten(), 4);
   // The vertex format starts with the position, so the first three floats are the first corner.
   // They are copied out while the batch is still open.
   float first[3];
   std::memcpy(first, im.buffer, sizeof first);
   p->endBatch();
   // Corner (-w, 0, -h) = (-1, 0, -2) turned by 90 degrees: (2, 0, -1), offset by the centre.
   EXPECT_NEAR(first[0], 2.0f, 1e-5f);
   EXPECT_NEAR(first[1], 5.0f, 1e-5f);
   EXPECT_NEAR(first[2], -1.0f, 1e-5f);
}

} // namespace

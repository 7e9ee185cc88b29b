// Sprites on a real OpenGL context, drawn through the client scene graph: alpha blending with
// inverseAlpha, additive blending without, and one draw call per batch.
#include "dgl/texture/textureFixtures.h"

#include "console/sim/simBase.h"
#include "console/stringTable.h"
#include "core/frameAllocator.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"
#include "dgl/device/gfxResources.h"
#include "game/particles/particleEmitter.h"
#include "game/particles/spriteParticle.h"
#include "sceneGraph/sceneGraph.h"
#include "services/subsystems.h"
#include "support/videoTestSupport.h"

#include <cstdlib>
#include <vector>

using namespace texturetest;

namespace {

// Draws sprites through the client scene graph into a real 800 x 600 window and checks the pixels
// read back and the number of draw calls. Setup brings up the window, device, textures, console,
// simulation and scene graphs in that order, and teardown takes down as much as was started. A
// test makes its sprite data blocks first, then emitters that name them, and calls frame(), which
// swaps in a counting GL table around the scene's drawing only.
constexpr int kW = 800, kH = 600;

// Kept at namespace scope because a GL table holds plain function pointers, which cannot carry a
// fixture along.
int gDraws = 0;
GfxGLTable gCounting;

void countingDrawArrays(GLenum mode, GLint first, GLsizei count)
{
   // The call is forwarded to the real table; going through the installed one would end up here
   // again without end.
   ++gDraws;
   gfxRealGLTable().DrawArrays(mode, first, count);
}

class SpriteWindow : public videotest::WindowTest {
protected:
   void SetUp() override
   {
      WindowTest::SetUp();
      // A skip in the base setup only returns from that function, so it has to be checked again
      // before the window is touched.
      if (IsSkipped())
         return;
      ASSERT_TRUE(open(kW, kH));
      FrameAllocator::init();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      startTextures({{"art/particles/white.png", solidPng(4, 4, 255)}});
      Con::init();
      Sim::init();
      Subsystems::current().scene().createSceneGraphs();
      // Set last: when opening the window fails, the assertion leaves setup early and teardown
      // must not shut down a simulation that never started.
      mStarted = true;
   }
   void TearDown() override
   {
      if (!IsSkipped()) {
         // Null puts the real table back, so the calls below do not run through the counting one.
         gfxUseGLTable(nullptr);
         if (mStarted) {
            // Objects go before the scene graphs they are in, and both before the textures; the
            // device's resources are reset only after that.
            Sim::shutdown();
            Subsystems::current().scene().destroySceneGraphs();
            stopTextures();
         }
         Shader::setActive(nullptr, 0);
         gfxResetResources();
         gfxResetDevice();
         FrameAllocator::destroy();
      }
      WindowTest::TearDown();
   }
   // A red, half-transparent 4 x 4 billboard on the white texture.
   static SpriteParticleDataBlock* sprites(const char* name, bool inverseAlpha, int perPeriod)
   {
      auto* d = new SpriteParticleDataBlock;
      d->assignName(name);
      d->textureName[0] = StringTable::insert("art/particles/white");
      d->billboard = true;
      d->inverseAlpha = inverseAlpha;
      d->baseSizeX = d->baseSizeY = 4.0f;
      d->rho = 0.0f;
      d->thetaVariance = 0.0f;
      d->lifetime = 0;
      // Creation emits one period's worth at once, so the single short emission in emitterAt
      // yields exactly perPeriod particles instead of waiting for the period to pass.
      d->period = 1000;
      d->particlesPerPeriod = perPeriod;
      d->emitOnCreation = true;
      // The same colour in all entries keeps the expected pixels independent of the particle's
      // age.
      for (ColorF& c : d->color)
         c = ColorF(1, 0, 0, 0.5f);
      EXPECT_TRUE(d->assignDataBlockId());
      EXPECT_TRUE(d->registerObject());
      char reason[256] = "";
      EXPECT_TRUE(d->preload(false, reason)) << reason;
      return d;
   }
   static NewParticleEmitter* emitterAt(const char* slot, const Point3F& at)
   {
      auto* db = new NewParticleEmitterDataBlock;
      // The slot is the name of a sprite data block, which the test makes before the emitter.
      db->name[0] = StringTable::insert(slot);
      EXPECT_TRUE(db->assignDataBlockId());
      EXPECT_TRUE(db->registerObject());
      NewParticleEmitter* e = db->createEmitter();
      e->bindDataBlock(db);
      EXPECT_TRUE(e->registerObject());
      e->emitParticles(false, MatrixF::fromTranslation(at), Point3F(0, 0, 0), 1, nullptr);
      return e;
   }
   // One frame from the origin looking along +y over a blue background; the pixels at the
   // two sprites' centres (RGB).
   std::pair<std::vector<int>, std::vector<int>> frame()
   {
      gfxBeginFrame();
      GSurface::setViewport(RectF(0, 0, kW, kH));
      // The half width is 1 at distance 1, so it is 10 at the sprites' distance of 10. The ratio 1
      // : 0.75 matches 800 x 600, which keeps pixels square: a 4-unit sprite covers 4 / 20 * 800 =
      // 160 pixels each way.
      GSurface::setFrustum(-1, 1, -0.75f, 0.75f, 1, 100, false);
      const MatrixF view;
      gfxLoadMatrix(kGfxView, &view);
      gfxClear(kGfxClearColor | kGfxClearDepth, 0, 0, 1, 1);
      // A fresh copy of the real table in which only DrawArrays differs, so all other calls go
      // straight through.
      gCounting = gfxRealGLTable();
      gCounting.DrawArrays = &countingDrawArrays;
      gfxUseGLTable(&gCounting);
      gDraws = 0;
      gClientSceneGraph->renderScene(~0u);
      gfxUseGLTable(nullptr);
      std::vector<std::uint8_t> px(std::size_t(kW) * kH * 4);
      gfxReadPixels(0, 0, kW, kH, px.data());
      gfxEndFrame();
      const auto at = [&](int x, int y) {
         // Four bytes a pixel, row after row. Both samples lie on the middle row, so it does not
         // matter whether rows count from the top or the bottom.
         const std::size_t i = (std::size_t(y) * kW + std::size_t(x)) * 4;
         return std::vector<int>{px[i], px[i + 1], px[i + 2]};
      };
      // x = -3 and +3 at a distance of 10 lie 0.3 of the half width off the centre.
      return {at(kW / 2 - 120, kH / 2), at(kW / 2 + 120, kH / 2)};
   }
   static void expectNear(const std::vector<int>& got, const std::vector<int>& want, const char* what)
   {
      ASSERT_EQ(got.size(), 3u);
      // A tolerance of 3 absorbs the rounding of the blending: half of 255 may come back as 127 or
      // 128.
      for (int i = 0; i < 3; ++i)
         EXPECT_LE(std::abs(got[std::size_t(i)] - want[std::size_t(i)]), 3) << what << " channel " << i;
   }
   bool mStarted = false;
};

TEST_F(SpriteWindow, InverseAlphaBlendsOverTheSceneAndAdditiveAddsInOneDrawPerBatch)
{
   ASSERT_NE(gClientSceneGraph, nullptr);
   sprites("Blended", true, 2); // two in one batch on the left
   sprites("Added", false, 1);
   NewParticleEmitter* left = emitterAt("Blended", Point3F(-3, 10, 0));
   NewParticleEmitter* right = emitterAt("Added", Point3F(3, 10, 0));
   ASSERT_EQ(left->getParticleCount(), 2u);
   ASSERT_EQ(right->getParticleCount(), 1u);
   EXPECT_EQ(left->getSceneGraph(), gClientSceneGraph);

   const auto [blended, added] = frame();
   // Two half-alpha reds over blue: 0.75 red, 0.25 blue.
   expectNear(blended, {191, 0, 64}, "alpha blending");
   // Red at half alpha added to blue.
   expectNear(added, {127, 0, 255}, "additive blending");
   EXPECT_EQ(gDraws, 2) << "one draw per batch";

   // Nothing is spawned again, so the draw count falling from 2 to 1 is due to this flag alone.
   left->setRenderedByGui(true);
   const auto [gone, stays] = frame();
   expectNear(gone, {0, 0, 255}, "a GUI-drawn emitter stays out of the scene");
   expectNear(stays, {127, 0, 255}, "the other emitter still draws");
   EXPECT_EQ(gDraws, 1);
}

} // namespace

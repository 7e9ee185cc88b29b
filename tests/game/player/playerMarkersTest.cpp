// What the client player draws besides its shape, on the device-layer recorder: the team
// rings, selection squares and hit-counter band with their colours, pulse and fade; the
// billboards and their fade; the outline highlight; the two-profile face.
#include "playerEffectsFixture.h"

#include "core/frameAllocator.h"
#include "dgl/shader/arbProgramToonShader.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "dgl/texture/textureManager.h"
#include "dgl/shader/toonParams.h"
#include "game/shapeBase/shapeBaseDrawing.h"
#include "gui/core/guiTSCtrl.h"
#include "sim/sceneGraphSeam.h"
#include "platformSDL/platform.h"

#include <cstring>

using namespace PlayerFixtures;

namespace {

constexpr const char* kFacePath = "art/test/face.dts";
constexpr const char* kPartsFacePath = "art/test/partsface.dts";
// The names come in pairs: the plain part and the same part numbered 1, which the right profile
// shows instead.
constexpr const char* kFaceMeshes[] = {"eyebrows_thin", "eyebrows1_thin", "eyes_blue",  "eyes1_blue",
                                       "nose_flat",     "nose1_flat",     "mouth_wide", "mouth1_wide"};
// The tests name the expected textures by their index here: 0 is the top ring, 2 the bar used for
// both the ring and the hit band, 3 and 4 the two selection squares. Reordering the list breaks
// those checks.
constexpr const char* kMarkerTextures[] = {"korub/data/ui/hud/Healthring_top", "korub/data/ui/hud/SelectRing",
                                           "korub/data/ui/hud/Healthring_bar", "korub/data/ui/hud/Healthring_select",
                                           "korub/data/ui/hud/SelectRing2"};
constexpr const char* kBillboardTexture = "art/test/badge";

// The figure's nodes plus two face meshes and two unnamed materials.
// With parts: the face meshes of the created character.
void installFace(const char* path = kFacePath)
{
   // A path that is already published is left alone, so every SetUp can ask for both shapes.
   if (ResourceMgr::getShared()->find(path))
      return;
   auto* shape = new TSShape;
   addNode(*shape, "root_JNT", -1, Point3F(0, 0, 0));
   addNode(*shape, "eye", 0, Point3F(0, 0, 1.5f));
   addNode(*shape, "pivot", 0, Point3F(0, 0, 1.7f));
   const auto object = [&](const char* name) {
      TSShape::Object o;
      o.nameIndex = shape->addName(name);
      // Index 2 is the pivot, the third node added above. The face meshes hang on it and therefore
      // turn with it.
      o.nodeIndex = 2;
      shape->objects.push_back(o);
   };
   // The objects are numbered in the order they are added, so in the plain face mesh 0 is faceL
   // and mesh 1 is faceR. The profile test relies on this.
   if (std::string(path) == kFacePath)
      for (const char* name : {"faceL", "faceR"})
         object(name);
   else
      for (const char* name : kFaceMeshes)
         object(name);
   shape->materialList.push_back("", 0);
   shape->materialList.push_back("", 0);
   publishShape(shape, path);
}

// The vertices of the last immediate batch of a position-colour-texture format.
struct DrawnVertex {
   Point3F position;
   std::uint8_t colour[4];
   float u, v;
};
// Copies four vertices out of the raw bytes of the device's immediate block: position at 0, colour
// at 12, u at 16 and v at 20, one vertex per stride. The last thing drawn must have been a quad of
// this format, since nothing here checks it.
std::vector<DrawnVertex> lastQuad()
{
   const std::uint8_t* bytes = gfxGetDevice().immediate.staticBlock.data();
   std::vector<DrawnVertex> out(4);
   for (std::size_t i = 0; i < 4; ++i) {
      const std::uint8_t* at = bytes + i * std::size_t(gfxVertexStride(kGfxFormatPCT));
      std::memcpy(&out[i].position, at, 12);
      std::memcpy(out[i].colour, at + 12, 4);
      std::memcpy(&out[i].u, at + 16, 4);
      std::memcpy(&out[i].v, at + 20, 4);
   }
   return out;
}

// Draws through a GL recorder, so a test can count calls and read back vertices without a display.
// Most tests call the ghost's builders directly with a chosen time in milliseconds, which makes
// pulses and fades repeatable.
class PlayerMarkers : public PlayerEffectsTest {
protected:
   // Runs before the hero is made, because the hero's data block, its shape and the device
   // underneath must exist by then. The recorder comes first, so the device and resource resets
   // already run against it.
   void beforeHero() override
   {
      mGL = std::make_unique<GfxGLRecorder>();
      Shader::setActive(nullptr, 0);
      gfxResetDevice();
      gfxResetResources();
      FrameAllocator::init();
      // A texture manager may already be active. The flag makes TearDown destroy only one that was
      // made here.
      if (!TextureManager::isActive()) {
         TextureManager::create();
         mMadeTextureManager = true;
      }
      // The outline lives in the program variant, which toon shaders get while it runs.
      ARBProgramToonShader::setInitialised(true);
      installFace();
      installFace(kPartsFacePath);
      for (const char* name : kMarkerTextures)
         keep(name);
      keep(kBillboardTexture);
      // Face names its left and right meshes in the data block, while PartsFace names none and so
      // depends on the numbered parts. Both turn the pivot node by 30 degrees.
      run("datablock PlayerData(Face : Bleeder) { shapeFile = \"art/test/face.dts\"; hairPivot = \"pivot\";"
          "   pivotAngle = 30; leftFacePart[0] = \"faceL\"; rightFacePart[0] = \"faceR\";"
          "   billboardNodeName[0] = \"eye\"; billboardTextureName[0] = \"art/test/badge\";"
          "   billboardScaleX[0] = 0.5; billboardScaleZ[0] = 0.25; billboardClampZ[0] = true; };"
          "datablock PlayerData(PartsFace : Bleeder) { shapeFile = \"art/test/partsface.dts\"; hairPivot = \"pivot\";"
          "   pivotAngle = 30; };");
   }
   const char* heroDataBlock() const override { return "Face"; }
   void SetUp() override
   {
      PlayerEffectsTest::SetUp();
      // The server player gets the hit points and the ghost gets the team, with no pump
      // afterwards. The markers read life from the server player through the pairing and the team
      // from the ghost.
      mHero->mHitPoints = 10;
      mGhost->mCombatTeam = 1;
      // Loopback ghosts share the server's data block, which loads no client textures.
      mGhost->getPlayerData()->billboardTextures[0] = mTextures.back();
   }
   // The order matters: the base class first takes down the players that use the textures, then
   // the references go, then the manager that served them. The recorder stays until the device and
   // resources have been reset.
   void TearDown() override
   {
      PlayerEffectsTest::TearDown();
      ARBProgramToonShader::setInitialised(false);
      mTextures.clear();
      if (mMadeTextureManager)
         TextureManager::destroy();
      FrameAllocator::destroy();
      gfxResetResources();
      gfxResetDevice();
      mGL.reset();
   }
   // A failed assertion ends only this helper and not the loop that calls it, but the test is
   // still marked as failed. The reference moves into mTextures, which holds it until TearDown.
   void keep(const char* name)
   {
      TextureRef ref;
      ASSERT_TRUE(ref.initFromBitmap(name, new GBitmap(4, 4, false, GBitmap::RGBA), MeshTexture, false)) << name;
      mTextures.push_back(std::move(ref));
   }
   // Texture names of the quads, in drawing order.
   static std::vector<std::string> names(const std::vector<Player::MarkerQuad>& quads)
   {
      std::vector<std::string> out;
      // A texture without a name gives an empty string, because a std::string must not be built
      // from null.
      for (const Player::MarkerQuad& q : quads)
         out.push_back(q.texture->getName() ? q.texture->getName() : "");
      return out;
   }
   // The type set in the value says which kind of parameter is asked for. One value serves both
   // queries, so the width is copied out before the type changes.
   static ColorF queryLine(Shader* shader, float* width)
   {
      ShaderParamValue v;
      v.type = ShaderParamValue::kFloat;
      shader->queryParameter(v, ToonParam::keys().lineWidth);
      *width = v.f;
      v.type = ShaderParamValue::kColor4;
      shader->queryParameter(v, ToonParam::keys().lineColor);
      return ColorF(v.color[0], v.color[1], v.color[2], v.color[3]);
   }

   std::unique_ptr<GfxGLRecorder> mGL;
   std::vector<TextureRef> mTextures;
   bool mMadeTextureManager = false;
};

TEST_F(PlayerMarkers, TeamOneRingWithTheHitCounterBand)
{
   struct Case {
      std::int32_t counter;
      ColorF band;
   };
   const Case cases[] = {{1, ColorF(0.45f, 0.82f, 0.39f, 1)}, {2, ColorF(0.94f, 0.86f, 0.47f, 1)}};
   for (const Case& c : cases) {
      SCOPED_TRACE(c.counter);
      mGhost->mHitCounter = c.counter;
      const std::vector<Player::MarkerQuad> quads = mGhost->buildMarkerQuads(1000);
      // The full bar lies at the bottom, the hit band is the same texture drawn over it, and the
      // top ring comes last. Index 1 is therefore the band in the checks below.
      ASSERT_EQ(names(quads), (std::vector<std::string>{kMarkerTextures[2], kMarkerTextures[2], kMarkerTextures[0]}));
      EXPECT_EQ(quads[1].colour, c.band);
      EXPECT_FLOAT_EQ(quads[1].u0, 0.273f);
      EXPECT_FLOAT_EQ(quads[1].u1, 0.727f);
      // The band is cropped equally in texture and in space: 0.727 - 0.273 = 0.454 of a square 2
      // wide gives 0.908, so the picture is not stretched.
      EXPECT_NEAR((quads[1].corners[1] - quads[1].corners[0]).len(), 0.908f, 1e-4f) << "the band's width";
      EXPECT_NEAR((quads[0].corners[1] - quads[0].corners[0]).len(), 2.0f, 1e-4f) << "a unit square";
   }
   mGhost->mHitCounter = 0;
   EXPECT_EQ(mGhost->buildMarkerQuads(1000).size(), 2u) << "no band without hits";
   mGhost->mCombatTeam = 2;
   EXPECT_TRUE(mGhost->buildMarkerQuads(1000).empty()) << "team 2 shows only its selection";
}

TEST_F(PlayerMarkers, AThirdHitPulsesTheBandRedOverTwoSeconds)
{
   mGhost->mHitCounter = 3;
   // The pulse is measured from the ghost's mDataBlockTime and not from zero, so the times in the
   // table are added to it.
   const std::uint32_t start = mGhost->mDataBlockTime;
   struct Case {
      std::uint32_t at;
      float alpha;
   };
   // The opacity climbs for one second and falls for one: 500 ms gives 0.5, 1000 gives 1, 1500
   // gives 0.5 again. At 2250 the next round is 250 ms old and gives 0.25.
   for (const Case c : {Case{0, 0.0f}, Case{500, 0.5f}, Case{1000, 1.0f}, Case{1500, 0.5f}, Case{2000, 0.0f},
                        Case{2250, 0.25f}}) {
      SCOPED_TRACE(c.at);
      const std::vector<Player::MarkerQuad> quads = mGhost->buildMarkerQuads(start + c.at);
      ASSERT_EQ(quads.size(), 3u);
      EXPECT_EQ(quads[1].colour, ColorF(0.75f, 0.25f, 0.25f, c.alpha));
   }
}

TEST_F(PlayerMarkers, ADeadCharacterFadesItsRingInThreeAndItsBillboardsInTenSeconds)
{
   // Only the server player is changed, and the ghost's markers fade without an update being
   // pumped.
   mHero->mHitPoints = 0;
   const std::uint32_t death = 50000;
   struct Case {
      std::uint32_t after;
      std::size_t quads;
      float ringAlpha;
      std::uint8_t billboardAlpha;
   };
   // The rows share one character and run forward from the moment of death, so their order
   // matters. The ring keeps 1 - after / 3000: 1500 gives 0.5 and 2998 gives 0.000667, while at
   // 2999 the quads are dropped. Billboards keep 255 * (1 - after / 10000): 1500 gives 216.75,
   // close to 217.
   for (const Case c : {Case{0, 2, 1.0f, 255}, Case{1500, 2, 0.5f, 217}, Case{2998, 2, 0.000667f, 179},
                        Case{2999, 0, 0, 179}, Case{5000, 0, 0, 128}, Case{10000, 0, 0, 0}}) {
      SCOPED_TRACE(c.after);
      const std::vector<Player::MarkerQuad> quads = mGhost->buildMarkerQuads(death + c.after);
      ASSERT_EQ(quads.size(), c.quads);
      if (!quads.empty()) {
         EXPECT_NEAR(quads[0].colour.alpha, c.ringAlpha, 1e-4f);
      }
      const std::vector<ShapeBaseDrawing::Billboard> billboards = mGhost->buildBillboards(death + c.after);
      // Unlike the ring, a billboard stays in the list even when its opacity has reached 0.
      ASSERT_EQ(billboards.size(), 1u);
      EXPECT_NEAR(billboards[0].colour.alpha, c.billboardAlpha, 1);
   }
}

TEST_F(PlayerMarkers, SelectionTurnsItsSquaresAndHighlightsTheCharacter)
{
   mGhost->mSelected = true;
   mGhost->mSelectedFriendly = false;
   // The result of this call at time 0 is not used. It puts the squares at the start of their
   // turn, half a second before the quads that are measured.
   mGhost->buildMarkerQuads(0);
   const std::vector<Player::MarkerQuad> quads = mGhost->buildMarkerQuads(500);
   // The selection squares come before the team ring, so they are drawn beneath it.
   ASSERT_EQ(names(quads), (std::vector<std::string>{kMarkerTextures[4], kMarkerTextures[3], kMarkerTextures[2],
                                                     kMarkerTextures[0]}));
   EXPECT_EQ(quads[0].colour, ColorF(0.75f, 0.25f, 0.25f, 1));
   // The direction of a square's first edge on the ground. Subtracting the angle of the bar, which
   // does not turn, leaves only the square's own turn: 0.5 s at 1 and at -1.2 radians a second
   // gives 0.5 and -0.6.
   const auto angleOf = [](const Player::MarkerQuad& q) {
      const Point3F edge = q.corners[1] - q.corners[0];
      return std::atan2(edge.y, edge.x);
   };
   const float still = angleOf(quads[2]);
   EXPECT_NEAR(angleOf(quads[1]) - still, 0.5f, 1e-3f) << "1 radian a second";
   EXPECT_NEAR(angleOf(quads[0]) - still, -0.6f, 1e-3f) << "-1.2 radians a second";
   // Building the ghost's quads also sets the highlight on the server player, which is why no pump
   // is needed here.
   EXPECT_TRUE(mHero->isHighlightOn());
   EXPECT_EQ(mHero->getHighlightColor(), ColorF(0.75f, 0.25f, 0.25f, 1));

   mGhost->mSelected = false;
   // With the selection gone, a requested highlight still outlines the character, in green. When
   // the request goes too, the next build switches the outline off.
   mHero->mHighlightRequested = true;
   mGhost->buildMarkerQuads(1600);
   EXPECT_EQ(mHero->getHighlightColor(), ColorF(0, 0.5f, 0, 1)) << "a selectable character is outlined green";
   mHero->mHighlightRequested = false;
   mGhost->buildMarkerQuads(1700);
   EXPECT_FALSE(mHero->isHighlightOn());

   mGhost->mSelected = true;
   // Building quads for a character without a team also changes its state: the selection is
   // dropped and mSelectedFriendly returns to true.
   mGhost->mCombatTeam = 0;
   EXPECT_TRUE(mGhost->buildMarkerQuads(1800).empty());
   EXPECT_FALSE(mGhost->mSelected) << "no team, no selection";
   EXPECT_TRUE(mGhost->mSelectedFriendly);
}

TEST_F(PlayerMarkers, DrawingIssuesOneQuadPerMarkerAndBillboardInVertexOrder)
{
   // One hit adds the band to the bar and the top ring, hence three draw calls. The top ring is
   // the last of them and so the one lastQuad reads.
   mGhost->mHitCounter = 1;
   mGL->clear();
   mGhost->renderMarkers();
   EXPECT_EQ(mGL->count("glDrawArrays"), 3u);
   std::vector<DrawnVertex> top = lastQuad();
   EXPECT_EQ(top[0].colour[0], 255) << "the top ring is drawn white";
   EXPECT_FLOAT_EQ(top[2].u, 1.0f);
   EXPECT_NEAR(top[0].position.z, 0.02f, 1e-4f) << "just above the character's feet";

   mGL->clear();
   mGhost->renderBillboards();
   EXPECT_EQ(mGL->count("glDrawArrays"), 1u);
   const std::vector<DrawnVertex> badge = lastQuad();
   EXPECT_NEAR(badge[0].position.z, 1.25f, 1e-4f) << "the node at 1.5 less the half height";
   EXPECT_NEAR(badge[2].position.z, 1.75f, 1e-4f);
   EXPECT_EQ(badge[0].colour[3], 255);
   // The first vertex is a lower one and carries v 1, so the picture's last row is at the bottom.
   EXPECT_FLOAT_EQ(badge[0].v, 1.0f);
}

TEST_F(PlayerMarkers, HighlightSetsTheOutlineAndClearingRestoresTheSavedLine)
{
   ASSERT_EQ(mGhost->getOutlineRecords().size(), 2u);
   Shader* shader = mGhost->getOutlineRecords()[0].shader;
   // The shader gets a line of its own, different from the default, so that a restored line can be
   // told from a reset one.
   ShaderParamValue v;
   v.type = ShaderParamValue::kColor4;
   v.color[0] = 0.2f, v.color[1] = 0.3f, v.color[2] = 0.4f, v.color[3] = 1.0f;
   shader->setParameter(ToonParam::keys().lineColor, v);
   v.type = ShaderParamValue::kFloat;
   v.f = 2.0f;
   shader->setParameter(ToonParam::keys().lineWidth, v);
   // Collecting again saves the line just set. Otherwise the records would still hold the earlier
   // values, and clearing the highlight would bring those back.
   mGhost->collectOutlineRecords();

   // The highlight is set on the server player but checked in the ghost's shader, with no pump
   // between them.
   mHero->setHighlight(ColorF(1, 0, 0, 1), 5.0f);
   float width = 0;
   EXPECT_EQ(queryLine(shader, &width), ColorF(1, 0, 0, 1));
   EXPECT_FLOAT_EQ(width, 5.0f);
   mHero->clearHighlight();
   EXPECT_EQ(queryLine(shader, &width), ColorF(0.2f, 0.3f, 0.4f, 1));
   EXPECT_FLOAT_EQ(width, 2.0f);
   EXPECT_FALSE(mHero->isHighlightOn());

   // A client player made while its server player is highlighted shows it at once.
   Player* late = makePlayer("Face", "Late", true);
   // The highlight is set before the pump that creates the ghost, so the ghost has to pick it up
   // while it is being made.
   late->setHighlight(ColorF(0, 0, 1, 1), 4.0f);
   pump(4);
   Player* lateGhost = ghostOf(late);
   ASSERT_NE(lateGhost, nullptr);
   ASSERT_EQ(lateGhost->getOutlineRecords().size(), 2u);
   EXPECT_EQ(queryLine(lateGhost->getOutlineRecords()[1].shader, &width), ColorF(0, 0, 1, 1));
   EXPECT_FLOAT_EQ(width, 4.0f);
   // The shader's line must be saved before the highlight is applied. If blue were saved here,
   // clearing the highlight later would leave the outline blue.
   EXPECT_EQ(lateGhost->getOutlineRecords()[1].lineColor, ColorF(0, 0, 0, 1)) << "the saved line is the shader's own";
}

TEST_F(PlayerMarkers, TheFaceShowsTheProfileOnTheViewersSide)
{
   Player* viewer = makePlayer("Bleeder", "Viewer");
   // The controlled player is the viewer whose position decides which profile is shown.
   mServer->setControlObject(viewer);
   TSShapeInstance* shape = ghostShape();
   struct Case {
      Point3F at;
      bool left;
      float turn;
   };
   // The four rows cover the quadrants around the character. The left profile shows where x and y
   // have the same sign and turns the pivot by -30 degrees; the other two show the right profile
   // and turn it by 30.
   const Case cases[] = {{Point3F(1, 1, 0), true, -30}, {Point3F(-1, 1, 0), false, 30},
                         {Point3F(1, -1, 0), false, 30}, {Point3F(-1, -1, 0), true, -30}};
   for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(c.at.x) + " " + std::to_string(c.at.y));
      viewer->setWorldTransform(MatrixF::fromTranslation(c.at * 5.0f));
      // The profile is chosen while the shape animates, so this has to follow the viewer's move.
      shape->animate();
      EXPECT_EQ(shape->getMeshObject(0)->shown, c.left);
      EXPECT_EQ(shape->getMeshObject(1)->shown, !c.left);
      MatrixF pivot;
      ASSERT_TRUE(shape->getNodeTransform(pivot, 2));
      // Column 0 is the node's x axis, which shows the size and the direction of a turn about z.
      const Point3F turned = MatrixF::fromAxisAngle(Point3F(0, 0, 1), mDegToRad(c.turn)).getColumn(0);
      EXPECT_TRUE(pivot.getColumn(0).equal(turned, 1e-4f)) << "turned about its z axis by the pivot angle";
   }
   mServer->setControlObject(nullptr);
}

TEST_F(PlayerMarkers, FacePartsSwapToTheOnesNumberedOneForTheRightProfile)
{
   Player* hero = makePlayer("PartsFace", "Hero2", true);
   pump(4);
   Player* ghost = ghostOf(hero);
   ASSERT_NE(ghost, nullptr);
   Player* viewer = makePlayer("Bleeder", "Viewer");
   mServer->setControlObject(viewer);
   TSShapeInstance* shape = ghost->getShapeInstance()->getTSInstance();
   struct Case {
      const char* stored;
      Point3F viewerAt;
      bool left;
   };
   // The stored name may carry a prefix: both thin and x_thin must select the variant thin. Each
   // is seen from both sides, with the viewer 5 units off along either axis.
   const Case cases[] = {{"thin", Point3F(5, 5, 0), true}, {"thin", Point3F(-5, 5, 0), false},
                         {"x_thin", Point3F(5, 5, 0), true}, {"x_thin", Point3F(-5, 5, 0), false}};
   for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.stored) + (c.left ? " left" : " right"));
      // The name is set on the ghost itself, so no update is needed before the shape animates.
      ghost->mEyebrowsName = StringTable::insert(c.stored);
      viewer->setWorldTransform(MatrixF::fromTranslation(c.viewerAt));
      shape->animate();
      EXPECT_EQ(shape->findMeshObject("eyebrows_thin")->shown, c.left);
      EXPECT_EQ(shape->findMeshObject("eyebrows1_thin")->shown, !c.left);
      EXPECT_STREQ(ghost->getCrap().getSelectedVariantName(c.left ? "eyebrows" : "eyebrows1"), "thin");
      // The part of the other profile has to be hidden as well, or both sets would show together.
      EXPECT_TRUE(ghost->getCrap().isPartHidden(c.left ? "eyebrows1" : "eyebrows"));
   }
   mServer->setControlObject(nullptr);
}

TEST_F(PlayerMarkers, DrawingEndsWithTheDebugLinesAndThePlaceOnThePlayView)
{
   // The play view's default camera stands at the origin looking along y, 90 degrees high.
   run("new GuiTSCtrl(PlayGui) { extent = \"200 100\"; };");
   auto* view = dynamic_cast<GuiTSCtrl*>(Sim::findObjectByPath("PlayGui"));
   ASSERT_NE(view, nullptr);
   // The view is rendered once so that it has a camera and an extent to project with before a
   // character is placed on it.
   view->onRender(Point2F(0, 0), RectF(0, 0, 200, 100));
   const MatrixF at = MatrixF::fromTranslation(Point3F(2, 10, 1));
   // Nothing is pumped here, so the ghost's own transform and the one it is drawn with are set by
   // hand to match the server player.
   mHero->setWorldTransform(at);
   mGhost->setWorldTransform(at);
   mGhost->setRenderTransform(at);
   SceneRenderImage image;
   image.object = mGhost;

   mGhost->renderShape(image);
   // The two refusals must be tested before the successful pass, because they rely on the flag
   // never having been set.
   EXPECT_FALSE(mHero->mScreenPositionKnown) << "only the controlled character is placed";
   mServer->setControlObject(mHero);
   image.isTranslucent = true;
   mGhost->renderShape(image);
   EXPECT_FALSE(mHero->mScreenPositionKnown) << "nor in the translucent pass";
   image.isTranslucent = false;
   mGL->clear();
   mGhost->renderShape(image);
   const std::size_t plain = mGL->count("glDrawArrays");
   ASSERT_TRUE(mHero->mScreenPositionKnown);
   // At distance 10 the view reaches 10 up and, being twice as wide as high, 20 sideways. So x 2
   // is a tenth of the half width of 100, giving 110, and z 1 is a tenth of the half height of 50,
   // giving 45.
   EXPECT_NEAR(mHero->mScreenPosition.x, 110.0f, 0.5f) << "a tenth of the half width right of the centre";
   EXPECT_NEAR(mHero->mScreenPosition.y, 45.0f, 0.5f) << "a tenth of the half height above it";

   Player::sRenderDestinations = true;
   mGL->clear();
   mGhost->renderShape(image);
   EXPECT_GT(mGL->count("glDrawArrays"), plain) << "the walk's debug lines follow the billboards";
   // The flag is static and would otherwise stay on for the tests that follow.
   Player::sRenderDestinations = false;
   mServer->setControlObject(nullptr);
}

} // namespace

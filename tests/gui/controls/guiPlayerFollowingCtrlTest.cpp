// The player follower with a fake character reader: only players are followed, a deleted one
// reads as 0, and nothing is placed or drawn without a character, a client object or a view;
// through a view of fixed projection: where it is placed, the box top and its cap, the row
// fallback and the depth state it draws with and puts back.
#include "controlsFixture.h"

#include "gui/controls/guiFollowSubject.h"
#include "gui/controls/guiPlayerFollowingCtrl.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiTSCtrl.h"

namespace {

using namespace controlstest;

// Objects named "Hero*" are players; each is its own client object unless "HeroGhostless".
class FakeSubject final : public GuiFollowSubject {
public:
   bool isPlayer(SimObject* object) const override
   {
      const char* name = object->getName();
      return name && std::string(name).rfind("Hero", 0) == 0;
   }
   SimObject* getClientObject(SimObject* player) const override
   {
      return std::string(player->getName()) == "HeroGhostless" ? nullptr : player;
   }
   MatrixF getRenderTransform(SimObject*) const override
   {
      MatrixF m;
      m.setColumn(3, at);
      return m;
   }
   bool getNodeTransform(SimObject*, const char*, MatrixF* out) const override
   {
      if (!hasRoot)
         return false;
      *out = MatrixF();
      out->setColumn(3, rootOffset);
      return true;
   }
   Point3F getRenderPosition(SimObject*) const override { return Point3F(at.x, at.y, renderZ); }
   Box3F getObjBox(SimObject*) const override { return Box3F(-0.4f, -0.4f, 0.0f, 0.4f, 0.4f, boxHeight); }

   Point3F at{0, 0, 0};
   bool hasRoot = false;
   Point3F rootOffset{0, 0, 0};
   float renderZ = 0.0f;
   float boxHeight = 0.0f;
};

// Screen x = 100 + 10 x, y = 400 - 10 z, depth = y / 100; remembers the point it was asked.
class FixedView final : public GuiTSCtrl {
public:
   bool projectPoint(const Point3F& world, Point3F* screen) const override
   {
      asked = world;
      *screen = Point3F(100.0f + 10.0f * world.x, 400.0f - 10.0f * world.z, world.y / 100.0f);
      return true;
   }
   mutable Point3F asked{-1, -1, -1};
};

class GuiPlayerFollowingCtrlTest : public ControlsTest {
protected:
   void SetUp() override
   {
      mPrevious = GuiFollowSubject::get();
      GuiFollowSubject::install(&mSubject);
   }
   void TearDown() override
   {
      GuiFollowSubject::install(mPrevious);
      ControlsTest::TearDown();
   }
   FakeSubject mSubject;
   const GuiFollowSubject* mPrevious = nullptr;
};

TEST_F(GuiPlayerFollowingCtrlTest, FollowsOnlyPlayersAndForgetsADeletedOne)
{
   startCanvas();
   eval("new ScriptObject(Hero); new ScriptObject(Rock); new ScriptObject(HeroGhostless);"
        "new GuiControlProfile(TagProfile : GuiDefaultProfile) { opaque = true; fillColor = \"1 2 3 255\"; };");
   show("new GuiPlayerFollowingCtrl(Tag) { profile = TagProfile; extent = \"100 20\"; TSControl = \"NoView\"; };");
   auto* tag = named<GuiPlayerFollowingCtrl>("Tag");
   eval("Tag.setControlObject(Rock);");
   EXPECT_EQ(evalText("return Tag.getControlObject();"), "0");
   eval("Tag.setControlObject(Hero);");
   EXPECT_EQ(evalText("return Tag.getControlObject();"), evalText("return Hero.getId();"));

   // No view of that name: nothing placed, nothing drawn.
   tag->onPreRender();
   EXPECT_FALSE(tag->isPositioned());
   draws().clear();
   tag->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
   EXPECT_TRUE(draws().empty());

   // Without a client object the pass stops before the view.
   eval("Tag.setControlObject(HeroGhostless);");
   tag->onPreRender();
   EXPECT_FALSE(tag->isPositioned());

   eval("Tag.setControlObject(Hero); Hero.delete();");
   EXPECT_EQ(evalText("return Tag.getControlObject();"), "0");
   tag->onPreRender();
   EXPECT_FALSE(tag->isPositioned());
}

TEST_F(GuiPlayerFollowingCtrlTest, PlacedCentredOverTheProjectedPointOfTheCharacter)
{
   startCanvas();
   auto* view = new FixedView;
   view->assignName("View");
   ASSERT_TRUE(view->registerObject());
   Sim::getRootGroup()->addObject(view);
   eval("new ScriptObject(Hero);");
   show("new GuiControl(Holder) { position = \"30 40\"; extent = \"600 600\";"
        " new GuiPlayerFollowingCtrl(Tag) { extent = \"100 20\"; TSControl = \"View\"; offset = \"5 -7\";"
        " depthBias = -0.25; }; };");
   auto* tag = named<GuiPlayerFollowingCtrl>("Tag");
   ASSERT_NE(tag, nullptr);
   eval("Tag.setControlObject(Hero);");
   // x and y from the root joint under the render transform, z from the render position,
   // raised to the box top (or by the cap, when below the box's height).
   mSubject.at = Point3F(3, 50, 9);
   mSubject.hasRoot = true;
   mSubject.rootOffset = Point3F(1, 0, 4);
   mSubject.renderZ = 2.0f;
   mSubject.boxHeight = 1.5f;
   struct Case {
      const char* fields;
      float worldZ;
   };
   for (const Case& c : {Case{"Tag.useTopOfBoundingBox = false; Tag.heightCap = -1;", 2.0f},
                         Case{"Tag.useTopOfBoundingBox = true; Tag.heightCap = -1;", 3.5f},
                         Case{"Tag.useTopOfBoundingBox = true; Tag.heightCap = 0.5;", 2.5f},
                         Case{"Tag.useTopOfBoundingBox = true; Tag.heightCap = 4;", 3.5f},
                         Case{"Tag.useTopOfBoundingBox = true; Tag.heightCap = 0;", 2.0f}}) {
      SCOPED_TRACE(c.fields);
      eval(c.fields);
      tag->onPreRender();
      ASSERT_TRUE(tag->isPositioned());
      EXPECT_NEAR(view->asked.x, 4.0f, 1e-5f);
      EXPECT_NEAR(view->asked.y, 50.0f, 1e-5f);
      EXPECT_NEAR(view->asked.z, c.worldZ, 1e-5f);
      Point2F g;
      screenToGlobalPoint(g, Point2F(140.0f, 400.0f - 10.0f * c.worldZ));
      EXPECT_NEAR(tag->getPosition().x, g.x + 5 - 50 - 30, 0.51f);
      EXPECT_NEAR(tag->getPosition().y, g.y - 7 - 10 - 40, 0.51f);
      EXPECT_NEAR(tag->getScreenDepth(), 0.5f - 0.25f, 1e-5f);
   }
   // A row outside the tested band takes the adjusted row.
   eval("Tag.minPositionTestY = 5000; Tag.adjustedScreenY = 123;");
   tag->onPreRender();
   EXPECT_EQ(tag->getPosition().y, 123.0f);
   eval("Tag.minPositionTestY = -10000; Tag.maxPositionTestY = -9000;");
   tag->onPreRender();
   EXPECT_EQ(tag->getPosition().y, 123.0f);
}

TEST_F(GuiPlayerFollowingCtrlTest, ADepthTestedTagPutsTheDepthStateBack)
{
   startCanvas();
   auto* view = new FixedView;
   view->assignName("View");
   ASSERT_TRUE(view->registerObject());
   Sim::getRootGroup()->addObject(view);
   eval("new ScriptObject(Hero);");
   show("new GuiPlayerFollowingCtrl(Tag) { extent = \"100 20\"; TSControl = \"View\"; depthTest = true; };");
   auto* tag = named<GuiPlayerFollowingCtrl>("Tag");
   eval("Tag.setControlObject(Hero);");
   tag->onPreRender();
   ASSERT_TRUE(tag->isPositioned());
   gfxSetDepthWrite(1);
   gfxSetDepthFunc(2);
   tag->onRender(Point2F(0, 0), RectF(0, 0, 1280, 800));
   EXPECT_FALSE(tag->isPositioned()) << "each placement draws once";
   EXPECT_EQ(gfxSetDepthFunc(2), 2);
   EXPECT_EQ(gfxSetDepthWrite(1), 1);
}

TEST_F(GuiPlayerFollowingCtrlTest, WithoutAReaderNothingIsFollowed)
{
   startCanvas();
   GuiFollowSubject::install(nullptr);
   eval("new ScriptObject(Hero);");
   show("new GuiPlayerFollowingCtrl(Tag) { extent = \"100 20\"; };");
   eval("Tag.setControlObject(Hero);");
   EXPECT_EQ(evalText("return Tag.getControlObject();"), "0");
}

} // namespace

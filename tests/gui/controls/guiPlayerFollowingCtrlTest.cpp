// The player follower with a fake character reader: only players are followed, a deleted one
// reads as 0, and nothing is placed or drawn without a character, a client object or a view.
#include "controlsFixture.h"

#include "gui/controls/guiFollowSubject.h"
#include "gui/controls/guiPlayerFollowingCtrl.h"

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
   MatrixF getRenderTransform(SimObject*) const override { return MatrixF(); }
   bool getNodeTransform(SimObject*, const char*, MatrixF*) const override { return false; }
   Point3F getRenderPosition(SimObject*) const override { return Point3F(0, 0, 0); }
   Box3F getObjBox(SimObject*) const override { return Box3F(); }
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

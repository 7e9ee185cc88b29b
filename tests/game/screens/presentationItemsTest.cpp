// The item presentation's branches, splat, shake and click; the dialog placement's picker rule
// as a table; the conversation camera without its objects.
#include "presentationFixture.h"

#include "gui/controls/guiBitmapCtrl.h"

#include <cmath>

namespace {

using namespace presentationtest;
using States = std::vector<std::uint32_t>;

TEST_F(PresentationTest, ItemPresentationBranches)
{
   struct Case {
      const char* what;
      const char* agency;
      const char* firstTime;
      std::uint32_t state;
      const char* log;
   };
   for (const Case c : {
            Case{"shown", "0", "0", 75, "firstTime Trinket;"},
            {"first time: the popup instead", "0", "1", 0, "firstTime Trinket;ShowAdventureItemPopup Trinket;"},
            {"agency screen up", "1", "0", 0, ""},
        }) {
      Con::setVariable("agency", c.agency);
      Con::setVariable("firstTime", c.firstTime);
      eval("PresentationManager_TriggerInGameItemPresentation(Trinket);");
      EXPECT_EQ(mgr().getState(), c.state) << c.what;
      EXPECT_EQ(takeLog(), c.log) << c.what;
      mgr().reset();
   }
   // No such item, or another presentation running: nothing.
   Con::setVariable("agency", "0");
   Con::setVariable("firstTime", "0");
   eval("PresentationManager_TriggerInGameItemPresentation(NoSuchItem);");
   EXPECT_EQ(mgr().getState(), 0u);
   mgr().beginLevelIntro(nullptr, nullptr);
   eval("PresentationManager_TriggerInGameItemPresentation(Trinket);");
   EXPECT_EQ(mgr().getState(), 94u);
   mgr().reset();
   // Names are cut to 63 characters for the lookup and the script calls.
   const std::string name63(63, 'n');
   eval("datablock ShapeBaseData(" + name63 + ") {};");
   eval("PresentationManager_TriggerInGameItemPresentation(\"" + name63 + "xxxxxxxxxxxxxxxx\");");
   EXPECT_EQ(takeLog(), "firstTime " + name63 + ";");
   EXPECT_EQ(mgr().getState(), 75u);
}

TEST_F(PresentationTest, ItemPresentationSplatsShakesAndWaitsForTheClick)
{
   struct Case {
      const char* flag;
      bool maxShown;
   };
   for (const Case c : {Case{"", false}, Case{", true", false}, Case{", false", true}}) {
      Con::setVariable("agency", "0");
      Con::setVariable("firstTime", "0");
      eval(std::string("PresentationManager_TriggerInGameItemPresentation(Trinket") + c.flag + ");");
      ASSERT_EQ(mgr().getState(), 75u);
      frame(0.1f);
      EXPECT_EQ(takeLog(), "firstTime Trinket;lockPlayerParty;");
      EXPECT_EQ(evalText("return InGameItemPresentationBmp.bitmap;"), "ui/card_n");
      EXPECT_FALSE(named("InGameItemPresentationBmp")->isVisible());
      EXPECT_TRUE(named("InGameItemPresentationBar")->isVisible());
      EXPECT_FALSE(named("InGameItemPresentationClickToContinue")->isVisible());
      frame(0.1f);
      EXPECT_EQ(mgr().getState(), 76u) << "more than 0.2 s";
      frame(0.1f);
      frame(0.1f);
      EXPECT_EQ(mgr().getState(), 77u);
      EXPECT_TRUE(named("InGameItemPresentationBmp")->isVisible());
      EXPECT_EQ(named("InGameItemPresentationMaxBmp")->isVisible(), c.maxShown) << c.flag;
      // The splat runs, then the bar shakes about its rest for 0.3 s in whole units.
      bool moved = false;
      for (int i = 0; i < 60 && mgr().getState() != 80; ++i) {
         frame(0.03f);
         const Point2F p = named("InGameItemPresentationBar")->getPosition();
         EXPECT_EQ(p.x, std::trunc(p.x));
         moved = moved || p != Point2F(100, 600);
      }
      ASSERT_EQ(mgr().getState(), 80u);
      EXPECT_TRUE(moved);
      EXPECT_EQ(named("InGameItemPresentationBar")->getPosition(), Point2F(100, 600));
      EXPECT_EQ(named("InGameItemPresentationBmpBackground")->getPosition(), Point2F(120, 610));
      EXPECT_TRUE(named("InGameItemPresentationClick")->isVisible());
      EXPECT_TRUE(named("InGameItemPresentationClickToContinue")->isVisible());
      EXPECT_EQ(takeLog(), "enableInGameItemsActionMap;");
      frame(1.0f);
      EXPECT_EQ(mgr().getState(), 80u) << "waits for the click";
      eval("PresentationManager_InGameItemPresentationClick();");
      frame(0.05f);
      EXPECT_EQ(mgr().getState(), 0u);
      EXPECT_EQ(takeLog(), "unlockPlayerParty;");
      EXPECT_FALSE(named("InGameItemPresentationBar")->isVisible());
   }
   // The agency screen cancels a running presentation silently.
   eval("PresentationManager_TriggerInGameItemPresentation(Trinket);");
   frame(0.1f);
   takeLog();
   Con::setVariable("agency", "1");
   frame(0.1f);
   EXPECT_EQ(mgr().getState(), 0u);
   EXPECT_EQ(takeLog(), "");
   // A click while idle runs the closing step once.
   Con::setVariable("agency", "0");
   eval("PresentationManager_InGameItemPresentationClick();");
   EXPECT_EQ(mgr().getState(), 81u);
   frame(0.05f);
   EXPECT_EQ(takeLog(), "unlockPlayerParty;");
}

TEST_F(PresentationTest, DialogPlacementPicksByDistances)
{
   eval("new Marker(M1) { position = \"0 10 0\"; rotation = \"0 0 1 90\"; };"
        "new Marker(M2) { position = \"0 -10 0\"; };"
        "new Marker(M3) { position = \"20 0 0\"; };");
   struct Case {
      const char* what;
      std::vector<Point3F> at; // Ruvi, Bram, Orrin
      const char* call;
      std::vector<const char*> markers; // where each walks, in argument order
   };
   const Case cases[] = {
       {"one", {{0, 0, 0}}, "Ruvi, M2", {"M2"}},
       // Bram's total is larger: he picks first and takes the nearer M1.
       {"two", {{0, -9, 0}, {0, 12, 0}}, "Ruvi, M1, Bram, M2", {"M2", "M1"}},
       // Equal totals: the second picks; at equal distance the picker takes the second marker.
       {"ties", {{1, 0, 0}, {-1, 0, 0}}, "Ruvi, M1, Bram, M2", {"M1", "M2"}},
       // Orrin is farthest from everything: he takes his nearest (M3); the rest by the two rule.
       {"three", {{0, 1, 0}, {0, -1, 0}, {40, 0, 0}}, "Ruvi, M1, Bram, M2, Orrin, M3", {"M1", "M2", "M3"}},
   };
   Player* players[] = {mRuvi, mBram, mOrrin};
   for (const Case& c : cases) {
      for (std::size_t i = 0; i < c.at.size(); ++i)
         players[i]->setWorldTransform(MatrixF::fromTranslation(c.at[i]));
      eval(std::string("MoveCharactersIntoDialogPosition(") + c.call + ");");
      EXPECT_EQ(takeLog(), "resetJoystickInput;") << c.what;
      for (std::size_t i = 0; i < c.markers.size(); ++i) {
         auto* marker = named<Marker>(c.markers[i]);
         EXPECT_EQ(players[i]->getDestination(), marker->getWorldPosition()) << c.what << " " << i;
         // The recovery position is the paired marker's, whoever walks to it.
         const char* paired = c.at.size() == 1 ? "M2" : i == 0 ? "M1" : i == 1 ? "M2" : "M3";
         EXPECT_EQ(players[i]->mFallResetPosition, named<Marker>(paired)->getWorldPosition()) << c.what;
      }
   }
   // Facing along the marker: (sin a, cos a, 0).
   mRuvi->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 0, 0)));
   eval("MoveCharactersIntoDialogPosition(Ruvi, M1);");
   const Point3F facing = mRuvi->getDestinationFacing();
   const float a = named<Marker>("M1")->getTransform().toEuler().z;
   EXPECT_NEAR(facing.x, std::sin(a), 1e-4f);
   EXPECT_NEAR(facing.y, std::cos(a), 1e-4f);

   // A name that is no Player or Marker skips its pair; the others still walk.
   mConsole.clear();
   mBram->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 0, 0)));
   eval("MoveCharactersIntoDialogPosition(Nobody, M1, Bram, M3);");
   EXPECT_EQ(mBram->getDestination(), named<Marker>("M3")->getWorldPosition());
   EXPECT_TRUE(
       mConsole.containsLine(Con::ConsoleLogLevel::Warning,
                             "MoveCharactersIntoDialogPosition: Nobody and M1 are not a Player and a Marker; skipped"));
}

TEST_F(PresentationTest, ConversationCameraWithoutItsObjects)
{
   // No connection views yet: nothing moves; without the glide camera it counts as in place.
   eval("new Marker(Talk) { position = \"3 3 3\"; };");
   eval("SetConversationCamera(Talk, ignored);");
   EXPECT_EQ(mgr().getState(), 0u);
   named<SimObject>("levelIntroCam")->deleteObject();
   EXPECT_EQ(evalText("return ConversationCamInPosition();"), "1");
   mConsole.clear();
   eval("SetConversationCamera(NotAMarker);");
   EXPECT_TRUE(mConsole.containsLine(Con::ConsoleLogLevel::Warning,
                                     "PresentationManager: SetConversationCamera needs a Marker"));
   // While the dialog editor runs the camera stays.
   Con::setVariable("dialogEditor", "1");
   eval("ConversationDoneRestoreCamera();");
   EXPECT_EQ(evalText("return inConversationDoneRestoreCamera();"), "0");
}

} // namespace

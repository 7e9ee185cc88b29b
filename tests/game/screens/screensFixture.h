#pragma once
// Effect controls inside a real canvas on the recorder, with the effect clock fixed: tests
// set real and game time to exact values and step the per-frame advance by hand.
#include "gui/controls/controlsFixture.h"

#include "game/screens/screenClock.h"

#include <string>

namespace screenstest {

using namespace controlstest;

// Clock values the fixed clock starts from (away from 0, so that unsigned differences show).
constexpr std::uint32_t kReal0 = 100000;
constexpr std::uint32_t kGame0 = 50000;

class ScreensTest : public ControlsTest {
protected:
   void startScreens(std::vector<std::pair<std::string, Bytes>> files = {})
   {
      ScreenClock::shared().fix(kReal0, kGame0);
      files.emplace_back("ui/card.png", flatPng(16, 16, {150, 90, 40, 255}));
      startCanvas(files);
      eval(
          "new GuiControlProfile(FillProfile : GuiDefaultProfile) { opaque = true; fillColor = \"230 190 70 255\"; };");
   }
   void TearDown() override
   {
      ScreenClock::shared().release();
      ControlsTest::TearDown();
   }
   // Both clocks at their start plus ms.
   static void at(std::uint32_t ms) { ScreenClock::shared().fix(kReal0 + ms, kGame0 + ms); }
   static void render(GuiControl* c)
   {
      draws().clear();
      c->onRender(c->getPosition(), RectF(0, 0, 1280, 800));
   }
   static std::string text(const std::string& script) { return evalText(script); }
};

inline ::testing::AssertionResult near2(const Point2F& got, float x, float y, float tolerance = 1e-3f)
{
   if (std::fabs(got.x - x) <= tolerance && std::fabs(got.y - y) <= tolerance)
      return ::testing::AssertionSuccess();
   return ::testing::AssertionFailure() << "(" << got.x << ", " << got.y << ") is not (" << x << ", " << y << ")";
}

} // namespace screenstest

// What scripts see of the placed effects through the real console: the node data block's
// timeMultiple clamp, activeOnStartup, "activate" and "deactivate", "setEmitterDataBlock"
// with a non-emitter, the light field clamps, "dumpMtx", "toggleLightRender" and an animated
// quad's callbackCommand.
#include "fxFixture.h"

#include "game/fx/billboardedQuad.h"
#include "game/fx/light.h"

using namespace fxtest;

namespace {

class EffectsScript : public FxTest {
protected:
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   // Taking the lines also empties the capture, so a call whose result is dropped serves to
   // discard older output. Lines of other levels are lost in the same call.
   static std::vector<std::string> warnings()
   {
      std::vector<std::string> out;
      for (const CapturedLine& l : ConsoleCapture::get().take())
         if (l.level == Con::ConsoleLogLevel::Warning)
            out.push_back(l.text);
      return out;
   }
   // Must run before a node that names Spray is declared; the emitter data block in turn names
   // EveryMs, so the particle data block is made first.
   void emitter()
   {
      everyMs("EveryMs");
      emitterData("Spray", "EveryMs");
   }
};

TEST_F(EffectsScript, TimeMultipleIsClampedWithOneWarningAndItsEndsPass)
{
   // Each pair holds the value given and the text read back. Where the two are the same the value
   // is legal, both ends included, and no warning may appear; where they differ exactly one is
   // expected.
   const std::pair<const char*, const char*> cases[] = {
       {"0.005", "0.01"}, {"250", "100"}, {"0.01", "0.01"}, {"100", "100"}, {"3", "3"}};
   int n = 0;
   for (const auto& [given, kept] : cases) {
      const std::string name = "Node" + std::to_string(n++);
      warnings();
      eval("datablock NewParticleEmitterNodeData(" + name + ") { timeMultiple = " + given + "; };");
      EXPECT_EQ(eval("return " + name + ".timeMultiple;"), kept) << given;
      const std::vector<std::string> got = warnings();
      if (std::string(given) == kept) {
         EXPECT_TRUE(got.empty()) << given;
      } else {
         ASSERT_EQ(got.size(), 1u) << given;
         EXPECT_EQ(got[0], "NewParticleEmitterNodeData::onAdd(" + name + "): timeMultiple must be between 0.01 and 100");
      }
   }
   eval("datablock NewParticleEmitterNodeData(Fresh) {};");
   EXPECT_EQ(eval("return Fresh.timeMultiple;"), "1");
   EXPECT_EQ(eval("return Fresh.activeOnStartup;"), "1");
}

TEST_F(EffectsScript, ActiveOnStartupActivateAndDeactivate)
{
   emitter();
   eval("datablock NewParticleEmitterNodeData(Sleepy) { activeOnStartup = false; };");
   eval("new NewParticleEmitterNode(Fountain) { dataBlock = Sleepy; emitter = Spray; };");
   EXPECT_EQ(eval("return Fountain.active;"), "0") << "the data block's activeOnStartup";
   EXPECT_EQ(eval("return Fountain.velocity;"), "1");
   eval("Fountain.activate();");
   EXPECT_EQ(eval("return Fountain.active;"), "1");
   eval("Fountain.deactivate();");
   EXPECT_EQ(eval("return Fountain.active;"), "0");

   ConsoleCapture::get().take();
   // Sleepy exists but is a node data block, not an emitter one, and NoSuchThing names nothing at
   // all. Both calls have to leave Spray in place.
   eval("Fountain.setEmitterDataBlock(Sleepy);");
   eval("Fountain.setEmitterDataBlock(NoSuchThing);");
   EXPECT_EQ(eval("return Fountain.emitter;"), "Spray");
   EXPECT_TRUE(ConsoleCapture::get().take().empty()) << "ignored silently";

   eval("Fountain.setHidden(true);");
   EXPECT_EQ(eval("return Fountain.isHidden();"), "1");
}

TEST_F(EffectsScript, ANodeWithoutEmitterIsRefused)
{
   eval("datablock NewParticleEmitterNodeData(Plain) {};");
   ConsoleCapture::get().take();
   // The refused object fails its registration, so isObject() sees nothing and returns 0. The 0 at
   // the end of the error line is the id of the emitter that was never set.
   EXPECT_EQ(eval("return isObject(new NewParticleEmitterNode(Empty) { dataBlock = Plain; });"), "0");
   EXPECT_TRUE(ConsoleCapture::get().contains(
       Con::ConsoleLogLevel::Error, "NewParticleEmitterNode::onAdd: Invalid packet, bad datablockId(mEmitterDatablock): 0"));
}

TEST_F(EffectsScript, LightFieldsAreClampedOnTheirWay)
{
   // A negative angle or scale loses its sign instead of stopping at 0: -120 reads back as 90, the
   // upper limit, and the first scale component -5 becomes 5 on all three axes. Colour channels
   // are cut to the range 0 to 1, so 2 gives 1 and -1 gives 0.
   eval("new Light(Lamp) { spotAngle = -120; color = \"2 -1 0.5 0.3\"; scale = \"-5 2 7\"; type = \"Spot\"; };");
   EXPECT_EQ(eval("return Lamp.spotAngle;"), "90");
   EXPECT_EQ(eval("return Lamp.color;"), "1 0 0.5 0.3");
   EXPECT_EQ(eval("return Lamp.scale;"), "5 5 5");
   EXPECT_EQ(eval("return Lamp.type;"), "Spot");
   EXPECT_EQ(eval("return Lamp.mask;"), "Environment,Actors,Props");
   eval("Lamp.spotAngle = 30;");
   EXPECT_EQ(eval("return Lamp.spotAngle;"), "30");
   eval("Lamp.mask = \"Actors\";");
   // Script reads the mask back as names, so the bits behind them are checked on the C++ object.
   auto* lamp = dynamic_cast<Light*>(Sim::findObjectByName(StringTable::insert("Lamp")));
   ASSERT_NE(lamp, nullptr);
   EXPECT_EQ(lamp->getLightMask(), 0x1c00);

   eval("new StormLight(Storm) { type = \"Spot\"; };");
   EXPECT_EQ(eval("return Storm.type;"), "Vector") << "a storm is always a vector light";
   EXPECT_EQ(eval("return Storm.interval;"), "10");
   EXPECT_EQ(eval("return Storm.intervalVariance;"), "5");
   eval("new ParticleLight(Glow) {};");
   EXPECT_EQ(eval("return Glow.color;"), "0 0 0 1");
   EXPECT_EQ(eval("return Glow.noiseFreq;"), "4");
   EXPECT_EQ(eval("return Glow.noiseScale;"), "0.25");
   eval("Glow.noiseScale = 7;");
   EXPECT_EQ(eval("return Glow.noiseScale;"), "1");
}

TEST_F(EffectsScript, DumpMtxPrintsTheTransformAndItsInverse)
{
   eval("new Light(Lamp) { position = \"1 2 3\"; rotation = \"0 0 1 90\"; };");
   ConsoleCapture::get().take();
   eval("Lamp.dumpMtx();");
   std::vector<std::string> got;
   for (const CapturedLine& l : ConsoleCapture::get().take())
      got.push_back(l.text);
   // The printed x, y and z lines are the axes of the matrix, and the inverse swaps its rows and
   // columns. Its translation is minus the position (1, 2, 3) measured along each original axis:
   // along (0, -1, 0) that is -2, giving 2; along (1, 0, 0) it is 1, giving -1; along z it is 3,
   // giving -3.
   const std::vector<std::string> want = {
       "orig:",
       "x: [ 0.000, -1.000, 0.000 ]",
       "y: [ 1.000, 0.000, 0.000 ]",
       "z: [ 0.000, 0.000, 1.000 ]",
       "t: [ 1.000, 2.000, 3.000 ]",
       "invortho:",
       "x: [ 0.000, 1.000, 0.000 ]",
       "y: [ -1.000, 0.000, 0.000 ]",
       "z: [ 0.000, 0.000, 1.000 ]",
       "t: [ 2.000, -1.000, -3.000 ]",
   };
   ASSERT_EQ(got.size(), want.size());
   for (std::size_t i = 0; i < want.size(); ++i) {
      std::string line = got[i];
      // The loop ends because the replacement has no minus sign and so cannot be found again; a
      // value such as -1.000 does not match and stays.
      for (std::size_t at; (at = line.find("-0.000")) != std::string::npos;)
         line.replace(at, 6, "0.000"); // the sign of a zero is not the point
      EXPECT_EQ(line, want[i]) << "line " << i;
   }
}

TEST_F(EffectsScript, ToggleLightRenderReturnsTheNewValue)
{
   // The first call returns 1, so the switch starts off, and the second turns it off again,
   // ignoring its arguments. The pair leaves the setting as it found it.
   EXPECT_EQ(eval("return toggleLightRender();"), "1");
   EXPECT_EQ(eval("return toggleLightRender(\"any\", \"args\");"), "0");
}

TEST_F(EffectsScript, AFourByTwoSheetRunsItsCommandFromTheEighthStepOn)
{
   eval("$hits = 0;");
   eval("new AnimatedBillboardedQuad(Sheet) { horizontalCount = 4; verticalCount = 2; switchTime = 0.25; "
        "callbackCommand = \"$hits++;\"; };");
   auto* sheet = dynamic_cast<AnimatedBillboardedQuad*>(Sim::findObjectByName(StringTable::insert("Sheet")));
   ASSERT_NE(sheet, nullptr);
   // Seven steps lead from cell 0 to cell 7 of the eight: column 7 mod 4 = 3, row 7 / 4 = 1. The
   // period 0.25 is exact in binary, so the steps add up without rounding.
   for (int step = 1; step <= 7; ++step)
      sheet->advanceTime(0.25f);
   EXPECT_EQ(sheet->getColumn(), 3);
   EXPECT_EQ(sheet->getRow(), 1);
   EXPECT_EQ(eval("return $hits;"), "0") << "the last cell after 7 steps, no command yet";
   sheet->advanceTime(0.25f);
   EXPECT_EQ(eval("return $hits;"), "1");
   // Half a second is two periods in one call, so the command runs twice and the count goes from 1
   // to 3 while the quad stays on its last cell.
   sheet->advanceTime(0.5f);
   EXPECT_EQ(eval("return $hits;"), "3") << "again at every step";
   EXPECT_EQ(sheet->getColumn(), 3);
   EXPECT_EQ(sheet->getRow(), 1);
   eval("Sheet.restart();");
   EXPECT_EQ(sheet->getColumn(), 0);

   // A command that deletes the quad ends the advance.
   eval("Sheet.callbackCommand = \"Sheet.delete();\";");
   // After the restart seven steps reach the last cell again without running the command, so the
   // quad still exists when the watch is set.
   for (int step = 0; step < 7; ++step)
      sheet->advanceTime(0.25f);
   // The command deletes the quad in the middle of advanceTime(), after which sheet must not be
   // used. The SimObjectPtr turns null on deletion and can still be asked. Ten seconds cover many
   // periods, so the loop has to stop after the first command.
   SimObjectPtr<AnimatedBillboardedQuad> watch(sheet);
   sheet->advanceTime(10.0f);
   EXPECT_TRUE(watch.isNull());
}

TEST_F(EffectsScript, APeriodFarBelowTheFrameTimeStillEndsTheAdvance)
{
   // 1e-9 s is lost against a sum of a tenth of a second: stepping by subtraction never ended.
   eval("$tiny = 0;");
   eval("new AnimatedBillboardedQuad(Tiny) { horizontalCount = 2; verticalCount = 2; switchTime = 1e-9; "
        "callbackCommand = \"$tiny++;\"; };");
   auto* quad = dynamic_cast<AnimatedBillboardedQuad*>(Sim::findObjectByName(StringTable::insert("Tiny")));
   ASSERT_NE(quad, nullptr);
   quad->advanceTime(0.1f);
   EXPECT_EQ(quad->getColumn(), 1);
   EXPECT_EQ(quad->getRow(), 1);
   // Capped at the sheet's four cells: three to reach the last one, one past its end.
   EXPECT_EQ(eval("return $tiny;"), "1");
   // What is left over must be shorter than one period, otherwise the periods beyond the cap would
   // pile up for the next call.
   EXPECT_LT(quad->getAccumulated(), quad->getSwitchTime());
   quad->advanceTime(1.0e6f);
   // The quad already stands on its last cell, so all four steps of this call run the command: 1 +
   // 4 = 5.
   EXPECT_EQ(eval("return $tiny;"), "5");
}

} // namespace

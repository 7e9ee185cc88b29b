// Data blocks deleted while something still names them, through the real console: a field that
// names one is emptied with one warning and its owner goes on without it; a game object's own
// data block cannot be deleted from script while the object runs on it, and when it goes another
// way the object goes first. Every case also runs the users afterwards (under the sanitizer
// build a dangling pointer is a failure here).
#include "fxFixture.h"

#include "game/fx/debris.h"
#include "game/fx/light.h"

using namespace fxtest;

namespace {

class DataBlocksInUse : public FxTest {
protected:
   void SetUp() override
   {
      FxTest::SetUp();
      connect();
      everyMs("EveryMs");
      emitterData("Spray", "EveryMs");
      emitterData("Mist", "EveryMs");
      eval("datablock NewParticleEmitterNodeData(NodeData) {};");
   }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   static std::vector<CapturedLine> take() { return ConsoleCapture::get().take(); }
   static int count(const std::vector<CapturedLine>& lines, Con::ConsoleLogLevel level, const std::string& part)
   {
      int n = 0;
      for (const CapturedLine& l : lines)
         n += l.level == level && l.text.find(part) != std::string::npos;
      return n;
   }
   NetObject* scoped(const char* name)
   {
      auto* object = dynamic_cast<NetObject*>(Sim::findObjectByPath(name));
      EXPECT_NE(object, nullptr) << name;
      if (object)
         object->setScopeAlways(true); // no camera scopes it here
      return object;
   }
   void runEverything()
   {
      pump(4);
      if (auto* node = dynamic_cast<NewParticleEmitterNode*>(Sim::findObjectByPath("Fountain")))
         if (NewParticleEmitterNode* client = node->getClientNode())
            client->advanceTime(0.05f);
      ITickable::advanceTime(std::uint32_t(50));
      pump(4);
   }
};

TEST_F(DataBlocksInUse, FieldsNamingADeletedDataBlockAreEmptiedWithOneWarningEach)
{
   struct Case {
      const char* declare;  // the user, naming Spray (and Mist, which stays)
      const char* field;    // what script reads back afterwards
      const char* kept;     // a field naming Mist, still set afterwards (or empty)
      const char* warning;  // the one warning of the server's user
      int warnings;         // with the ghost's, for a user that is ghosted
   };
   const Case cases[] = {
       {"new NewParticleEmitterNode(Fountain) { dataBlock = NodeData; emitter = Spray; };", "Fountain.emitter", "",
        "NewParticleEmitterNode Fountain: its emitter Spray was deleted while in use", 2},
       {"new ParticleLight(Glow) { emitter = Spray; };", "Glow.emitter", "",
        "ParticleLight Glow: its emitter Spray was deleted while in use", 2},
       {"datablock DebrisData(Chips) { emitters[0] = Mist; emitters[1] = Spray; };", "Chips.emitters[1]",
        "Chips.emitters[0]", "DebrisData Chips: its emitters[1] Spray was deleted while in use", 1},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.declare);
      if (!Sim::findObjectByPath("Spray"))
         emitterData("Spray", "EveryMs");
      eval(c.declare);
      for (const char* name : {"Fountain", "Glow"})
         if (Sim::findObjectByPath(name))
            scoped(name);
      runEverything();
      ASSERT_EQ(eval(std::string("return ") + c.field + ";"), "Spray");
      take();
      eval("Spray.delete();");
      const std::vector<CapturedLine> got = take();
      EXPECT_EQ(eval("return isObject(Spray);"), "0");
      EXPECT_EQ(count(got, Con::ConsoleLogLevel::Warning, "was deleted while in use"), c.warnings);
      EXPECT_EQ(count(got, Con::ConsoleLogLevel::Warning, c.warning), 1);
      EXPECT_EQ(eval(std::string("return ") + c.field + ";"), "");
      if (*c.kept) {
         EXPECT_EQ(eval(std::string("return ") + c.kept + ";"), "Mist");
      }
      runEverything();
      for (const char* name : {"Fountain", "Glow", "Chips"})
         eval(std::string("if (isObject(") + name + ")) " + name + ".delete();");
      runEverything();
   }
   // The light goes dark without its emitter data block, and a new one lights it again.
   eval("new ParticleLight(Glow) { emitter = Mist; };");
   scoped("Glow");
   runEverything();
   eval("Mist.delete();");
   EXPECT_EQ(eval("return Glow.emitter;"), "");
   EXPECT_EQ(dynamic_cast<ParticleLight*>(Sim::findObjectByPath("Glow"))->getEmitter(), nullptr);
   emitterData("Spray", "EveryMs");
   eval("Glow.emitter = Spray;");
   runEverything();
   EXPECT_EQ(eval("return Glow.emitter;"), "Spray");
}

TEST_F(DataBlocksInUse, AGameObjectsOwnDataBlockIsNotDeletedFromScriptWhileItRuns)
{
   eval("new NewParticleEmitterNode(Fountain) { dataBlock = NodeData; emitter = Spray; };");
   scoped("Fountain");
   runEverything();
   ASSERT_NE(dynamic_cast<NewParticleEmitterNode*>(Sim::findObjectByPath("Fountain"))->getClientNode(), nullptr);
   take();
   eval("NodeData.delete();");
   const std::vector<CapturedLine> got = take();
   EXPECT_EQ(count(got, Con::ConsoleLogLevel::Error, "Data block NodeData is in use by NewParticleEmitterNode "), 1);
   EXPECT_EQ(got.size(), 1u);
   EXPECT_EQ(eval("return isObject(NodeData) && isObject(Fountain);"), "1");
   runEverything();
   eval("Fountain.delete();");
   runEverything();
   take();
   eval("NodeData.delete();");
   EXPECT_TRUE(take().empty());
   EXPECT_EQ(eval("return isObject(NodeData);"), "0");
}

TEST_F(DataBlocksInUse, WhenTheDataBlocksGoAllTogetherTheObjectsOnThemGoFirst)
{
   eval("new NewParticleEmitterNode(Fountain) { dataBlock = NodeData; emitter = Spray; };"
        "new SimGroup(Placed) { new NewParticleEmitterNode(Jet) { dataBlock = NodeData; emitter = Mist; }; };");
   scoped("Fountain");
   scoped("Jet");
   runEverything();
   auto* fountain = dynamic_cast<NewParticleEmitterNode*>(Sim::findObjectByPath("Fountain"));
   ASSERT_NE(fountain, nullptr);
   SimObjectPtr<NewParticleEmitterNode> ghost(fountain->getClientNode());
   ASSERT_TRUE(bool(ghost));
   eval("deleteDataBlocks();");
   EXPECT_EQ(eval("return isObject(NodeData) SPC isObject(Fountain) SPC isObject(Jet) SPC isObject(Placed);"),
             "0 0 0 1");
   EXPECT_FALSE(bool(ghost)) << "the ghost ran on the same data block";
   runEverything();
   EXPECT_EQ(eval("return Placed.getCount();"), "0");
}

} // namespace

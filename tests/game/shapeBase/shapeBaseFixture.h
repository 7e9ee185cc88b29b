#pragma once
// Shape objects on a running console, simulation and loopback device: a small shape in the
// resource dictionary ("eye", "cam" and "mount0" nodes, a short non-cyclic and a cyclic
// sequence, 6 units deep), script data blocks and objects, and combat rules a test can set.

#include "net/netFixture.h"
#include "combat/director/directorCombatRules.h"
#include "core/resourceManager.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "math/mRandom.h"
#include "physics/physicsWorld.h"
#include "ts/tsShape.h"

#include <functional>
#include <string>
#include <vector>

namespace ShapeBaseFixtures {

inline constexpr const char* kShapePath = "art/test/crate.dts";

// Nodes: root, eye (1.5 up), cam, mount0 (1 right); sequences: "open" (0.1 s) and "spin"
// (cyclic, 1 s); bounds -1 -3 0 .. 1 3 2.
inline void installShape()
{
   if (ResourceMgr::getShared()->find(kShapePath))
      return;
   auto* shape = new TSShape;
   const auto node = [&](const char* name, std::int32_t parent, Point3F at) {
      TSShape::Node n;
      n.nameIndex = shape->addName(name);
      n.parentIndex = parent;
      n.defaultTranslation = at;
      shape->nodes.push_back(n);
   };
   node("root", -1, Point3F(0, 0, 0));
   node("eye", 0, Point3F(0, 0, 1.5f));
   node("cam", 0, Point3F(0, -1, 1.5f));
   node("mount0", 0, Point3F(1, 0, 0));
   const auto sequence = [&](const char* name, float duration, std::uint32_t flags) {
      TSShape::Sequence s;
      s.nameIndices.push_back(shape->addName(name));
      s.duration = duration;
      s.flags = flags;
      s.numKeyframes = 2;
      shape->sequences.push_back(s);
   };
   sequence("open", 0.1f, 0);
   sequence("spin", 1.0f, TSShape::Sequence::Cyclic);
   shape->bounds = Box3F(-1, -3, 0, 1, 3, 2);
   shape->setPath(kShapePath);
   ResourceMgr::getShared()->addResource(shape);
   RefCountedObj::release(shape);
}

// The program's rules with answers a test sets; level records still come from the script group.
class FakeCombatRules : public DirectorCombatRules {
public:
   std::int32_t getGameDifficulty() override { return difficulty; }
   SimObject* findStatBonusCalculator(const char* name) override { return Sim::findObjectByPath(name); }
   std::int32_t getStatBonus(SimObject*, std::int32_t stat) override { return stat >= 1 && stat <= 3 ? bonus[stat - 1] : 0; }

   std::int32_t difficulty = 0;
   std::int32_t bonus[3] = {};
};

class ShapeBaseTest : public NetTest {
protected:
   void SetUp() override
   {
      NetTest::SetUp();
      Physics::initPhysicsWorld();
      installShape();
      auto rules = std::make_unique<FakeCombatRules>();
      mRules = rules.get();
      mPreviousRules = CombatRules::install(std::move(rules));
      MRandomLCG::shared().setSeed(1);
      // Classes bind their variables once per process; a suite that shut the console down
      // before this one took the bindings with it.
      ShapeBase::bindRuleVariables();
      run("datablock ShapeBaseData(Crate) { shapeFile = \"art/test/crate.dts\"; characterType = \"hero\"; };"
          "datablock ShapeBaseData(Plain) { characterType = \"hero\"; };");
   }
   void TearDown() override
   {
      CombatRules::install(std::move(mPreviousRules));
      for (const char* name : {"korub::killEmAll", "korub::invulnerablePlayers", "korub::invulnerableEnemies",
                               "korub::blockEverything"})
         Con::setBoolVariable(name, false);
      NetTest::TearDown();
      Physics::shutdownPhysicsWorld();
   }

   static void run(const std::string& text) { Con::evaluate(text.c_str()); }
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }

   // A registered server object of that data block.
   static ShapeBase* make(const char* dataBlock, const char* name = nullptr)
   {
      auto* object = new ShapeBase;
      object->writeField(StringTable::insert("dataBlock"), nullptr, dataBlock);
      EXPECT_TRUE(name ? object->registerObjectWithName(name) : object->registerObject());
      Sim::getRootGroup()->addObject(object);
      return object;
   }
   static ShapeBaseData* dataBlock(const char* name)
   {
      ShapeBaseData* data = nullptr;
      Sim::findObject(name, data);
      return data;
   }
   // Records each named callback of the data block as "name(args)" in $log.
   static void logCallbacks(const char* dataBlockName, std::initializer_list<const char*> callbacks)
   {
      for (const char* callback : callbacks)
         run(std::string("function ") + dataBlockName + "::" + callback + "(%db, %obj, %a, %b) { $log = $log @ \"" +
             callback + "(\" @ %a @ \",\" @ %b @ \");\"; }");
      Con::setVariable("log", "");
   }
   static std::string takeLog()
   {
      std::string log = Con::getVariable("log");
      Con::setVariable("log", "");
      return log;
   }

   FakeCombatRules* mRules = nullptr;
   std::unique_ptr<CombatRules> mPreviousRules;
};

} // namespace ShapeBaseFixtures

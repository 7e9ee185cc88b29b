// What scripts see of the particle system through the real console: data block defaults and
// validation, "reload", "setWindVelocity", the emitter data-block reference type and an
// emitter registered without a data block.
#include "particleFixtures.h"

#include "console/consoleTypes.h"
#include "console/stringTable.h"
#include "game/particles/spriteParticle.h"

using namespace particletest;

namespace {

// Adds console helpers to the shared fixture: a test runs script text through eval, takes what the
// console printed with captured, and searches that list with hasError.
class ParticleScript : public ParticleTest {
protected:
   static std::string eval(const std::string& text) { return Con::evaluate(text.c_str()); }
   // Taking the lines also empties the capture, so tests call this both to read messages and, with
   // the result dropped, to forget earlier ones before the step they check.
   static std::vector<CapturedLine> captured() { return ConsoleCapture::get().take(); }
   // Level and whole text must both match; a longer message that merely contains the text does not
   // count.
   static bool hasError(const std::vector<CapturedLine>& got, const std::string& text)
   {
      for (const CapturedLine& l : got)
         if (l.level == Con::ConsoleLogLevel::Error && l.text == text)
            return true;
      return false;
   }
};

TEST_F(ParticleScript, DefaultsReadBack)
{
   eval("new SpriteParticleDataBlock(Fresh);");
   const std::pair<const char*, const char*> fields[] = {
       {"Fresh.lifetime", "1000"},       {"Fresh.period", "100"},
       {"Fresh.particlesPerPeriod", "1"}, {"Fresh.phi", "90"},
       {"Fresh.thetaVariance", "180"},   {"Fresh.rho", "1"},
       {"Fresh.rotationAxis", "1 0 0"},  {"Fresh.tangentAxis", "0 0 1"},
       {"Fresh.time[1]", "0.25"},        {"Fresh.sizeX[4]", "1"},
       {"Fresh.color[2]", "1 1 1 1"},    {"Fresh.hasTransparency", "1"},
       {"Fresh.textureName[0]", "korub/data/particles/glow"},
       {"Fresh.textureName[1]", ""},     {"Fresh.animationRate", "25"},
       {"Fresh.inverseAlpha", "0"},      {"Fresh.billboard", "0"},
       {"Fresh.displacementVariance", "1"}, {"Fresh.driftColor", "1 1 1 1"},
   };
   // Values come back as console text, so numbers are compared in their printed form, such as 0.25
   // for the second key time.
   for (const auto& [expr, value] : fields)
      EXPECT_EQ(eval(std::string("return ") + expr + ";"), value) << expr;
   // This flag is read from the C++ object. The cast gives null for a missing object or one of
   // another class, and the assertion stops the test before the pointer is used.
   auto* fresh = dynamic_cast<SpriteParticleDataBlock*>(Sim::findObjectByName(StringTable::insert("Fresh")));
   ASSERT_NE(fresh, nullptr);
   EXPECT_TRUE(fresh->batchedRendering);
}

TEST_F(ParticleScript, AxesAreNormalisedAndSizeVarianceHeldAtZero)
{
   // The vector 0 3 4 has length 5, so it becomes 0/5, 3/5, 4/5. A zero vector has no direction to
   // keep and stays as given.
   eval("new NewParticleDataBlock(Checked) { rotationAxis = \"0 3 4\"; tangentAxis = \"0 0 0\"; sizeVariance = -2; };");
   EXPECT_EQ(eval("return Checked.rotationAxis;"), "0 0.6 0.8");
   EXPECT_EQ(eval("return Checked.tangentAxis;"), "0 0 0") << "too short to normalise";
   EXPECT_EQ(eval("return Checked.sizeVariance;"), "0");
   // A positive variance passes unchanged, which shows that the zero above is a lower limit and
   // not a fixed value.
   eval("Checked.sizeVariance = 0.5;");
   EXPECT_EQ(eval("return Checked.sizeVariance;"), "0.5");
}

TEST_F(ParticleScript, EmissionCountsAreHeldToTheEmittersGroupCapacity)
{
   // 2147483647 a period made the emitter allocate without bound.
   captured();
   // The count is cut to 1000 first and the variance gets what is left of that limit, here 1000 -
   // 1000 = 0.
   eval("new NewParticleDataBlock(Flood) { particlesPerPeriod = 2147483647; particlesPerPeriodVariance = 5; };");
   EXPECT_EQ(eval("return Flood.particlesPerPeriod;"), "1000");
   EXPECT_EQ(eval("return Flood.particlesPerPeriodVariance;"), "0");
   // The search text also begins the variance field's name, so a warning about either field would
   // be counted. Both fields were corrected, yet one line is expected.
   int warnings = 0;
   for (const CapturedLine& l : captured())
      warnings += l.level == Con::ConsoleLogLevel::Warning && l.text.find("particlesPerPeriod") != std::string::npos;
   EXPECT_EQ(warnings, 1);
   // 600 fits, but 600 + 600 passes the limit, so the variance drops to 1000 - 600 = 400. The
   // later pair 3 and 2 fits and is kept.
   eval("Flood.particlesPerPeriod = 600; Flood.particlesPerPeriodVariance = 600;");
   EXPECT_EQ(eval("return Flood.particlesPerPeriod SPC Flood.particlesPerPeriodVariance;"), "600 400");
   eval("Flood.particlesPerPeriod = 3; Flood.particlesPerPeriodVariance = 2;");
   EXPECT_EQ(eval("return Flood.particlesPerPeriod SPC Flood.particlesPerPeriodVariance;"), "3 2");
}

TEST_F(ParticleScript, ReloadPrintsTheLoadError)
{
   eval("datablock SpriteParticleDataBlock(Spark) { textureName[0] = \"\"; };");
   ASSERT_NE(Sim::findObjectByName(StringTable::insert("Spark")), nullptr);
   captured();
   eval("Spark.textureName[1] = \"korub/data/particles/none\"; Spark.reload();");
   EXPECT_TRUE(hasError(captured(), "Missing particle texture: korub/data/particles/none"));

   eval("datablock NewParticleEmitterDataBlock(Spray) { name[0] = \"Spark\"; name[2] = \"Nothing\"; };");
   EXPECT_TRUE(hasError(captured(), "Spray is missing particle datablock: Nothing")) << "onAdd reports and registers";
   ASSERT_NE(Sim::findObjectByName(StringTable::insert("Spray")), nullptr);
   // The name is still unresolved, so reload must report it again; the first report was already
   // taken out of the capture.
   eval("Spray.reload();");
   EXPECT_TRUE(hasError(captured(), "Spray is missing particle datablock: Nothing"));
   eval("Spray.name[2] = \"\"; Spray.reload();");
   EXPECT_TRUE(captured().empty());
}

TEST_F(ParticleScript, SetWindVelocityTakesOneTextAndMissingNumbersAreZero)
{
   eval("setWindVelocity(\"1 2\");");
   EXPECT_EQ(getWindVelocity(), Point3F(1, 2, 0));
   eval("setWindVelocity(\"4 5 6\");");
   EXPECT_EQ(getWindVelocity(), Point3F(4, 5, 6));
   eval("setWindVelocity(1, 2, 3);");
   EXPECT_EQ(getWindVelocity(), Point3F(4, 5, 6)) << "three arguments are refused";
}

TEST_F(ParticleScript, TheEmitterReferenceTypeNamesItsMessages)
{
   eval("datablock NewParticleEmitterDataBlock(Puff) {};");
   eval("new SimObject(NotAnEmitter);");
   ConsoleBaseType* type = ConsoleBaseType::getTypeByName("TypeNewParticleEmitterDataBlockPtr");
   ASSERT_NE(type, nullptr);
   EXPECT_TRUE(type->isDatablockType());
   EXPECT_STREQ(type->getTypeClassName(), "NewParticleEmitterDataBlock");
   NewParticleEmitterDataBlock* slot = nullptr;
   const char* puff[] = {"Puff"};
   // The type works on the address of the pointer: it resolves the object name in the argument
   // list and stores the object found in slot.
   type->setData(&slot, 1, puff, nullptr, 0);
   ASSERT_NE(slot, nullptr);
   EXPECT_STREQ(type->getData(&slot, nullptr, 0), "Puff");
   captured();
   const char* two[] = {"Puff", "Puff"};
   type->setData(&slot, 2, two, nullptr, 0);
   const std::vector<CapturedLine> multiple = captured();
   ASSERT_EQ(multiple.size(), 1u);
   EXPECT_NE(multiple[0].text.find("Cannot set multiple args to a single pointer."), std::string::npos);
   const char* wrong[] = {"NotAnEmitter"};
   // The object exists but has the wrong class. Besides printing one line, the failed set clears
   // the slot, which held Puff until now.
   type->setData(&slot, 1, wrong, nullptr, 0);
   const std::vector<CapturedLine> notMember = captured();
   ASSERT_EQ(notMember.size(), 1u);
   EXPECT_EQ(notMember[0].text,
             "Object 'NotAnEmitter' is not a member of the 'NewParticleEmitterDataBlock' data block class");
   EXPECT_EQ(slot, nullptr);
   EXPECT_STREQ(type->getData(&slot, nullptr, 0), "");
}

TEST_F(ParticleScript, AnEmitterWithoutADataBlockIsRefused)
{
   // Registration fails inside the new expression, so what it returns to the script is not a live
   // object.
   EXPECT_EQ(eval("return isObject(new NewParticleEmitter(Loose));"), "0");
   EXPECT_TRUE(hasError(captured(), "Particle EmitterData missing!"));
}

} // namespace

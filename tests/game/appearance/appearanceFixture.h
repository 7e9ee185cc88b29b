#pragma once
// The appearance view inside a real canvas on the recorder, with the screen clock fixed, on
// body models the shape tool makes from a description and installs in the resource
// dictionary (one folder per body type under a resource path of the test's own).
#include "../screens/screensFixture.h"

#include "core/resourceManager.h"
#include "game/appearance/guiCrapTSCtrl.h"
#include "shapeBuild.h"
#include "support/tempFolder.h"
#include "math/mRandom.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <fstream>
#include <memory>
#include <string>

namespace appearancetest {

using namespace screenstest;

// A body of parts tinted through crap_toon materials named after their parts: two hair
// colours, bare and gloved hands, the four face features with their second set, a hair pivot
// and the sequences "idle" (cyclic), "walkin" and "hairTwirl" (one-shots). Without gloves the
// hands have only the bare variant.
inline std::string bodyDescription(bool gloves = true)
{
   std::string d;
   const auto shader = [&](const char* part, const char* red) {
      d += std::string("shader crap_toon\nparam name string ") + part + "\nparam redColor float3 " + red +
           "\nparam greenColor float3 0.2 0.6 0.2\nparam blueColor float3 0.1 0.1 0.9\n";
   };
   shader("hair", "0.9 0.1 0.1");
   shader("hair", "0.1 0.1 0.9");
   shader("hands", "0.5 0.5 0.5");
   d += "material hairRed shader 0\nmaterial hairBlue shader 1\nmaterial handsMat shader 2\nmaterial plain\n";
   d += "node root -\nnode hairPivot root at 0 0 1.7\ndetail Detail-0 64\n";
   const auto box = [&](const char* object, const char* material, const char* node) {
      d += std::string("object ") + object + " node " + node + "\nbox Detail-0 " + material +
           " -0.1 -0.1 0 0.1 0.1 0.2\n";
   };
   box("hair_long", "hairRed", "hairPivot");
   box("hair_short", "hairBlue", "hairPivot");
   box("head_round", "plain", "hairPivot");
   box("torso_shirt", "plain", "root");
   box("hands_bare", "handsMat", "root");
   if (gloves)
      box("hands_Gloves", "handsMat", "root");
   box("legs_pants", "plain", "root");
   box("feet_boots", "plain", "root");
   for (const char* feature : {"eyebrows", "eyes", "nose", "mouth"})
      for (const char* set : {"", "1"})
         for (const char* variant : {"a", "b"})
            box((std::string(feature) + set + "_" + variant).c_str(), "plain", "hairPivot");
   d += "sequence idle 2 1 cyclic\nkey root 0 at 0 0 0\nkey root 1 at 0 0 0.05\n";
   d += "sequence walkin 2 1\nkey root 0 at 0 -1 0\nkey root 1 at 0 0 0\n";
   d += "sequence hairTwirl 2 0.5\nkey hairPivot 0 rot 0 0 1 0\nkey hairPivot 1 rot 0 0 1 90\n";
   return d;
}

// A shape built from a description; null (with the test failed) when it does not build.
inline std::unique_ptr<TSShape> buildShape(const std::string& description)
{
   TestSupport::TempFolder folder("mw_appearance");
   const std::string path = folder / "shape.txt";
   std::ofstream(path) << description;
   auto shape = std::make_unique<TSShape>();
   MwShape::BuildError error;
   EXPECT_TRUE(MwShape::buildFromDescription(path, *shape, error)) << error.text();
   return shape;
}

// Installs the body at "ROOT/NAMECrAP/NAMECrAP.dts" (once per process).
inline void installBody(const std::string& root, const char* name, const std::string& description)
{
   const std::string path = root + "/" + name + "CrAP/" + name + "CrAP.dts";
   if (ResourceMgr::getShared()->find(path.c_str()))
      return;
   std::unique_ptr<TSShape> shape = buildShape(description);
   shape->setPath(path.c_str());
   TSShape* raw = shape.release();
   ResourceMgr::getShared()->addResource(raw);
   RefCountedObj::release(raw);
}

class AppearanceTest : public ScreensTest {
protected:
   // A canvas with the view "Crap" (its fields added to the declaration) on the screen; the
   // body of "male1" at "art/crap" exists. The files join the mounted archive.
   void startView(const std::string& fields = "", std::vector<std::pair<std::string, Bytes>> files = {},
                  const std::string& root = "art/crap", bool gloves = true)
   {
      startScreens(std::move(files));
      MRandomLCG::shared().setSeed(1);
      installBody(root, "maleSkinny", bodyDescription(gloves));
      eval("$randomized = 0; function randomizeCrap() { $randomized++; Crap.randomizeCrap(); }");
      show("new GuiCrapTSCtrl(Crap) { position = \"0 0\"; extent = \"600 720\"; resourcePath = \"" + root + "\";"
           " hairPivot = \"hairPivot\"; animationSequenceNames[6] = \"idle\"; animationSequenceNames[7] = \"walkin\";"
           " animationSequenceNames[0] = \"hairTwirl\"; " +
           fields + " };");
      view = named<GuiCrapTSCtrl>("Crap");
      ASSERT_NE(view, nullptr);
   }
   void TearDown() override
   {
      view = nullptr;
      ScreensTest::TearDown();
   }
   // Draws the view with both clocks at start + ms.
   void frameAt(std::uint32_t ms)
   {
      at(ms);
      render(view);
   }
   bool shown(const char* object) const
   {
      TSShapeInstance::MeshObjectInstance* o = view->getShapeInstance()->findMeshObject(object);
      EXPECT_NE(o, nullptr) << object;
      return o && o->shown;
   }
   std::string sequenceName() const
   {
      TSAnimThread* thread = view->getAnimThread();
      if (!thread)
         return "(none)";
      const TSShape& shape = *view->getShapeInstance()->getShape();
      return shape.getName(shape.sequences[std::size_t(thread->getSequence())].nameIndices[0]);
   }

   GuiCrapTSCtrl* view = nullptr;
};

} // namespace appearancetest

// Models from other programs in the sample's played view: an OBJ with its .mtl and texture,
// a glTF with a texture file and a skinned, animated GLB with its texture inside, made by
// this test, imported with mwshape and placed in the sample's level as static shapes. Each
// shows its own texture's colour, standing up, where the leader's eye sees it; a shape whose
// texture is missing prints one warning naming shape and texture and still draws.
#include "sampleWindow.h"
#include "support/modelFiles.h"
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using namespace SampleWindow;

bool isMagenta(const Rgb& c)
{
   return c.r > c.g + 60 && c.b > c.g + 60;
}
bool isCyan(const Rgb& c)
{
   return c.g > c.r + 60 && c.b > c.r + 60;
}
bool isYellow(const Rgb& c)
{
   return c.r > c.b + 60 && c.g > c.b + 60;
}
// The box whose texture is missing shows its white base colour lit by the level (a light
// neutral grey), not the last texture drawn.
bool isWhite(const Rgb& c)
{
   const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
   return low > 110 && high - low < 40;
}

// Each box stands on the floor at y 0, 3 tall: from the leader's eye the upper part of its
// column shows between GUI rows 300 and 380 (the leader hides the foot of the middle one, a
// follower that of the right one). A box lying down would leave those rows to the sky. The
// untextured box stands further off, left of the tree.
struct Column {
   const char* name;
   float x, y0, y1; // GUI column of the box's middle, and the rows checked
   bool (*colour)(const Rgb&);
};
constexpr Column kColumns[] = {{"obj", 556, 300, 380, isMagenta},
                               {"gltf", 640, 300, 380, isCyan},
                               {"glb", 724, 300, 380, isYellow},
                               {"untextured", 488, 352, 370, isWhite}};

double share(const Capture& c, const Column& col)
{
   const float x0 = col.x - 8, x1 = col.x + 8, y0 = col.y0, y1 = col.y1;
   const int all = countInGuiRect(c, x0, y0, x1, y1, [](const Rgb&) { return true; });
   return all > 0 ? double(countInGuiRect(c, x0, y0, x1, y1, col.colour)) / all : 0.0;
}

int runTool(const std::string& tool, const std::string& args)
{
   return std::system(("'" MW_BINARY_DIR "/" + tool + "' " + args + " >/dev/null 2>&1").c_str());
}

} // namespace

TEST(SampleImportedModelsProgram, ImportedModelsShowTheirTexturesStandingUp)
{
   const char* display = std::getenv("DISPLAY");
   if (!display || !*display)
      GTEST_SKIP() << "needs an X display (run under xvfb-run)";
   for (const char* tool : {"xdotool", "import"})
      ASSERT_TRUE(haveTool(tool)) << tool << " is missing (scripts/deps.sh installs it)";

   // The models, made here, imported and packed into an archive the level mounts.
   TestSupport::TempFolder models("mw_imported");
   const fs::path src = models.path() / "src", out = models.path() / "pack/imported";
   fs::create_directories(src);
   fs::create_directories(out);
   TestSupport::writeObjBox(src, "crate", "crate_paint.png");
   TestSupport::writeFile(src / "crate_paint.png", TestSupport::solidPng(4, 4, 255, 0, 255));
   TestSupport::GltfBox gltf;
   gltf.image = TestSupport::GltfBox::Image::File;
   gltf.imageFile = "pillar_paint.png";
   TestSupport::writeFile(src / "pillar_paint.png", TestSupport::solidPng(4, 4, 0, 255, 255));
   TestSupport::writeFile(src / "pillar.gltf", TestSupport::gltfText(gltf));
   TestSupport::GltfBox glb;
   glb.image = TestSupport::GltfBox::Image::Embedded;
   glb.imageBytes = TestSupport::solidPng(4, 4, 255, 255, 0);
   glb.materialName = "totem_paint";
   glb.skinned = true;
   TestSupport::writeFile(src / "totem.glb", TestSupport::glbBytes(glb));
   // Its texture named but never made: the shape must still show (untextured).
   TestSupport::writeObjBox(src, "bare", "bare_missing.png");
   for (const char* name : {"crate.obj", "pillar.gltf", "totem.glb", "bare.obj"}) {
      const std::string stem = fs::path(name).stem().string();
      ASSERT_EQ(runTool("mwshape", "'" + (src / name).string() + "' '" + (out / (stem + ".dts")).string() + "'"), 0)
          << name;
   }
   fs::create_directories(models.path() / "game");
   ASSERT_EQ(runTool("mwpack", "'" + (models.path() / "game/imported.qxa").string() + "' '" +
                                   (models.path() / "pack").string() + "'"),
             0);

   // The level takes them once it is up (prefs.cs runs before the sample's own scripts).
   TestSupport::writeFile(models.path() / "game/prefs.cs", std::string(R"(
function sampleTestPlaceModels()
{
   mountArchive("imported", false);
   new TSStatic(ImportedCrate) { shapeName = "imported/crate.dts"; position = "-2 0 0"; };
   new TSStatic(ImportedPillar) { shapeName = "imported/pillar.dts"; position = "0 0 0"; };
   new TSStatic(ImportedTotem) { shapeName = "imported/totem.dts"; position = "2 0 0"; };
   new TSStatic(ImportedBare) { shapeName = "imported/bare.dts"; position = "-6 6 0"; };
   // The party's name tags hang over the view; the columns look at the models alone.
   SampleLeaderTag.setVisible(false);
   SampleFollowerNearTag.setVisible(false);
   SampleFollowerFarTag.setVisible(false);
   echo("imported models placed");
}
schedule(500, 0, "sampleTestPlaceModels");
)"));

   SampleScreen screen("sampleImportedModels");
   const ProgramRun run = runSampleWindow(
       screen, "imported models placed",
       [&screen](const fs::path&) {
          ASSERT_TRUE(screen.findWindow(std::chrono::seconds(20))) << "no window named Mirewatch";
          const std::optional<Capture> shown = screen.waitUntil(
              [](const Capture& c) {
                 for (const Column& col : kColumns)
                    if (share(c, col) < 0.6)
                       return false;
                 return true;
              },
              "models", std::chrono::seconds(20));
          if (!shown) {
             if (const std::optional<Capture> last = captureWindow(screen.window()))
                for (const Column& col : kColumns)
                   ADD_FAILURE() << col.name << ": " << share(*last, col) * 100 << "% of its column shows its colour";
          }
          screen.xdotool("windowfocus --sync " + screen.window());
          screen.xdotool("key Escape");
          screen.markQuitSent();
       },
       {{models.path() / "game", "."}});
   ASSERT_FALSE(run.timedOut) << run.errorText << run.consoleLog;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("imported models placed")) << run.consoleLog;
   // One warning for the missing texture, naming the shape and the texture; none for the rest.
   const std::string warning = "Shape imported/bare.dts: texture imported/bare_missing not found; its material draws "
                               "untextured.";
   EXPECT_TRUE(run.hasLine(warning)) << run.consoleLog;
   EXPECT_EQ(run.consoleLog.find(warning), run.consoleLog.rfind(warning)) << run.consoleLog;
   EXPECT_EQ(run.find("texture imported/crate"), std::string::npos) << run.consoleLog;
   EXPECT_EQ(run.find("unable to load shape"), std::string::npos) << run.consoleLog;
}

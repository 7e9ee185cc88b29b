#pragma once
// Character tests: shapes made by the shape tool from small descriptions and installed in the
// resource dictionary, on the shape objects' console and simulation fixture.

#include "game/shapeBase/shapeBaseFixture.h"

#include "shapeBuild.h"
#include "support/tempFolder.h"

#include <fstream>
#include <memory>
#include <string>

namespace CharFixtures {

// A shape built from a description; null (with the test failed) when it does not build.
inline std::unique_ptr<TSShape> buildShape(const std::string& description)
{
   TestSupport::TempFolder folder("mw_chars");
   const std::string path = folder / "shape.txt";
   std::ofstream(path) << description;
   auto shape = std::make_unique<TSShape>();
   MwShape::BuildError error;
   EXPECT_TRUE(MwShape::buildFromDescription(path, *shape, error)) << error.text();
   return shape;
}

// Builds the shape and adds it to the resource dictionary under path (once).
inline void installShape(const char* path, const std::string& description)
{
   if (ResourceMgr::getShared()->find(path))
      return;
   std::unique_ptr<TSShape> shape = buildShape(description);
   shape->setPath(path);
   TSShape* raw = shape.release();
   ResourceMgr::getShared()->addResource(raw);
   RefCountedObj::release(raw);
}

// A character skeleton with motion: "run" moves 3 units forward a second, "run2" and "root"
// stand still, "death1" falls; "run3" .. "run4" are missing.
inline constexpr const char* kWalkerShape = R"(
node root -
node Bip01 -
detail Detail-0 64
sequence run 4 1 cyclic ground 0 3 0
sequence run2 4 1 cyclic
sequence root 2 2 cyclic
sequence death 4 2 ground 0 -5 0
sequence light_recoil 2 0.5
)";
inline constexpr const char* kWalkerPath = "art/test/walker.dts";

} // namespace CharFixtures

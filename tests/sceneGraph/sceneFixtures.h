#pragma once
// Scene-graph tests on the GL recorder: a probe object that queues configured images, logs
// its drawing and its shadow requests, a zone manager that claims configured zones, and a
// camera at a point looking along +y through a 90-degree frustum.

#include "dgl/device/gfxTestSupport.h"
#include "console/console.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneZoneManager.h"
#include "sim/sceneObject.h"
#include "support/consoleCapture.h"

#include <string>
#include <vector>

namespace scenetest {

class Probe : public SceneObject {
public:
   Probe(std::string name, const Box3F& box, std::uint32_t category = 0, std::vector<std::string>* log = nullptr)
       : mLabel(std::move(name)), mLog(log)
   {
      mTypeMask = 0x1;
      mObjBox = box;
      mWorldBox = box;
      mCollisionCategory = category;
   }
   bool prepRenderImage(SceneRenderQueue& queue, std::uint32_t) override
   {
      ++prepared;
      for (SceneRenderImage image : images) {
         image.object = this;
         queue.insertRenderImage(image);
      }
      return true;
   }
   bool prepSpecialRenderImage(SceneRenderQueue&, LightRecord* light) override
   {
      shadowLights.push_back(light);
      return false;
   }
   void renderObject(const SceneRenderImage& image) override
   {
      if (mLog)
         mLog->push_back(mLabel + (image.isShadow ? ":shadow" : "") + ":cull" +
                         std::to_string(gfxGetState().cullMode));
   }

   std::vector<SceneRenderImage> images;
   std::vector<LightRecord*> shadowLights;
   int prepared = 0;

private:
   std::string mLabel;
   std::vector<std::string>* mLog;
};

// Claims zones 0 .. claimed - 1 for every object and the point zone for every point.
class ZoneOwner : public SceneZoneManager {
public:
   const char* getZoneManagerName() const override { return "TestInterior"; }
   bool findZone(const Point3F&, std::uint32_t& localZone) const override
   {
      localZone = 0;
      return claimsPoints;
   }
   void findObjectZones(const SceneObject&, std::vector<std::uint32_t>& localZones) const override
   {
      for (std::uint32_t z = 0; z < claimed; ++z)
         localZones.push_back(z);
   }
   void setupPortal(std::uint32_t portal, SceneState&, SceneState&) override
   {
      log.push_back("setup" + std::to_string(portal) + ":depth" +
                    std::to_string(gfxGetDevice().matrices[kGfxProjection].depth));
   }
   void closePortal(std::uint32_t portal, SceneState&, SceneState&) override
   {
      log.push_back("close" + std::to_string(portal) + ":cull" + std::to_string(gfxGetState().cullMode));
   }

   std::uint32_t claimed = 0;
   bool claimsPoints = false;
   std::vector<std::string> log;
};

class SceneGraphTest : public gfxtest::GfxTest {
protected:
   void SetUp() override
   {
      GfxTest::SetUp();
      Con::init();
      lookFrom(Point3F(0, 0, 0));
   }

   // The camera at eye looking along +y (z up), near 1, far 100, 640 x 480.
   static void lookFrom(const Point3F& eye)
   {
      GSurface::setFrustum(-1, 1, -1, 1, 1, 100, false);
      // The projection turns the camera's y forward into GL's view axis.
      const MatrixF view = MatrixF::fromTranslation(-eye);
      gfxLoadMatrix(kGfxView, &view);
   }
   static Box3F boxAt(const Point3F& c, float half = 0.5f)
   {
      return Box3F(c - Point3F(half, half, half), c + Point3F(half, half, half));
   }

   TestSupport::ConsoleCapture console;
};

} // namespace scenetest

#pragma once
// A scene test class that files itself, answers rays with its object box and can be ghosted,
// and a fixture with a fresh simulation, physics world and path manager per test.

#include "../physics/physicsFixture.h"
#include "console/sim/simBase.h"
#include "net/bitStream.h"
#include "physics/physicsWorld.h"
#include "sim/pathManager.h"
#include "sim/sceneContainer.h"
#include "sim/sceneObject.h"

#include <gtest/gtest.h>

#include <functional>

// Enters the scene on registration; rays hit its object box.
class ScenePiece : public SceneObject {
   typedef SceneObject Parent;

public:
   DECLARE_CONOBJECT(ScenePiece);
   ScenePiece() { mTypeMask = 0x1; }

   bool onAdd() override
   {
      if (!Parent::onAdd())
         return false;
      enterScene();
      return true;
   }
   void onRemove() override
   {
      leaveScene();
      Parent::onRemove();
   }
   bool castRay(const Point3F& start, const Point3F& end, SceneRayHit* hit) override
   {
      float t = 0.0f;
      Point3F n;
      if (!mObjBox.collideLine(start, end, &t, &n))
         return false;
      hit->t = t;
      hit->normal = n;
      return true;
   }
   std::uint32_t packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream) override
   {
      Parent::packUpdate(conn, mask, stream);
      stream->writeAffineTransform(mObjToWorld);
      return 0;
   }
   void unpackUpdate(NetConnection* conn, BitStream* stream) override
   {
      Parent::unpackUpdate(conn, stream);
      MatrixF m;
      stream->readAffineTransform(&m);
      setWorldTransform(m);
   }
   bool onPhysicsContact(dContact& c, dGeomID other, bool first) override
   {
      return onContact ? onContact(c, other, first) : true;
   }
   std::function<bool(dContact&, dGeomID, bool)> onContact;

   // Registers a piece with this box, place and bits (before the scene sees it).
   static ScenePiece* make(const Box3F& box, const Point3F& at, std::uint32_t category = 0, std::uint32_t collide = 0)
   {
      auto* p = new ScenePiece;
      p->mObjBox = box;
      p->mObjToWorld.setPosition(at);
      p->mCollisionCategory = category;
      p->mCollisionMask = collide;
      EXPECT_TRUE(p->registerObject());
      return p;
   }
};

class SceneTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      Con::init();
      Sim::init();
      Physics::initPhysicsWorld();
      PathManager::create();
   }
   void TearDown() override
   {
      Sim::shutdown();
      PathManager::destroy();
      Physics::shutdownPhysicsWorld();
      Con::setBoolVariable("$editingMission", false);
   }
   static Physics::CollisionSpace spaceOf(const SceneObject* o)
   {
      return Physics::findCollisionSpace(o->getPhysicsGeom());
   }

   TestSupport::ConsoleCapture console;
};

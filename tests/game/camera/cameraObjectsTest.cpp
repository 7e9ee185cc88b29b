// The four cameras: placement and facing, path following (with the player hold), fly and
// orbit steps from moves, the follow step with its box, the planar step, and what ghosts,
// data blocks and packet data carry.
#include "game/shapeBase/shapeBaseFixture.h"

#include "support/consoleCapture.h"
#include "game/camera/camera.h"
#include "game/camera/cameraPlacement.h"
#include "game/camera/flyCamera.h"
#include "game/camera/followCamera.h"
#include "game/core/move.h"
#include "game/camera/planarCamera.h"
#include "game/player/player.h"
#include "net/bitStream.h"
#include "sim/marker.h"
#include "sim/pathManager.h"

#include <cmath>
#include <vector>

using namespace ShapeBaseFixtures;

namespace {

// Exercises Camera, FlyCamera, FollowCamera and PlanarCamera through script calls and direct
// steps. A test makes a camera from a data block, gives it a path or an object to follow, steps it
// by hand with advanceAlongPath, processTick or updateFollow, and compares position and facing. In
// the ghost tests server and client live in one process: advancing the client ghost of a Camera or
// FollowCamera steps the server camera and copies its placement, without a packet in between. Data
// blocks, updates and packet data are checked by their bit counts or by reading them back.
constexpr float kEps = 1e-4f;

void expectNear(const Point3F& actual, const Point3F& expected, const char* what)
{
   EXPECT_NEAR(actual.x, expected.x, kEps) << what;
   EXPECT_NEAR(actual.y, expected.y, kEps) << what;
   EXPECT_NEAR(actual.z, expected.z, kEps) << what;
}

Point3F forwardOf(const SceneObject* object)
{
   return object->getTransform().getColumn(1);
}

class CameraTest : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      // A path manager made elsewhere is left alone; the flag lets TearDown destroy just one made
      // here. Paths are handed to the manager when they are rebuilt, so it has to exist first.
      if (!PathManager::get()) {
         PathManager::create();
         mOwnPathManager = true;
      }
      run("datablock CameraData(SceneCam) {};"
          "datablock FlyCameraData(FreeCam) {};"
          "datablock FollowCameraData(ChaseCam) {};"
          "datablock FollowCameraData(BoxedCam) { hasExtents = true; maxExtent = \"1000 0.5 1000\"; };"
          "datablock PlanarCameraData(PlaneCam) {};");
   }
   void TearDown() override
   {
      // The base goes first, so the manager is still there while the fixture's objects are
      // removed.
      ShapeBaseTest::TearDown();
      if (mOwnPathManager)
         PathManager::destroy();
   }

   // T has to match the class of the data block: the field is written before registration, and
   // registration fails for a data block of another class, as NewCamerasAndTheirDataBlocks checks.
   template <class T>
   static T* makeCamera(const char* dataBlock, const char* name)
   {
      auto* camera = new T;
      camera->writeField(StringTable::insert("dataBlock"), nullptr, dataBlock);
      EXPECT_TRUE(camera->registerObjectWithName(name));
      Sim::getRootGroup()->addObject(camera);
      return camera;
   }
   // A Path of markers at x = 0, 10, 20, ... each msToNext apart (no dwell).
   static Path* makePath(const char* name, bool looping, int knots, std::int32_t msToNext)
   {
      auto* path = new Path;
      path->writeField(StringTable::insert("isLooping"), nullptr, looping ? "1" : "0");
      EXPECT_TRUE(path->registerObjectWithName(name));
      Sim::getRootGroup()->addObject(path);
      for (int i = 0; i < knots; ++i) {
         auto* marker = new Marker;
         EXPECT_TRUE(marker->registerObject());
         path->addObject(marker);
         marker->mSeqNum = i;
         // The last marker's time counts too: a loop of two markers at 5000 ms has a total of
         // 10000, the second half leading back to the start.
         marker->mMSToNext = msToNext;
         marker->mSmoothingType = Marker::Linear;
         marker->setWorldPosition(Point3F(10.0f * float(i), 0, 5));
      }
      // Comes after the loop because it takes the path from the markers as they now stand.
      path->rebuildFromMarkers();
      return path;
   }
   static std::string idOf(SimObject* object) { return object->getIdString(); }

   bool mOwnPathManager = false;
};

TEST_F(CameraTest, NewCamerasAndTheirDataBlocks)
{
   auto* scene = makeCamera<Camera>("SceneCam", "Cam");
   EXPECT_EQ(eval("return Cam.reachedEndOfPath();"), "1");
   EXPECT_EQ(eval("return Cam.getPosition();"), "0 0 100");
   EXPECT_EQ(eval("return $Camera::movementSpeed;"), "40");
   EXPECT_EQ(eval("return Cam.cutCamOnRangedAttack;"), "0");
   EXPECT_EQ(scene->getPathMode(), Camera::StationaryMode);
   auto* fly = makeCamera<FlyCamera>("FreeCam", "Fly");
   auto* follow = makeCamera<FollowCamera>("ChaseCam", "Chase");
   auto* planar = makeCamera<PlanarCamera>("PlaneCam", "Planar");
   for (SceneObject* camera : std::vector<SceneObject*>{scene, fly, follow, planar}) {
      EXPECT_TRUE(camera->getType() & 0x1000) << camera->getClassName();
      EXPECT_TRUE(camera->isGhostable() && camera->isScopeAlways()) << camera->getClassName();
      EXPECT_NE(camera->getContainer(), nullptr) << "in the server container";
      EXPECT_FALSE(camera->isInScene()) << "never in the scene graph";
   }
   EXPECT_EQ(eval("return Fly.getPosition();"), "0 0 0");
   EXPECT_EQ(eval("return Chase.getFacingDirection();"), "0 1 0");

   // Each class takes only its own data block.
   for (auto [className, dataBlock] : {std::pair{"FlyCamera", "ChaseCam"}, std::pair{"FollowCamera", "FreeCam"},
                                       std::pair{"PlanarCamera", "SceneCam"}})
      EXPECT_EQ(eval(std::string("return isObject(new ") + className + "() { dataBlock = " + dataBlock + "; });"), "0")
          << className;

   // The planar default plane is z = 10.
   PlanarCameraData* plane = nullptr;
   ASSERT_TRUE(Sim::findObject("PlaneCam", plane));
   // With a normal of (0, 0, -1) and d = 10 the plane is -z + 10 = 0, which is z = 10.
   EXPECT_FLOAT_EQ(plane->plane.z, -1.0f);
   EXPECT_FLOAT_EQ(plane->plane.d, 10.0f);
}

TEST_F(CameraTest, LookAtPlayerStandsInFrontAndLooksBack)
{
   makeCamera<Camera>("SceneCam", "Cam");
   ShapeBase* hero = make("Plain", "Hero");
   run("Cam.setFollowMode(1);");
   // The arguments are the object, a distance and a height. From the origin, facing +y, 5 ahead
   // and 2 up is (0, 5, 2), and the camera looks at the point 2 above the object, so its facing
   // stays level.
   run("Cam.setLookAtPlayer(Hero, 5, 2);");
   EXPECT_EQ(eval("return Cam.getPosition();"), "0 5 2");
   const std::string facing = eval("return Cam.getFacingDirection();");
   Point3F f;
   ASSERT_EQ(std::sscanf(facing.c_str(), "%g %g %g", &f.x, &f.y, &f.z), 3);
   expectNear(f, Point3F(0, -1, 0), "looks toward (0, 0, 2)");

   // Turned to face +x: the camera stands on +x.
   hero->setWorldTransform(MatrixF(EulerF(0, 0, CameraPlacement::kPi / 2), Point3F(1, 1, 0)));
   // The object stands at (1, 1, 0), so 5 along +x gives x = 6. Looking at an object also ends the
   // follow mode set above, hence the stationary mode below.
   run("Cam.setLookAtPlayer(Hero, 5, 0);");
   auto* cam = dynamic_cast<Camera*>(Sim::findObjectByPath("Cam"));
   expectNear(cam->getWorldPosition(), Point3F(6, 1, 0), "in front of the turned object");
   expectNear(forwardOf(cam), Point3F(-1, 0, 0), "facing back along -x");
   EXPECT_EQ(cam->getPathMode(), Camera::StationaryMode);

   TestSupport::ConsoleCapture capture;
   // The second name does exist but is a data block, not an object in the world, and it gets the
   // same warning.
   run("Cam.setLookAtPlayer(NoSuchThing, 5, 2); Cam.setLookAtPlayer(SceneCam, 5, 2);");
   EXPECT_EQ(capture.texts(Con::ConsoleLogLevel::Warning),
             std::vector<std::string>({"Cannot find non-existing object.", "Cannot find non-existing object."}));
   expectNear(cam->getWorldPosition(), Point3F(6, 1, 0), "unmoved");
}

TEST_F(CameraTest, PathFollowingLoopsEndsAndHoldsTheLock)
{
   auto* cam = makeCamera<Camera>("SceneCam", "Cam");
   Path* loop = makePath("Loop", true, 2, 5000); // total 10000 ms
   Path* once = makePath("Once", false, 3, 1000); // total 3000 ms: the third knot's travel runs past the end

   struct Case {
      Path* path;
      float seconds;
      std::int32_t expectTime;
      bool ended;
   };
   const Case cases[] = {
       {loop, 10.5f, 500, false},
       {loop, 0.25f, 250, false},
       {once, 1.5f, 1500, false},
       {once, 3.5f, 3000, true},
   };
   for (const Case& c : cases) {
      run("Cam.setFollowMode(" + idOf(c.path) + ", 0);");
      EXPECT_EQ(eval("return Cam.reachedEndOfPath();"), "0");
      // The first evaluation resolves the path and starts it at 0.
      cam->advanceAlongPath(0.8f);
      // The 0.8 s passed in are not counted: the step that resolves the path just puts the camera
      // at its start.
      EXPECT_EQ(cam->getPathTime(), 0);
      cam->advanceAlongPath(c.seconds);
      // 10.5 s into a loop of 10000 ms wraps to 10500 - 10000 = 500. The path that does not loop
      // is held at its total, so 3.5 s gives 3000.
      EXPECT_EQ(cam->getPathTime(), c.expectTime) << c.seconds;
      EXPECT_EQ(cam->hasReachedEndOfPath(), c.ended) << c.seconds;
      EXPECT_NEAR(cam->getWorldPosition().z, 5.0f, kEps);
   }
   // The non-looping path rests on its last position: the third knot.
   const Point3F rest = cam->getWorldPosition();
   // Depends on the ended case being the last in the table. The knots are at x = 0, 10 and 20, and
   // the last knot's own 1000 ms have no further knot to lead to, so the camera ends there.
   expectNear(rest, Point3F(20, 0, 5), "the last knot");
   cam->advanceAlongPath(1.0f);
   expectNear(cam->getWorldPosition(), rest, "resting at the end");
   EXPECT_EQ(cam->getPathTime(), 3000);

   // Paused: time stands still.
   run("Cam.setFollowMode(" + idOf(loop) + ");");
   // Resolves the path and starts it at 0 straight away, so the next step counts in full and gives
   // 1000.
   cam->resetToPathStart();
   cam->advanceAlongPath(1.0f);
   cam->setPathPaused(true);
   cam->advanceAlongPath(1.0f);
   EXPECT_EQ(cam->getPathTime(), 1000);
   cam->setPathPaused(false);

   // The hold: no player "Ruvi" exists, so the lock stays armed past the end.
   run("Cam.setFollowMode(" + idOf(once) + ");");
   cam->resetToPathStart();
   cam->lockPlayerForPath();
   // 5 s is past the total of 3000 ms. Reaching the end would release the lock, but with no player
   // to release it stays armed until a later step finds one.
   cam->advanceAlongPath(5.0f);
   EXPECT_TRUE(cam->hasReachedEndOfPath());
   EXPECT_TRUE(cam->isPathLockArmed());

   // Once "Ruvi" exists the next evaluation releases it; a new lock holds it at once.
   run("datablock PlayerData(HeldWalker) { shapeFile = \"art/test/crate.dts\"; boundingBox = \"1 1 2\"; };"
       "new Player(Ruvi) { dataBlock = HeldWalker; };");
   auto* ruvi = dynamic_cast<Player*>(Sim::findObjectByName(StringTable::insert("Ruvi")));
   ASSERT_NE(ruvi, nullptr);
   // Set by hand, since the lock was taken before the player existed and so could not set it.
   ruvi->mIgnoreMovement = true;
   cam->advanceAlongPath(0.1f);
   EXPECT_FALSE(cam->isPathLockArmed());
   EXPECT_FALSE(ruvi->mIgnoreMovement);
   cam->lockPlayerForPath();
   EXPECT_TRUE(ruvi->mIgnoreMovement);
   EXPECT_TRUE(cam->isPathLockArmed());
   // Deleted while the lock is armed, so the reset that follows also runs with the held player
   // gone.
   ruvi->deleteObject();

   // Reset puts the camera on the first knot, facing along the path.
   cam->resetToPathStart();
   expectNear(cam->getWorldPosition(), Point3F(0, 0, 5), "first knot");
   EXPECT_EQ(cam->getPathTime(), 0);
}

TEST_F(CameraTest, PathsThatCannotBeFollowed)
{
   auto* cam = makeCamera<Camera>("SceneCam", "Cam");
   const Point3F start = cam->getWorldPosition();
   TestSupport::ConsoleCapture capture;
   run("Cam.setFollowMode(987654);");
   cam->advanceAlongPath(0.1f);
   cam->advanceAlongPath(0.1f);
   EXPECT_EQ(capture.texts(Con::ConsoleLogLevel::Warning),
             std::vector<std::string>(2, "Unable to retrieve path 987654 for dynamic object"))
       << "warned on every evaluation";
   // The end counts as reached, so a script that waits for it is not left waiting.
   EXPECT_TRUE(cam->hasReachedEndOfPath());
   expectNear(cam->getWorldPosition(), start, "unmoved");
   capture.clear();

   Path* empty = makePath("Empty", true, 0, 1000);
   run("Cam.setFollowMode(" + idOf(empty) + ");");
   cam->advanceAlongPath(0.1f);
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Warning, "Invalid PATH!!!"));
   EXPECT_EQ(cam->getPathIndex(), -1);
   capture.clear();

   // A looping path of no length rests on its first knot.
   Path* still = makePath("Still", true, 2, 0);
   run("Cam.setFollowMode(" + idOf(still) + ");");
   cam->advanceAlongPath(0.5f);
   EXPECT_EQ(cam->getPathTime(), 0);
   expectNear(cam->getWorldPosition(), Point3F(0, 0, 5), "first knot");

   // After the manager's paths are cleared the old index is resolved again, never read.
   Path* loop = makePath("Loop", true, 2, 5000);
   run("Cam.setFollowMode(" + idOf(loop) + ");");
   cam->advanceAlongPath(0.5f);
   // The Path object itself lives on, but has no entry in the manager until rebuildFromMarkers
   // makes one again.
   PathManager::get()->clearPaths();
   cam->advanceAlongPath(0.5f);
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Warning, "Invalid PATH!!!"));
   loop->rebuildFromMarkers();
   cam->advanceAlongPath(0.5f);
   EXPECT_FALSE(cam->hasReachedEndOfPath());
   EXPECT_EQ(cam->getPathTime(), 0) << "a path resolved again starts again";
   cam->advanceAlongPath(0.5f);
   EXPECT_EQ(cam->getPathTime(), 500);
}

TEST_F(CameraTest, FlyStepsFromMoves)
{
   auto* fly = makeCamera<FlyCamera>("FreeCam", "Fly");
   struct Case {
      float pitch, yaw, x, y, z;
      bool trigger0, trigger1;
      float expectPitch;
      float expectDistance; // along the old axes
   };
   // One tick of 0.032 s at the movement speed of 40 covers 1.28 units. Either trigger doubles it
   // to 2.56.
   const float unit = 0.032f * 40.0f;
   // The pitches 2.0 and -5.0 lie beyond the limit and have to stop at it, each with its own sign.
   const Case cases[] = {
       {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, false, false, 0.0f, unit},
       {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, true, false, 0.0f, 2.0f * unit},
       {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, false, true, 0.0f, 2.0f * unit},
       {2.0f, 0.0f, 0.0f, 0.0f, 1.0f, false, false, FlyCamera::kMaxPitch, unit},
       {-5.0f, 0.0f, 0.0f, 0.0f, 0.0f, false, false, -FlyCamera::kMaxPitch, 0.0f},
   };
   for (const Case& c : cases) {
      fly->setPosition(Point3F(0, 0, 0), Point3F(0, 0, 0));
      Move move;
      move.pitch = c.pitch;
      move.yaw = c.yaw;
      move.x = c.x;
      move.y = c.y;
      move.z = c.z;
      move.trigger[0] = c.trigger0;
      move.trigger[1] = c.trigger1;
      fly->processTick(&move);
      EXPECT_NEAR(fly->getRotation().x, c.expectPitch, kEps);
      EXPECT_NEAR(fly->getWorldPosition().len(), c.expectDistance, kEps) << "moved along the axes before turning";
   }
   // Yaw is not wrapped.
   fly->setPosition(Point3F(0, 0, 0), Point3F(0, 0, 0));
   Move turn;
   turn.yaw = 4.0f;
   fly->processTick(&turn);
   // Two turns of 4.0 give 8.0, more than a full circle of about 6.28.
   fly->processTick(&turn);
   EXPECT_NEAR(fly->getRotation().z, 8.0f, kEps);
   // Without a move nothing changes.
   const Point3F at = fly->getWorldPosition();
   fly->processTick(nullptr);
   expectNear(fly->getWorldPosition(), at, "no move");
}

TEST_F(CameraTest, OrbitZoomsAroundAnObjectUntilItGoes)
{
   auto* fly = makeCamera<FlyCamera>("FreeCam", "Fly");
   ShapeBase* rock = make("Plain", "Rock");
   // The half extents are 1, 2 and 2, so the half diagonal is √(1 + 4 + 4) = 3, the same number as
   // the minimum distance asked for below. The starting distance of 4.5 is 1.5 times that.
   rock->setObjectBox(Box3F(-1, -2, -2, 1, 2, 2));
   rock->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 10, 0)));
   run("Fly.setOrbitMode(Rock, 3);");
   ASSERT_EQ(fly->getMode(), FlyCamera::OrbitMode);
   EXPECT_FLOAT_EQ(fly->getOrbitDistance(), 4.5f);
   expectNear(forwardOf(fly), Point3F(0, 1, 0), "turned to face the object");

   Move zoom;
   zoom.y = 1.0f;
   // Moving forward shortens the distance by one step of 0.032 × 40 = 1.28, to 3.22, which puts
   // the camera at y = 10 - 3.22 = 6.78. A second step would give 1.94 and is held at 3.
   fly->processTick(&zoom);
   EXPECT_NEAR(fly->getOrbitDistance(), 4.5f - 1.28f, kEps);
   expectNear(fly->getWorldPosition(), Point3F(0, 10 - (4.5f - 1.28f), 0), "stands back from the point");
   fly->processTick(&zoom);
   EXPECT_FLOAT_EQ(fly->getOrbitDistance(), 3.0f) << "never below the minimum";

   // The orbited object's deletion puts the camera back into fly mode where it is.
   const Point3F where = fly->getWorldPosition();
   rock->deleteObject();
   EXPECT_EQ(fly->getMode(), FlyCamera::FlyMode);
   EXPECT_EQ(fly->getOrbitObject(), nullptr);
   expectNear(fly->getWorldPosition(), where, "stays");

   TestSupport::ConsoleCapture capture;
   run("Fly.setOrbitMode(NoSuchRock, 1);");
   EXPECT_TRUE(capture.containsLine(Con::ConsoleLogLevel::Warning, "Cannot orbit non-existing object."));
   EXPECT_EQ(fly->getMode(), FlyCamera::FlyMode);

   // The packet data is one set flag bit.
   std::uint8_t buffer[16] = {};
   BitStream out(buffer, sizeof buffer);
   fly->writePacketData(nullptr, &out);
   EXPECT_EQ(out.getBitPosition(), 1u);
   EXPECT_EQ(buffer[0] & 1, 1);
}

TEST_F(CameraTest, FollowStepsKeepTheFacingWhileTheBoxHoldsThem)
{
   auto* chase = makeCamera<FollowCamera>("ChaseCam", "Chase");
   ShapeBase* hero = make("Plain", "Hero");
   run("Chase.setTrackingObject(Hero);");
   chase->updateFollow();
   // With a data block that sets no ray, the eye stands at the target plus (0, 1, 1), and the
   // camera looks back along that line.
   EXPECT_EQ(eval("return Chase.getPosition();"), "0 1 1");
   expectNear(forwardOf(chase), Point3F(0, -std::sqrt(0.5f), -std::sqrt(0.5f)), "toward the origin, 45° down");

   // Free updates first, then the box holds the eye: the last free direction stays.
   auto* boxed = makeCamera<FollowCamera>("BoxedCam", "Boxed");
   boxed->setTrackingObject(hero);
   // This direction does not place the eye. The step takes the eye from the ray (0, 1, 1), and
   // maxExtent cuts its y to 0.5, so both position and facing become (0, 0.5, 1).
   boxed->setFacingDirection(Point3F(0, 2, 2));
   boxed->updateFollow();
   EXPECT_EQ(eval("return Boxed.getPosition();"), "0 0.5 1");
   EXPECT_EQ(eval("return Boxed.getFacingDirection();"), "0 0.5 1") << "a new camera takes the clamped direction";
   // Marks the facing as acquired. From then on a step that the box cuts keeps the stored
   // direction, so the facing set by the next script call survives the update.
   boxed->forceAcquiredOnLoad();
   run("Boxed.setFacingDirection(\"1 0 0\");");
   EXPECT_TRUE(boxed->isFacingAcquired());
   boxed->updateFollow();
   // The stored direction points from the target to the eye, so the camera looks the opposite way.
   expectNear(forwardOf(boxed), Point3F(-1, 0, 0), "looks along -x from the clamped eye");
   EXPECT_EQ(eval("return Boxed.getPosition();"), "0 0.5 1");

   run("Boxed.setFacingDirection(\"0 1\");");
   EXPECT_EQ(eval("return Boxed.getFacingDirection();"), "0 1 0") << "a missing number reads as 0";

   // Moving free again takes the new direction.
   hero->setWorldTransform(MatrixF::fromTranslation(Point3F(0, -5, 0)));
   // The eye is now wanted at (0, -4, 1), inside the box, so the step is free and stores the ray
   // again.
   boxed->updateFollow();
   EXPECT_EQ(eval("return Boxed.getFacingDirection();"), "0 1 1");

   // The tracked object's deletion stops the following; the camera stays.
   run("Chase.setTrackingObject(NoSuchHero);");
   EXPECT_EQ(chase->getTrackingObject(), nullptr);
   run("Chase.setTrackingObject(Hero);");
   hero->deleteObject();
   EXPECT_EQ(chase->getTrackingObject(), nullptr);
   EXPECT_EQ(boxed->getTrackingObject(), nullptr);
   chase->updateFollow();
   // The camera was last stepped with the target at the origin, so it still stands at (0, 1, 1).
   EXPECT_EQ(eval("return Chase.getPosition();"), "0 1 1");
}

TEST_F(CameraTest, FollowDataWireFormat)
{
   run("datablock FollowCameraData(Wired) { targetOffset = \"1 2 3\"; ray = \"4 5 6\"; hasExtents = true;"
       "minExtent = \"-1 -2 -3\"; maxExtent = \"7 8 9\"; };"
       "datablock FollowCameraData(Open) { ray = \"0 2 2\"; };");
   for (const char* name : {"Wired", "Open"}) {
      FollowCameraData* sent = nullptr;
      ASSERT_TRUE(Sim::findObject(name, sent));
      std::vector<std::uint8_t> buffer(512);
      BitStream out(buffer.data(), buffer.size());
      sent->packData(&out);
      FollowCameraData got;
      // A marker value: without extents the reader must leave the field alone, so -5 has to be
      // there afterwards.
      got.minExtent = Point3F(-5, -5, -5);
      BitStream in(buffer.data(), buffer.size());
      got.unpackData(&in);
      // Reader and writer must use the same number of bits, or whatever follows in the stream is
      // read from the wrong place.
      EXPECT_EQ(in.getBitPosition(), out.getBitPosition()) << name;
      EXPECT_EQ(got.targetOffset, sent->targetOffset) << name;
      EXPECT_EQ(got.ray, sent->ray) << name;
      EXPECT_EQ(got.hasExtents, sent->hasExtents) << name;
      if (sent->hasExtents) {
         EXPECT_EQ(got.minExtent, sent->minExtent);
         EXPECT_EQ(got.maxExtent, sent->maxExtent);
      } else {
         EXPECT_EQ(got.minExtent, Point3F(-5, -5, -5)) << "left as it was";
      }
   }
}

TEST_F(CameraTest, PlanarStepsOntoThePlane)
{
   auto* planar = makeCamera<PlanarCamera>("PlaneCam", "Planar");
   ShapeBase* hero = make("Plain", "Hero");
   run("Planar.setTrackingObject(Hero);");
   // This is the block the camera itself uses, so a ray written here takes effect at its next
   // tick.
   PlanarCameraData* data = nullptr;
   ASSERT_TRUE(Sim::findObject("PlaneCam", data));

   struct Case {
      Point3F target;
      Point3F ray;
      bool moves;
      Point3F expect;
   };
   // The segment runs from the target to the target plus 1000 × ray, and t is where it meets z =
   // 10. From the origin t = 10 / 1000 = 0.01, so the camera goes to (0, 10, 10); from z = -2000
   // it would be 2010 / 1000 = 2.01, past the end at 1.
   const Case cases[] = {
       {{0, 0, 0}, {0, 1, 1}, true, {0, 10, 10}},
       {{0, 0, 20}, {0, 1, 1}, false, {}},  // t = -0.01
       {{0, 0, 0}, {0, 1, 0}, false, {}},   // parallel
       {{3, 4, 10}, {0, 1, 1}, true, {3, 4, 10}}, // in the plane: t = 0
       {{0, 0, -2000}, {0, 1, 1}, false, {}}, // beyond 1000 × ray
   };
   for (const Case& c : cases) {
      // A place no case leads to, so a step that does nothing can be told from one that moves.
      planar->setPosition(Point3F(7, 7, 7), Point3F(0, 0, 0));
      data->ray = c.ray;
      hero->setWorldTransform(MatrixF::fromTranslation(c.target));
      planar->processTick(nullptr);
      expectNear(planar->getWorldPosition(), c.moves ? c.expect : Point3F(7, 7, 7), "placement");
   }
   data->ray = Point3F(0, 1, 1);
   hero->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 0, 0)));
   planar->processTick(nullptr);
   expectNear(forwardOf(planar), Point3F(0, -std::sqrt(0.5f), -std::sqrt(0.5f)), "45° down along -y");

   // The data block's wire order: offset, ray, then x, y, z, d of the plane.
   data->plane = PlaneF(0.1f, 0.2f, 0.3f, 0.4f);
   std::vector<std::uint8_t> buffer(512);
   BitStream out(buffer.data(), buffer.size());
   data->packData(&out);
   const std::uint32_t end = out.getBitPosition();
   BitStream tail(buffer.data(), buffer.size());
   tail.setBitPosition(end - 4 * 32);
   float words[4] = {};
   for (float& w : words)
      tail.read(&w);
   // The normal (0.1, 0.2, 0.3) is not of unit length and still comes back unchanged, so the plane
   // is sent as it stands.
   EXPECT_EQ(std::vector<float>(words, words + 4), std::vector<float>({0.1f, 0.2f, 0.3f, 0.4f}));
   PlanarCameraData back;
   BitStream in(buffer.data(), buffer.size());
   back.unpackData(&in);
   EXPECT_EQ(back.plane.d, 0.4f);
   EXPECT_EQ(back.ray, data->ray);
}

//------------------------------------------------------------------------------ ghosts

class CameraGhostTest : public CameraTest {
protected:
   void SetUp() override
   {
      CameraTest::SetUp();
      connectClient();
      mServer->activateGhosting();
   }
   // Finds the client's copy of a server object. The pump carries the packets that create it; the
   // index the server connection gave the object then names it on the client. Null means that it
   // has no ghost there or one of another class.
   template <class T>
   T* ghostOf(T* server)
   {
      pump(4);
      return dynamic_cast<T*>(mClient->getGhostObject(mServer->findGhostIndex(server)));
   }
};

TEST_F(CameraGhostTest, GhostsStepTheirServerCameraAtFrameTime)
{
   auto* cam = makeCamera<Camera>("SceneCam", "Cam");
   Path* loop = makePath("Loop", true, 2, 5000);
   Camera* ghost = ghostOf(cam);
   ASSERT_NE(ghost, nullptr);
   run("Cam.setFollowMode(" + idOf(loop) + ");");
   cam->resetToPathStart();
   // Nothing is pumped here: the ghost's frame time of 0.25 s steps the server camera itself by
   // 250 ms, and 250 / 5000 of the way from x = 0 to 10 is 0.5.
   ghost->advanceTime(0.25f);
   EXPECT_EQ(cam->getPathTime(), 250);
   EXPECT_NEAR(cam->getWorldPosition().x, 0.5f, kEps);
   EXPECT_TRUE(ghost->getTransform().equal(cam->getTransform()));
   // Placement on a ghost does nothing.
   ghost->setPosition(Point3F(1, 2, 3), Point3F(0, 0, 0));
   EXPECT_TRUE(ghost->getTransform().equal(cam->getTransform()));

   auto* chase = makeCamera<FollowCamera>("ChaseCam", "Chase");
   ShapeBase* hero = make("Plain", "Hero");
   hero->setWorldTransform(MatrixF::fromTranslation(Point3F(4, 0, 0)));
   FollowCamera* chaseGhost = ghostOf(chase);
   ASSERT_NE(chaseGhost, nullptr);
   chase->setTrackingObject(hero);
   chaseGhost->advanceTime(0.016f);
   expectNear(chase->getWorldPosition(), Point3F(4, 1, 1), "server camera stepped");
   expectNear(chaseGhost->getWorldPosition(), Point3F(4, 1, 1), "ghost copied it");

   // forceAcquiredOnLoad reaches the local ghost.
   chase->setFacingDirection(Point3F(0, 0, 3));
   chase->forceAcquiredOnLoad();
   EXPECT_TRUE(chaseGhost->isFacingAcquired());
   expectNear(chaseGhost->getFacingDirection(), Point3F(0, 0, 3), "ghost's facing");

   // A fly camera's ghost copies its server object when it interpolates.
   auto* fly = makeCamera<FlyCamera>("FreeCam", "Fly");
   FlyCamera* flyGhost = ghostOf(fly);
   ASSERT_NE(flyGhost, nullptr);
   fly->setPosition(Point3F(3, 4, 5), Point3F(0.5f, 0, 1));
   flyGhost->interpolateTick(0.5f);
   EXPECT_TRUE(flyGhost->getTransform().equal(fly->getTransform()));
   EXPECT_NEAR(flyGhost->getRotation().x, 0.5f, kEps);

   // Once the server objects are gone the ghosts do nothing.
   cam->deleteObject();
   chase->deleteObject();
   fly->deleteObject();
   // No packets are pumped after the deletions, so the ghosts still exist and are called without
   // their server objects.
   ghost->advanceTime(0.25f);
   chaseGhost->advanceTime(0.25f);
   flyGhost->interpolateTick(0.5f);
}

TEST_F(CameraGhostTest, SnapToTargetMovesTheGhostAtOnce)
{
   auto* chase = makeCamera<FollowCamera>("ChaseCam", "Chase");
   ShapeBase* hero = make("Plain", "Hero");
   hero->setWorldTransform(MatrixF::fromTranslation(Point3F(0, 0, 3)));
   FollowCamera* ghost = ghostOf(chase);
   ASSERT_NE(ghost, nullptr);
   chase->setTrackingObject(hero);
   chase->snapToTarget();
   expectNear(chase->getWorldPosition(), Point3F(0, 1, 4), "server");
   expectNear(ghost->getWorldPosition(), Point3F(0, 1, 4), "ghost");
}

TEST_F(CameraGhostTest, PlanarGhostsInterpolateAndTheControllerGetsPacketData)
{
   auto* planar = makeCamera<PlanarCamera>("PlaneCam", "Planar");
   ShapeBase* hero = make("Plain", "Hero");
   // Keeps the object in scope, so that it has a ghost whose index the packet data below can
   // carry.
   hero->setScopeAlways(true);
   PlanarCamera* ghost = ghostOf(planar);
   ASSERT_NE(ghost, nullptr);
   planar->setTrackingObject(hero);
   planar->processTick(nullptr);
   pump(4);
   expectNear(ghost->getWorldPosition(), Point3F(0, 10, 10), "ghost update");
   EXPECT_EQ(ghost->getPositionDelta(), Point3F(0, 0, 0));

   // A ghost between ticks stands halfway at delta 0.5.
   ShapeBase* heroGhost = dynamic_cast<ShapeBase*>(mClient->getGhostObject(mServer->findGhostIndex(hero)));
   ASSERT_NE(heroGhost, nullptr);
   ghost->setTrackingObject(heroGhost);
   heroGhost->SceneObject::setWorldTransform(MatrixF::fromTranslation(Point3F(0, -4, 0)));
   ghost->processTick(nullptr);
   expectNear(ghost->getNewPosition(), Point3F(0, 6, 10), "latest");
   // The last step went from y = 10 to y = 6. The delta is the share still to go: 0.5 gives 8, and
   // 0 gives the latest place, 6.
   ghost->interpolateTick(0.5f);
   expectNear(ghost->getWorldPosition(), Point3F(0, 8, 10), "halfway");
   ghost->interpolateTick(0.0f);
   expectNear(ghost->getWorldPosition(), Point3F(0, 6, 10), "latest at 0");

   // Packet data: position, rotation, then the tracked object's 12-bit ghost index.
   std::vector<std::uint8_t> buffer(256);
   BitStream out(buffer.data(), buffer.size());
   planar->writePacketData(mServer, &out);
   // Three floats of position, two of rotation, one flag for the target and its 12-bit index: 96 +
   // 64 + 1 + 12 = 173 bits.
   EXPECT_EQ(out.getBitPosition(), 3u * 32 + 2 * 32 + 1 + 12);
   // The target is cleared and the ghost stands at (0, 6, 10), so both the target and the position
   // have to come from the packet.
   ghost->setTrackingObject(nullptr);
   BitStream in(buffer.data(), buffer.size());
   ghost->readPacketData(mClient, &in);
   EXPECT_EQ(ghost->getTrackingObject(), heroGhost);
   expectNear(ghost->getWorldPosition(), Point3F(0, 10, 10), "placed from the packet");

   // An update for the controlling connection (not the initial one) is one set flag after the
   // shape base part.
   planar->setControllingConnection(mServer);
   // Packs the ShapeBase part alone and measures it, so that subtracting it leaves the bits the
   // planar camera adds.
   const auto shapePartBits = [&](std::uint32_t mask) {
      std::vector<std::uint8_t> b(256);
      BitStream s(b.data(), b.size());
      planar->ShapeBase::packUpdate(mServer, mask, &s);
      return s.getBitPosition();
   };
   for (const std::uint32_t mask : {PlanarCamera::PlanarPositionMask, PlanarCamera::PlanarPositionMask | NetObject::InitialUpdateMask}) {
      const std::uint32_t base = shapePartBits(mask);
      std::vector<std::uint8_t> b(256);
      BitStream s(b.data(), b.size());
      planar->packUpdate(mServer, mask, &s);
      const bool initial = (mask & NetObject::InitialUpdateMask) != 0;
      // The controller's ordinary update adds 1 bit, as its placement comes with the packet data.
      // The initial one carries more: 2 flags and 5 × 32 bits, 162 in all.
      EXPECT_EQ(s.getBitPosition() - base, initial ? 2u + 5 * 32 : 1u) << mask;
   }
   planar->setControllingConnection(nullptr);
}

} // namespace

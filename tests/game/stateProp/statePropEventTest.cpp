// What each event kind does for a small instance: which side acts, the silent-once mark, the
// particle emitter across repeats of a loop, the particle light, the camera shake's values,
// the attack and script calls, the emitter transform, the billboard's corners and colours and
// the motion trail's slot.
#include "../../ts/shapeFixtures.h"
#include "combat/attack/attack.h"
#include "combat/director/directorCombatRules.h"
#include "statePropFixture.h"

#include "game/fx/light.h"

#include <cmath>
#include <functional>

using namespace propstest;

namespace {

// Adds emitter data and animated shapes to the base fixture. A test drives an event by hand
// through attach, fire, update and detach, passing its own slot, so no placed prop or state
// machine takes part.
class PropEvent : public PropTest {
protected:
   // An emitter data block of a recording kind, a particle every millisecond; lifetime 0 is endless.
   NewParticleEmitterDataBlock* spray(std::int32_t lifetime)
   {
      // The particle block is shared by every call within a test, so it is made once and then
      // found by name. The emitter block below is made at each call.
      if (!Sim::findObjectByName(StringTable::insert("EveryMs")))
         everyMs("EveryMs");
      NewParticleEmitterDataBlock* db = emitterData("Spray", "EveryMs");
      // Set after the block is made, so it must happen before an event attaches and builds an
      // emitter from it.
      db->lifetime = lifetime;
      return db;
   }
   void giveShape(TestHost* h)
   {
      // The instance gets a plain pointer to the shape, so the shape needs an owner elsewhere. The
      // vector holds unique pointers, so a shape keeps its address when the vector grows.
      mShapes.push_back(ShapeFixtures::makeShape());
      h->shape = std::make_unique<TSShapeInstance>(mShapes.back().get(), false);
   }
   std::vector<std::unique_ptr<TSShape>> mShapes; // outlive the hosts, which the Sim deletes first
};

// Compares by distance, so rounding from rotations passes. A NaN in either point makes the
// comparison false and the expectation fails.
bool near(const Point3F& a, const Point3F& b)
{
   return (a - b).len() < 1e-4f;
}

// Puts the computed point in a failure message.
std::string text(const Point3F& p)
{
   return std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z);
}

SimObjectId gAimedId = 0;
Point3F gAimedAt;

// Takes any object named "Slam" for an attack.
SimObjectId aimSlam(SimObject* found, const Point3F& point)
{
   // The name is tested for null first, because building a std::string from a null pointer is
   // undefined. Returning 0 refuses the object.
   if (!found->getName() || std::string(found->getName()) != "Slam")
      return 0;
   gAimedId = found->getId();
   gAimedAt = point;
   return found->getId();
}

// Runs nine kinds on a ghost and on a server instance, 18 runs in all, and asks after each whether
// a trace was left. A kind that acts on the wrong side fails just as one that does nothing on its
// own side.
TEST_F(PropEvent, EachKindActsOnItsOwnSideOnly)
{
   startAudio();
   // The aimer is static and would outlive this test; the fixture's TearDown sets it back to null.
   StatePropAttackEvent::setAttackAimer(&aimSlam);
   auto* slam = new SimObject;
   ASSERT_TRUE(slam->registerObjectWithName("Slam"));
   Sim::getRootGroup()->addObject(slam);

   // Neither equals neither of the two sides compared below, so the expected answer is false in
   // both runs.
   enum Side { Ghost, Server, Neither };
   struct Case {
      const char* kind;
      Side side;
      // A factory rather than an event, so each run starts with a newly made one and nothing the
      // ghost run stored in it reaches the server run.
      std::function<StatePropEvent*()> make;
      // What the fire (after attach) left behind, as a yes or no.
      std::function<bool(StatePropEventSlot&, TestHost&, StatePropEvent&)> acted;
   };
   // The traces differ by kind: a sound count, an object in the slot, a camera effect, a recorded
   // host call, a console error or a trail on the shape. The billboard names a texture that does
   // not exist, so its error line is the proof that it tried to draw.
   const Case cases[] = {
       {"audio", Ghost,
        [&] {
           auto* e = event<StatePropAudioEvent>();
           e->soundEventName = StringTable::insert(kEvent);
           return e;
        },
        [&](StatePropEventSlot&, TestHost&, StatePropEvent&) { return soundsPlaying() > 0; }},
       {"particles", Ghost,
        [&] {
           auto* e = event<StatePropParticleEvent>();
           // Lifetime 0 keeps the emitter going, so the slot is still active after the update that
           // follows the fire.
           e->emitter = spray(0);
           return e;
        },
        [&](StatePropEventSlot& slot, TestHost&, StatePropEvent&) { return slot.emitter && slot.active; }},
       {"particle light", Ghost,
        [&] {
           auto* e = event<StatePropParticleLightEvent>();
           e->emitter = spray(0);
           return e;
        },
        [&](StatePropEventSlot& slot, TestHost&, StatePropEvent&) { return slot.light && slot.active; }},
       {"camera shake", Ghost, [&] { return event<StatePropCameraShakeEvent>(); },
        [&](StatePropEventSlot&, TestHost&, StatePropEvent&) { return CameraFXManager::shared().getCount() > 0; }},
       {"attack", Server,
        [&] {
           auto* e = event<StatePropAttackEvent>();
           e->attackObjectName = StringTable::insert("Slam");
           return e;
        },
        [&](StatePropEventSlot&, TestHost& h, StatePropEvent&) { return !h.calls.empty(); }},
       {"script", Server,
        [&] {
           auto* e = event<StatePropScriptEvent>();
           e->funcName = StringTable::insert("onLid");
           return e;
        },
        [&](StatePropEventSlot&, TestHost& h, StatePropEvent&) { return !h.calls.empty(); }},
       {"billboard", Ghost,
        [&] {
           auto* e = event<StatePropBillboardQuadEvent>();
           e->textureName = StringTable::insert("art/none/flare");
           return e;
        },
        [&](StatePropEventSlot&, TestHost&, StatePropEvent&) {
           // Taking the captured lines here works because the loop empties the capture before each
           // run, so an error found belongs to this run.
           return hasLine(ConsoleCapture::get().take(), Con::ConsoleLogLevel::Error,
                          "Missing state prop billboard texture: art/none/flare");
        }},
       {"motion trail", Ghost,
        [&] {
           auto* e = event<StatePropMotionTrailEvent>();
           e->nodeName0 = StringTable::insert("root");
           e->nodeName1 = StringTable::insert("upper");
           return e;
        },
        [&](StatePropEventSlot&, TestHost& h, StatePropEvent&) { return h.shape->getMotionTrail(0) != nullptr; }},
       {"plain", Neither, [&] { return event<StatePropEvent>(); },
        [&](StatePropEventSlot& slot, TestHost& h, StatePropEvent&) { return slot.active || !h.calls.empty(); }},
   };
   for (const Case& c : cases) {
      for (const bool ghost : {true, false}) {
         // Shakes, sounds and console lines are shared by the whole process. The ghost run comes
         // first and its sound loops, so without this reset the server run would still count it
         // and fail.
         CameraFXManager::shared().clear();
         gFMODEventManager.stopEventByName(kEvent);
         gFMODEventManager.update();
         ConsoleCapture::get().take();
         TestHost* h = host(ghost);
         giveShape(h);
         StatePropEvent* e = c.make();
         // A new slot for each run, so an emitter, a light or an active mark from the previous run
         // cannot be taken for this one's.
         StatePropEventSlot slot;
         slot.event = e;
         e->attach(slot, *h);
         e->fire(slot, *h);
         e->update(slot, *h, 0.032f);
         gFMODEventManager.update();
         // The expected value is worked out from the side: for "attack", marked Server, it is
         // false with ghost true and true with ghost false.
         EXPECT_EQ(c.acted(slot, *h, *e), c.side == (ghost ? Ghost : Server))
             << c.kind << (ghost ? " on the ghost" : " on the server");
         // Detach comes before the shape is dropped, because the trail event removes its trail
         // from the host's shape.
         e->detach(slot, *h);
         h->shape.reset();
      }
   }
}

// The host's mark is read and cleared in one step by takeSilentOnce, so it swallows a single sound
// and the same event is heard at its next fire.
TEST_F(PropEvent, TheSilentMarkIsEatenByOneAudioEvent)
{
   startAudio();
   auto* e = event<StatePropAudioEvent>();
   e->soundEventName = StringTable::insert(kEvent);
   TestHost* h = host(true);
   h->silentOnce = true;
   StatePropEventSlot slot;
   e->fire(slot, *h);
   // The manager is updated before each count, so that the count reflects the fire just made.
   gFMODEventManager.update();
   EXPECT_EQ(soundsPlaying(), 0u);
   EXPECT_FALSE(h->silentOnce) << "the mark is cleared";
   e->fire(slot, *h);
   gFMODEventManager.update();
   EXPECT_EQ(soundsPlaying(), 1u) << "the next one plays";

   // The server object does not take the mark.
   TestHost* server = host(false);
   server->silentOnce = true;
   e->fire(slot, *server);
   // The mark survives because a fire on the server side never reaches takeSilentOnce, which would
   // have cleared it.
   EXPECT_TRUE(server->silentOnce);
}

// A looping state fires its events again on each pass. Both lifetimes must keep the same emitter
// object and its living particles; they differ in whether the elapsed time goes back to 0.
TEST_F(PropEvent, AnEndlessEmitterKeepsRunningAtALoopAndAFiniteOneRestarts)
{
   // Detach moves the emitter into the group registered under this name, which is checked at the
   // end of each pass.
   auto* cleanup = new SimGroup;
   ASSERT_TRUE(cleanup->registerObjectWithName("ParticleCleanup"));
   Sim::getRootGroup()->addObject(cleanup);
   for (const std::int32_t lifetime : {0, 500}) {
      auto* e = event<StatePropParticleEvent>();
      e->emitter = spray(lifetime);
      TestHost* h = host(true);
      StatePropEventSlot slot;
      e->attach(slot, *h);
      NewParticleEmitter* emitter = slot.emitter;
      ASSERT_NE(emitter, nullptr);
      EXPECT_EQ(emitter->getDataBlock(), e->emitter);
      EXPECT_FALSE(slot.active) << "attach does not start it";
      e->fire(slot, *h);
      // Three steps of 0.1 s make 300 ms, which is inside the 500 ms lifetime. The finite emitter
      // is therefore still running at the second fire, and a reset to 0 comes from that fire and
      // not from expiry.
      for (int i = 0; i < 3; ++i) {
         e->update(slot, *h, 0.1f);
         emitter->advanceTime(0.1f); // what the tick lists do every frame
      }
      ASSERT_GT(emitter->getElapsed(), 0u);
      // Taken just before the second fire and compared after it with no time step between, so any
      // difference would be particles dropped by the restart.
      const std::size_t particles = emitter->getParticleCount();
      EXPECT_GT(particles, 0u);
      e->fire(slot, *h); // the loop starts its range again
      EXPECT_EQ(slot.emitter.get(), emitter) << "one emitter throughout";
      if (lifetime == 0) {
         EXPECT_GT(emitter->getElapsed(), 0u) << "an endless emitter runs on";
      }
      else {
         EXPECT_EQ(emitter->getElapsed(), 0u) << "a finite emitter restarts";
      }
      EXPECT_EQ(emitter->getParticleCount(), particles) << "no particle is released";

      // A SimObjectPtr becomes null when its object is deleted, which the plain pointer cannot
      // show. It must be taken before the detach empties the slot.
      SimObjectPtr<NewParticleEmitter> handedOver(emitter);
      e->detach(slot, *h);
      EXPECT_EQ(slot.emitter.get(), nullptr);
      ASSERT_NE(handedOver.get(), nullptr) << "handed over until its particles are gone";
      EXPECT_EQ(emitter->getGroup(), cleanup);
      // The next pass makes an emitter block under the same name, so this one has to give the name
      // up first.
      Sim::findObjectByName(StringTable::insert("Spray"))->deleteObject();
   }
}

TEST_F(PropEvent, AFiniteEmitterStopsBeingActiveOnceFinishedAndThePerPropGroupIsRenewed)
{
   auto* e = event<StatePropParticleEvent>();
   e->emitter = spray(50);
   // With this set, attach makes a particle group belonging to the event, which the assertions
   // below look at.
   e->cleanUpStatePropParticlesOnStateChange = true;
   // Particles living 20 ms, so that the emitter can run dry soon after its 50 ms of emission end.
   everyMs("Short")->lifetime = 20;
   e->emitter->name[0] = StringTable::insert("Short");
   char reason[256] = "";
   // The particle name was changed after the block was set up, so the names must be resolved again
   // before attach makes an emitter from it.
   ASSERT_TRUE(e->emitter->resolveParticles(reason)) << reason;
   TestHost* h = host(true);
   StatePropEventSlot slot;
   e->attach(slot, *h);
   SimGroup* group = e->getParticleGroup();
   ASSERT_NE(group, nullptr);
   EXPECT_TRUE(group->isProperlyAdded());
   e->fire(slot, *h);
   // Ten steps of 0.032 s give 320 ms, well beyond 50 ms of emission plus 20 ms of particle life.
   // The limit keeps a slot that never goes inactive from hanging the test.
   for (int i = 0; i < 10 && slot.active; ++i) {
      e->update(slot, *h, 0.032f);
      // Read from the slot at every step, because the update before it may have let go of the
      // emitter.
      if (NewParticleEmitter* emitter = slot.emitter)
         emitter->advanceTime(0.032f);
   }
   EXPECT_FALSE(slot.active) << "finished: emission stopped and the particles ran out";

   e->renewParticleGroup();
   EXPECT_NE(e->getParticleGroup(), nullptr);
   e->detach(slot, *h);
   EXPECT_EQ(e->getParticleGroup(), nullptr) << "detach drops the group";
}

TEST_F(PropEvent, TheEmitterTransformFollowsTheNodeTheOrientationAndTheScale)
{
   auto* e = event<StatePropParticleEvent>();
   e->offset = Point3F(1, 0, 0);
   TestHost* h = host(true);
   giveShape(h); // node "upper" stands one unit above the origin
   // A quarter turn about z with the prop at x = 10, so that rotation, translation and scale each
   // leave a different trace in the result.
   h->renderTransform = MatrixF::fromAxisAngle(Point3F(0, 0, 1), mDegToRad(90.0f));
   h->renderTransform.setPosition(Point3F(10, 0, 0));
   h->transform = MatrixF::fromTranslation(Point3F(99, 99, 99)); // not used: the render transform is
   h->scale = Point3F(2, 2, 2);
   h->velocity = Point3F(0, 3, 0);
   // The direction of the turn is taken from the matrix itself, and either sign is accepted, so
   // the cases below do not depend on the rotation convention.
   const Point3F rotatedX = h->renderTransform.transformVector(Point3F(1, 0, 0));
   ASSERT_TRUE(near(rotatedX, Point3F(0, 1, 0)) || near(rotatedX, Point3F(0, -1, 0)));

   struct Case {
      const char* node;
      bool noOrientation;
      Point3F position;
      bool turned; // the transform carries the prop's rotation
   };
   // The node at (0, 0, 1) scales to (0, 0, 2) and the offset (1, 0, 0) to length 2 along the
   // turned x axis, giving (10, ±2, 2). Without node and orientation the offset stays on the world
   // x axis: 10 + 2 = 12. A node name that is not found counts as no node.
   const Case cases[] = {
       {"upper", false, Point3F(10, 0, 2) + rotatedX * 2.0f, true}, // node translation and offset scaled
       {"upper", true, Point3F(10, 0, 2) + rotatedX * 2.0f, true},  // a node wins over noOrientation
       {"", false, Point3F(10, 0, 0) + rotatedX * 2.0f, true},
       {"", true, Point3F(12, 0, 0), false},
       {"nosuchnode", true, Point3F(12, 0, 0), false},
   };
   for (const Case& c : cases) {
      e->nodeName = StringTable::insert(c.node);
      e->noOrientation = c.noOrientation;
      MatrixF m;
      Point3F velocity;
      e->computeEmitterTransform(MatrixF(), *h, &m, &velocity);
      EXPECT_TRUE(near(m.getPosition(), c.position))
          << c.node << " " << c.noOrientation << ": " << text(m.getPosition());
      // An unturned transform leaves x at (1, 0, 0), which is far from the turned axis (0, ±1, 0),
      // so the two outcomes cannot be confused.
      EXPECT_EQ(near(m.transformVector(Point3F(1, 0, 0)), rotatedX), c.turned) << c.node;
      EXPECT_EQ(velocity, Point3F(0, 3, 0));
   }

   // An orientation is applied inside the prop's frame.
   e->nodeName = StringTable::insert("");
   e->noOrientation = false;
   MatrixF m;
   Point3F velocity;
   // This orientation points up along the prop's own x. The prop's rotation then carries it on, so
   // the final up vector is the turned x axis and not the world's.
   e->computeEmitterTransform(MatrixF::fromUpDirection(Point3F(1, 0, 0)), *h, &m, &velocity);
   EXPECT_TRUE(near(m.getUpVector(), rotatedX));
   // A zero vector has no direction to turn towards, so the result is the identity.
   EXPECT_TRUE(MatrixF::fromUpDirection(Point3F(0, 0, 0)).isIdentity());
}

// Follows the light from attach, which makes it and copies the event's settings, through fire and
// update to detach, which lets it go.
TEST_F(PropEvent, AParticleLightIsMadeSetUpDrivenAndQueuedForRemoval)
{
   auto* e = event<StatePropParticleLightEvent>();
   e->emitter = spray(0);
   e->mask = 7168;
   e->noiseFreq = 3.0f;
   e->noiseScale = 0.5f;
   TestHost* h = host(true);
   h->scale = Point3F(2, 3, 4);
   StatePropEventSlot slot;
   e->attach(slot, *h);
   ParticleLight* light = slot.light;
   ASSERT_NE(light, nullptr);
   EXPECT_TRUE(light->isProperlyAdded());
   EXPECT_TRUE(light->isClientLocal());
   EXPECT_EQ(light->getEmitterDataBlock(), e->emitter);
   EXPECT_NE(light->getEmitter(), nullptr);
   EXPECT_EQ(light->getLightMask(), 7168);
   EXPECT_EQ(light->getNoiseFreq(), 3.0f);
   EXPECT_EQ(light->getNoiseScale(), 0.5f);
   EXPECT_FALSE(light->isTickProcessing()) << "the event drives it";

   // Attach has already given the light an emitter, so this update shows that emission waits for
   // the fire.
   e->update(slot, *h, 0.032f);
   EXPECT_EQ(light->getEmitter()->getParticleCount(), 0u) << "nothing before it fires";
   e->fire(slot, *h);
   e->update(slot, *h, 0.032f);
   EXPECT_TRUE(slot.active);
   EXPECT_EQ(light->getScale().x, 2.0f) << "the instance's scale (a light keeps x only)";
   EXPECT_GT(light->getEmitter()->getParticleCount(), 0u);

   // Counted before the detach, which queues the light instead of deleting it at once. That is
   // also why the plain pointer can still be asked for its data block afterwards.
   const std::size_t pending = ITickable::getPendingRemovalCount();
   e->detach(slot, *h);
   EXPECT_EQ(slot.light.get(), nullptr);
   EXPECT_EQ(light->getEmitterDataBlock(), nullptr);
   EXPECT_EQ(ITickable::getPendingRemovalCount(), pending + 1);
}

// Compares the event's shake with one built by hand from the same numbers, so it checks the
// mapping onto the axes without knowing the shake's formula.
TEST_F(PropEvent, TheShakeRunsOnTwoAxesWithTheEventsValues)
{
   auto* e = event<StatePropCameraShakeEvent>();
   e->duration = 0.5f;
   e->frequency = 2.0f;
   e->amplitude = 0.25f;
   e->falloff = 4.0f;
   TestHost* h = host(true);
   StatePropEventSlot slot;
   // Starting a shake draws from the shared random generator. The same seed is set again before
   // the hand-built shake, otherwise the two would move differently.
   MRandomLCG::shared().setSeed(7);
   e->fire(slot, *h);
   ASSERT_EQ(CameraFXManager::shared().getCount(), 1u);
   CameraFXManager::shared().update(0.1f);
   const Point3F shaken = CameraFXManager::shared().getCombinedTransform().getPosition();

   MRandomLCG::shared().setSeed(7);
   CameraShake expected;
   // One frequency and one amplitude serve x and y, while z gets 0; hence the exact comparison of
   // z with 0 below.
   expected.frequency.set(2.0f, 2.0f, 0.0f);
   expected.amplitudeBase.set(0.25f, 0.25f, 0.0f);
   expected.duration = 0.5f;
   expected.falloff = 4.0f;
   expected.init();
   expected.update(0.1f);
   EXPECT_TRUE(near(shaken, expected.transform.getPosition())) << text(shaken);
   EXPECT_EQ(shaken.z, 0.0f);
   // Guards against a comparison of two shakes that both stand still.
   EXPECT_NE(shaken.x, 0.0f);
   // The total is now 0.1 + 0.5 = 0.6 s, past the duration of 0.5 s.
   CameraFXManager::shared().update(0.5f);
   EXPECT_EQ(CameraFXManager::shared().getCount(), 0u) << "gone after its duration";
}

TEST_F(PropEvent, AttackAndScriptEventsCallTheServerInstanceWithOneArgument)
{
   TestHost* server = host(false, "Lid1");
   server->transform = MatrixF::fromTranslation(Point3F(4, 5, 6));
   // The functions live in the namespace named after the host, which registerAs links. The first
   // one records both arguments and whether %this is the host, so "up high||1" means the user
   // data, an empty second argument and a match.
   eval("function Lid1::onLid(%this, %a, %b) { $got = %a @ \"|\" @ %b @ \"|\" @ (%this == Lid1.getId()); }"
        "function Lid1::onStatePropAttackEvent(%this, %a) { $attack = %a; }");
   auto* script = event<StatePropScriptEvent>();
   script->funcName = StringTable::insert("onLid");
   script->userData = StringTable::insert("up high");
   StatePropEventSlot slot;
   script->fire(slot, *server);
   EXPECT_EQ(eval("return $got;"), "up high||1");

   auto* attack = event<StatePropAttackEvent>();
   attack->attackObjectName = StringTable::insert("Slam");
   attack->fire(slot, *server);
   // The one recorded call is the script event's. No aimer is set yet, so the attack event finds
   // nothing to announce.
   EXPECT_TRUE(server->calls.size() == 1u) << "no attack is found until the combat rules provide them";

   // The program's rules aim the attack the event names at the instance.
   auto previous = DirectorCombatRules::installForProgram();
   // The rules are installed but no object is called Slam yet, so the host must not be called.
   attack->fire(slot, *server);
   EXPECT_EQ(server->calls.size(), 1u) << "a name that finds nothing";
   eval("new Attack(Slam);");
   auto* slam = dynamic_cast<Attack*>(Sim::findObjectByPath("Slam"));
   ASSERT_NE(slam, nullptr);
   attack->fire(slot, *server);
   EXPECT_EQ(slam->getTargetPosition(), Point3F(4, 5, 6)) << "aimed at the instance's position";
   // The script method receives the attack's id as text, not the name that the event was given.
   EXPECT_EQ(eval("return $attack;"), slam->getIdString());

   auto* other = new SimObject;
   // This object is found by name but is not an Attack, so the rules must refuse it and leave the
   // host uncalled.
   ASSERT_TRUE(other->registerObjectWithName("NotAnAttack"));
   Sim::getRootGroup()->addObject(other);
   attack->attackObjectName = StringTable::insert("NotAnAttack");
   const std::size_t before = server->calls.size();
   attack->fire(slot, *server);
   EXPECT_EQ(server->calls.size(), before);
   // The rules are shared by the process, so the earlier ones go back for the tests that follow.
   CombatRules::install(std::move(previous));
   StatePropAttackEvent::setAttackAimer(nullptr);
}

// Calls buildQuad directly with a chosen camera, so corners, texture coordinates and colours are
// checked as numbers without drawing.
class Billboard : public PropEvent {
protected:
   StatePropBillboardQuadEvent::Quad quadFrom(const Point3F& camera, const Point3F& view = Point3F(0, 1, 0))
   {
      return mQuad->buildQuad(camera, view, *mHost, mHost->transform);
   }
   void SetUp() override
   {
      // The base set-up must run first, since making the event and the host registers both with
      // the simulation.
      PropEvent::SetUp();
      mQuad = event<StatePropBillboardQuadEvent>();
      mHost = host(true);
   }
   StatePropBillboardQuadEvent* mQuad = nullptr;
   TestHost* mHost = nullptr;
};

TEST_F(Billboard, ClampAllStandsInThePropsOwnPlaneTurnedByZRotation)
{
   mQuad->clampAll = true;
   mQuad->scaleX = 1.0f;
   mQuad->scaleY = 2.0f;
   mHost->transform = MatrixF::fromTranslation(Point3F(5, 0, 0));
   mHost->scale = Point3F(1, 1, 1);
   struct Case {
      float zRotation;
      Point3F corners[4];
   };
   // scaleX and scaleY are half sizes: about (5, 0, 0) they give x = 5 ± 1 and z = ±2. The corners
   // run from bottom left to bottom right, top right and top left.
   const Case cases[] = {
       {0.0f, {{4, 0, -2}, {6, 0, -2}, {6, 0, 2}, {4, 0, 2}}},
   };
   for (const Case& c : cases) {
      mQuad->zRotation = c.zRotation;
      const auto q = quadFrom(Point3F(5, -20, 0));
      for (int i = 0; i < 4; ++i)
         EXPECT_TRUE(near(q.corners[i], c.corners[i])) << c.zRotation << " corner " << i << ": " << text(q.corners[i]);
   }
   // After a quarter turn the width lies along y, so x stays at 5 while y is ±1 and z is ±2.
   // Magnitudes are compared so that both directions of turning pass.
   mQuad->zRotation = 90.0f; // the prop's y-z plane, either way round
   const auto q = quadFrom(Point3F(5, -20, 0));
   for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR(q.corners[i].x, 5.0f, 1e-4f) << i;
      EXPECT_NEAR(std::fabs(q.corners[i].y), 1.0f, 1e-4f) << i;
      EXPECT_NEAR(std::fabs(q.corners[i].z), 2.0f, 1e-4f) << i;
   }
   // Magnitudes alone would accept both bottom corners on the same side; opposite signs show that
   // the quad still has a width.
   EXPECT_NEAR(q.corners[0].y, -q.corners[1].y, 1e-4f);
   // v is 1 at the two bottom corners and 0 at the top, matching the corner order above.
   const Point2F uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
   for (int i = 0; i < 4; ++i)
      EXPECT_EQ(q.texCoords[i], uv[i]);
}

TEST_F(Billboard, UnclampedItFacesTheViewAndClampZKeepsItUpright)
{
   // Three different scales show which one is used: the width is 2 x 1 x 2 = 4, the height 2 x 1 x
   // 1 = 2, and the z scale of 3 appears in neither.
   mHost->scale = Point3F(2, 1, 3);
   for (const bool clampZ : {false, true}) {
      mQuad->clampZ = clampZ;
      // The camera stands on the line through the prop along this direction, so the view vector
      // and the line from camera to prop agree.
      const Point3F view(1, 0, 1);
      const auto q = quadFrom(Point3F(-10, 0, -10), view);
      const Point3F across = q.corners[1] - q.corners[0], up = q.corners[3] - q.corners[0];
      EXPECT_NEAR(across.len(), 4.0f, 1e-4f) << "half width scaleX times scale x";
      EXPECT_NEAR(up.len(), 2.0f, 1e-4f) << "half height scaleY times scale y";
      Point3F facing = view;
      // An upright quad cannot tilt towards the view, so it faces the horizontal part: (1, 0, 1)
      // becomes (1, 0, 0).
      if (clampZ)
         facing.z = 0.0f;
      facing.normalize();
      EXPECT_NEAR(mDot(across, facing), 0.0f, 1e-4f) << clampZ;
      EXPECT_NEAR(mDot(up, facing), 0.0f, 1e-4f) << clampZ;
      if (clampZ) {
         EXPECT_TRUE(near(up, Point3F(0, 0, 2))) << text(up);
      }
   }
}

TEST_F(Billboard, ColoursFadeWithinSixUnitsOfTheCamera)
{
   struct Case {
      float distance;
      bool override, noFalloff;
      ColorI colour;
   };
   // At 4.5 units the factor is one half, so 255 gives 127.5, cut to 127, and 200 gives 100. At 2
   // units it is 0 and at 7 it is 1. Alpha keeps its value throughout, and without the override
   // white is used in place of the event's colour. A NaN distance counts as 0 brightness.
   const Case cases[] = {
       {4.5f, false, false, {127, 127, 127, 255}}, {2.0f, false, false, {0, 0, 0, 255}},
       {4.5f, false, true, {255, 255, 255, 255}},  {2.0f, false, true, {255, 255, 255, 255}},
       {4.5f, true, false, {100, 50, 25, 77}},     {7.0f, true, false, {200, 100, 50, 77}},
       {NAN, false, false, {0, 0, 0, 255}},
   };
   mQuad->color = ColorI(200, 100, 50, 77);
   mHost->transform = MatrixF::fromTranslation(Point3F(1, 1, 1));
   for (const Case& c : cases) {
      mQuad->overrideColor = c.override;
      mQuad->disableColorFalloff = c.noFalloff;
      // The camera shares the prop's x and z and stands back along y, so the distance is exactly
      // the case's number.
      const ColorI got = quadFrom(Point3F(1, 1 - c.distance, 1)).colour;
      EXPECT_EQ(got, c.colour) << c.distance << " override " << c.override << " no falloff " << c.noFalloff << ": "
                               << int(got.red) << " " << int(got.alpha);
   }
}

TEST_F(Billboard, TheQuadSitsAtTheNodeAndOffsetsArePulledTowardsTheCamera)
{
   giveShape(mHost);
   mQuad->nodeName = StringTable::insert("upper");
   mQuad->clampAll = true;
   mQuad->offsetFromNode = Point3F(1, 0, 0);
   mQuad->offset = 0.5f;
   mHost->scale = Point3F(2, 2, 2);
   mHost->transform = MatrixF::fromTranslation(Point3F(0, 0, 10));
   // The camera has the x and z of the expected centre, so the pull towards it changes y alone.
   const auto q = quadFrom(Point3F(2, -50, 12));
   // The mean of two opposite corners is the centre, whatever the quad's size.
   const Point3F centre = (q.corners[0] + q.corners[2]) * 0.5f;
   // Node at (0, 0, 1) scaled to (0, 0, 2), offset (1, 0, 0) scaled to (2, 0, 0), then one
   // unit (0.5 x scale 2) towards the camera straight along -y.
   EXPECT_TRUE(near(centre, Point3F(2, -1, 12))) << text(centre);
}

TEST_F(PropEvent, AMotionTrailFiredAgainReplacesItsTrailAndADetachRemovesIt)
{
   auto* e = event<StatePropMotionTrailEvent>();
   e->nodeName0 = StringTable::insert("root");
   e->nodeName1 = StringTable::insert("upper");
   e->textureName = StringTable::insert("art/none/trail");
   e->color = ColorI(255, 0, 51, 255);
   // The trail stores a rate instead of a time: 1 / 0.5 s gives the decay of 2 checked below. In
   // the colour above, 51 / 255 becomes 0.2.
   e->lifetime = 0.5f;
   TestHost* h = host(true);
   giveShape(h);
   StatePropEventSlot slot;
   // Empties the capture so that the errors counted later come from the two fires of this test.
   ConsoleCapture::get().take();
   e->fire(slot, *h);
   EXPECT_EQ(e->getTrailIndex(), 0);
   e->fire(slot, *h);
   EXPECT_EQ(e->getTrailIndex(), 0) << "the first trail was removed";
   EXPECT_EQ(h->shape->getMotionTrail(1), nullptr) << "no second trail";
   const TSShapeInstance::MotionTrail* trail = h->shape->getMotionTrail(0);
   ASSERT_NE(trail, nullptr);
   // These are positions in the fixture shape's node list, where "root" is 0 and "upper" is 2.
   EXPECT_EQ(trail->nodeA, 0);
   EXPECT_EQ(trail->nodeB, 2);
   EXPECT_EQ(trail->color, ColorF(1.0f, 0.0f, 0.2f, 1.0f));
   EXPECT_FLOAT_EQ(trail->decay, 2.0f);
   int missing = 0;
   for (const CapturedLine& l : ConsoleCapture::get().take())
      missing +=
          l.level == Con::ConsoleLogLevel::Error && l.text == "Missing state prop motion trail texture: art/none/trail";
   // The trail exists in spite of the missing texture, so the error is a report and does not stop
   // the fire.
   EXPECT_EQ(missing, 2) << "reported at every fire";

   e->update(slot, *h, 0.1f);
   EXPECT_EQ(trail->samples.size(), 1u);

   e->detach(slot, *h);
   // An index of -1 means that the event holds no trail.
   EXPECT_EQ(e->getTrailIndex(), -1);
   EXPECT_EQ(h->shape->getMotionTrail(0), nullptr);

   // Nodes that are not found leave no trail.
   e->nodeName1 = StringTable::insert("nosuchnode");
   e->fire(slot, *h);
   EXPECT_EQ(e->getTrailIndex(), -1);
}

// An update advances the trails of the whole shape, not just the event's own, so the number of
// trail events on a prop sets how fast its trails gain samples.
TEST_F(PropEvent, TwoTrailEventsAdvanceTheTrailsTwiceAFrame)
{
   auto* first = event<StatePropMotionTrailEvent>();
   auto* second = event<StatePropMotionTrailEvent>();
   for (auto* e : {first, second}) {
      e->nodeName0 = StringTable::insert("root");
      e->nodeName1 = StringTable::insert("upper");
   }
   TestHost* h = host(true);
   giveShape(h);
   StatePropEventSlot slots[2];
   first->fire(slots[0], *h);
   first->update(slots[0], *h, 0.1f);
   // The second event was never fired and has no trail of its own, yet its update adds the second
   // sample to the first event's trail.
   second->update(slots[1], *h, 0.1f);
   EXPECT_EQ(h->shape->getMotionTrail(first->getTrailIndex())->samples.size(), 2u);

   TestHost* server = host(false);
   giveShape(server);
   first->fire(slots[0], *server);
   EXPECT_EQ(server->shape->getMotionTrail(0), nullptr) << "the server draws no trails";
   // Detached from the ghost, because that is the shape holding the trail.
   first->detach(slots[0], *h);
}

} // namespace

// Mounted images: the image data block, mounting with pending images, the state machine
// stepped by ticks, lights, spin ramps, shell casings, the script methods and the ghost part.
#include "shapeBaseFixture.h"

#include "physics/physicsFixture.h"
#include "game/shapeBase/shapeBaseImageData.h"
#include "net/bitStream.h"
#include "physics/odeGeomShape.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"

#include <cmath>
#include <tuple>

using namespace ShapeBaseFixtures;

namespace {

// Exercises images mounted on a shape, from the data block's state table to the client's copy of a
// shot. Preload turns state names into indices, mountImage puts a data block into one of four
// slots, and stepImages then moves each slot through its states by time and trigger. Entering a
// fire state raises the script call, the recoil and the fire count; a client copy waits for that
// count and then makes the casing and light itself. Later tests trace bullets from the muzzle into
// physics boxes. The gun shape must be in the resource dictionary before any script that names it
// runs.
constexpr const char* kGunPath = "art/test/gun.dts";

// Nodes: root, mountPoint (0.5 back), MountFX (1 ahead), ejectPoint (0.2 right); sequences
// "fire" (0.2 s), "fire_vis" (0.2 s), "spin" (cyclic, 1 s), "ambient" (cyclic, 2 s).
void installGunShape()
{
   // The dictionary is shared and may still hold the shape from an earlier test.
   if (ResourceMgr::getShared()->find(kGunPath))
      return;
   auto* shape = new TSShape;
   const auto node = [&](const char* name, std::int32_t parent, Point3F at) {
      TSShape::Node n;
      n.nameIndex = shape->addName(name);
      n.parentIndex = parent;
      n.defaultTranslation = at;
      shape->nodes.push_back(n);
   };
   // The order fixes the indices that the tests check: mountPoint is 1, MountFX 2 and ejectPoint
   // 3.
   node("root", -1, Point3F(0, 0, 0));
   node("mountPoint", 0, Point3F(0, -0.5f, 0));
   node("MountFX", 0, Point3F(0, 1, 0));
   node("ejectPoint", 0, Point3F(0.2f, 0, 0));
   const auto sequence = [&](const char* name, float duration, std::uint32_t flags) {
      TSShape::Sequence s;
      s.nameIndices.push_back(shape->addName(name));
      s.duration = duration;
      s.flags = flags;
      s.numKeyframes = 2;
      shape->sequences.push_back(s);
   };
   // The order counts here too: "fire" becomes sequence 0, "spin" 2 and "ambient" 3.
   sequence("fire", 0.2f, 0);
   sequence("fire_vis", 0.2f, 0);
   sequence("spin", 1.0f, TSShape::Sequence::Cyclic);
   sequence("ambient", 2.0f, TSShape::Sequence::Cyclic);
   shape->bounds = Box3F(-0.1f, -0.5f, -0.1f, 0.1f, 1, 0.1f);
   // Set before the shape is added, because the dictionary finds it by this path.
   shape->setPath(kGunPath);
   ResourceMgr::getShared()->addResource(shape);
   // Gives up the reference from new; the dictionary's own keeps the shape alive.
   RefCountedObj::release(shape);
}

// Activate (50 ms) -> Ready; Ready fires on the trigger; Fire lasts 100 ms, then Ready.
constexpr const char* kGunScript =
    "datablock ShapeBaseImageData(Gun) { shapeFile = \"art/test/gun.dts\"; casing = Crate;"
    " stateName[0] = \"Activate\"; stateTimeoutValue[0] = 0.05; stateTransitionOnTimeout[0] = \"Ready\";"
    " stateName[1] = \"Ready\"; stateTransitionOnTriggerDown[1] = \"Fire\";"
    " stateName[2] = \"Fire\"; stateFire[2] = true; stateTimeoutValue[2] = 0.1; stateScript[2] = \"onFire\";"
    " stateTransitionOnTimeout[2] = \"ready\"; stateSequence[2] = \"fire\"; stateRecoil[2] = \"LightRecoil\";"
    " stateEjectShell[2] = true; stateAllowImageChange[2] = false; };"
    "datablock ShapeBaseImageData(Sword) { shapeFile = \"art/test/gun.dts\"; mountPoint = 0;"
    " stateName[0] = \"Held\"; };";

// Records each recoil as a pair of slot and kind, so a test can check how many were raised as well
// as their values.
class RecoilCounter : public ShapeBase {
public:
   void onImageRecoil(std::uint32_t slot, std::int32_t kind) override { recoils.emplace_back(slot, kind); }
   std::vector<std::pair<std::uint32_t, std::int32_t>> recoils;
};

// Loads the gun shape and script on top of the base fixture and mounts nothing, so each test
// starts with empty slots on a server object.
class ShapeImages : public ShapeBaseTest {
protected:
   void SetUp() override
   {
      ShapeBaseTest::SetUp();
      // Must come before the script: the data block's preload fails when its shape can't be
      // loaded.
      installGunShape();
      run(kGunScript);
      ASSERT_NE(gun(), nullptr);
      mBox = make("Crate", "Box");
   }
   static ShapeBaseImageData* image(const char* name)
   {
      ShapeBaseImageData* data = nullptr;
      Sim::findObject(name, data);
      return data;
   }
   static ShapeBaseImageData* gun() { return image("Gun"); }
   // One tick's image step.
   void tick(ShapeBase* object, int ticks = 1)
   {
      // Steps only the images, by 32 ms a round; no other part of the object's tick runs, and
      // nothing is sent to a client.
      for (int i = 0; i < ticks; ++i)
         object->stepImages(ShapeBase::kTickSeconds);
   }
   std::string state(std::uint32_t slot = 0) const { return mBox->getImageStateName(slot); }

   ShapeBase* mBox = nullptr;
};

// Checks what preload works out from the names in the script, then the cases that only warn and
// those that make the block fail.
TEST_F(ShapeImages, DataBlockBuildsItsStatesAndFailsWithoutAShape)
{
   const ShapeBaseImageData* data = gun();
   EXPECT_EQ(data->fireState, 2);
   EXPECT_EQ(data->state[0].transition.timeout, 1);
   EXPECT_EQ(data->state[2].transition.timeout, 1) << "names resolve ignoring case";
   // Index 1 is the trigger being pressed and index 0 its release; -1 means the state has no such
   // transition.
   EXPECT_EQ(data->state[1].transition.trigger[1], 2);
   EXPECT_EQ(data->state[1].transition.trigger[0], -1);
   // "fire" is the shape's first sequence, so a valid index 0 must not be taken for "none".
   EXPECT_EQ(data->state[2].sequence, 0);
   EXPECT_EQ(data->muzzleNode, 2);
   EXPECT_EQ(data->ejectNode, 3);
   EXPECT_EQ(data->spinSequence, 2);
   EXPECT_EQ(data->ambientSequence, 3);
   // The mount transform undoes the image's own "mountPoint" node.
   EXPECT_NEAR(data->mountTransform.getPosition().y, 0.5f, 1e-6f);
   EXPECT_EQ(eval("return Gun.lightType;"), "NoLight");
   EXPECT_EQ(eval("return Gun.stateLoadedFlag[0];"), "Ignore");

   printed("");
   run("datablock ShapeBaseImageData(Lost) { shapeFile = \"art/test/gun.dts\"; stateName[0] = \"A\";"
       " stateTransitionOnTimeout[0] = \"Nowhere\"; };");
   EXPECT_TRUE(printed("ShapeBaseImageData:: Could not resolve state \"Nowhere\" for image \"Lost\""));
   // An unknown state name is only a warning; the block is still made and usable.
   ASSERT_NE(image("Lost"), nullptr);
   EXPECT_EQ(image("Lost")->state[0].transition.timeout, 0) << "an unknown name gives state 0";

   // A missing shape is fatal, whether no file is named or the file can't be loaded.
   const std::tuple<const char*, const char*> failures[] = {
       {"datablock ShapeBaseImageData(NoShape) { stateName[0] = \"A\"; };", "Bad Datablock from server"},
       {"datablock ShapeBaseImageData(BadShape) { shapeFile = \"art/test/none.dts\"; };",
        "Unable to load shape: art/test/none.dts"},
   };
   for (const auto& [script, message] : failures) {
      printed("");
      run(script);
      EXPECT_TRUE(printed(message)) << script;
   }
   // A block that failed preload isn't registered, so its name finds nothing.
   EXPECT_EQ(image("NoShape"), nullptr);
   EXPECT_EQ(image("BadShape"), nullptr);
}

TEST_F(ShapeImages, TheWireCarriesStatesTransitionsAndResolvedIndices)
{
   // These change the block after it was made, so preload runs again before packing to bring the
   // derived values up to date.
   run("Gun.lightType = \"WeaponFireLight\"; Gun.lightColor = \"1 0.5 0 1\"; Gun.lightTime = 250;"
       " Gun.offset = \"0 0.25 0\"; Gun.computeCRC = true;");
   ShapeBaseImageData* data = gun();
   char error[256] = "";
   ASSERT_TRUE(data->preload(true, error)) << error;
   std::vector<std::uint8_t> bytes(8192);
   BitStream out(bytes.data(), std::uint32_t(bytes.size()));
   data->packData(&out);
   BitStream in(bytes.data(), std::uint32_t(bytes.size()));
   ShapeBaseImageData copy;
   copy.unpackData(&in);
   ASSERT_TRUE(in.isValid());
   EXPECT_STREQ(copy.shapeFile, "art/test/gun.dts");
   EXPECT_EQ(copy.lightType, ShapeBaseImageData::WeaponFireLight);
   EXPECT_EQ(copy.lightTime, 250);
   // Seven bits give steps of 1/127, about 0.008, so 0.5 comes back slightly off but within 0.01.
   EXPECT_NEAR(copy.lightColor.green, 0.5f, 0.01f) << "seven bits a component";
   EXPECT_NEAR(copy.mountOffset.getPosition().y, 0.25f, 1e-5f);
   // Only the casing's id travels; the pointer is looked up in the client's preload further down.
   EXPECT_EQ(copy.casingId, dataBlock("Crate")->getId());
   EXPECT_EQ(copy.fireState, 2);
   for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      const auto& a = data->state[i];
      const auto& b = copy.state[i];
      EXPECT_STREQ(b.name, a.name);
      EXPECT_EQ(b.transition.timeout, a.transition.timeout);
      EXPECT_EQ(b.transition.trigger[1], a.transition.trigger[1]);
      EXPECT_EQ(b.timeoutValue, a.timeoutValue);
      EXPECT_EQ(b.fire, a.fire);
      // Fire has false here on the server, yet the copy keeps its default of true. The client
      // therefore doesn't know which states hold back an image change.
      EXPECT_EQ(b.allowImageChange, true) << "not on the wire";
      EXPECT_EQ(b.recoil, a.recoil);
      EXPECT_EQ(b.sequence, a.sequence);
   }
   // A null name marks the end of the used states, so nothing may be written past the three that
   // were sent.
   EXPECT_EQ(copy.state[3].name, nullptr);
   // The client's preload keeps the server's indices and checks the checksum.
   ASSERT_TRUE(copy.preload(false, error)) << error;
   EXPECT_EQ(copy.state[2].sequence, 0);
   // The state names no node, so its emitter uses MountFX, node 2.
   EXPECT_EQ(copy.state[2].emitterNode, 2);
   EXPECT_EQ(copy.casing, dataBlock("Crate"));
   // Flipping one bit is enough to make the checksum differ from the loaded shape's.
   copy.shapeChecksum ^= 1;
   EXPECT_FALSE(copy.preload(false, error));
   EXPECT_STREQ(error, "Shape \"art/test/gun.dts\" does not match version on server.");
}

TEST_F(ShapeImages, BadSlotsAndEmptySlotsGiveTheirDefaults)
{
   // The owner is moved and turned so that its own transform can't be mistaken for the fixed
   // answers "0 0 0" and "0 1 0" given for a bad slot.
   run("Box.position = \"5 6 7\"; Box.rotation = \"0 0 1 90\";");
   // Valid slots are 0 to 3, so 4 and -1 test both edges. A bad slot and an empty one differ: the
   // state is "Error" for the first and blank for the second.
   const std::tuple<const char*, const char*> cases[] = {
       {"Box.getImageState(4)", "Error"},     {"Box.getImageState(-1)", "Error"},
       {"Box.getMuzzleVector(4)", "0 1 0"},   {"Box.getMuzzlePoint(-1)", "0 0 0"},
       {"Box.getImageSkinTag(4)", "-1"},      {"Box.getMountedImage(4)", "0"},
       {"Box.getPendingImage(4)", "0"},       {"Box.unmountImage(4)", "0"},
       {"Box.isImageFiring(4)", "0"},         {"Box.getImageTrigger(4)", "0"},
       {"Box.setImageTrigger(4, 1)", "0"},    {"Box.setImageAmmo(4, 1)", "0"},
       {"Box.setImageLoaded(-1, 1)", "0"},    {"Box.getImageAmmo(4)", "0"},
       {"Box.mountImage(Gun, 4)", "0"},       {"Box.getMountSlot(Gun)", "-1"},
       {"Box.isImageMounted(Gun)", "0"},      {"Box.setMountImageStationary(32, 1)", "0"},
       {"Box.getImageState(0)", ""},          {"Box.unmountImage(0)", "0"},
       // Without an image the owner's own transform answers.
       {"Box.getMuzzlePoint(0)", "5 6 7"},
   };
   for (const auto& [call, expected] : cases)
      EXPECT_EQ(eval(std::string("return ") + call + ";"), expected) << call;
   // For an empty slot the vector is the owner's forward axis, column 1 of its transform. A
   // quarter turn moves it from y onto x.
   Point3F forward;
   mBox->computeMuzzleVector(0, &forward);
   const Point3F ownForward = mBox->getTransform().getColumn(1);
   EXPECT_NEAR(std::fabs(forward.x), 1.0f, 1e-5f) << "turned a quarter";
   EXPECT_NEAR((forward - ownForward).len(), 0.0f, 1e-5f);
   // A bad slot, a state past the table and a negative state; all are ignored and must not mount
   // anything.
   run("Box.setImageState(4, 0); Box.setImageState(0, 31); Box.setImageState(0, -1);");
   EXPECT_EQ(mBox->getMountedImage(0), nullptr);
}

TEST_F(ShapeImages, MountingAndUnmountingRaiseTheImageCallbacks)
{
   logCallbacks("Gun", {"onMount", "onUnmount"});
   logCallbacks("Sword", {"onMount", "onUnmount"});
   Con::setVariable("log", "");
   // The answer is 0 even though the image is mounted, so success has to be read from the callback
   // or the slot.
   EXPECT_EQ(eval("return Box.mountImage(Gun, 1);"), "0") << "mountImage answers false";
   EXPECT_EQ(takeLog(), "onMount(1,);");
   EXPECT_EQ(eval("return Box.getMountedImage(1);"), eval("return Gun.getId();"));
   EXPECT_EQ(eval("return Box.getMountSlot(Gun);"), "1");
   EXPECT_EQ(eval("return Box.isImageMounted(Gun);"), "1");
   // State names are interned texts: their casing is the first one the program saw.
   EXPECT_STRCASEEQ(eval("return Box.getImageState(1);").c_str(), "Activate");
   EXPECT_EQ(eval("return Box.getImageLoaded(1);"), "1") << "loaded defaults to true";

   // Mounting again with the same arguments must not restart the image or raise the callbacks a
   // second time.
   run("Box.mountImage(Gun, 1);");
   EXPECT_EQ(takeLog(), "") << "the same image and skin changes nothing";
   // The third argument is the loaded flag; false replaces the default of true.
   run("Box.mountImage(Sword, 1, false);");
   // The old image is told first, then the new one.
   EXPECT_EQ(takeLog(), "onUnmount(1,);onMount(1,);");
   EXPECT_EQ(eval("return Box.getImageLoaded(1);"), "0");
   EXPECT_EQ(eval("return Box.unmountImage(1);"), "1");
   EXPECT_EQ(takeLog(), "onUnmount(1,);");
   // The slot is already empty, so nothing is removed and the answer turns to 0.
   EXPECT_EQ(eval("return Box.unmountImage(1);"), "0");
   EXPECT_EQ(eval("return Box.getMountedImage(1);"), "0");

   // A tagged skin names the skin; anything else is no skin.
   const NetStringHandle steel("steel");
   // Builds the tagged form by hand: the prefix character followed by the string's index.
   Con::setVariable("steel", (std::string(1, NetStringTable::kTagPrefix) + std::to_string(steel.getIndex())).c_str());
   // Slot 2 gets the tag and slot 3 the bare word, which is not looked up and gives tag 0.
   run("Box.mountImage(Sword, 2, true, $steel); Box.mountImage(Gun, 3, true, \"steel\");");
   EXPECT_EQ(eval("return Box.getImageSkinTag(2);"), std::to_string(steel.getIndex()));
   EXPECT_EQ(eval("return Box.getImageSkinTag(3);"), "0");
}

TEST_F(ShapeImages, ImagesWaitForAStateThatAllowsChanges)
{
   logCallbacks("Gun", {"onMount", "onUnmount"});
   logCallbacks("Sword", {"onMount", "onUnmount"});
   run("Box.mountImage(Gun, 0);");
   // Two ticks are 64 ms, enough to pass the 50 ms of Activate.
   tick(mBox, 2);
   ASSERT_EQ(state(), "Ready");
   mBox->setImageTriggerState(0, true);
   tick(mBox);
   ASSERT_EQ(state(), "Fire");
   takeLog();

   // In Fire the image is only noted as pending, because that state sets stateAllowImageChange to
   // false.
   run("Box.mountImage(Sword, 0);");
   EXPECT_EQ(mBox->getMountedImage(0), gun()) << "Fire forbids image changes";
   EXPECT_EQ(mBox->getPendingImage(0), image("Sword"));
   run("Box.mountImage(Gun, 0);");
   EXPECT_EQ(mBox->getPendingImage(0), nullptr) << "asking for the mounted image cancels the pending one";
   run("Box.mountImage(Sword, 0);");
   // Released so that Ready doesn't fire again. Four ticks are 128 ms, more than the 100 ms of
   // Fire.
   mBox->setImageTriggerState(0, false);
   tick(mBox, 4);
   EXPECT_EQ(mBox->getMountedImage(0), image("Sword")) << "mounted on entering Ready";
   // Exactly one change: the pending image that was cancelled above left no callbacks.
   EXPECT_EQ(takeLog(), "onUnmount(0,);onMount(0,);");
   EXPECT_EQ(state(), "Held");
   EXPECT_EQ(mBox->getPendingImage(0), nullptr);
   // Removal never waits.
   mBox->setImageState(0, 0, true);
   EXPECT_TRUE(mBox->clearImage(0));
}

TEST_F(ShapeImages, AHeldTriggerFiresEveryFourTicksWithScriptRecoilAndCasing)
{
   // Built by hand because make() can't create the subclass that counts recoils.
   auto* gunner = new RecoilCounter;
   gunner->writeField(StringTable::insert("dataBlock"), nullptr, "Crate");
   ASSERT_TRUE(gunner->registerObjectWithName("Gunner"));
   Sim::getRootGroup()->addObject(gunner);
   run("function Gun::onFire(%db, %obj, %slot) { $log = $log @ \"fire\" @ %slot @ \";\"; }");
   Con::setVariable("log", "");
   run("Gunner.mountImage(Gun, 0);");
   // Cleared again after mounting, so only shots are counted.
   Con::setVariable("log", "");
   // Throws away casings launched by earlier tests, which would spoil the check for none.
   ShellCasings::take();

   // Ticks of 32 ms: the state after each tick, the trigger pressed before the third.
   const char* expected[] = {"Activate", "Ready", "Fire", "Fire", "Fire", "Fire", "Fire", "Fire", "Fire", "Fire"};
   std::uint32_t fireCounts[std::size(expected)];
   for (std::size_t i = 0; i < std::size(expected); ++i) {
      if (i == 2)
         run("Gunner.setImageTrigger(0, true);");
      tick(gunner);
      EXPECT_STRCASEEQ(gunner->getImageStateName(0), expected[i]) << "tick " << i + 1;
      fireCounts[i] = gunner->getImageSlot(0)->fireCount;
   }
   // Fire lasts 100 ms: it is left on the fourth tick and Ready fires again at once.
   EXPECT_EQ(fireCounts[2], 1u);
   EXPECT_EQ(fireCounts[5], 1u);
   EXPECT_EQ(fireCounts[6], 2u);
   EXPECT_EQ(fireCounts[9], 2u);
   // One script call for each entry into Fire, not one for each tick spent in it.
   EXPECT_EQ(takeLog(), "fire0;fire0;");
   ASSERT_EQ(gunner->recoils.size(), 2u);
   EXPECT_EQ(gunner->recoils[0], std::make_pair(0u, std::int32_t(ShapeBaseImageData::LightRecoil)));
   EXPECT_TRUE(ShellCasings::take().empty()) << "the server ejects no casings";
   EXPECT_TRUE(gunner->getImageTriggerState(0));
   // Bit 0 stands for slot 0 and marks the slot as changed for the clients.
   EXPECT_NE(gunner->getImageDirtyBits() & 1u, 0u);

   // The count wraps at 8.
   for (int i = 0; i < 7 * 4; ++i)
      tick(gunner);
   // 28 more ticks make 7 more shots, so 2 + 7 = 9, which wraps to 1.
   EXPECT_EQ(gunner->getImageSlot(0)->fireCount, 1u);
}

// Shows that a ring of states which use no time ends with a message instead of hanging the step.
TEST_F(ShapeImages, StatesThatEnterEachOtherAreStopped)
{
   // A goes to B because the image isn't loaded, and B goes back to A at once because it has no
   // timeout value.
   run("datablock ShapeBaseImageData(EndlessLoopGun) { shapeFile = \"art/test/gun.dts\";"
       " stateName[0] = \"A\"; stateTransitionOnNotLoaded[0] = \"B\";"
       " stateName[1] = \"B\"; stateTransitionOnTimeout[1] = \"A\"; };");
   printed("");
   run("Box.mountImage(EndlessLoopGun, 0, false);");
   EXPECT_TRUE(printed("image \"EndlessLoopGun\" keep entering each other"));
   // Stopping the chain doesn't take the image off.
   EXPECT_NE(mBox->getMountedImage(0), nullptr);
   // The next step walks the chain again and stops again.
   tick(mBox);
   EXPECT_TRUE(printed("image \"EndlessLoopGun\""));
}

// The spin speed in a ramp is worked out from the time left in the state, so reversing a ramp has
// to set that time to match the speed reached.
TEST_F(ShapeImages, SpinRampsFollowTheTimeLeft)
{
   // Both ramps set stateWaitForTimeout to false, so the trigger can turn them around before their
   // 0.5 s are over.
   run("datablock ShapeBaseImageData(Drill) { shapeFile = \"art/test/gun.dts\";"
       " stateName[0] = \"Idle\"; stateSpinThread[0] = \"Stop\"; stateTransitionOnTriggerDown[0] = \"Up\";"
       " stateName[1] = \"Up\"; stateSpinThread[1] = \"SpinUp\"; stateTimeoutValue[1] = 0.5;"
       " stateWaitForTimeout[1] = false; stateTransitionOnTimeout[1] = \"Full\";"
       " stateTransitionOnTriggerUp[1] = \"Down\";"
       " stateName[2] = \"Full\"; stateSpinThread[2] = \"FullSpeed\"; stateTransitionOnTriggerUp[2] = \"Down\";"
       " stateName[3] = \"Down\"; stateSpinThread[3] = \"SpinDown\"; stateTimeoutValue[3] = 0.5;"
       " stateWaitForTimeout[3] = false; stateTransitionOnTimeout[3] = \"Idle\";"
       " stateTransitionOnTriggerDown[3] = \"Up\"; };");
   run("Box.mountImage(Drill, 0);");
   const MountedImage& slot = *mBox->getImageSlot(0);
   EXPECT_EQ(slot.spinSpeed, 0.0f);
   mBox->setImageTriggerState(0, true);
   // A step of zero length lets the trigger take effect without using any of the ramp's time.
   mBox->updateImageState(0, 0.0f);
   ASSERT_EQ(state(), "Up");
   // {dt, state after, speed after}
   const std::tuple<float, const char*, float> steps[] = {
       {0.125f, "Up", 0.25f},
       {0.125f, "Up", 0.5f},
       {0.25f, "Full", 1.0f},
   };
   for (const auto& [dt, name, speed] : steps) {
      mBox->updateImageState(0, dt);
      EXPECT_EQ(state(), name);
      EXPECT_NEAR(slot.spinSpeed, speed, 1e-5f) << name;
   }
   // Releasing halfway up continues down from the same speed.
   mBox->setImageTriggerState(0, false);
   mBox->updateImageState(0, 0.0f);
   ASSERT_EQ(state(), "Down");
   mBox->updateImageState(0, 0.25f);
   // Half of the 0.5 s way down from full speed.
   EXPECT_NEAR(slot.spinSpeed, 0.5f, 1e-5f);
   mBox->setImageTriggerState(0, true);
   mBox->updateImageState(0, 0.0f);
   ASSERT_EQ(state(), "Up");
   // Starting Up with its full 0.5 s would make the speed jump from 0.5 back to 0.
   EXPECT_NEAR(slot.delayTime, 0.25f, 1e-5f) << "time left = timeout x (1 - left / timeout)";
   mBox->updateImageState(0, 0.0f);
   // 1 - 0.25 / 0.5 = 0.5, the same speed as before the reversal.
   EXPECT_NEAR(slot.spinSpeed, 0.5f, 1e-5f);
}

// Checks the intensity formula of each light type, then that a lit image puts its owner into the
// light set and removal takes it out.
TEST_F(ShapeImages, LightIntensityByTypeAndTime)
{
   ShapeBaseImageData* data = gun();
   data->lightTime = 1000;
   // {type, ms since the light started, intensity}
   const std::tuple<std::int32_t, std::int32_t, float> cases[] = {
       {ShapeBaseImageData::NoLight, 0, 0.0f},
       {ShapeBaseImageData::ConstantLight, 123456, 1.0f},
       {ShapeBaseImageData::PulsingLight, 0, 0.575f},
       {ShapeBaseImageData::PulsingLight, 500, 1.0f},
       {ShapeBaseImageData::PulsingLight, 1500, 0.15f},
       {ShapeBaseImageData::WeaponFireLight, 250, 0.75f},
       {ShapeBaseImageData::WeaponFireLight, 1000, 0.0f},
       {ShapeBaseImageData::WeaponFireLight, 5000, 0.0f},
       {ShapeBaseImageData::WeaponFireConstantLight, 0, 1.0f},
       {ShapeBaseImageData::WeaponFireConstantLight, 999, 1.0f},
       {ShapeBaseImageData::WeaponFireConstantLight, 1000, 0.0f},
   };
   for (const auto& [type, ms, intensity] : cases) {
      data->lightType = type;
      EXPECT_NEAR(data->lightIntensity(ms), intensity, 1e-5f) << type << " at " << ms;
   }
   data->lightType = ShapeBaseImageData::ConstantLight;
   run("Box.mountImage(Gun, 0);");
   EXPECT_TRUE(mBox->isInLightSet());
   run("Box.unmountImage(0);");
   EXPECT_FALSE(mBox->isInLightSet());
   data->lightType = ShapeBaseImageData::NoLight;
}

TEST_F(ShapeImages, LitImagesAddTheirPointLightToTheLightPass)
{
   LightManager lights;
   // The manager lives on this test's stack, so the global pointer must be cleared before the test
   // returns.
   setClientLightManager(&lights);
   run("Gun.lightType = \"WeaponFireLight\"; Gun.lightColor = \"1 0.5 0 1\"; Gun.lightRadius = 4;"
       " Gun.lightTime = 1000; Box.position = \"10 0 0\"; Box.mountImage(Gun, 0);");
   // {ms since the shot, red, green}
   const std::tuple<std::uint32_t, float, float> cases[] = {{0, 1.0f, 0.5f}, {250, 0.75f, 0.375f}, {2000, 0.0f, 0.0f}};
   for (const auto& [ms, red, green] : cases) {
      // Moves the start back instead of letting time pass, so the light's age is exactly ms.
      mBox->mLightStartMs = Sim::getCurrentTime() - ms;
      // Runs for every row, yet the slot's one light is updated in place and the count stays at 1.
      mBox->registerLights(0);
      EXPECT_EQ(lights.getLightCount(), 1u) << "registered once";
      const LightRecord& light = mBox->getImageSlot(0)->light;
      // Colour is scaled by intensity: at 250 ms, 0.75 x 0.5 gives green 0.375.
      EXPECT_NEAR(light.color.red, red, 1e-5f) << ms;
      EXPECT_NEAR(light.color.green, green, 1e-5f) << ms;
      EXPECT_EQ(light.radius, 4.0f);
      // The owner's mount point plus the mount transform's translation.
      EXPECT_NEAR((light.position - Point3F(11, 0.5f, 0)).len(), 0.0f, 1e-5f);
   }
   run("Box.unmountImage(0);");
   EXPECT_EQ(lights.getLightCount(), 0u) << "an emptied slot takes its light away";
   setClientLightManager(nullptr);
   run("Gun.lightType = \"NoLight\";");
}

TEST_F(ShapeImages, ImageTransformsFollowTheMountPoint)
{
   run("Box.position = \"10 0 0\"; Box.mountImage(Gun, 0);");
   // Owner mount0 at +1 x, the image's mountPoint node 0.5 back, MountFX 1 ahead.
   const std::tuple<const char*, const char*> cases[] = {
       {"Box.getMuzzlePoint(0)", "11 1.5 0"},
       {"Box.getMuzzleVector(0)", "0 1 0"},
   };
   for (const auto& [call, expected] : cases)
      EXPECT_EQ(eval(std::string("return ") + call + ";"), expected) << call;
   MatrixF eject;
   mBox->getImageTransformByName(0, "ejectPoint", &eject);
   // The ejectPoint is 0.2 to the right of the image's root, so x is 11 + 0.2, and y is only the
   // 0.5 shift.
   EXPECT_NEAR(eject.getPosition().x, 11.2f, 1e-5f);
   EXPECT_NEAR(eject.getPosition().y, 0.5f, 1e-5f);
   MatrixF retract;
   mBox->getRetractionTransform(0, &retract);
   EXPECT_NEAR(retract.getPosition().y, 1.5f, 1e-5f) << "no retractionPoint: MountFX";
   EXPECT_EQ(eval("return Box.setMountImageStationary(0, 1);"), "1");
   // The slot argument is a mount point; mount point 0 is node 3 of the crate, and that is the
   // node flagged.
   EXPECT_TRUE(mBox->getShapeInstance()->getStationaryNodeFlags()[3]);
   run("Box.unmountImage(0);");
   EXPECT_FALSE(mBox->getShapeInstance()->getStationaryNodeFlags()[3]) << "emptying the slot frees its mount point";
}

// An image that uses energy ignores the script's ammo flag, while its loaded flag is not affected
// in this way.
TEST_F(ShapeImages, AmmoFlagsStayWithImagesThatUseEnergy)
{
   run("Box.mountImage(Gun, 3);");
   // {call, answer, ammo after}
   const std::tuple<const char*, const char*, const char*> cases[] = {
       {"return Box.setImageAmmo(3, 1)", "1", "1"},
       {"return Box.setImageAmmo(3, 0)", "0", "0"},
       {"Gun.usesEnergy = true; return Box.setImageAmmo(3, 1)", "1", "0"},
   };
   for (const auto& [call, answer, after] : cases) {
      EXPECT_EQ(eval(std::string(call) + ";"), answer) << call;
      EXPECT_EQ(eval("return Box.getImageAmmo(3);"), after) << call;
   }
   run("Gun.usesEnergy = false;");
   EXPECT_EQ(eval("return Box.setImageLoaded(3, 0);"), "0");
   EXPECT_EQ(eval("return Box.getImageLoaded(3);"), "0");
   // 8 is bit 3, the bit for slot 3.
   EXPECT_NE(mBox->getImageDirtyBits() & 8u, 0u);
}

// Adds a client connection and a second shape, because the base fixture's box isn't kept in scope
// and so can't be relied on to have a ghost.
class ShapeImageGhosts : public ShapeImages {
protected:
   void SetUp() override
   {
      ShapeImages::SetUp();
      connectClient();
      mServer->activateGhosting();
      mShooter = new ShapeBase;
      mShooter->writeField(StringTable::insert("dataBlock"), nullptr, "Crate");
      mShooter->setScopeAlways(true);
      ASSERT_TRUE(mShooter->registerObjectWithName("Shooter"));
      Sim::getRootGroup()->addObject(mShooter);
      // The ghost must have arrived before it can be looked up below.
      pump(4);
      mGhost = dynamic_cast<ShapeBase*>(mClient->getGhostObject(mServer->findGhostIndex(mShooter)));
      ASSERT_NE(mGhost, nullptr);
   }
   ShapeBase* mShooter = nullptr;
   ShapeBase* mGhost = nullptr;
};

TEST_F(ShapeImageGhosts, TheGhostMountsAndFiresWhenTheFireCountArrives)
{
   gun()->lightType = ShapeBaseImageData::WeaponFireConstantLight;
   run("Shooter.mountImage(Gun, 0);");
   pump(4);
   // Both ends share one process here, so the ghost finds the very same data block object.
   ASSERT_EQ(mGhost->getMountedImage(0), gun());
   EXPECT_STRCASEEQ(mGhost->getImageStateName(0), "Activate");
   EXPECT_TRUE(mGhost->getImageLoadedState(0));
   // A client never enters the fire state by itself.
   mGhost->setImageState(0, 2);
   EXPECT_STRCASEEQ(mGhost->getImageStateName(0), "Activate");
   mGhost->setImageTriggerState(0, true);
   EXPECT_FALSE(mGhost->getImageTriggerState(0)) << "the trigger changes only on the server";

   ShellCasings::take();
   // Only the server object is stepped. The ghost gets no ticks, so any state change it shows
   // comes from the update.
   tick(mShooter, 2);
   mShooter->setImageTriggerState(0, true);
   tick(mShooter);
   ASSERT_EQ(mShooter->getImageSlot(0)->fireCount, 1u);
   // A marker value, so that the check below proves the light's start time was written again.
   mGhost->mLightStartMs = 12345;
   pump(4);
   EXPECT_EQ(mGhost->getImageSlot(0)->fireCount, 1u);
   EXPECT_TRUE(mGhost->getImageSlot(0)->triggerDown);
   EXPECT_STRCASEEQ(mGhost->getImageStateName(0), "Fire");
   EXPECT_EQ(mGhost->mLightStartMs, Sim::getCurrentTime()) << "a weapon-fire light starts with the shot";
   const std::vector<ShellCasings::Launch> casings = ShellCasings::take();
   // One casing for one shot, and it comes from the ghost, since the server launches none.
   ASSERT_EQ(casings.size(), 1u);
   EXPECT_EQ(casings[0].casing, dataBlock("Crate"));
   EXPECT_NEAR(casings[0].velocity.len(), 1.0f, 1e-5f);
   // The slot does hold the pressed trigger, as checked above, but the query method answers false
   // on a client.
   EXPECT_FALSE(mGhost->getImageTriggerState(0)) << "client objects answer false";

   EXPECT_TRUE(mGhost->isInLightSet());
   run("Shooter.unmountImage(0);");
   pump(4);
   EXPECT_EQ(mGhost->getMountedImage(0), nullptr);
   EXPECT_FALSE(mGhost->isInLightSet());

   // A ghost whose first update already carries a firing lit image.
   auto* late = new ShapeBase;
   late->writeField(StringTable::insert("dataBlock"), nullptr, "Crate");
   late->setScopeAlways(true);
   ASSERT_TRUE(late->registerObjectWithName("Late"));
   Sim::getRootGroup()->addObject(late);
   run("Late.mountImage(Gun, 1);");
   tick(late, 2);
   late->setImageTriggerState(1, true);
   tick(late);
   ASSERT_TRUE(late->isImageFiring(1));
   pump(4);
   auto* lateGhost = dynamic_cast<ShapeBase*>(mClient->getGhostObject(mServer->findGhostIndex(late)));
   ASSERT_NE(lateGhost, nullptr);
   EXPECT_STRCASEEQ(lateGhost->getImageStateName(1), "Fire") << "the initial update's firing flag";
   EXPECT_TRUE(lateGhost->isInLightSet());
   gun()->lightType = ShapeBaseImageData::NoLight;
}

} // namespace

namespace {

// A unit box of physics geometry with a category.
struct Wall {
   // Declared before the shape so that it is destroyed after it; the shape keeps a pointer to this
   // owner.
   TestOwner owner;
   OdeGeomShape shape;
   Wall(std::uint32_t category, const Point3F& at)
   {
      // Category and place are set before the geometry is created from this owner.
      owner.category = category;
      owner.place(at);
      shape.create(&owner, OdeGeomShape::Box);
   }
};

// Gives each test its own decal manager and the data blocks that a hit refers to by name, and
// mounts the gun on a box at x = 10.
class BulletHits : public ShapeImages {
protected:
   void SetUp() override
   {
      ShapeImages::SetUp();
      mDecals = new DecalManager;
      // The global is swapped so that decals land where the test can count them; the old one is
      // kept for TearDown.
      mSavedDecals = gDecalManager;
      gDecalManager = mDecals;
      for (const char* name : {"BulletHitData", "BulletGlassHitData"}) {
         auto* data = new DecalData;
         data->assignName(name);
         // A data block needs its id assigned before it is registered.
         ASSERT_TRUE(data->assignDataBlockId());
         ASSERT_TRUE(data->registerObject());
         Sim::getRootGroup()->addObject(data);
      }
      auto* glass = new NewParticleEmitterDataBlock;
      glass->assignName("GlassEmitter");
      ASSERT_TRUE(glass->assignDataBlockId());
      ASSERT_TRUE(glass->registerObject());
      Sim::getRootGroup()->addObject(glass);
      // The muzzle sits at 11 1.5 0 looking along +y.
      run("Box.position = \"10 0 0\"; Box.mountImage(Gun, 0);");
   }
   void TearDown() override
   {
      // Restored before the delete, so the global never points at a freed manager.
      gDecalManager = mSavedDecals;
      delete mDecals;
      ShapeImages::TearDown();
   }
   std::string decalName() const
   {
      // The newest decal is the last in the list; an empty text stands for no decal at all.
      const auto& decals = mDecals->getDecals();
      return decals.empty() ? "" : decals.back()->data->getName();
   }
   int ownerEmitters() const
   {
      int count = 0;
      // Counts the slots in use; slots whose emitter is gone hold null and don't count.
      for (int i = 0; i < ShapeBase::kMaxImageEmitters; ++i)
         count += mBox->getOwnerEmitter(i).emitter ? 1 : 0;
      return count;
   }

   DecalManager* mDecals = nullptr;
   DecalManager* mSavedDecals = nullptr;
};

// The ray starts at the muzzle and reaches 200 units. The wall at 205 has its near face at 204.5,
// beyond the end at 1.5 + 200 = 201.5.
TEST_F(BulletHits, TheShotLeavesTheDecalOfTheSurfaceItHits)
{
   struct Case {
      const char* name;
      std::uint32_t category;
      float y; // wall centre, 0 for no wall
      const char* decal;
      int emitters;
   };
   const Case cases[] = {
       {"glass", 0x180, 5.0f, "BulletGlassHitData", 1},
       {"terrain", 0x200, 5.0f, "BulletHitData", 0},
       {"nothing within 200", 0x200, 205.0f, "", 0},
       {"a surface outside the mask", 0x2, 5.0f, "", 0},
       {"no wall", 0, 0.0f, "", 0},
   };
   for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      mDecals->clear();
      // Lives for one row only, so no wall stands in the way of the next row's shot.
      std::unique_ptr<Wall> wall;
      if (c.y != 0.0f)
         wall = std::make_unique<Wall>(c.category, Point3F(11, c.y, 0));
      // Emitters from earlier rows stay on the shape, so only the difference belongs to this shot.
      const int before = ownerEmitters();
      mBox->placeBulletHit(0);
      EXPECT_EQ(decalName(), c.decal);
      EXPECT_EQ(ownerEmitters() - before, c.emitters);
      if (*c.decal) {
         ASSERT_EQ(mDecals->getDecals().size(), 1u);
         const DecalInstance& decal = *mDecals->getDecals().back();
         // Points 0 and 2 are opposite corners, so their midpoint is the decal's centre. It should
         // lie on the near face, half a unit before the wall's centre.
         const Point3F centre = (decal.point[0] + decal.point[2]) * 0.5f;
         EXPECT_NEAR(centre.y, c.y - 0.5f, 0.02f) << "on the face toward the muzzle";
      }
   }
   // An image without a hit decal casts no ray at all: not even glass is marked.
   Wall glass(0x180, Point3F(11, 5, 0));
   mDecals->clear();
   run("Gun.bulletHitDecalName = \"\";");
   mBox->placeBulletHit(0);
   EXPECT_TRUE(mDecals->getDecals().empty());
   // Still the one emitter from the glass row above; this shot added none.
   EXPECT_EQ(ownerEmitters(), 1);
   run("Gun.bulletHitDecalName = \"BulletHitData\";");
}

TEST_F(BulletHits, TheNinthGlassHitTakesTheOldestEmitterSlot)
{
   Wall glass(0x180, Point3F(11, 5, 0));
   // Fills every slot with a step after each hit, so the emitters differ in age and slot 0 is
   // clearly the oldest.
   for (int i = 0; i < ShapeBase::kMaxImageEmitters; ++i) {
      mBox->placeBulletHit(0);
      mBox->stepImages(ShapeBase::kTickSeconds);
   }
   ASSERT_EQ(ownerEmitters(), 8);
   // The id is kept rather than the pointer, since the object is expected to be deleted by the
   // next hit.
   const SimObjectId oldest = mBox->getOwnerEmitter(0).emitter->getId();
   // Slot 0 has seen all eight steps of 32 ms, 256 in total, and slot 7 only the last one.
   EXPECT_EQ(mBox->getOwnerEmitter(0).age, 8u * 32u);
   EXPECT_EQ(mBox->getOwnerEmitter(7).age, 32u);
   // With no slot free, this hit replaces the oldest emitter instead of being dropped.
   mBox->placeBulletHit(0);
   ASSERT_TRUE(mBox->getOwnerEmitter(0).emitter);
   EXPECT_NE(mBox->getOwnerEmitter(0).emitter->getId(), oldest);
   EXPECT_EQ(Sim::findObjectById(oldest), nullptr) << "the old emitter was empty and went at once";
   // The age starts over with the new emitter, otherwise slot 0 would be picked again by the next
   // hit.
   EXPECT_EQ(mBox->getOwnerEmitter(0).age, 0u);
   // The glass face is at 5 - 0.5 = 4.5, and its normal points back along -y to the muzzle.
   EXPECT_NEAR(mBox->getOwnerEmitter(0).position.y, 4.5f, 1e-3f);
   EXPECT_NEAR(mBox->getOwnerEmitter(0).normal.y, -1.0f, 1e-3f);
}

} // namespace

// An emitter data block can be deleted while an image state refers to it. The state must then let
// go of it, leave the script field blank and carry on without emitting.
TEST_F(ShapeImages, AStateEmitterDeletedWhileMountedLeavesTheStateWithoutOne)
{
   // The image kept its own copy of each state's emitter, which outlived the data block.
   run("datablock NewParticleEmitterDataBlock(Smoke) {};"
       "datablock ShapeBaseImageData(Smoker) { shapeFile = \"art/test/gun.dts\"; stateName[0] = \"Puff\";"
       " stateEmitter[0] = Smoke; stateEmitterTime[0] = 10; };"
       "Box.mountImage(Smoker, 0);");
   ShapeBaseImageData* smoker = image("Smoker");
   ASSERT_NE(smoker, nullptr);
   ASSERT_NE(smoker->state[0].emitter, nullptr);
   // Steps the image first, so the deletion happens while the state with the emitter is running.
   tick(mBox, 2);
   printed("");
   run("Smoke.delete();");
   EXPECT_TRUE(printed("ShapeBaseImageData Smoker: its stateEmitter[0] Smoke was deleted while in use"));
   EXPECT_EQ(smoker->state[0].emitter, nullptr);
   EXPECT_EQ(eval("return Smoker.stateEmitter[0];"), "");
   // The state runs on, and entering it again makes no emitter.
   tick(mBox, 3);
   // Mounting again enters state 0 afresh, the point where a state's emitter would be looked up.
   run("Box.unmountImage(0); Box.mountImage(Smoker, 0);");
   tick(mBox, 3);
   EXPECT_EQ(state(), "Puff");
}

// State-prop data blocks over a real loopback connection and through packets made by hand:
// fixed-point and byte quantisation, fields that are not sent, references resolved by the
// client's preload, and packets that must be refused.
#include "statePropFixture.h"

#include "net/bitStream.h"

#include <array>
#include <cmath>

using namespace propstest;

namespace {

// Blocks made with sent() live on the server, transmit() carries them over the loopback
// connection, and received() finds the client's copy under the same id. Packets that a real server
// would not produce are written by hand with BitStream instead.
class PropNet : public PropTest {
protected:
   void SetUp() override
   {
      PropTest::SetUp();
      connect();
   }
   // Registered into the DataBlockGroup, which is what the server sends.
   template <class T> T* sent(const char* name)
   {
      // The caller fills in the fields after this returns. They are packed when transmit() runs,
      // so everything has to be set before that call.
      auto* db = new T;
      db->assignName(name);
      EXPECT_TRUE(db->assignDataBlockId());
      EXPECT_TRUE(db->registerObject());
      return db;
   }
   template <class T> T* received(const T* block)
   {
      // The result is null both when nothing arrived under this id and when the block that did is
      // of another class.
      return dynamic_cast<T*>(mClient->findReceivedDataBlock(block->getId()));
   }
   void transmit()
   {
      mServer->transmitDataBlocks();
      pump(3);
      // This assertion ends only transmit(), not the test that called it, so tests still check
      // that what they received is not null.
      ASSERT_EQ(mServer->getDataBlocksPending(), 0u);
   }
};

// Packs from into a buffer and unpacks into to; the stream's validity after reading.
bool roundTrip(SimDataBlock& from, SimDataBlock& to)
{
   std::array<std::uint8_t, 2048> buffer{};
   BitStream out(buffer.data(), std::uint32_t(buffer.size()));
   from.packData(&out);
   // The reader is limited to the bytes that were written, so an unpack that asks for more than
   // was packed leaves the stream invalid.
   BitStream in(buffer.data(), out.getBytePosition());
   to.unpackData(&in);
   return in.isValid();
}

TEST_F(PropNet, APropAndItsStateArriveQuantisedAndResolved)
{
   auto* open = sent<StatePropState>("NetOpen");
   open->name = StringTable::insert("open");
   // Set to an empty string on purpose: the packet does not tell it apart from no name, and the
   // client ends up with null.
   open->sequenceName = StringTable::insert("");
   open->firstFrame = 2;
   open->lastFrame = 7;
   open->loop = true;
   open->randomInitialFrame = true;
   open->lifeTime = 500;
   open->lifeTimeVariance = 30;
   // The time scale is sent in 16.16 fixed point. -0.5 is -32768 / 65536 and survives unchanged.
   open->timeScale = -0.5f;
   open->nextStateName = StringTable::insert("shut");
   open->collideWithActors = false; // not sent
   open->removeCollisionInThisState = true;
   auto* slow = sent<StatePropState>("NetSlow");
   slow->name = StringTable::insert("slow");
   // 1.00001 * 65536 is about 65536.66, which is cut down to 65536, so the client receives 1.0.
   slow->timeScale = 1.00001f;
   auto* clank = sent<StatePropAudioEvent>("NetClank");
   clank->stateName = StringTable::insert("open");
   clank->triggerTime = 40;
   auto* context = sent<ContextDatablock>("NetContext");

   auto* prop = sent<StateProp>("NetDoor");
   // The slots are scattered, with gaps between them and 15 the last of the 16 states, to show
   // that each reference keeps its index and that empty slots stay empty.
   prop->states[3] = open;
   prop->states[15] = slow;
   prop->events[9] = clank;
   prop->contexts[2] = context;
   prop->hasRigidBody = true;
   prop->noCollision = true;
   prop->bouncyThreshold = 0.75f;
   prop->bouncyness = 0.3f;
   prop->mountScale = Point3F(0.5f, 2.0f, 1.004f);
   prop->geometryType = StringTable::insert("Capsule");
   prop->collisionSound = StringTable::insert("korub_ep2/thud");
   prop->collisionDecal = StringTable::insert("Scorch");
   prop->collisionDecalColor = ColorF(0.5f, 0.5f, 0.5f, 1.0f);
   // Far beyond what 16.16 can hold, so it has to be limited to 32767 before the conversion or it
   // would overflow.
   prop->substantialImpactThreshold = 1.0e6f;
   prop->overrideCollisionRadius = 1.25f;
   prop->disableBodyAtRest = true; // not sent
   transmit();

   StatePropState* co = received(open);
   StatePropState* cs = received(slow);
   StateProp* cp = received(prop);
   ASSERT_NE(co, nullptr);
   ASSERT_NE(cs, nullptr);
   ASSERT_NE(cp, nullptr);
   // The copy must be an object of its own. Otherwise every comparison below would compare the
   // server's block with itself.
   ASSERT_NE(cp, prop);

   EXPECT_EQ(co->timeScale, -0.5f) << "exact in 16.16";
   EXPECT_EQ(cs->timeScale, std::floor(1.00001f * 65536.0f) / 65536.0f);
   EXPECT_LT(cs->timeScale, 1.00001f);
   EXPECT_STREQ(co->name, "open");
   EXPECT_EQ(co->sequenceName, nullptr) << "an empty name comes back as none";
   EXPECT_EQ(co->firstFrame, 2);
   EXPECT_EQ(co->lastFrame, 7);
   EXPECT_TRUE(co->loop);
   EXPECT_TRUE(co->randomInitialFrame);
   EXPECT_EQ(co->lifeTime, 500);
   EXPECT_EQ(co->lifeTimeVariance, 30);
   EXPECT_STREQ(co->nextStateName, "shut");
   EXPECT_EQ(co->nextStateOnCollision, nullptr);
   EXPECT_TRUE(co->collideWithActors) << "the collision fields stay at their defaults";
   // This was set to true on the server. It is not sent, and false is what a new block starts
   // with.
   EXPECT_FALSE(co->removeCollisionInThisState);

   EXPECT_FALSE(cp->areReferencesPending()) << "the client's preload resolved them";
   EXPECT_EQ(cp->states[3], open) << "ids name the server's blocks in this process";
   EXPECT_EQ(cp->states[15], slow);
   EXPECT_EQ(cp->states[0], nullptr);
   EXPECT_EQ(cp->events[9], clank);
   EXPECT_EQ(cp->contexts[2], context);
   EXPECT_TRUE(cp->hasRigidBody);
   EXPECT_TRUE(cp->noCollision);
   EXPECT_FALSE(cp->saveState);
   EXPECT_EQ(cp->bouncyThreshold, 0.75f);
   EXPECT_EQ(cp->bouncyness, 0.3f);
   EXPECT_NEAR(cp->mountScale.x, 0.5f, 0.005f);
   EXPECT_NEAR(cp->mountScale.y, 2.0f, 0.005f);
   // The scale was 1.004, which rounds to 1.00 in steps of 0.01. The tolerance of half a step also
   // allows for the two other axes.
   EXPECT_NEAR(cp->mountScale.z, 1.0f, 0.005f) << "packed at 0.01";
   EXPECT_STREQ(cp->geometryType, "Capsule");
   EXPECT_STREQ(cp->collisionSound, "korub_ep2/thud");
   EXPECT_STREQ(cp->collisionDecal, "Scorch");
   // Half of 255 is 127.5, and the fraction is dropped, not rounded up.
   EXPECT_EQ(cp->collisionDecalColor.red, 127 / 255.0f) << "in bytes";
   EXPECT_EQ(cp->collisionDecalColor.alpha, 1.0f);
   EXPECT_EQ(cp->substantialImpactThreshold, 32767.0f) << "clamped before conversion";
   EXPECT_EQ(cp->overrideCollisionRadius, 1.25f);
   EXPECT_FALSE(cp->disableBodyAtRest);

   StatePropAudioEvent* cc = received(clank);
   // Its kind is 0, so this also shows that a kind of zero is a real one and not a sign of a
   // missing value.
   ASSERT_NE(cc, nullptr);
   EXPECT_EQ(cc->triggerTime, 40);
   EXPECT_EQ(cc->getKind(), 0u);
}

TEST_F(PropNet, EveryKindArrivesWithItsFields)
{
   everyMs("NetSpark");
   NewParticleEmitterDataBlock* spray = emitterData("NetSpray", "NetSpark");
   // emitterData adopts it; put it back where the server sends from.
   Sim::getDataBlockGroup()->addObject(spray);

   auto* particles = sent<StatePropParticleEvent>("NetParticles");
   particles->emitter = spray;
   particles->nodeName = StringTable::insert("muzzle");
   particles->offset = Point3F(0.5f, -1.25f, 3.0f);
   particles->noOrientation = true;
   particles->cleanUpStatePropParticlesOnStateChange = true;
   // Both direction fields are set to something other than their defaults, so that the checks on
   // the copy can tell that they were left out of the packet.
   particles->useDirection = true; // not sent
   particles->direction = Point3F(0, 0, -1);
   auto* light = sent<StatePropParticleLightEvent>("NetLight");
   light->emitter = spray;
   light->type = 1;
   light->mask = 7168;
   light->noiseFreq = 3.0f;
   light->noiseScale = 0.5f;
   light->lightScale = 7.0f;
   light->stateChangeKill = true;
   auto* shake = sent<StatePropCameraShakeEvent>("NetShake");
   shake->duration = 2.0f;
   shake->frequency = 4.0f;
   shake->amplitude = 0.25f;
   shake->falloff = 3.0f;
   auto* attack = sent<StatePropAttackEvent>("NetAttack");
   attack->attackObjectName = StringTable::insert("Attacks/Slam");
   auto* script = sent<StatePropScriptEvent>("NetScript");
   script->funcName = StringTable::insert("onLid");
   script->userData = StringTable::insert("up");
   auto* quad = sent<StatePropBillboardQuadEvent>("NetQuad");
   quad->nodeName = StringTable::insert("glow");
   quad->textureName = StringTable::insert("art/fx/flare");
   quad->clampZ = true;
   quad->color = ColorI(10, 20, 30, 40);
   quad->overrideColor = true;
   quad->scaleX = 2.0f;
   quad->scaleY = 3.0f;
   quad->offset = 0.5f;
   quad->offsetFromNode = Point3F(1.0f, 0.0f, -2.0f);
   quad->zRotation = 45.0f;
   quad->disableColorFalloff = true;
   auto* trail = sent<StatePropMotionTrailEvent>("NetTrail");
   trail->nodeName0 = StringTable::insert("tip");
   trail->nodeName1 = StringTable::insert("hilt");
   trail->textureName = StringTable::insert("art/fx/trail");
   trail->color = ColorI(1, 2, 3, 4);
   trail->lifetime = 0.5f;
   // The fields shared by all events are set in one place, through the base class, and before
   // transmit() packs them.
   for (StatePropEvent* e :
        std::initializer_list<StatePropEvent*>{particles, light, shake, attack, script, quad, trail}) {
      e->stateName = StringTable::insert("open");
      e->triggerFrame = 2;
   }
   transmit();

   auto* cp = received(particles);
   ASSERT_NE(cp, nullptr);
   EXPECT_EQ(cp->emitter, spray);
   EXPECT_STREQ(cp->nodeName, "muzzle");
   // This offset is compared exactly, as it crosses at full precision. The quad's offsetFromNode
   // is packed in coarser steps and is compared with a tolerance.
   EXPECT_EQ(cp->offset, Point3F(0.5f, -1.25f, 3.0f));
   EXPECT_TRUE(cp->noOrientation);
   EXPECT_TRUE(cp->cleanUpStatePropParticlesOnStateChange);
   EXPECT_FALSE(cp->useDirection);
   EXPECT_EQ(cp->direction, Point3F(0, 0, 0));
   EXPECT_EQ(cp->triggerFrame, 2);
   EXPECT_STREQ(cp->stateName, "open");

   auto* cl = received(light);
   ASSERT_NE(cl, nullptr);
   EXPECT_EQ(cl->emitter, spray);
   EXPECT_EQ(cl->type, 1);
   EXPECT_EQ(cl->mask, 7168);
   EXPECT_EQ(cl->noiseFreq, 3.0f);
   EXPECT_EQ(cl->noiseScale, 0.5f);
   EXPECT_EQ(cl->lightScale, 7.0f);
   EXPECT_TRUE(cl->stateChangeKill);

   auto* cs = received(shake);
   ASSERT_NE(cs, nullptr);
   EXPECT_EQ(cs->duration, 2.0f);
   EXPECT_EQ(cs->frequency, 4.0f);
   EXPECT_EQ(cs->amplitude, 0.25f);
   EXPECT_EQ(cs->falloff, 3.0f);

   ASSERT_NE(received(attack), nullptr);
   EXPECT_STREQ(received(attack)->attackObjectName, "Attacks/Slam");
   ASSERT_NE(received(script), nullptr);
   EXPECT_STREQ(received(script)->funcName, "onLid");
   EXPECT_STREQ(received(script)->userData, "up");

   auto* cq = received(quad);
   ASSERT_NE(cq, nullptr);
   EXPECT_STREQ(cq->nodeName, "glow");
   EXPECT_STREQ(cq->textureName, "art/fx/flare");
   EXPECT_TRUE(cq->clampZ);
   EXPECT_FALSE(cq->clampAll);
   EXPECT_EQ(cq->color, ColorI(10, 20, 30, 40));
   EXPECT_TRUE(cq->overrideColor);
   EXPECT_EQ(cq->scaleX, 2.0f);
   EXPECT_EQ(cq->scaleY, 3.0f);
   EXPECT_EQ(cq->offset, 0.5f);
   EXPECT_NEAR(cq->offsetFromNode.x, 1.0f, 0.005f);
   EXPECT_NEAR(cq->offsetFromNode.z, -2.0f, 0.005f);
   EXPECT_EQ(cq->zRotation, 45.0f);
   EXPECT_FALSE(cq->disableDepthTest);
   EXPECT_TRUE(cq->disableColorFalloff);

   auto* ct = received(trail);
   ASSERT_NE(ct, nullptr);
   EXPECT_STREQ(ct->nodeName0, "tip");
   EXPECT_STREQ(ct->nodeName1, "hilt");
   EXPECT_STREQ(ct->textureName, "art/fx/trail");
   EXPECT_EQ(ct->color, ColorI(1, 2, 3, 4));
   EXPECT_EQ(ct->lifetime, 0.5f);
   // The trail index is not one of the fields set above; a block that has just been received reads
   // -1.
   EXPECT_EQ(ct->getTrailIndex(), -1);
}

// An event packet carries the kind of the class that wrote it, and the reader compares it with its
// own. A mismatch makes the stream invalid, so the fields that follow are not taken for those of
// another class.
TEST_F(PropNet, AKindOtherThanTheClassesOwnRefusesThePacket)
{
   StatePropAudioEvent audio;
   StatePropScriptEvent script;
   EXPECT_FALSE(roundTrip(audio, script));
   StatePropParticleEvent particles;
   StatePropParticleLightEvent light;
   EXPECT_FALSE(roundTrip(particles, light)) << "a subclass is another kind too";
   StatePropEvent plain;
   StatePropEvent plainCopy;
   EXPECT_TRUE(roundTrip(plain, plainCopy));
   // The plain base class has a kind of its own as well, 255, so two plain events can exchange
   // packets.
   EXPECT_EQ(plainCopy.getKind(), 255u);
   StatePropBillboardQuadEvent quad;
   StatePropBillboardQuadEvent quadCopy;
   EXPECT_TRUE(roundTrip(quad, quadCopy));
}

TEST_F(PropNet, TheClientsPreloadReportsReferencesOfTheWrongClassOrGone)
{
   auto* open = new StatePropState;
   open->name = StringTable::insert("open");
   ASSERT_TRUE(open->assignDataBlockId());
   ASSERT_TRUE(adopt(open));
   auto* clank = event<StatePropAudioEvent>("Clank");
   auto* context = new ContextDatablock;
   ASSERT_TRUE(context->assignDataBlockId());
   ASSERT_TRUE(adopt(context));

   // This prop and its copy are local objects that never go through the connection. The blocks
   // they refer to do need ids, because the packet holds ids and not pointers.
   StateProp prop;
   prop.states[0] = open;
   prop.events[4] = clank;
   prop.contexts[1] = context;
   StateProp copy;
   // The name appears in the messages compared below.
   copy.assignName("Copy");
   char reason[256] = "";
   ASSERT_TRUE(roundTrip(prop, copy));
   // Unpacking only stores the ids. They are looked up by preload, so a wrong reference leaves the
   // stream valid and fails later.
   EXPECT_TRUE(copy.areReferencesPending());
   EXPECT_TRUE(copy.preload(false, reason)) << reason;
   EXPECT_FALSE(copy.areReferencesPending());
   EXPECT_EQ(copy.states[0], open);
   EXPECT_EQ(copy.events[4], clank);
   EXPECT_EQ(copy.contexts[1], context);

   // Packets whose reference slots name a block of another class.
   struct Case {
      int slot; // in the 36 ids: states, events, contexts
      SimObjectId id;
      std::string message;
   };
   const std::string wrongState = std::to_string(clank->getId()), wrongOther = std::to_string(open->getId());
   const Case cases[] = {
       {2, clank->getId(), "StateProp:Copy: Failed to find StatePropState datablock with id: " + wrongState + "."},
       {16 + 3, open->getId(), "StateProp:Copy: Failed to find StatePropEvent datablock with id: " + wrongOther + "."},
       {32 + 1, open->getId(), "StateProp:Copy: Failed to find ContextDatablock with id: " + wrongOther + "."},
   };
   for (const Case& c : cases) {
      std::array<std::uint8_t, 512> buffer{};
      BitStream out(buffer.data(), std::uint32_t(buffer.size()));
      // Laid out by hand: an empty string, then the 36 ids. Slot 0 always holds a valid state and
      // the unused slots hold 0 for empty, so the one wrong id is the only thing preload can
      // object to. The fields after the ids are read from the zeros left in the buffer.
      out.writeString("", 255);
      for (int i = 0; i < 36; ++i)
         out.write(i == 0 ? open->getId() : i == c.slot ? c.id : SimObjectId(0));
      BitStream in(buffer.data(), std::uint32_t(buffer.size()));
      copy.unpackData(&in);
      ASSERT_TRUE(in.isValid());
      EXPECT_FALSE(copy.preload(false, reason)) << c.message;
      EXPECT_EQ(std::string(reason), c.message);
   }

   // A context that is gone by the time the client prepares the prop.
   ASSERT_TRUE(roundTrip(prop, copy));
   // The packet was unpacked while the context still existed. Its id is saved now, since the
   // message needs it after the object is gone.
   const SimObjectId gone = context->getId();
   context->deleteObject();
   EXPECT_FALSE(copy.preload(false, reason));
   EXPECT_EQ(std::string(reason),
             "StateProp:Copy: Failed to find ContextDatablock with id: " + std::to_string(gone) + ".");

   // A particle event whose emitter id names a state.
   std::array<std::uint8_t, 512> buffer{};
   BitStream out(buffer.data(), std::uint32_t(buffer.size()));
   // The order is that of an event packet: state name, trigger frame, trigger time, kind, then the
   // particle event's own fields. The kind has to be the right one here, or the packet would be
   // refused before the emitter id is reached.
   out.writeString("open", 255);
   out.write(std::int32_t(-1));
   out.write(std::int32_t(0));
   out.write(std::uint32_t(StatePropEvent::Particle));
   out.writeFlag(false);
   out.write(open->getId());
   BitStream in(buffer.data(), std::uint32_t(buffer.size()));
   StatePropParticleEvent particles;
   particles.assignName("Sparks");
   particles.unpackData(&in);
   // A readable packet with a bad emitter id is no stream error. It comes out in preload, which
   // looks the id up and finds a state.
   ASSERT_TRUE(in.isValid());
   EXPECT_FALSE(particles.preload(false, reason));
   EXPECT_EQ(std::string(reason), "StatePropParticleEvent:Sparks: Failed to find NewParticleEmitterDataBlock "
                                  "datablock with id: " +
                                      wrongOther + ".");
}

} // namespace

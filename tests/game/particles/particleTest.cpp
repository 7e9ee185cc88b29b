// The particle base and the emitter: key lookup, spawning, motion, the emission schedule,
// windows, expiry, the pause, colours, hand-over for deletion and the batch protocol.
#include "particleFixtures.h"

#include "console/stringTable.h"
#include "sim/sceneGraphSeam.h"

#include <cmath>

using namespace particletest;

namespace {

// Checks the piecewise linear lookup shared by number and colour tracks, with its behaviour at
// both ends and at an interval of no width.
TEST_F(ParticleTest, KeysInterpolateInsideAtAndPastTheirTimesAndExtrapolateBelowTheFirst)
{
   auto* d = dataBlock<NewParticleDataBlock>("Keys");
   const float keys[5] = {10, 20, 30, 40, 50};
   struct Case {
      float times[5];
      float t;
      float expected;
   };
   // Inside an interval the result is linear: 0.3 lies halfway from 0.2 to 0.4, giving 15. At 0.1
   // the same line runs backwards, 10 + (0.1 - 0.2) / 0.2 * 10 = 5. Where the first two times are
   // equal that division would be by zero, so the later key, 20, is returned instead.
   const Case cases[] = {
       {{0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, 0.3f, 15.0f},  // inside an interval
       {{0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, 0.4f, 20.0f},  // exactly at a key
       {{0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, 1.5f, 50.0f},  // clamped to 1
       {{0.2f, 0.4f, 0.6f, 0.8f, 0.9f}, 0.95f, 50.0f}, // past the last key
       {{0.2f, 0.4f, 0.6f, 0.8f, 1.0f}, 0.1f, 5.0f},   // below time[0]: the first interval goes on
       {{0.5f, 0.5f, 0.75f, 0.9f, 1.0f}, 0.3f, 20.0f}, // an empty interval takes its later key
   };
   for (const Case& c : cases) {
      std::copy(std::begin(c.times), std::end(c.times), d->time);
      EXPECT_FLOAT_EQ(d->lookupKey(keys, c.t), c.expected) << "t " << c.t;
   }
   // The loop left the last row's times in the block, whose first interval is empty. The first row
   // is put back so that 0.3 is again halfway between the first two colours.
   std::copy(std::begin(cases[0].times), std::end(cases[0].times), d->time);
   d->color[0] = ColorF(0, 0, 0, 0);
   d->color[1] = ColorF(1, 0.5f, 0, 1);
   const ColorF mid = d->lookupColor(0.3f);
   EXPECT_FLOAT_EQ(mid.red, 0.5f);
   EXPECT_FLOAT_EQ(mid.green, 0.25f);
   EXPECT_FLOAT_EQ(mid.alpha, 0.5f);
}

TEST_F(ParticleTest, DefaultsGiveUnitSizeWhiteAndNoSpinAndAnOverrideNeedsAlpha)
{
   auto* d = dataBlock<RecordingData>("Plain");
   auto* e = emitter(emitterData("PlainEmitter", {"Plain"}));
   e->setObjectScale(Point3F(1, 2, 3));
   // addParticle returns the address of the list head, and the new particle stands at that head,
   // hence the dereference.
   NewParticle* p = *e->addParticle(MatrixF(), Point3F(0, 0, 0), d, nullptr);
   // An age above zero makes the getters look past the start of the key tracks. With unit sizes
   // the results equal the emitter's scale 1, 2, 3.
   p->age = 500;
   EXPECT_FLOAT_EQ(p->getSizeX(), 1.0f);
   EXPECT_FLOAT_EQ(p->getSizeY(), 2.0f);
   EXPECT_FLOAT_EQ(p->getSizeZ(), 3.0f);
   EXPECT_EQ(p->getColor(), ColorF(1, 1, 1, 1));
   EXPECT_EQ(p->getSpinRate(), 0.0f);
   // Alpha decides whether the particle's own colour replaces the data block's track. At 0 the red
   // set here is ignored and white from the track is returned.
   p->setColor(ColorF(1, 0, 0, 0));
   EXPECT_EQ(p->getColor(), ColorF(1, 1, 1, 1)) << "alpha 0 does not override";
   p->setColor(ColorF(1, 0, 0, 0.5f));
   EXPECT_EQ(p->getColor(), ColorF(1, 0, 0, 0.5f));
}

TEST_F(ParticleTest, LockScaleToXUsesTheXTrackWhileTheEmitterScaleStillApplies)
{
   auto* d = dataBlock<RecordingData>("Sized");
   // Filling whole tracks makes the looked-up value independent of the particle's age, so exact
   // products can be expected.
   std::fill(std::begin(d->sizeX), std::end(d->sizeX), 2.0f);
   std::fill(std::begin(d->sizeY), std::end(d->sizeY), 5.0f);
   std::fill(std::begin(d->sizeZ), std::end(d->sizeZ), 5.0f);
   d->baseSizeX = 3.0f;
   d->baseSizeY = d->baseSizeZ = 7.0f;
   auto* e = emitter(emitterData("SizedEmitter", {"Sized"}));
   e->setObjectScale(Point3F(1, 2, 4));
   NewParticle* p = *e->addParticle(MatrixF(), Point3F(0, 0, 0), d, nullptr);
   // Size is track times base size times emitter scale: 5 * 7 * 2 = 70 on y. With the lock on, y
   // and z take the x track and base, 2 * 3 = 6, but keep their own scale: 12 and 24.
   EXPECT_FLOAT_EQ(p->getSizeY(), 70.0f);
   d->lockScaleToX = true;
   EXPECT_FLOAT_EQ(p->getSizeX(), 6.0f);
   EXPECT_FLOAT_EQ(p->getSizeY(), 12.0f);
   EXPECT_FLOAT_EQ(p->getSizeZ(), 24.0f);
   // The factor is added to one before it multiplies: 6 * (1 + 0.5) = 9.
   p->sizeFactor = 0.5f;
   EXPECT_FLOAT_EQ(p->getSizeX(), 9.0f);
}

TEST_F(ParticleTest, SpawnUnderObjectScaleDoublesSpeedAndOnlyTheZOffset)
{
   auto* d = dataBlock<RecordingData>("Ejected");
   // Without theta variance the ejection direction has no random turn about the axis, so positions
   // can be predicted.
   d->thetaVariance = 0.0f;
   d->ejectionVelocity = 3.0f;
   auto* e = emitter(emitterData("EjectEmitter", {"Ejected"}));
   e->setObjectScale(Point3F(1, 1, 2));

   d->phi = 0.0f; // straight up the emitter's z axis
   // The emitter stands at x = 5 and the particle starts one unit along z, stretched to 2 by the
   // scale. The ejection speed 3 becomes 6.
   NewParticle* up = *e->addParticle(at(5), Point3F(0, 0, 0), d, nullptr);
   EXPECT_NEAR(up->getPosition().x, 5.0f, 1e-5f);
   EXPECT_NEAR(up->getPosition().z, 2.0f, 1e-5f) << "the offset doubles along z";
   EXPECT_NEAR(up->velocity.z, 6.0f, 1e-5f) << "the speed doubles";

   d->phi = 90.0f; // turned onto the y axis
   d->inheritedVelocityFactor = 0.5f;
   // Turned sideways, the offset stays 1 because the y scale is 1, yet the speed is still 6. The
   // absolute values leave open which way along y the turn points. On x the particle gets 0.5 * 4
   // = 2 from the inherited velocity.
   NewParticle* side = *e->addParticle(MatrixF(), Point3F(4, 0, 0), d, nullptr);
   EXPECT_NEAR(std::fabs(side->getPosition().y), 1.0f, 1e-5f) << "no scale on y";
   EXPECT_NEAR(side->getPosition().z, 0.0f, 1e-5f);
   EXPECT_NEAR(std::fabs(side->velocity.y), 6.0f, 1e-5f);
   EXPECT_NEAR(side->velocity.x, 2.0f, 1e-5f) << "half the inherited velocity";
   // The start velocity is also kept as the base velocity, which advance later uses as the target
   // of drag.
   EXPECT_EQ(side->baseVelocity, side->velocity);
}

TEST_F(ParticleTest, LifetimesSaturateAtTheSixteenBitLimitAndZeroNeverExpires)
{
   auto* d = dataBlock<RecordingData>("Lives");
   auto* e = emitter(emitterData("LivesEmitter", {"Lives"}));
   // Each pair is the data block's 32-bit lifetime and the value the particle keeps in 16 bits.
   // Plain narrowing would turn 65536 into 0, a particle that never expires, and 70000 into 4464.
   const std::pair<std::int32_t, std::uint16_t> cases[] = {{1000, 1000}, {70000, 65535}, {65536, 65535}, {0, 0}};
   for (const auto& [given, kept] : cases) {
      d->lifetime = given;
      NewParticle* p = *e->addParticle(MatrixF(), Point3F(0, 0, 0), d, nullptr);
      EXPECT_EQ(p->lifetime, kept) << given;
      // The age saturates too, instead of wrapping to a small number. A lifetime of 65535 counts
      // as expired at age 65535, so reaching the lifetime is enough. With lifetime 0 the
      // normalised age is fixed at 0, as there is nothing to divide by.
      p->addAge(70000);
      EXPECT_EQ(p->age, 65535);
      EXPECT_EQ(p->isExpired(), kept != 0) << given;
      if (kept == 0) {
         EXPECT_EQ(p->getNormalizedAge(), 0.0f);
      }
   }
}

TEST_F(ParticleTest, AdvanceAppliesDragWindGravityAndTheTangentialForce)
{
   auto* d = dataBlock<RecordingData>("Moving");
   auto* e = emitter(emitterData("MovingEmitter", {"Moving"}));
   NewParticle* p = *e->addParticle(MatrixF(), Point3F(0, 0, 0), d, nullptr);
   // Velocity and base velocity start equal, so the drag term pulls towards the velocity the
   // particle already has and cancels out on x.
   p->velocity = p->baseVelocity = Point3F(1, 0, 0);
   d->drag = 1.0f;
   d->wind = 1.0f;
   d->gravity = 1.0f;
   // The coefficient is the same at each key, so the tangential force does not depend on the age
   // at which it is looked up.
   std::fill(std::begin(d->tangentCoeff), std::end(d->tangentCoeff), 2.0f);
   setWindVelocity(Point3F(0, 1, 0));
   // Half a second of the acceleration worked out below adds 0.5 on y and -4.905 on z. The old
   // velocity had no z part, so a position step taken before the velocity update would leave z at
   // 0.
   p->advance(500);
   // a = target - drag v - wind w + g + k (z x v) = (1,0,0)-(1,0,0)-(0,1,0)+(0,0,-9.81)+2(0,1,0)
   EXPECT_NEAR(p->velocity.x, 1.0f, 1e-5f);
   EXPECT_NEAR(p->velocity.y, 0.5f, 1e-5f);
   EXPECT_NEAR(p->velocity.z, -4.905f, 1e-4f);
   EXPECT_NEAR(p->getPosition().z, -4.905f * 0.5f, 1e-4f) << "moved with the new velocity";
}

TEST_F(ParticleTest, AStepOf250MsEmitsAt100And200AndCarries50WithOrWithoutTheCreationBurst)
{
   // Both rounds expect the same schedule; the creation burst adds one spawn at the start of the
   // trail and must not shift the later ones.
   for (bool burst : {false, true}) {
      // The log is shared by the whole test, so entries from the round before have to go first.
      log.clear();
      auto* d = recording(burst ? "Burst" : "Steady");
      d->emitOnCreation = burst;
      auto* e = emitter(emitterData(burst ? "BurstEmitter" : "SteadyEmitter", {d->getName()}));
      e->emitParticles(false, at(0), Point3F(0, 0, 0), 0, nullptr); // sets the trail's start
      e->emitParticles(true, at(10), Point3F(0, 0, 0), 250, nullptr);
      // Spawn places are interpolated along the path from 0 to 10: 100 of 250 ms gives 4, 200 of
      // 250 gives 8. Each new particle is then advanced by what remains of the step, 150 and 50
      // ms.
      Log expected = {"spawn 4", "advance 150", "spawn 8", "advance 50"};
      if (burst)
         expected.insert(expected.begin(), "spawn 0");
      EXPECT_EQ(log, expected);
      // 50 ms of the period had already passed when the step ended, so the next emission is due in
      // 100 - 50 = 50 ms.
      EXPECT_EQ(e->getNextEmitIn(0), 50u);
      log.clear();
      // In a step of 60 ms the next particle appears at 50 and is advanced by the remaining 10.
      // Both ends of the path are now at 10, so it spawns there.
      e->emitParticles(true, at(10), Point3F(0, 0, 0), 60, nullptr);
      EXPECT_EQ(log, (Log{"spawn 10", "advance 10"})) << "the carried 50 ms come first; no second burst";
   }
}

TEST_F(ParticleTest, PeriodAndCountVariancesFollowTheirFloors)
{
   auto* d = recording("Varied");
   auto* e = emitter(emitterData("VariedEmitter", {"Varied"}));
   d->period = 1;
   d->periodVariance = 50; // a period of -49 or 1 becomes 1 ms, 51 stays
   d->particlesPerPeriod = 1;
   d->particlesPerPeriodVariance = 2;
   // Start values lie outside the possible counts, so the first round replaces both.
   std::size_t least = 1000, most = 0;
   // Period and count are drawn at random, so the extremes are gathered over many rounds. The
   // reset in each round drops the particles and the old schedule, so a count belongs to one
   // round.
   for (int i = 0; i < 40; ++i) {
      e->reset(true);
      e->emitParticles(false, at(0), Point3F(0, 0, 0), 1, nullptr);
      least = std::min(least, e->getParticleCount());
      most = std::max(most, e->getParticleCount());
   }
   EXPECT_EQ(least, 0u) << "a 51 ms period emits nothing in 1 ms";
   EXPECT_EQ(most, 3u) << "1 + up to 2 more";

   d->periodVariance = 0;
   d->particlesPerPeriodVariance = -5; // counts as 0
   // With both variances out of play the result is exact: a period of 1 ms over 3 ms, one particle
   // each time.
   e->reset(true);
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 3, nullptr);
   EXPECT_EQ(e->getParticleCount(), 3u);
}

TEST_F(ParticleTest, SlotsEmitOnlyInsideTheirWindowsAndTheEmitterStopsAfterItsLifetime)
{
   auto* d = recording("Windowed");
   d->period = 1;
   NewParticleEmitterDataBlock* db = emitterData("WindowEmitter", {"Windowed"});
   db->lifetime = 2000;
   // Start is a fraction of the emitter's lifetime: 0.5 * 2000 opens the slot at 1000 ms.
   db->start[0] = 0.5f;
   auto* e = emitter(db);
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 1, nullptr); // elapsed 0: outside, but it counts as emitted
   EXPECT_EQ(e->getParticleCount(), 0u);
   // The steps bring the elapsed time to 999, 1000, 1999, 2000 and 2001 ms. Emission is expected
   // at 1000 and 1999, so the window includes its start and excludes its end.
   const std::pair<float, bool> steps[] = {{0.999f, false}, {0.001f, true}, {0.999f, true}, {0.001f, false},
                                           {0.001f, false}};
   std::uint32_t elapsed = 0;
   for (const auto& [seconds, emits] : steps) {
      e->advanceTime(seconds);
      // The expected clock uses the emitter's own conversion, so both sides add up the same whole
      // milliseconds.
      elapsed += NewParticleEmitter::wholeMs(seconds);
      ASSERT_EQ(e->getElapsed(), elapsed);
      // Counted after the time advance, so particles that expire in it cannot disturb the
      // difference.
      const std::size_t before = e->getParticleCount();
      e->emitParticles(false, at(0), Point3F(0, 0, 0), 1, nullptr);
      EXPECT_EQ(e->getParticleCount() - before, emits ? 1u : 0u) << "elapsed " << elapsed;
   }
   EXPECT_FALSE(e->isFinished()) << "its particles still live";
   // Five seconds exceed the lifetime of 2000 ms, but after the reset nothing has been emitted, so
   // the clock has not started.
   e->reset(true);
   e->advanceTime(5.0f);
   EXPECT_FALSE(e->isFinished()) << "the time advance waits for the first emission";
}

TEST_F(ParticleTest, AParticleThatWouldExpireWithinItsStepIsHandedBackAtOnce)
{
   // The particle is born with 30 ms of the step left. A lifetime of 20 ends inside that rest,
   // while 30 ends exactly with it and is kept, so the comparison is strict.
   for (const auto& [life, stays] : {std::pair{20, false}, std::pair{30, true}}) {
      auto* d = recording(life == 20 ? "Short" : "Exact");
      d->period = 70;
      d->lifetime = life;
      auto* e = emitter(emitterData(life == 20 ? "ShortEmitter" : "ExactEmitter", {d->getName()}));
      e->emitParticles(false, at(0), Point3F(0, 0, 0), 100, nullptr); // one at 70 ms, 30 before the end
      EXPECT_EQ(e->getParticleCount(), stays ? 1u : 0u) << life;
      // A particle that is not kept must go back to its data block, which counts the return;
      // otherwise the pool would lose it.
      EXPECT_EQ(d->released, stays ? 0 : 1);
   }
}

TEST_F(ParticleTest, AgeingExpiresParticlesAndAnEmptyHandedOverEmitterDeletesItselfThroughTheTicks)
{
   // deleteWhenEmpty finds this group by name, so it has to be registered and in place before the
   // hand-over.
   auto* cleanup = new SimGroup;
   ASSERT_TRUE(cleanup->registerObjectWithName("ParticleCleanup"));
   Sim::getRootGroup()->addObject(cleanup);
   auto* d = recording("Aged");
   d->lifetime = 100;
   auto* e = new NewParticleEmitter;
   e->bindDataBlock(emitterData("AgedEmitter", {"Aged"}));
   ASSERT_TRUE(e->registerObject());
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 100, nullptr);
   ASSERT_EQ(e->getParticleCount(), 1u);
   e->deleteWhenEmpty();
   EXPECT_EQ(e->getGroup(), cleanup);
   // The smart pointer becomes null when the object is destroyed, so the test can ask whether the
   // emitter is gone without touching freed memory.
   SimObjectPtr<NewParticleEmitter> watch = e;
   ITickable::advanceTime(std::uint32_t(64)); // 64 ms of age: it lives
   EXPECT_FALSE(watch.isNull());
   EXPECT_EQ(e->getParticleCount(), 1u);
   // The age is now 64 + 64 = 128 ms, past the lifetime of 100. The particle is released here, but
   // the emitter itself is still there, empty.
   ITickable::advanceTime(std::uint32_t(64));
   ASSERT_FALSE(watch.isNull());
   EXPECT_EQ(e->getParticleCount(), 0u);
   EXPECT_EQ(d->released, 1);
   ITickable::advanceTime(std::uint32_t(64)); // the tick queues it, the next advance deletes it
   ITickable::advanceTime(std::uint32_t(64));
   EXPECT_TRUE(watch.isNull());

   // Handed over before it ever emitted: its time advance never runs, so it waits in the group.
   auto* idle = new NewParticleEmitter;
   idle->bindDataBlock(static_cast<NewParticleEmitterDataBlock*>(Sim::findObjectByName(StringTable::insert("AgedEmitter"))));
   ASSERT_TRUE(idle->registerObject());
   idle->deleteWhenEmpty();
   SimObjectPtr<NewParticleEmitter> waiting = idle;
   for (int i = 0; i < 4; ++i)
      ITickable::advanceTime(std::uint32_t(64));
   EXPECT_FALSE(waiting.isNull());
   EXPECT_EQ(idle->getGroup(), cleanup);

   // This emitter is never registered. With the group gone there is nowhere to wait, so the call
   // below destroys it and orphan must not be used afterwards.
   auto* orphan = new NewParticleEmitter;
   SimObjectPtr<NewParticleEmitter> gone = orphan;
   cleanup->deleteObject();
   EXPECT_TRUE(waiting.isNull()) << "it goes with the group";
   orphan->deleteWhenEmpty(); // no "ParticleCleanup": deleted at once
   EXPECT_TRUE(gone.isNull());
}

TEST_F(ParticleTest, ThePauseStopsEmissionAgeingAndMotion)
{
   auto* d = recording("Paused");
   d->lifetime = 50;
   auto* e = emitter(emitterData("PausedEmitter", {"Paused"}));
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 100, nullptr);
   ASSERT_EQ(e->getParticleCount(), 1u);
   log.clear();
   pauseProcessLists(true);
   // This call would emit and the advance would run past the lifetime of 50 ms if the pause were
   // ignored. The empty log shows that no particle was spawned or moved either.
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 100, nullptr);
   e->advanceTime(1.0f);
   EXPECT_TRUE(log.empty());
   EXPECT_EQ(e->getParticleCount(), 1u);
   EXPECT_EQ(e->getElapsed(), 0u);
   resumeProcessLists();
   // 60 ms after resuming the particle is past its 50 ms, so ageing works again.
   e->advanceTime(0.06f);
   EXPECT_EQ(e->getParticleCount(), 0u);
}

TEST_F(ParticleTest, WholeMillisecondsSurviveTheSecondsRoundTrip)
{
   // Fractions are dropped and not rounded: 16.7 ms gives 16. A whole number of milliseconds must
   // still survive float error, so 0.251 s gives 251 and not 250. Negative time counts as 0.
   const std::pair<float, std::uint32_t> cases[] = {
       {0.251f, 251}, {0.0167f, 16}, {0.016f, 16}, {0.001f, 1}, {0.0f, 0}, {-1.0f, 0}, {1.0f / 3.0f, 333}};
   for (const auto& [seconds, ms] : cases)
      EXPECT_EQ(NewParticleEmitter::wholeMs(seconds), ms) << seconds;
}

TEST_F(ParticleTest, ColoursAreCappedAtSixAndEachParticleTakesOne)
{
   recording("Tinted");
   auto* e = emitter(emitterData("TintedEmitter", {"Tinted"}));
   // Six equal colours make the average below independent of which one a particle draws.
   for (int i = 0; i < 6; ++i)
      EXPECT_TRUE(e->addParticleColor(ColorF(0, 0, 1, 1)));
   EXPECT_FALSE(e->addParticleColor(ColorF(1, 0, 0, 1))) << "a seventh colour is refused";
   EXPECT_EQ(e->getColorCount(), 6u);
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 200, nullptr);
   ASSERT_EQ(e->getParticleCount(), 2u);
   EXPECT_EQ(e->getAverageColor(), ColorF(0, 0, 1, 1)) << "alpha averages like the other channels";
   e->reset(true);
   // With no particles there is nothing to divide by, so a fixed opaque black is returned.
   EXPECT_EQ(e->getAverageColor(), ColorF(0, 0, 0, 1)) << "no particles";
}

TEST_F(ParticleTest, WithoutADataBlockNothingIsEmittedAndRegistrationFails)
{
   auto* e = new NewParticleEmitter;
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 500, nullptr);
   EXPECT_EQ(e->getParticleCount(), 0u);
   EXPECT_TRUE(e->isEndless());
   EXPECT_FALSE(e->registerObject());
   EXPECT_EQ(lines(), (std::vector<std::string>{"Particle EmitterData missing!"}));
   // The failed registration did not take or destroy the emitter, so the test still owns it.
   delete e;

   // A data block that hands out nothing adds nothing.
   dataBlock<NewParticleDataBlock>("Abstract");
   auto* idle = emitter(emitterData("IdleEmitter", {"Abstract"}));
   idle->emitParticles(false, at(0), Point3F(0, 0, 0), 500, nullptr);
   EXPECT_EQ(idle->getParticleCount(), 0u);
}

TEST_F(ParticleTest, DestroyingAParticleDataBlockTakesItsParticlesOutOfLiveEmitters)
{
   auto* kept = recording("Kept");
   auto* doomed = recording("Doomed");
   // Both slots emit every 100 ms, so 300 ms gives three particles of each kind.
   auto* e = emitter(emitterData("MixedEmitter", {"Kept", "Doomed"}));
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 300, nullptr);
   ASSERT_EQ(e->getParticleCount(), 6u);
   // Live particles still refer to their data block, so its destruction has to remove them from
   // the emitter's lists: 6 - 3 = 3 remain.
   doomed->deleteObject();
   EXPECT_EQ(e->getParticleCount(), 3u);
   e->advanceTime(0.1f);
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 100, nullptr);
   EXPECT_EQ(e->getParticleCount(), 4u) << "the emptied slot emits no more";
   // Deleting the emitter hands its particles back: the three early ones and the later one make
   // four.
   e->deleteObject();
   EXPECT_EQ(kept->released, 4);
}

TEST_F(ParticleTest, TheBoxFollowsTheParticlesOrTheOverride)
{
   auto* d = recording("Boxed");
   // With phi 0 the particle starts straight up, three units above the emitter.
   d->rho = 3.0f;
   d->phi = 0.0f;
   NewParticleEmitterDataBlock* db = emitterData("BoxedEmitter", {"Boxed"});
   auto* e = emitter(db);
   e->emitParticles(false, at(10), Point3F(0, 0, 0), 100, nullptr);
   // The box is kept relative to the emitter, so its place at 10 does not show. A half unit around
   // the origin is kept as a minimum, and the particle stretches just the upper z side to 3.
   EXPECT_EQ(e->getObjBox().minExtents, Point3F(-0.5f, -0.5f, -0.5f));
   EXPECT_EQ(e->getObjBox().maxExtents, Point3F(0.5f, 0.5f, 3.0f)) << "the particle 3 above, in object space";
   db->boxSizeOverride = 2.0f;
   // The override is picked up by the next emission call, although 1 ms is too short to spawn
   // another particle. The value 2 is measured from the centre to each side.
   e->emitParticles(false, at(10), Point3F(0, 0, 0), 1, nullptr);
   EXPECT_EQ(e->getObjBox().maxExtents, Point3F(2, 2, 2));
}

TEST_F(ParticleTest, BatchesFollowKeyThenAgeAndOpenOneBatchPerKey)
{
   auto* d = recording("Batched");
   d->batchedRendering = true;
   auto* e = emitter(emitterData("BatchedEmitter", {"Batched"}));
   e->emitParticles(false, at(0), Point3F(0, 0, 0), 300, nullptr);
   ASSERT_EQ(e->getParticleCount(), 3u);
   // Key and age pairs are given in list order and deliberately unsorted, so the expected order
   // has to come from the render pass.
   const std::pair<std::uint32_t, std::uint16_t> keyAge[] = {{2, 100}, {1, 50}, {2, 400}};
   int i = 0;
   // The assertion on three particles keeps the index within keyAge. The cast relies on the
   // recording data block having made these particles.
   for (NewParticle* p = e->getBatchedParticles(); p; p = p->next, ++i) {
      static_cast<RecordingParticle*>(p)->key = keyAge[i].first;
      p->age = keyAge[i].second;
   }
   log.clear();
   e->renderForGui();
   // Keys go up, and within a key the older particle is drawn first: 400 before 100. The number
   // after "begin" is how many particles remain to be drawn, 3 and then 2, not the size of the
   // batch. "end" names the last particle drawn.
   EXPECT_EQ(log, (Log{"begin 3 1/50", "render 1/50", "end 1/50", "begin 2 2/400", "render 2/400", "render 2/100",
                       "end 2/100"}));
   EXPECT_EQ(gfxGetDevice().stateDepth, 1) << "the pass leaves the state stack as it found it";

   e->setRenderedByGui(true);
   log.clear();
   e->renderObject(SceneRenderImage{});
   EXPECT_TRUE(log.empty()) << "a GUI-drawn emitter stays out of the scene pass";
}

} // namespace

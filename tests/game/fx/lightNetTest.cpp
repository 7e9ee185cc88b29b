// Lights over a real loopback connection: the ghost's record in the client light manager
// (count on hide and show, colour without alpha), the storm's flash preparation, playback and
// sending, the pause, and particle lights (dark without an emitter, client-local driven
// lights, deferred removal).
#include "fxFixture.h"

#include "game/fx/light.h"

#include <algorithm>

using namespace fxtest;

namespace {

// Places lights on the server, pumps the connection and checks what their ghosts put into the
// client light manager. Most tests build a light with light(), fetch its ghost with ghostLight()
// and then advance one side by hand. Both sides share a process, so record counts are compared
// with a count taken earlier in the same test. Others use lights that are never ghosted, on the
// stack or marked client-local, to check the flash and noise arithmetic without the network.
class LightNet : public FxTest {
protected:
   void SetUp() override
   {
      FxTest::SetUp();
      connect();
   }
   // The fields are written as script text before adopt, so registration and the first update
   // already see them. The type defaults to a plain light.
   template <class T = Light> T* light(std::initializer_list<std::pair<const char*, const char*>> fields = {})
   {
      auto* l = new T;
      for (const auto& [name, value] : fields)
         l->writeField(StringTable::insert(name), nullptr, value);
      EXPECT_TRUE(adopt(l));
      return l;
   }
   // Colours cross in 8 bits and pass through float arithmetic, so they are compared within a
   // tolerance. The exact comparisons elsewhere are for values such as 0 and 1.
   static void expectColor(const ColorF& got, const ColorF& want)
   {
      EXPECT_NEAR(got.red, want.red, 1e-5f);
      EXPECT_NEAR(got.green, want.green, 1e-5f);
      EXPECT_NEAR(got.blue, want.blue, 1e-5f);
      EXPECT_NEAR(got.alpha, want.alpha, 1e-5f);
   }
   // Gives the ghost as the same type as the server light, or null if none arrived, so callers
   // assert before using it.
   template <class T> T* ghostLight(T* server)
   {
      pump(4);
      return ghostOf<T>(server);
   }
};

TEST_F(LightNet, TheGhostRegistersItsRecordAndOnlyRedGreenAndBlueCross)
{
   // The baseline is taken before the light exists, which lets the next count show that the server
   // side adds nothing.
   const std::size_t before = lightCount();
   Light* server = light({{"type", "Spot"}, {"color", "1 0 0 0.3"}, {"spotAngle", "30"}, {"shadowCaster", "1"}});
   // The size of x alone sets the radius: -5 gives a radius of 5 and a ghost scale of (5, 5, 5),
   // while the 2 and the 7 have no effect.
   server->setObjectScale(Point3F(-5, 2, 7));
   server->setWorldPosition(Point3F(1, 2, 3));
   EXPECT_EQ(lightCount(), before) << "a server light keeps no record";
   Light* ghost = ghostLight(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(lightCount(), before + 1);
   EXPECT_TRUE(ghost->isRecordRegistered());

   const LightRecord& r = ghost->getRecord();
   EXPECT_EQ(r.type, std::uint32_t(LightRecord::Spot));
   EXPECT_EQ(r.mask, 0x7cffu);
   EXPECT_EQ(r.color, ColorF(1, 0, 0, 1)) << "alpha is not sent";
   EXPECT_EQ(ghost->getColor(), ColorF(1, 0, 0, 1));
   EXPECT_FLOAT_EQ(r.spotAngle, 30.0f);
   EXPECT_TRUE(r.shadowCaster);
   EXPECT_FLOAT_EQ(r.radius, 5.0f);
   EXPECT_TRUE(ghost->getScale().equal(Point3F(5, 5, 5)));
   EXPECT_TRUE(r.position.equal(Point3F(1, 2, 3)));

   // Out-of-range channels are clamped and the rest is cut to 8 bits: 0.5 x 255 = 127.5 arrives as
   // 127 / 255, 2 as 1 and -1 as 0.
   server->setColor(ColorF(0.5f, 2.0f, -1.0f, 1.0f));
   server->setSpotAngle(-120.0f);
   pump(2);
   expectColor(ghost->getRecord().color, ColorF(127 / 255.0f, 1, 0, 1));
   EXPECT_FLOAT_EQ(ghost->getRecord().spotAngle, 90.0f);

   server->deleteObject();
   pump(2);
   EXPECT_EQ(lightCount(), before) << "the record leaves with the ghost";
}

TEST_F(LightNet, HidingRemovesTheRecordOnceAndShowingAddsItBack)
{
   Light* server = light();
   Light* ghost = ghostLight(server);
   ASSERT_NE(ghost, nullptr);
   const std::size_t shown = lightCount();
   // Each state is applied twice, so a repeat that removed or added the record again would throw
   // the count off by one.
   for (bool hidden : {true, true, false, false}) {
      server->applyHidden(hidden);
      pump(2);
      EXPECT_EQ(ghost->isHidden(), hidden);
      EXPECT_EQ(lightCount(), hidden ? shown - 1 : shown) << "hidden " << hidden;
   }
   // Called on the ghost itself, so its own guard against repeats is tested even if the server
   // sends nothing for an unchanged state.
   ghost->applyHidden(true);
   ghost->applyHidden(true);
   EXPECT_EQ(lightCount(), shown - 1) << "twice changes nothing";
}

TEST_F(LightNet, StormFlashesAreBetweenHalfAndNineTenthsOfASecondWithDarkEnds)
{
   StormLight storm;
   // Length and delay are random, so the limits are checked over many rolls.
   for (int i = 0; i < 200; ++i) {
      storm.prepareFlash();
      const std::uint32_t n = storm.getFlashLength();
      ASSERT_GE(n, 5u);
      ASSERT_LE(n, 9u);
      EXPECT_FLOAT_EQ(storm.getDuration(), float(n) / 10.0f);
      EXPECT_GE(storm.getDelay(), 5.0f);
      EXPECT_LE(storm.getDelay(), 15.0f);
      EXPECT_EQ(storm.getCurve()[0], 0);
      // A flash of length n has n + 1 entries, 0 to n. Both ends are zero so that the light starts
      // and stops dark without a jump.
      EXPECT_EQ(storm.getCurve()[n], 0);
   }
   StormLight other;
   EXPECT_NE(storm.getDelay(), other.getDelay()) << "each storm reseeds the lights' generator";
}

TEST_F(LightNet, TheGhostPlaysTheSentCurveAtTenEntriesASecond)
{
   // With no variance the delay is known to be 1 s. The constructor rolled its own delay before
   // these fields were written, so the flash is prepared again below.
   StormLight* server = light<StormLight>({{"color", "1 0.5 1"}, {"interval", "1"}, {"intervalVariance", "0"}});
   StormLight* ghost = ghostLight(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getRecord().color, ColorF(0, 0, 0, 1)) << "dark between flashes";
   EXPECT_EQ(ghost->getRecord().type, std::uint32_t(LightRecord::Vector));

   // The first update carries every bit, the constructor's flash too: let it end.
   ghost->advanceTime(1.0f);
   ASSERT_EQ(ghost->getDuration(), 0.0f);
   // Count the delay down on the server; the flash goes out with the next update.
   server->prepareFlash();
   const std::uint32_t n = server->getFlashLength();
   // Copied now, because the server prepares its next flash once the delay runs out and its curve
   // then no longer has to match what was sent.
   const std::vector<std::uint8_t> curve(server->getCurve(), server->getCurve() + n + 1);
   server->advanceTime(0.6f);
   pump(2);
   EXPECT_EQ(ghost->getDuration(), 0.0f) << "not sent before the delay ran out";
   // The two steps add up to 1.2 s, past the 1 s delay, so this is the one that releases the
   // flash.
   server->advanceTime(0.6f);
   pump(2);
   ASSERT_EQ(ghost->getFlashLength(), n);
   EXPECT_FLOAT_EQ(ghost->getDuration(), float(n) / 10.0f);
   EXPECT_EQ(std::vector<std::uint8_t>(ghost->getCurve(), ghost->getCurve() + n + 1), curve);
   EXPECT_NE(server->getDelay(), 0.0f) << "the server prepared the next flash";

   // The fixed curve of the example: at 0.15 s halfway between 200 and 100.
   const std::uint8_t example[] = {0, 200, 100, 50, 10, 0};
   ghost->playFlash(5, example);
   // Ten entries a second puts 0.15 s at position 1.5, halfway between 200 and 100: 150 / 255,
   // about 0.588. Green is scaled by its own 127 / 255 as well, about 0.293.
   ghost->advanceTime(0.15f);
   const float v = (200 + 0.5f * (100 - 200)) / 255.0f;
   EXPECT_NEAR(ghost->getRecord().color.red, v, 1e-4f);
   EXPECT_NEAR(ghost->getRecord().color.green, 127 / 255.0f * v, 1e-4f) << "the colour crossed in 8 bits";
   EXPECT_EQ(ghost->getRecord().color.alpha, 1.0f);
   // Brings the time to 0.5 s, the full length of five entries. The duration falls back to 0,
   // which marks the ghost as idle.
   ghost->advanceTime(0.35f);
   EXPECT_EQ(ghost->getRecord().color, ColorF(0, 0, 0, 1)) << "dark at the end";
   EXPECT_EQ(ghost->getDuration(), 0.0f);

   // The longest length the 4 bits carry fits the curve.
   std::uint8_t longest[StormLight::kCurveSize];
   std::fill(std::begin(longest), std::end(longest), std::uint8_t(255));
   // Length 15 reads entries 0 to 15, so the curve needs room for at least 16.
   ghost->playFlash(15, longest);
   // Steps just under a tenth of a second visit each stretch between entries, the last included,
   // and 20 of them reach about 2 s, past the 1.5 s flash.
   for (int i = 0; i < 20; ++i)
      ghost->advanceTime(0.0999f);
   EXPECT_EQ(ghost->getDuration(), 0.0f);
}

TEST_F(LightNet, PausedProcessListsStopTheStormAndTheParticleLight)
{
   everyMs("EveryMs");
   NewParticleEmitterDataBlock* spray = emitterData("Spray", "EveryMs");
   // The storm's delay is watched on the server, while the particle light is watched on its ghost,
   // where the emitter lives.
   StormLight* storm = light<StormLight>();
   ParticleLight* server = light<ParticleLight>({{"emitter", spray->getIdString()}});
   ParticleLight* ghost = ghostLight(server);
   ASSERT_NE(ghost, nullptr);
   ASSERT_NE(ghost->getEmitter(), nullptr);
   const float delay = storm->getDelay();

   pauseProcessLists(true);
   storm->advanceTime(1.0f);
   ghost->advanceTime(0.01f);
   EXPECT_EQ(storm->getDelay(), delay);
   EXPECT_EQ(ghost->getEmitter()->getParticleCount(), 0u);
   resumeProcessLists();
   // The delay is at least 5 s, so one second is simply subtracted and no new flash is rolled that
   // would hide the result.
   storm->advanceTime(1.0f);
   ghost->advanceTime(0.01f);
   EXPECT_FLOAT_EQ(storm->getDelay(), delay - 1.0f);
   EXPECT_EQ(ghost->getEmitter()->getParticleCount(), 10u);
   EXPECT_EQ(server->getEmitter(), nullptr) << "the server light has no emitter";
}

TEST_F(LightNet, AParticleLightWithoutEmitterStaysDarkAndItsSettingsAreClamped)
{
   ParticleLight* server = light<ParticleLight>(
       {{"color", "1 1 1 1"}, {"emitter", ""}, {"noiseScale", "3"}, {"noiseFreq", "-1"}, {"particleColorScale", "-2"}});
   // Out-of-range settings are pulled to the nearest limit when the field is written: 3 becomes 1,
   // and -1 and -2 become 0.
   EXPECT_EQ(server->getNoiseScale(), 1.0f);
   EXPECT_EQ(server->getNoiseFreq(), 0.0f);
   EXPECT_EQ(server->getParticleColorScale(), 0.0f);
   ParticleLight* ghost = ghostLight(server);
   ASSERT_NE(ghost, nullptr);
   EXPECT_EQ(ghost->getEmitter(), nullptr);
   EXPECT_EQ(ghost->getNoiseScale(), 1.0f);
   ghost->advanceTime(0.1f);
   // The light's own colour is white, so black here comes from the missing emitter alone. Such a
   // light also counts as finished, since it has nothing left to play.
   EXPECT_EQ(ghost->getRecord().color, ColorF(0, 0, 0, 1));
   EXPECT_TRUE(ghost->isFinished());
}

TEST_F(LightNet, AClientLocalParticleLightIsDrivenAndGoesAtTheNextTickAdvance)
{
   everyMs("EveryMs");
   NewParticleEmitterDataBlock* spray = emitterData("Spray", "EveryMs");
   const std::size_t before = lightCount();
   // Registered directly instead of through adopt, because the light is deleted by its own queued
   // removal at the end of the test.
   auto* local = new ParticleLight;
   // Must come before registration, which then adds the record on this object itself and keeps it
   // from being ghosted.
   local->setClientLocal(true);
   local->setTickProcessing(false);
   ASSERT_TRUE(local->registerObject());
   EXPECT_FALSE(local->isGhostable());
   EXPECT_EQ(lightCount(), before + 1);
   local->setEmitterDataBlock(spray);
   local->setColor(ColorF(0.2f, 0.2f, 0.2f, 1));
   // Noise and particle share are switched off so that the record shows the plain colour, 0.2 in
   // each channel.
   local->setNoiseScale(0.0f);
   local->setParticleColorScale(0.0f);
   ASSERT_NE(local->getEmitter(), nullptr);

   local->advanceTime(0.01f);
   EXPECT_EQ(local->getEmitter()->getParticleCount(), 0u) << "its own frame advance does not emit";
   // The owner passes in transform and time, so emission happens here: 0.01 s gives 10 particles.
   // If advanceTime emitted too, a driven light would spawn double.
   local->driveUpdate(false, MatrixF(), Point3F(0, 0, 0), 0.01f);
   EXPECT_EQ(local->getEmitter()->getParticleCount(), 10u);
   expectColor(local->getRecord().color, ColorF(0.2f, 0.2f, 0.2f, 1));
   MatrixF moved;
   moved.setPosition(Point3F(3, -4, 5));
   local->driveUpdate(false, moved, Point3F(0, 0, 0), 0.001f);
   EXPECT_EQ(local->getRecord().position, Point3F(3, -4, 5)) << "the light follows what drives it";
   EXPECT_EQ(local->getTransform().getPosition(), Point3F(3, -4, 5));
   EXPECT_FALSE(local->isFinished()) << "an endless emitter";
   local->restart();
   EXPECT_EQ(local->getEmitter()->getParticleCount(), 0u);

   // The watching pointer turns null when the object is deleted, so the check needs no access to
   // the dead light.
   SimObjectPtr<ParticleLight> watch(local);
   local->queueForRemoval();
   // The removal is carried out by the tick advance, so a whole tick's worth of time is needed.
   ITickable::advanceTime(ITickable::kTickMs);
   EXPECT_TRUE(watch.isNull()) << "deleted on the deferred removal";
   EXPECT_EQ(lightCount(), before);
}

TEST_F(LightNet, ParticleLightColourAddsTheNoiseAndTheParticlesShare)
{
   ParticleLight local;
   local.setClientLocal(true);
   local.setColor(ColorF(0.5f, 0.25f, 0.0f, 0.5f));
   local.setNoiseFreq(1.0f);
   local.setNoiseScale(0.5f);
   // Pins sample 0 to 0.4. The following samples are random, so the test reads them back instead
   // of expecting fixed numbers.
   local.reseedNoise(0.4f);
   EXPECT_FLOAT_EQ(local.getNoiseSamples()[0], 0.4f);
   const float s1 = local.getNoiseSamples()[1];
   // At frequency 1, half a second lies midway between samples 0 and 1, and the scale of 0.5
   // halves the result. With s1 = 0.8 that would be 0.6 x 0.5 = 0.3.
   EXPECT_NEAR(local.sampleNoise(0.5f), (0.4f + 0.5f * (s1 - 0.4f)) * 0.5f, 1e-6f);
   // Past the table's end the curve goes on from sample 15.
   const float last = local.getNoiseSamples()[15];
   // Moves the phase from 0.5 to 15.5, past the last sample. The phase restarts at 0 and sample 0
   // takes the old last value, so the brightness does not jump.
   local.sampleNoise(15.0f);
   EXPECT_EQ(local.getNoisePhase(), 0.0f);
   EXPECT_EQ(local.getNoiseSamples()[0], last);

   local.applyColor(1.0f); // no emitter: its own colour times 2, clamped
   // Noise works in proportion to the channel: 0.5 and 0.25 double to 1.0 and 0.5, while blue
   // stays at 0.
   expectColor(local.getRecord().color, ColorF(1.0f, 0.5f, 0.0f, 1.0f));
}

} // namespace

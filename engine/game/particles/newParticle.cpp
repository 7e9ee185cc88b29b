/*
 * Gives particles their start state and motion, and carries the description they are made from
 * between script, server and client. The spawn step draws the random parts once and stores them in
 * the particle; later steps read the data block's keys at the particle's normalised age and add
 * those stored parts. The data block must therefore outlive its particles, and a change to its
 * keys shows at once on live ones. Counts and axes are corrected when script sets them, and the
 * counts again at preload and on arrival from the network. The wind is one value shared by the
 * whole program.
 */
#include "game/particles/newParticle.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "game/particles/particleEmitter.h"
#include "math/mRandom.h"
#include "net/bitStream.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

IMPLEMENT_CO_DATABLOCK_V1(NewParticleDataBlock);

namespace {

Point3F gWindVelocity{0, 0, 0};

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;

// Draws from the shared generator, so adding, removing or reordering calls changes the random
// sequence of everything else that uses it.
float randomUnit()
{
   return MRandomLCG::shared().randF();
}

// Maps 0 to -1, 0.5 to 0 and 1 to 1, for variances that go both ways.
float randomSigned()
{
   return 2.0f * randomUnit() - 1.0f;
}

// An axis too short to have a usable direction is left as it is instead of being divided by nearly
// zero.
void normalizeAxis(Point3F& axis)
{
   if (axis.len() > 0.0001f)
      axis.normalize();
}

// Eight bits a channel are enough for the colour keys and save twelve bytes a key against four
// floats. The channel order must match readColorBytes.
void writeColorBytes(BitStream* stream, const ColorF& colour)
{
   const ColorI c = colour.toColorI();
   stream->write(c.red);
   stream->write(c.green);
   stream->write(c.blue);
   stream->write(c.alpha);
}

ColorF readColorBytes(BitStream* stream)
{
   std::uint8_t c[4] = {};
   for (std::uint8_t& b : c)
      stream->read(&b);
   return ColorF(c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f);
}

} // namespace

const Point3F& getWindVelocity()
{
   return gWindVelocity;
}

void setWindVelocity(const Point3F& wind)
{
   gWindVelocity = wind;
}

ConsoleFunction(setWindVelocity, void, 2, 2, "(\"x y z\")")
{
   Point3F wind{0, 0, 0};
   // Components that do not parse keep their 0, so "5" gives (5, 0, 0) and an unreadable argument
   // stops the wind.
   std::sscanf(argv[1], "%g %g %g", &wind.x, &wind.y, &wind.z);
   setWindVelocity(wind);
}

//------------------------------------------------------------------------------ particle

Point3F NewParticle::emitterScale() const
{
   // A particle without an emitter is drawn at its own size.
   return emitter ? emitter->getScale() : Point3F(1, 1, 1);
}

float NewParticle::getSizeX() const
{
   const float v = dataBlock->sizeXAt(getNormalizedAge());
   // sizeFactor was drawn at the spawn, so a particle stays larger by the same share for its whole
   // life: a track value of 2 with a factor of 0.5 and a scale of 1 gives 3.
   return (v + sizeFactor * v) * emitterScale().x;
}

float NewParticle::getSizeY() const
{
   const float v = dataBlock->sizeYAt(getNormalizedAge());
   return (v + sizeFactor * v) * emitterScale().y;
}

float NewParticle::getSizeZ() const
{
   const float v = dataBlock->sizeZAt(getNormalizedAge());
   return (v + sizeFactor * v) * emitterScale().z;
}

// The base velocity is fixed at the spawn, and the velocity track only scales it; its direction
// can reverse with a negative key but not turn. advance uses the result as an acceleration, not as
// a speed to set.
Point3F NewParticle::getVelocityTarget() const
{
   return baseVelocity * dataBlock->lookupKey(dataBlock->velocity, getNormalizedAge());
}

float NewParticle::getSpinRate() const
{
   // The offset is added after the lookup, so it shifts the entire track and a particle with
   // all-zero spin keys can still turn.
   return dataBlock->lookupKey(dataBlock->spinRate, getNormalizedAge()) + spinOffset;
}

ColorF NewParticle::getColor() const
{
   // Alpha doubles as the switch: an override with alpha above 0 replaces all four channels, and
   // one with alpha 0 means none, so an override cannot make a particle invisible.
   return colorOverride.alpha > 0.0f ? colorOverride : dataBlock->lookupColor(getNormalizedAge());
}

float NewParticle::getTangentCoeff() const
{
   return dataBlock->lookupKey(dataBlock->tangentCoeff, getNormalizedAge());
}

void NewParticle::addAge(std::uint32_t ms)
{
   // Both parts are held to 65535 before the 32-bit sum, which is then at most 131070 and cannot
   // wrap. An age of 65000 plus 1000 ms stops at 65535, so the cast back to 16 bits loses nothing.
   age = std::uint16_t(std::min<std::uint32_t>(kMaxMs, std::uint32_t(age) + std::min(ms, kMaxMs)));
}

// Sets every field that motion and drawing read, so nothing of an earlier life shows in a particle
// taken from a pool. The list links and the emitter are left alone, as they belong to the
// allocation. Kinds that make objects use the last argument; the base ignores it.
void NewParticle::spawn(const MatrixF& m, const Point3F& inherited, NewParticleDataBlock* d, SimSet*)
{
   transform = m;
   // phi and theta vary both ways, rho only outwards: a phi of 90 with a variance of 10 gives 80
   // to 100, while a rho of 1 with a variance of 2 gives 1 to 3.
   const float phiNow = d->phi + d->phiVariance * randomSigned();
   const float thetaNow = d->theta + d->thetaVariance * randomSigned();
   const float rhoNow = d->rho + d->rhoVariance * randomUnit();

   // The direction starts on the emitter's z axis, is tipped about x by phi and then swung about z
   // by theta. The order matters, since turning the z axis about itself first would do nothing.
   // The defaults, phi 90 and theta 0 plus or minus 180, give a full ring around the emitter.
   Point3F dir = m.getColumn(2);
   dir = MatrixF::fromAxisAngle(m.getColumn(0), phiNow * kDegToRad).transformVector(dir);
   dir = MatrixF::fromAxisAngle(m.getColumn(2), thetaNow * kDegToRad).transformVector(dir);
   if (dir.len() > 0.0001f)
      dir.normalize();

   // The emitter is set by allocateParticle before the spawn.
   const Point3F s = emitterScale();
   const Point3F origin = m.getPosition();
   // The scale works on each component, so a scaled emitter turns the sphere of radius rho into an
   // ellipsoid. The rotation copied from the emitter stays, because advance turns the tangent axis
   // with it.
   transform.setPosition(origin + Point3F(dir.x * rhoNow * s.x, dir.y * rhoNow * s.y, dir.z * rhoNow * s.z));

   // Speed is a single number and takes the z scale alone, whichever way the particle leaves.
   const float speed = (d->ejectionVelocity + d->ejectionVelocityVariance * randomUnit()) * s.z;
   velocity = dir * speed + inherited * d->inheritedVelocityFactor;
   // Taken after the inherited share is added, so the velocity track scales that share too.
   baseVelocity = velocity;
   colorOverride = ColorF(0, 0, 0, 0);

   // The extra time is cut to whole milliseconds: 1000 with a variance of 500 and a draw of 0.5
   // gives 1250. A total below 0 is raised to 0, which means that the particle never expires.
   const double extra = std::trunc(double(std::uint32_t(d->lifetimeVariance)) * double(randomUnit()));
   const double life = std::clamp(double(d->lifetime) + extra, 0.0, double(kMaxMs));
   lifetime = std::uint16_t(life);
   age = 0;

   // Rotation is in radians, as the full turn here shows, so the spin rate that updateByType adds
   // is in radians a second.
   rotation = d->randomInitialSpin ? 2.0f * std::numbers::pi_v<float> * randomUnit() : 0.0f;
   sizeFactor = d->sizeVariance * randomUnit();
   spinOffset = d->spinRateVariance * randomSigned();
   dataBlock = d;
}

// Moves the particle without changing its age; the keys are read at the age it has now, and the
// caller ages it through addAge. The velocity is updated before the position, so the step uses the
// new velocity.
void NewParticle::advance(std::uint32_t ms)
{
   const float dt = float(ms) / 1000.0f;
   // Drag pulls against a constant push, so with no other force the velocity settles at the target
   // divided by the drag: a target of 10 with a drag of 2 ends at 5. Without drag a target other
   // than zero keeps accelerating the particle.
   Point3F a = getVelocityTarget() - velocity * dataBlock->drag;
   a -= getWindVelocity() * dataBlock->wind;
   a += Point3F(0, 0, -9.81f * dataBlock->gravity);
   // The force is at right angles to the tangent axis and to the velocity and grows with the
   // speed, so it bends the path. It vanishes when the particle moves along the axis.
   const Point3F tangent = transform.transformVector(dataBlock->tangentAxis);
   a += mCross(tangent, velocity) * getTangentCoeff();
   velocity += a * dt;
   transform.setPosition(transform.getPosition() + velocity * dt);
   // Comes last, so that a kind overriding it finds the new position and velocity.
   updateByType(dt);
}

void NewParticle::updateByType(float seconds)
{
   rotation += getSpinRate() * seconds;
}

//------------------------------------------------------------------------------ data block

NewParticleDataBlock::NewParticleDataBlock() = default;

// Exposes the members to script by name. onStaticModified compares some of these names as text, so
// a renamed field must be renamed there too. groupCountsWarned, batchedRendering and reservedFlag
// are left out on purpose of the script interface.
void NewParticleDataBlock::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("lifetime - ms");
   addField("lifetime", TypeS32, FieldOf(NewParticleDataBlock, lifetime), "Particle lifetime in ms (0: never expires).");
   addField("lifetimeVariance", TypeS32, FieldOf(NewParticleDataBlock, lifetimeVariance), "Up to this many ms more.");
   endGroup("lifetime - ms");
   addGroup("ejection");
   addField("ejectionVelocity", TypeF32, FieldOf(NewParticleDataBlock, ejectionVelocity), "Ejection speed.");
   addField("ejectionVelocityVariance", TypeF32, FieldOf(NewParticleDataBlock, ejectionVelocityVariance),
            "Up to this much faster.");
   addField("period", TypeS32, FieldOf(NewParticleDataBlock, period), "Ms between emissions.");
   addField("periodVariance", TypeS32, FieldOf(NewParticleDataBlock, periodVariance), "Step of the random period change.");
   addField("particlesPerPeriod", TypeS32, FieldOf(NewParticleDataBlock, particlesPerPeriod), "Particles per emission.");
   addField("particlesPerPeriodVariance", TypeS32, FieldOf(NewParticleDataBlock, particlesPerPeriodVariance),
            "Up to this many more per emission.");
   endGroup("ejection");
   addGroup("direction");
   addField("phi", TypeF32, FieldOf(NewParticleDataBlock, phi), "Degrees about the emitter's x axis.");
   addField("phiVariance", TypeF32, FieldOf(NewParticleDataBlock, phiVariance), "Plus or minus this many degrees.");
   addField("theta", TypeF32, FieldOf(NewParticleDataBlock, theta), "Degrees about the emitter's z axis.");
   addField("thetaVariance", TypeF32, FieldOf(NewParticleDataBlock, thetaVariance), "Plus or minus this many degrees.");
   addField("rho", TypeF32, FieldOf(NewParticleDataBlock, rho), "Distance from the emitter along the direction.");
   addField("rhoVariance", TypeF32, FieldOf(NewParticleDataBlock, rhoVariance), "Up to this much further.");
   endGroup("direction");
   addGroup("rotation");
   addField("rotationAxis", TypePoint3F, FieldOf(NewParticleDataBlock, rotationAxis), "Axis props turn about.");
   addField("tangentAxis", TypePoint3F, FieldOf(NewParticleDataBlock, tangentAxis), "Axis of the tangential force.");
   endGroup("rotation");
   addGroup("coefficients");
   addField("gravity", TypeF32, FieldOf(NewParticleDataBlock, gravity), "Gravity multiplier.");
   addField("drag", TypeF32, FieldOf(NewParticleDataBlock, drag), "Drag coefficient.");
   addField("wind", TypeF32, FieldOf(NewParticleDataBlock, wind), "Wind coefficient.");
   endGroup("coefficients");
   addGroup("values over time");
   addField("time", TypeF32, FieldOf(NewParticleDataBlock, time), "Normalised ages of the keys.");
   addField("sizeX", TypeF32, FieldOf(NewParticleDataBlock, sizeX), "Size keys along x.");
   addField("sizeY", TypeF32, FieldOf(NewParticleDataBlock, sizeY), "Size keys along y.");
   addField("sizeZ", TypeF32, FieldOf(NewParticleDataBlock, sizeZ), "Size keys along z.");
   addField("velocity", TypeF32, FieldOf(NewParticleDataBlock, velocity), "Multipliers of the base velocity.");
   addField("spinRate", TypeF32, FieldOf(NewParticleDataBlock, spinRate), "Spin-rate keys.");
   addField("color", TypeColorF, FieldOf(NewParticleDataBlock, color), "Colour keys.");
   addField("tangentCoeff", TypeF32, FieldOf(NewParticleDataBlock, tangentCoeff), "Tangential-force keys.");
   addField("sizeVariance", TypeF32, FieldOf(NewParticleDataBlock, sizeVariance), "Random size factor range.");
   addField("spinRateVariance", TypeF32, FieldOf(NewParticleDataBlock, spinRateVariance), "Random spin offset range.");
   endGroup("values over time");
   addGroup("size");
   addField("baseSizeX", TypeF32, FieldOf(NewParticleDataBlock, baseSizeX), "Base size along x.");
   addField("baseSizeY", TypeF32, FieldOf(NewParticleDataBlock, baseSizeY), "Base size along y.");
   addField("baseSizeZ", TypeF32, FieldOf(NewParticleDataBlock, baseSizeZ), "Base size along z.");
   endGroup("size");
   addGroup("environment");
   addField("inheritedVelocityFactor", TypeF32, FieldOf(NewParticleDataBlock, inheritedVelocityFactor),
            "Share of the emitter's velocity.");
   addField("allowLighting", TypeBool, FieldOf(NewParticleDataBlock, allowLighting), "Kept and sent; unread.");
   endGroup("environment");
   addGroup("toggles");
   addField("randomInitialSpin", TypeBool, FieldOf(NewParticleDataBlock, randomInitialSpin), "Random start rotation.");
   addField("orientOnVelocity", TypeBool, FieldOf(NewParticleDataBlock, orientOnVelocity), "Sprites follow the velocity.");
   addField("emitOnCreation", TypeBool, FieldOf(NewParticleDataBlock, emitOnCreation), "One burst at the first step.");
   addField("lockScaleToX", TypeBool, FieldOf(NewParticleDataBlock, lockScaleToX), "y and z sizes follow x.");
   addField("isLocalSpace", TypeBool, FieldOf(NewParticleDataBlock, isLocalSpace), "Particles live in emitter space.");
   endGroup("toggles");
   addGroup("rendering");
   addField("hasTransparency", TypeBool, FieldOf(NewParticleDataBlock, hasTransparency), "Drawn translucent.");
   endGroup("rendering");
}

// Corrects a value right after script has set it. The axes are brought to unit length because the
// length of tangentAxis would otherwise multiply the tangential force: twice as long, twice as
// strong.
void NewParticleDataBlock::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (!fieldName)
      return;
   if (std::strcmp(fieldName, "rotationAxis") == 0)
      normalizeAxis(rotationAxis);
   else if (std::strcmp(fieldName, "tangentAxis") == 0)
      normalizeAxis(tangentAxis);
   else if (std::strcmp(fieldName, "sizeVariance") == 0 && sizeVariance < 0.0f)
      sizeVariance = 0.0f;
   else if (std::strcmp(fieldName, "particlesPerPeriod") == 0 || std::strcmp(fieldName, "particlesPerPeriodVariance") == 0)
      clampGroupCounts();
}

// The count comes first and the variance gets the room that is left, so their sum stays within the
// cap. Were the cap 100, a count of 80 with a variance of 50 would become 80 and 20.
void NewParticleDataBlock::clampGroupCounts()
{
   constexpr std::int32_t cap = NewParticleEmitter::kMaxParticlesPerGroup;
   const std::int32_t count = std::clamp(particlesPerPeriod, 0, cap);
   const std::int32_t variance = std::clamp(particlesPerPeriodVariance, 0, cap - count);
   // A negative variance beside a valid count is treated as 0 here and causes no warning; the
   // field itself keeps its value.
   if (count == particlesPerPeriod && variance == std::max(particlesPerPeriodVariance, 0))
      return;
   // The message is printed before the fields change, so it can show the old values beside the
   // new. Later corrections still happen, but silently.
   if (!groupCountsWarned)
      Con::printWarning("%s: particlesPerPeriod %d and particlesPerPeriodVariance %d held to %d and %d (at most %d "
                        "particles an emission).",
                        getName() ? getName() : getIdString(), particlesPerPeriod, particlesPerPeriodVariance, count,
                        variance, cap);
   groupCountsWarned = true;
   particlesPerPeriod = count;
   particlesPerPeriodVariance = variance;
}

// Takes the first key from index 1 whose time is not before t and blends it with the one before.
// With the default times, t = 0.3 falls between 0.25 and 0.5, so f is 0.2 and the result is 0.8 of
// key 1 plus 0.2 of key 2. Times must ascend from 0 for t to lie between its two keys; past the
// last time the last key holds.
float NewParticleDataBlock::lookupKey(const float (&keys)[kKeys], float t) const
{
   t = std::clamp(t, 0.0f, 1.0f);
   for (int i = 1; i < kKeys; ++i) {
      if (time[i] >= t) {
         const float span = time[i] - time[i - 1];
         // Written as a negation so that a span that is not a number is caught along with zero and
         // negative ones, before the division.
         if (!(span > 0.0f))
            return keys[i]; // an empty interval takes its later key
         const float f = (t - time[i - 1]) / span;
         return keys[i - 1] * (1.0f - f) + keys[i] * f;
      }
   }
   return keys[kKeys - 1];
}

// Follows the rule of lookupKey on the same times, with one blend factor for all four channels, so
// colour and size keys stay in step.
ColorF NewParticleDataBlock::lookupColor(float t) const
{
   t = std::clamp(t, 0.0f, 1.0f);
   for (int i = 1; i < kKeys; ++i) {
      if (time[i] >= t) {
         const float span = time[i] - time[i - 1];
         if (!(span > 0.0f))
            return color[i];
         const float f = (t - time[i - 1]) / span;
         return color[i - 1] * (1.0f - f) + color[i] * f;
      }
   }
   return color[kKeys - 1];
}

bool NewParticleDataBlock::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   // Catches counts that reached the fields without passing through onStaticModified, before the
   // kind loads its resources.
   clampGroupCounts();
   return loadResources(errorBuffer);
}

// The stream carries no field names, so order, type and number of the values must match unpackData
// exactly; a value added on one side alone shifts everything after it.
void NewParticleDataBlock::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->write(lifetime);
   stream->write(lifetimeVariance);
   stream->write(ejectionVelocity);
   stream->write(ejectionVelocityVariance);
   stream->write(period);
   stream->write(periodVariance);
   stream->write(particlesPerPeriod);
   stream->write(particlesPerPeriodVariance);
   for (float v : {phi, phiVariance, theta, thetaVariance, rho, rhoVariance})
      stream->write(v);
   // The 0.01 is the precision of the compressed form and must be the same in the read.
   stream->writeCompressedPoint(rotationAxis, 0.01f);
   stream->writeCompressedPoint(tangentAxis, 0.01f);
   for (float v : {gravity, drag, wind, sizeVariance, spinRateVariance, baseSizeX, baseSizeY, baseSizeZ,
                   inheritedVelocityFactor})
      stream->write(v);
   // Each flag takes a whole byte. The constant false holds the seventh place, which unpackData
   // reads into reservedFlag. batchedRendering travels although script cannot set it.
   for (bool flag : {allowLighting, randomInitialSpin, orientOnVelocity, emitOnCreation, lockScaleToX,
                     batchedRendering, false, isLocalSpace, hasTransparency})
      stream->write(std::uint8_t(flag ? 1 : 0));
   // Keys go one after another, not track by track: six floats, four colour bytes and one float
   // make 32 bytes a key and 160 for the five.
   for (int i = 0; i < kKeys; ++i) {
      for (float v : {time[i], sizeX[i], sizeY[i], sizeZ[i], velocity[i], spinRate[i]})
         stream->write(v);
      writeColorBytes(stream, color[i]);
      stream->write(tangentCoeff[i]);
   }
}

void NewParticleDataBlock::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   stream->read(&lifetime);
   stream->read(&lifetimeVariance);
   stream->read(&ejectionVelocity);
   stream->read(&ejectionVelocityVariance);
   stream->read(&period);
   stream->read(&periodVariance);
   stream->read(&particlesPerPeriod);
   stream->read(&particlesPerPeriodVariance);
   // Held to the cap as soon as both counts are read, so received values obey the same limit as
   // those set by script.
   clampGroupCounts();
   for (float* v : {&phi, &phiVariance, &theta, &thetaVariance, &rho, &rhoVariance})
      stream->read(v);
   stream->readCompressedPoint(&rotationAxis, 0.01f);
   stream->readCompressedPoint(&tangentAxis, 0.01f);
   for (float* v : {&gravity, &drag, &wind, &sizeVariance, &spinRateVariance, &baseSizeX, &baseSizeY, &baseSizeZ,
                    &inheritedVelocityFactor})
      stream->read(v);
   for (bool* flag : {&allowLighting, &randomInitialSpin, &orientOnVelocity, &emitOnCreation, &lockScaleToX,
                      &batchedRendering, &reservedFlag, &isLocalSpace, &hasTransparency}) {
      // Starts at 0, so a byte that is not delivered counts as false; any value other than 0
      // counts as true.
      std::uint8_t b = 0;
      stream->read(&b);
      *flag = b != 0;
   }
   for (int i = 0; i < kKeys; ++i) {
      for (float* v : {&time[i], &sizeX[i], &sizeY[i], &sizeZ[i], &velocity[i], &spinRate[i]})
         stream->read(v);
      color[i] = readColorBytes(stream);
      stream->read(&tangentCoeff[i]);
   }
}

// Runs the loader of the object's own kind again, without the rest of preload. The returned result
// is not used: a message in the buffer is what marks a failure, which is why the buffer must start
// empty.
ConsoleMethod(NewParticleDataBlock, reload, void, 2, 2, "()")
{
   char errorBuffer[NewParticleDataBlock::kErrorSize] = "";
   object->loadResources(errorBuffer);
   // Passed as an argument and not as the format, so a percent sign in a file name prints as it
   // is.
   if (errorBuffer[0])
      Con::printError("%s", errorBuffer);
}

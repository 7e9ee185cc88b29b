/*
 * Puts lights into the scene and mirrors each one on the client into a record that the client
 * light manager reads. Setters are shared by both sides: on the server they mark mask bits,
 * packUpdate sends the marked fields, and unpackUpdate calls the same setters on the client, where
 * they write the record. StormLight and ParticleLight add their own data through packExtra and
 * unpackExtra and compute the record's colour as time advances, one from a flash curve, the other
 * from noise and an emitter's particles. The record is handed over by address, so it must be
 * unregistered before its light dies.
 */
#include "game/fx/light.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "services/scriptNumbers.h"
#include "dgl/device/gfxDevice.h"
#include "game/fx/fxNet.h"
#include "game/core/processList.h"
#include "net/bitStream.h"
#include "physics/physicsDebugDraw.h"
#include "sim/sceneContainer.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

IMPLEMENT_CO_NETOBJECT_V1(Light);
IMPLEMENT_CO_NETOBJECT_V1(StormLight);
IMPLEMENT_CO_NETOBJECT_V1(ParticleLight);

namespace {

const EnumTable::Value kLightTypes[] = {
   {LightRecord::Point, "Point"}, {LightRecord::Vector, "Vector"}, {LightRecord::Ambient, "Ambient"}, {LightRecord::Spot, "Spot"}};
const EnumTable kLightTypeTable(kLightTypes);

// The combined entries are the bits of the single ones joined: 0x1c00 | 0x6000 is 0x7c00, and
// adding 0xff gives 0x7cff.
const EnumTable::Value kLightMasks[] = {{0xff, "Environment"},
                                        {0x1c00, "Actors"},
                                        {0x6000, "Props"},
                                        {0x7c00, "Actors,Props"},
                                        {0x7cff, "Environment,Actors,Props"}};
const EnumTable kLightMaskTable(kLightMasks);

// Switches the debug spheres on for all lights at once, on top of each light's own mRender.
bool gLightRender = false;

// A null field name matches nothing, so callers need no check of their own.
bool isField(const char* fieldName, const char* name)
{
   return fieldName && std::strcmp(fieldName, name) == 0;
}

ColorF clampedColor(ColorF c)
{
   c.clamp();
   return c;
}

// Cuts fractions off: 0.0167 s gives 16. Negative time and not-a-number fail the first test and
// give 0, and huge values stop at the largest count, because converting a float that does not fit
// is undefined.
std::uint32_t wholeMs(float seconds)
{
   const float ms = seconds * 1000.0f;
   if (!(ms > 0.0f))
      return 0;
   return ms >= 4294967295.0f ? 0xFFFFFFFFu : std::uint32_t(ms);
}

} // namespace

template <class T> void Light::addLightFields()
{
   addEnumField("type", FieldOf(T, mType), kLightTypeTable, "Point, Vector, Ambient or Spot.");
   addEnumField("mask", FieldOf(T, mMask), kLightMaskTable, "Which receivers it lights.");
   addField("color", TypeColorF, FieldOf(T, mColor), "Light colour (0..1).");
   addField("shadowCaster", TypeBool, FieldOf(T, mShadowCaster), "The light casts shadows.");
   addField("spotAngle", TypeF32, FieldOf(T, mSpotAngle), "Cone angle in degrees (at most 90).");
   addField("spotTexture", TypeFilename, FieldOf(T, mSpotTexture), "Texture of a spot light.");
   addField("render", TypeBool, FieldOf(T, mRender), "Draw the light's debug sphere.");
}


//------------------------------------------------------------------------------ Light

Light::Light()
{
   // Scale and record radius start equal, since setObjectScale keeps the radius at the x scale.
   mObjScale.set(20.0f, 20.0f, 20.0f);
   mRecord.radius = 20.0f;
   addTypeMask(kLightTypeBit);
   addCollisionCategory(kLightCategoryBit);
   setGhostable(true);
   setScopeAlways(true);
   mSpotTexture = StringTable::insert("");
}

Light::~Light()
{
   // Covers a light destroyed while its record is still registered; after onRemove this does
   // nothing.
   registerRecord(false);
}

void Light::initPersistFields()
{
   Parent::initPersistFields();
   addLightFields<Light>();
}

// One generator serves storm flashes and particle noise alike, made on the first call. Seeding it
// for one light changes what later draws give the others.
MRandomLCG& Light::random()
{
   static MRandomLCG generator;
   return generator;
}

bool Light::toggleLightRender()
{
   gLightRender = !gLightRender;
   return gLightRender;
}

bool Light::isLightRenderOn()
{
   return gLightRender;
}

// Must be called before the light is added, because onAdd picks the scene from this flag; later
// calls are ignored. Turning it on also stops ghosting, and turning it off does not bring ghosting
// back.
void Light::setClientLocal(bool on)
{
   if (isProperlyAdded())
      return;
   mClientLocal = on;
   if (on)
      setGhostable(false);
}

// Lets each setter mark its field without asking which side it runs on. Client objects and
// client-local lights have nobody to send to, so the call does nothing for them.
void Light::setServerMask(std::uint32_t bits)
{
   if (isServerObject() && !mClientLocal)
      setMaskBits(bits);
}

// The flag makes repeated calls harmless, so hiding, removal and the destructor can each ask for
// the state they need without adding or removing the record twice.
void Light::registerRecord(bool on)
{
   if (on == mRecordRegistered)
      return;
   if (on)
      clientLightManager().addLight(&mRecord);
   else
      clientLightManager().removeLight(&mRecord);
   mRecordRegistered = on;
}

bool Light::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box encloses a sphere of radius 1, and the object scale carries the real radius.
   // renderObject scales its unit sphere in the same way.
   setObjectBox(Box3F(-1, -1, -1, 1, 1, 1));
   updateWorldBox();
   // Fills the record from the fields in one go before the manager can see it.
   if (isClientSide()) {
      mRecord.type = std::uint32_t(mType);
      mRecord.mask = std::uint32_t(mMask);
      mRecord.position = getTransform().getPosition();
      for (int i = 0; i < 3; ++i)
         mRecord.basis[std::size_t(i)] = getTransform().getColumn(i);
      mRecord.shadowCaster = mShadowCaster;
      mRecord.radius = getScale().x;
      // When recordTakesColor() is false the record starts black, and the light shows nothing
      // until a colour is computed for it.
      mRecord.color = recordTakesColor() ? mColor : ColorF(0, 0, 0, 1);
      // A light that arrives hidden stays out of the manager until it is shown.
      if (!isHidden())
         registerRecord(true);
   }
   if (mClientLocal) {
      // Not a ghost, but its place is the client's scene.
      SceneContainers::client().addObject(this);
      SceneGraphs::client().addObjectToScene(this);
   } else {
      enterScene();
   }
   return true;
}

// The record leaves the manager while the light is still whole, and the parent's removal comes
// last.
void Light::onRemove()
{
   leaveScene();
   registerRecord(false);
   removeNow();
   Parent::onRemove();
}

void Light::onDeferredRemove()
{
   deleteObject();
}

// Script has already written the raw field by now. Passing that value through its setter applies
// the clamping, marks the mask bit and updates the record. The transform and scale are passed as
// copies, so the setter does not read from the very member it overwrites.
void Light::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (isField(fieldName, "type"))
      setLightType(mType);
   else if (isField(fieldName, "mask"))
      setLightMask(mMask);
   else if (isField(fieldName, "color"))
      setColor(mColor);
   else if (isField(fieldName, "spotAngle"))
      setSpotAngle(mSpotAngle);
   else if (isField(fieldName, "position") || isField(fieldName, "rotation"))
      setWorldTransform(MatrixF(getTransform()));
   else if (isField(fieldName, "scale"))
      setObjectScale(Point3F(getScale()));
   else if (isField(fieldName, "shadowCaster"))
      setShadowCaster(mShadowCaster);
   else if (isField(fieldName, "spotTexture"))
      setSpotTexture(mSpotTexture);
   else if (isField(fieldName, "render"))
      setRenderEnabled(mRender);
}

void Light::setLightType(std::int32_t type)
{
   mType = type;
   setServerMask(TypeMask);
   if (isClientSide())
      mRecord.type = std::uint32_t(type);
}

void Light::setLightMask(std::int32_t mask)
{
   mMask = mask;
   setServerMask(LightMaskMask);
   if (isClientSide())
      mRecord.mask = std::uint32_t(mask);
}

// Colours are clamped before they are stored, so packUpdate can send each channel as one byte.
void Light::setColor(const ColorF& colour)
{
   mColor = clampedColor(colour);
   setServerMask(ColorMask);
   if (isClientSide())
      mRecord.color = mColor;
}

// The sign is dropped and the angle capped: -30 becomes 30 and 120 becomes 90.
void Light::setSpotAngle(float degrees)
{
   const float a = std::fabs(degrees);
   mSpotAngle = a < kMaxSpotAngle ? a : kMaxSpotAngle; // a value that is no number becomes 90
   setServerMask(SpotAngleMask);
   if (isClientSide())
      mRecord.spotAngle = mSpotAngle;
}

void Light::setShadowCaster(bool on)
{
   mShadowCaster = on;
   setServerMask(ShadowMask);
   if (isClientSide())
      mRecord.shadowCaster = on;
}

void Light::setSpotTexture(const char* name)
{
   mSpotTexture = StringTable::insert(name ? name : "");
   setServerMask(SpotTextureMask);
   if (isClientSide() && mSpotTexture[0])
      mRecord.spotTexture.set(mSpotTexture, MeshTexture, true);
}

void Light::setRenderEnabled(bool on)
{
   mRender = on;
   setServerMask(RenderMask);
}

// The record is read back from getTransform() after the parent has stored the matrix, so both hold
// the same place.
void Light::setWorldTransform(const MatrixF& transform)
{
   Parent::setWorldTransform(transform);
   setServerMask(TransformMask);
   if (isClientSide()) {
      mRecord.position = getTransform().getPosition();
      for (int i = 0; i < 3; ++i)
         mRecord.basis[std::size_t(i)] = getTransform().getColumn(i);
   }
}

// A light is a sphere, so x alone sets all three axes: (-3, 5, 1) becomes (3, 3, 3). A value that
// is not finite gives radius 0.
void Light::setObjectScale(const Point3F& scale)
{
   const float s = std::isfinite(scale.x) ? std::fabs(scale.x) : 0.0f;
   Parent::setObjectScale(Point3F(s, s, s));
   setServerMask(ScaleMask);
   if (isClientSide())
      mRecord.radius = s;
}

void Light::applyHidden(bool hidden)
{
   // Must run before the parent call, which changes the state that isHidden() is compared with.
   // Before the light is added only the state is stored, and onAdd registers the record if it is
   // not hidden.
   if (isClientSide() && hidden != isHidden() && isProperlyAdded())
      registerRecord(!hidden);
   Parent::applyHidden(hidden);
   setServerMask(HiddenMask);
}

void Light::dumpMatrix() const
{
   const auto dump = [](const MatrixF& m) {
      const Point3F x = m.getColumn(0), y = m.getColumn(1), z = m.getColumn(2), t = m.getPosition();
      Con::printMessage("x: [ %.3f, %.3f, %.3f ]", double(x.x), double(x.y), double(x.z));
      Con::printMessage("y: [ %.3f, %.3f, %.3f ]", double(y.x), double(y.y), double(y.z));
      Con::printMessage("z: [ %.3f, %.3f, %.3f ]", double(z.x), double(z.y), double(z.z));
      Con::printMessage("t: [ %.3f, %.3f, %.3f ]", double(t.x), double(t.y), double(t.z));
   };
   Con::printMessage("orig:");
   dump(getTransform());
   // Inverts a copy, so dumping does not move the light.
   MatrixF inverse = getTransform();
   inverse.affineInverse();
   Con::printMessage("invortho:");
   dump(inverse);
}

//------------------------------------------------------------------------------ Light network

std::uint32_t Light::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   // Tells the reader which fields follow; without it the rest of the stream cannot be split up.
   stream->write(mask);
   if (mask & HiddenMask)
      stream->writeFlag(isHidden());
   if (mask & TypeMask)
      stream->writeInt(std::uint32_t(mType) & 0xff, 8);
   if (mask & LightMaskMask)
      stream->write(std::uint32_t(mMask));
   // One byte a channel, so 1.0 goes as 255 and comes back as 1.0. Alpha is not sent; the reader
   // sets it to 1.
   if (mask & ColorMask) {
      stream->writeInt(std::uint32_t(ScriptNumbers::numberToInt32(mColor.red * 255.0f)) & 0xff, 8);
      stream->writeInt(std::uint32_t(ScriptNumbers::numberToInt32(mColor.green * 255.0f)) & 0xff, 8);
      stream->writeInt(std::uint32_t(ScriptNumbers::numberToInt32(mColor.blue * 255.0f)) & 0xff, 8);
   }
   // Fixed point with 16 fraction bits: 45 degrees goes as 2949120.
   if (mask & SpotAngleMask)
      FxNet::writeFixed(stream, mSpotAngle);
   if (mask & TransformMask)
      stream->writeAffineTransform(getTransform());
   // Only x is needed, as setObjectScale keeps the three axes equal.
   if (mask & ScaleMask)
      FxNet::writeFixed(stream, getScale().x);
   if (mask & ShadowMask)
      stream->writeFlag(mShadowCaster);
   if (mask & SpotTextureMask)
      stream->writeString(mSpotTexture, 255);
   if (mask & RenderMask)
      stream->writeFlag(mRender);
   packExtra(mask, stream);
   return 0;
}

// Reads the fields in packUpdate's order and applies them through the virtual setters, so a
// derived light can refuse or redirect a value, as StormLight does with the type.
void Light::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   std::uint32_t mask = 0;
   stream->read(&mask);
   // With no reliable mask there is no telling what follows, so nothing is applied.
   if (!stream->isValid())
      return;
   if (mask & HiddenMask) {
      const bool hidden = stream->readFlag();
      if (stream->isValid())
         applyHidden(hidden);
   }
   if (mask & TypeMask)
      setLightType(std::int32_t(stream->readInt(8)));
   if (mask & LightMaskMask) {
      std::uint32_t m = 0;
      stream->read(&m);
      setLightMask(std::int32_t(m));
   }
   if (mask & ColorMask) {
      const float r = float(stream->readInt(8)) / 255.0f;
      const float g = float(stream->readInt(8)) / 255.0f;
      const float b = float(stream->readInt(8)) / 255.0f;
      setColor(ColorF(r, g, b, 1.0f));
   }
   if (mask & SpotAngleMask)
      setSpotAngle(FxNet::readFixed(stream));
   // A failed read leaves the light where it was. The render transform is set as well, so the
   // drawn place matches the received one at once.
   if (mask & TransformMask) {
      MatrixF m;
      stream->readAffineTransform(&m);
      if (stream->isValid()) {
         setWorldTransform(m);
         setRenderTransform(m);
      }
   }
   if (mask & ScaleMask) {
      const float s = FxNet::readFixed(stream);
      setObjectScale(Point3F(s, s, s));
   }
   if (mask & ShadowMask)
      setShadowCaster(stream->readFlag());
   if (mask & SpotTextureMask) {
      char name[256] = "";
      stream->readString(name, sizeof name);
      if (stream->isValid())
         setSpotTexture(name);
   }
   if (mask & RenderMask)
      setRenderEnabled(stream->readFlag());
   // Skipped after a failed read, so derived lights do not start on a broken stream.
   if (stream->isValid())
      unpackExtra(stream);
}

//------------------------------------------------------------------------------ Light debug drawing

bool Light::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // Stops a second image in the same state and queue. The queue is compared as well, because
   // another queue with the same key needs its own image.
   if (isLastState(stateKey) && mLastQueue == &queue)
      return false;
   setLastState(stateKey);
   mLastQueue = &queue;
   if (!(gLightRender || mRender) || !queue.isObjectVisible(getWorldBox()))
      return false;
   SceneRenderImage image;
   image.object = this;
   image.sortKind = SceneRenderImage::Opaque;
   queue.insertRenderImage(image);
   return false;
}

void Light::renderObject(const SceneRenderImage&)
{
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &getTransform());
   gfxScale(kGfxWorld, getScale().x, getScale().y, getScale().z);
   Physics::drawDebugSphere(1.0f, ColorF(0.5f, 0.5f, 0.5f, 1.0f), false, ColorF(0.75f, 0.75f, 0.75f, 1.0f));
   gfxPopMatrix(kGfxWorld);
}

//------------------------------------------------------------------------------ StormLight

StormLight::StormLight()
{
   // Set here and held by setLightType, so onAdd copies Vector into the record.
   mType = LightRecord::Vector;
   // Every storm draws its own sequence.
   random().setSeed(std::uint32_t(reinterpret_cast<std::uintptr_t>(this)));
   prepareFlash();
}

void StormLight::initPersistFields()
{
   Parent::initPersistFields();
   addField("interval", TypeF32, FieldOf(StormLight, interval), "Mean seconds between flashes.");
   addField("intervalVariance", TypeF32, FieldOf(StormLight, intervalVariance), "Spread of the interval (s).");
}

bool StormLight::onAdd()
{
   return Parent::onAdd();
}

// Ignores its argument, which also covers a type that arrives in an update.
void StormLight::setLightType(std::int32_t)
{
   mType = LightRecord::Vector; // a write of the field is undone
}

// Leaves the record alone, unlike the base setter: mColor is the full flash colour, and
// advanceTime writes it to the record scaled by the curve.
void StormLight::setColor(const ColorF& colour)
{
   mColor = clampedColor(colour);
   setServerMask(ColorMask);
}

// Draws the next delay and flash curve. The delay is the interval moved up or down by a random
// share of the variance: interval 10, variance 4, a draw of 0.5 and a minus sign give 8 seconds.
void StormLight::prepareFlash()
{
   MRandomLCG& r = random();
   const float sign = (r.randI() & 1) ? 1.0f : -1.0f;
   mDelay = interval + intervalVariance * r.randF() * sign;
   // Gives 5..9 steps of a tenth of a second, so a flash lasts 0.5 to 0.9 seconds. The length also
   // has to fit the 4 bits used in packExtra.
   mFlashLength = 5u + std::uint32_t(r.randI()) % 5u;
   mDuration = float(mFlashLength) / 10.0f;
   std::fill(std::begin(mCurve), std::end(mCurve), std::uint8_t(0));
   // The first and last entries stay 0, so the flash rises from dark and falls back to it. Those
   // between are raised by half and capped: 100 becomes 150, and 200 would be 300 but becomes 255.
   for (std::uint32_t i = 1; i < mFlashLength; ++i) {
      const std::uint32_t b = std::uint32_t(r.randI()) & 0xff;
      mCurve[i] = std::uint8_t(std::min<std::uint32_t>(b + b / 2, 255));
   }
}

// Starts a received flash from the beginning, replacing one still running. curve must hold length
// + 1 entries, as both end points are stored.
void StormLight::playFlash(std::uint32_t length, const std::uint8_t* curve)
{
   mFlashLength = std::min<std::uint32_t>(length, kCurveSize - 1);
   std::fill(std::begin(mCurve), std::end(mCurve), std::uint8_t(0));
   std::copy(curve, curve + mFlashLength + 1, mCurve);
   mDuration = float(mFlashLength) / 10.0f;
   mElapsed = 0.0f;
}

void StormLight::advanceTime(float seconds)
{
   if (areProcessListsPaused())
      return;
   if (!isClientSide()) {
      // Stops counting once the delay has run out. The flash bit is then marked on each tick until
      // packExtra sends the flash and prepareFlash draws a new delay.
      if (mDelay > 0.0f)
         mDelay -= seconds;
      if (mDelay <= 0.0f)
         setServerMask(FlashMask);
      return;
   }
   // A duration of 0 means no flash is playing.
   if (mDuration == 0.0f)
      return;
   mElapsed += seconds;
   // Black is written explicitly, since the last step drawn need not have reached the dark end of
   // the curve.
   if (mElapsed >= mDuration) {
      mRecord.color = ColorF(0, 0, 0, 1);
      mDuration = 0.0f;
      return;
   }
   // Ten curve steps a second: at 0.25 s g is 2.5, halfway between entries 2 and 3. If those hold
   // 100 and 200, v is 150 / 255, about 0.59 of the colour.
   const float g = mElapsed * 10.0f;
   // Rounding may put g on the last entry: step from the one before it.
   const std::uint32_t i =
      std::min<std::uint32_t>(std::uint32_t(std::max(g, 0.0f)), mFlashLength > 0 ? mFlashLength - 1 : 0);
   const float a = mCurve[i], b = mCurve[i + 1];
   const float v = (a + (g - float(i)) * (b - a)) / 255.0f;
   mRecord.color = ColorF(mColor.red * v, mColor.green * v, mColor.blue * v, 1.0f);
}

void StormLight::packExtra(std::uint32_t mask, BitStream* stream)
{
   // The mask is sent again because unpackExtra is given only the stream.
   stream->write(mask);
   if (!(mask & FlashMask))
      return;
   stream->writeInt(mFlashLength, 4);
   for (std::uint32_t i = 0; i <= mFlashLength; ++i)
      stream->writeInt(mCurve[i], 8);
   // Runs after the curve is written, as it overwrites that curve with the next one.
   prepareFlash();
}

void StormLight::unpackExtra(BitStream* stream)
{
   std::uint32_t mask = 0;
   stream->read(&mask);
   if (!stream->isValid() || !(mask & FlashMask))
      return;
   // Four bits allow n up to 15, so up to 16 entries are read and kCurveSize must cover them.
   const std::uint32_t n = stream->readInt(4);
   std::uint8_t curve[kCurveSize] = {};
   for (std::uint32_t i = 0; i <= n; ++i)
      curve[i] = std::uint8_t(stream->readInt(8));
   // A curve cut short by a failed read is dropped whole and does not disturb the running flash.
   if (stream->isValid())
      playFlash(n, curve);
}

//------------------------------------------------------------------------------ ParticleLight

ParticleLight::ParticleLight()
{
   mType = LightRecord::Point;
   mColor = ColorF(0, 0, 0, 1);
   mSoundEvent = StringTable::insert("");
}

ParticleLight::~ParticleLight()
{
   stopSound();
   dropEmitter();
}

void ParticleLight::initPersistFields()
{
   Parent::initPersistFields();
   addField("emitter", TypeNewParticleEmitterDataBlockPtr, FieldOf(ParticleLight, mEmitterDataBlock),
            "Data block of the light's emitter.");
   addField("noiseFreq", TypeF32, FieldOf(ParticleLight, mNoiseFreq), "Noise samples a second.");
   addField("noiseScale", TypeF32, FieldOf(ParticleLight, mNoiseScale), "Strength of the noise (0..1).");
   addField("particleColorScale", TypeF32, FieldOf(ParticleLight, mParticleColorScale),
            "Share of the particles' average colour.");
   addField("FMODSoundEvent", TypeString, FieldOf(ParticleLight, mSoundEvent), "FMOD event played at the light.");
}

bool ParticleLight::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // setEmitterDataBlock creates no emitter until the light is added, so a data block set earlier
   // gets its emitter here.
   if (isClientSide() && mEmitterDataBlock && !mEmitter)
      setEmitterDataBlock(mEmitterDataBlock);
   mFieldWatch.refresh();
   return true;
}

void ParticleLight::onRemove()
{
   dropEmitter();
   stopSound();
   Parent::onRemove();
}

void ParticleLight::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (isField(fieldName, "emitter"))
      setEmitterDataBlock(mEmitterDataBlock);
   else if (isField(fieldName, "noiseFreq"))
      setNoiseFreq(mNoiseFreq);
   else if (isField(fieldName, "noiseScale"))
      setNoiseScale(mNoiseScale);
   else if (isField(fieldName, "particleColorScale"))
      setParticleColorScale(mParticleColorScale);
}

void ParticleLight::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   // Clears the field and drops the emitter when the data block goes away, so neither refers to a
   // deleted object.
   if (mFieldWatch.onDeleted(object))
      setEmitterDataBlock(nullptr);
}

void ParticleLight::setLightType(std::int32_t)
{
   mType = LightRecord::Point;
}

// Stores only the base colour. applyColor combines it with noise and particles before anything
// reaches the record.
void ParticleLight::setColor(const ColorF& colour)
{
   mColor = clampedColor(colour);
   setServerMask(ColorMask);
}

void ParticleLight::dropEmitter()
{
   // The member is cleared first, so nothing that runs during the deletion can reach the old
   // emitter through this light.
   NewParticleEmitter* emitter = mEmitter;
   mEmitter = nullptr;
   if (!emitter)
      return;
   // A registered emitter may still have live particles and is left to go once they are gone. One
   // that never registered is deleted directly.
   if (emitter->isProperlyAdded())
      emitter->deleteWhenEmpty();
   else
      delete emitter;
}

// The server only stores and sends the choice. An added client light drops its old emitter, goes
// black until the next applyColor, builds a new emitter and restarts the noise from 0.
void ParticleLight::setEmitterDataBlock(NewParticleEmitterDataBlock* dataBlock)
{
   mEmitterDataBlock = dataBlock;
   mFieldWatch.refresh();
   setServerMask(EmitterMask);
   if (!isClientSide() || !isProperlyAdded())
      return;
   if (mEmitter) {
      dropEmitter();
      mRecord.color = ColorF(0, 0, 0, 1);
   }
   if (dataBlock) {
      NewParticleEmitter* emitter = dataBlock->createEmitter();
      emitter->bindDataBlock(dataBlock);
      emitter->registerObject(); // kept even when it does not register
      mEmitter = emitter;
   }
   reseedNoise(0.0f);
   mNoisePhase = 0.0f;
}

// Written as a test for above zero, so negative values and not-a-number both become 0.
void ParticleLight::setNoiseFreq(float value)
{
   mNoiseFreq = value > 0.0f ? value : 0.0f;
   setServerMask(NoiseFreqMask);
}

void ParticleLight::setNoiseScale(float value)
{
   // Held in 0..1: 1.7 becomes 1, while negative values and not-a-number become 0.
   mNoiseScale = value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f;
   setServerMask(NoiseScaleMask);
}

void ParticleLight::setParticleColorScale(float value)
{
   mParticleColorScale = value > 0.0f ? value : 0.0f;
   setServerMask(ColorScaleMask);
}

// Keeps the first sample for the caller to choose, so a new set can continue where the old one
// ended.
void ParticleLight::reseedNoise(float first)
{
   mNoise[0] = first;
   for (int i = 1; i < kNoiseSamples; ++i)
      mNoise[i] = random().randF();
}

// Walks through the samples and blends neighbours. At 10 samples a second, 0.05 s moves the phase
// from 0 to 0.5; between samples 0.2 and 0.6 that gives 0.4, and a scale of 0.5 makes it 0.2.
float ParticleLight::sampleNoise(float seconds)
{
   mNoisePhase += mNoiseFreq * seconds;
   // At the end of the table the last sample becomes the first of a new set, so the brightness
   // does not jump. A phase that is not a number lands here too and is reset.
   if (!(mNoisePhase < float(kNoiseSamples - 1))) {
      reseedNoise(mNoise[kNoiseSamples - 1]);
      mNoisePhase = 0.0f;
   }
   const int i = std::clamp(int(mNoisePhase), 0, kNoiseSamples - 2);
   return (mNoise[i] + (mNoisePhase - float(i)) * (mNoise[i + 1] - mNoise[i])) * mNoiseScale;
}

void ParticleLight::applyColor(float noise)
{
   ColorF c = mColor * (1.0f + noise);
   if (NewParticleEmitter* emitter = mEmitter)
      c += emitter->getAverageColor() * mParticleColorScale;
   mRecord.color = clampedColor(c);
}

void ParticleLight::advanceTime(float seconds)
{
   if (areProcessListsPaused())
      return;
   NewParticleEmitter* emitter = mEmitter;
   if (isGhost() && getServerObject() && emitter && !isHidden()) {
      emitter->emitParticles(true, getTransform(), getLinearVelocity(), wholeMs(seconds), nullptr);
      applyColor(sampleNoise(seconds));
   }
   // Starts the event once. The flag is set whatever handle comes back, so a start that fails is
   // not tried again on each tick; stopSound clears it.
   if (mSoundEvent && mSoundEvent[0] && !mSoundPlaying) {
      mSound = gFMODEventManager.playEventAtTransform(mSoundEvent, getTransform().m);
      mSoundPlaying = true;
   }
}

// Does the emitting and colouring of advanceTime with a transform and velocity supplied by the
// caller, and moves the light there first.
void ParticleLight::driveUpdate(bool interpolate, const MatrixF& transform, const Point3F& velocity, float seconds)
{
   NewParticleEmitter* emitter = mEmitter;
   if (!isClientSide() || !emitter || isHidden())
      return;
   setWorldTransform(transform);
   emitter->emitParticles(interpolate, transform, velocity, wholeMs(seconds), nullptr);
   // Noise is held at 0 or above, so it can brighten the base colour but not dim it.
   applyColor(std::max(sampleNoise(seconds), 0.0f));
}

// The sound is only stopped here; the next advanceTime that is not paused starts it again.
void ParticleLight::restart()
{
   if (NewParticleEmitter* emitter = mEmitter; emitter && isClientSide())
      emitter->reset(true);
   stopSound();
}

// With an emitter on the client, the emitter decides. Otherwise there is nothing to wait for, so
// the call stops the sound and reports true.
bool ParticleLight::isFinished()
{
   if (NewParticleEmitter* emitter = mEmitter; emitter && isClientSide())
      return emitter->isFinished();
   stopSound();
   return true;
}

void ParticleLight::stopSound()
{
   if (mSoundPlaying)
      gFMODEventManager.stopEvent(mSound);
   mSound = {};
   mSoundPlaying = false;
}

void ParticleLight::packExtra(std::uint32_t mask, BitStream* stream)
{
   stream->write(mask);
   // The emitter travels as the id of its data block, with 0 for none.
   if (mask & EmitterMask)
      stream->write(std::uint32_t(mEmitterDataBlock ? mEmitterDataBlock->getId() : 0));
   if (mask & NoiseFreqMask)
      FxNet::writeFixed(stream, mNoiseFreq);
   if (mask & NoiseScaleMask)
      FxNet::writeFixed(stream, mNoiseScale);
   if (mask & ColorScaleMask)
      FxNet::writeFixed(stream, mParticleColorScale);
   // Light::packUpdate has already sent this flag; the second copy has to be read in unpackExtra
   // to keep the stream in step.
   if (mask & HiddenMask)
      stream->writeFlag(isHidden());
}

void ParticleLight::unpackExtra(BitStream* stream)
{
   std::uint32_t mask = 0;
   stream->read(&mask);
   if (!stream->isValid())
      return;
   if (mask & EmitterMask) {
      std::uint32_t id = 0;
      stream->read(&id);
      // A lookup that yields null or an object of another class ends as a null data block, which
      // removes the current emitter.
      if (stream->isValid())
         setEmitterDataBlock(dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObjectById(id)));
   }
   if (mask & NoiseFreqMask)
      setNoiseFreq(FxNet::readFixed(stream));
   if (mask & NoiseScaleMask)
      setNoiseScale(FxNet::readFixed(stream));
   if (mask & ColorScaleMask)
      setParticleColorScale(FxNet::readFixed(stream));
   if (mask & HiddenMask) {
      const bool hidden = stream->readFlag();
      if (stream->isValid())
         applyHidden(hidden);
   }
}

//------------------------------------------------------------------------------ script

ConsoleFunction(toggleLightRender, bool, 0, 0, "")
{
   return Light::toggleLightRender();
}

ConsoleMethod(Light, setHidden, void, 3, 3, "")
{
   // argv[0] and argv[1] are the method name and the object, so the script's own argument is
   // argv[2]. Going through applyHidden updates the record and marks the change for clients.
   object->applyHidden(Con::readBool(argv[2]));
}

ConsoleMethod(Light, dumpMtx, void, 2, 2, "")
{
   object->dumpMatrix();
}

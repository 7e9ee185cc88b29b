/*
 * Simulates rain or snow on the client ghost and replicates its settings from the server object.
 * The ghost loads textures in onNewDataBlock and builds its drops in onAdd; after that processTick
 * advances a running storm first and moves the drops second, so a changed drop count holds for
 * that same tick. Moving a drop may re-place it in the box around the eye, which needs a new ray
 * from stopDrop, or may land it, which starts a splash. Splashes are indices into mDrops, so code
 * that shrinks mDrops must purge them first. Between ticks interpolateTick derives render
 * positions without touching the tick state.
 */
#include "game/fx/precipitation.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "game/fx/fxNet.h"
#include "game/core/gameConnection.h"
#include "game/particles/newParticle.h"
#include "game/shapeBase/shapeBase.h"
#include "net/bitStream.h"
#include "physics/physicsWorld.h"
#include "sim/sceneObject.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>

IMPLEMENT_CO_DATABLOCK_V1(PrecipitationData);
IMPLEMENT_CO_NETOBJECT_V1(Precipitation);
ConsoleDataBlockType(TypePrecipitationDataPtr, PrecipitationData)

namespace {

// The ray starts this far back along the drop's path, so a roof above a drop is found as well as
// the ground below it.
constexpr float kRayBehind = 500.0f;
constexpr float kRayAhead = 100.0f;
constexpr float kWorldExtent = 1000000.0f;

// Uniform in [0, 1], from the C runtime generator.
float crand()
{
   return float(std::rand()) / float(RAND_MAX);
}

bool isSet(StringTableEntry name)
{
   return name && name[0];
}

// The camera or, without one, the controlled object of the client's connection.
class ConnectionView final : public PrecipitationView {
public:
   bool getView(MatrixF& eye, float& fovDegrees, Point3F& velocity) const override
   {
      GameConnection* conn = GameConnection::getConnectionToServer();
      if (!conn)
         return false;
      // A camera object that is not a ShapeBase is passed over just like a missing one.
      auto* viewer = dynamic_cast<ShapeBase*>(conn->getCameraObject());
      if (!viewer)
         viewer = dynamic_cast<ShapeBase*>(conn->getControlObject());
      if (!viewer)
         return false;
      viewer->computeEyeTransform(&eye);
      fovDegrees = viewer->getCurrentFov();
      velocity = viewer->getLinearVelocity();
      return true;
   }
};

// Not owned: install stores the bare pointer, so the view must outlive its installation.
const PrecipitationView* gInstalledView = nullptr;

// Moves value by whole steps until it lies within [low, high]; the steps are counted, not
// walked, so a far camera jump costs one division.
float wrapInto(float value, float low, float high, float step)
{
   // Example: 250 in -100..100 with step 200 takes ceil(150 / 200) = 1 step and gives 50. The step
   // must be above 0 and match the range's width; a larger one could jump past the opposite edge.
   if (value < low)
      value += step * std::ceil((low - value) / step);
   else if (value > high)
      value -= step * std::ceil((value - high) / step);
   return value;
}

} // namespace

const PrecipitationView& PrecipitationView::current()
{
   static const ConnectionView connectionView;
   return gInstalledView ? *gInstalledView : connectionView;
}

void PrecipitationView::install(const PrecipitationView* view)
{
   gInstalledView = view;
}

//------------------------------------------------------------------------------ data block

PrecipitationData::PrecipitationData()
{
   dropTexture = StringTable::insert("");
   splashTexture = StringTable::insert("");
}

void PrecipitationData::initPersistFields()
{
   Parent::initPersistFields();
   addField("dropTexture", TypeFilename, FieldOf(PrecipitationData, dropTexture), "Texture of the drops (4 x 4 cells).");
   addField("splashTexture", TypeFilename, FieldOf(PrecipitationData, splashTexture),
            "Texture of the splashes (2 x 2 frames).");
   addField("dropSize", TypeF32, FieldOf(PrecipitationData, dropSize), "Half size of a drop quad.");
   addField("splashSize", TypeF32, FieldOf(PrecipitationData, splashSize), "Half size of a splash quad.");
   addField("splashMS", TypeS32, FieldOf(PrecipitationData, splashMS), "Milliseconds a splash lasts.");
   addField("useTrueBillboards", TypeBool, FieldOf(PrecipitationData, useTrueBillboards),
            "Drops face the camera instead of turning along their path.");
}

void PrecipitationData::packData(BitStream* stream)
{
   // The stream carries no field names, so unpackData must read the same fields in the same order.
   Parent::packData(stream);
   stream->writeString(dropTexture, 255);
   stream->writeString(splashTexture, 255);
   stream->write(dropSize);
   stream->write(splashSize);
   stream->write(splashMS);
   stream->writeFlag(useTrueBillboards);
}

void PrecipitationData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   dropTexture = FxNet::readName(stream);
   splashTexture = FxNet::readName(stream);
   stream->read(&dropSize);
   stream->read(&splashSize);
   stream->read(&splashMS);
   useTrueBillboards = stream->readFlag();
}

//------------------------------------------------------------------------------ object

Precipitation::Precipitation()
{
   addTypeMask(kPrecipitationTypeBit);
   setGhostable(true);
   // The drops surround whichever camera is looking, so the object matters to a client at any
   // distance.
   setScopeAlways(true);
   setPhysicsEnabled(false);
}

Precipitation::~Precipitation() = default;

void Precipitation::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Movement");
   addField("minSpeed", TypeF32, FieldOf(Precipitation, minSpeed), "Slowest fall a tick.");
   addField("maxSpeed", TypeF32, FieldOf(Precipitation, maxSpeed), "Fastest fall a tick.");
   addField("minMass", TypeF32, FieldOf(Precipitation, minMass), "Lightest drop (wind moves it most).");
   addField("maxMass", TypeF32, FieldOf(Precipitation, maxMass), "Heaviest drop.");
   endGroup("Movement");
   addGroup("Turbulence");
   addField("maxTurbulence", TypeF32, FieldOf(Precipitation, maxTurbulence), "Reach of the sideways sway.");
   addField("turbulenceSpeed", TypeF32, FieldOf(Precipitation, turbulenceSpeed), "Radians of sway a tick.");
   addField("rotateWithCamVel", TypeBool, FieldOf(Precipitation, rotateWithCamVel),
            "Drops lean against the camera's motion.");
   addField("useTurbulence", TypeBool, FieldOf(Precipitation, useTurbulence), "Drops sway.");
   endGroup("Turbulence");
   addField("numDrops", TypeS32, FieldOf(Precipitation, numDrops), "Drops at full strength.");
   addField("boxWidth", TypeF32, FieldOf(Precipitation, boxWidth), "Width of the box around the camera.");
   addField("boxHeight", TypeF32, FieldOf(Precipitation, boxHeight), "Height of the box around the camera.");
   addField("doCollision", TypeBool, FieldOf(Precipitation, doCollision), "Stop drops at the world.");
}

bool Precipitation::onNewDataBlock(GameBaseData* dataBlock)
{
   // The type is checked before the parent sees the block, so a block of another class is refused
   // with mPrecipitationData unchanged.
   auto* data = dynamic_cast<PrecipitationData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(dataBlock))
      return false;
   mPrecipitationData = data;
   if (isGhost())
      loadTextures();
   scriptOnNewDataBlock();
   return true;
}

bool Precipitation::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The data block (and, on the ghost, its textures) came through onNewDataBlock already.
   if (isGhost())
      rebuildDrops();
   // The huge box keeps the object present wherever the camera goes; the space the drops really
   // fill is mDropBox, which tickDrops sets.
   setObjectBox(Box3F(-kWorldExtent, -kWorldExtent, -kWorldExtent, kWorldExtent, kWorldExtent, kWorldExtent));
   setGlobalBounds(true);
   updateWorldBox();
   enterScene();
   return true;
}

void Precipitation::onRemove()
{
   leaveScene();
   Parent::onRemove();
   mSplashes.clear();
   mDrops.clear();
}

void Precipitation::onInspectApplied()
{
   Parent::onInspectApplied();
   setMaskBits(DataMask);
   if (isGhost())
      rebuildDrops();
}

void Precipitation::loadTextures()
{
   // Released before the null check, so that losing the data block leaves no old textures behind.
   mDropTexture.release();
   mSplashTexture.release();
   if (!mPrecipitationData)
      return;
   if (isSet(mPrecipitationData->dropTexture))
      mDropTexture.initByName(mPrecipitationData->dropTexture, MeshTexture, false);
   if (isSet(mPrecipitationData->splashTexture))
      mSplashTexture.initByName(mPrecipitationData->splashTexture, MeshTexture, false);
}

//------------------------------------------------------------------------------ amount

std::int32_t Precipitation::computeDropCount()
{
   const char* text = Con::getVariable("$pref::precipitationDensity");
   // An unset or empty preference counts as full density, while text that is not a number reads as
   // 0 and gives no drops.
   const double density = text && text[0] ? std::atof(text) : 1.0;
   // Computed in double, so a huge product is caught by the range check instead of overflowing an
   // integer. 5000 drops at 0.5 and density 1 give 2500.
   const double wanted = std::trunc(double(numDrops) * double(mPercentage) * density);
   // Written so that a value that is not a number is cut too.
   const bool inRange = wanted >= 0.0 && wanted <= double(kMaxDrops);
   if (!inRange && !mCountWasCut)
      Con::printWarning("Precipitation: %g drops asked for, kept within 0 and %d", wanted, kMaxDrops);
   // A running storm recounts on each tick; remembering the cut limits the warning to once until
   // the count is back in range.
   mCountWasCut = !inRange;
   if (!inRange)
      return wanted > double(kMaxDrops) ? kMaxDrops : 0;
   return std::int32_t(wanted);
}

void Precipitation::rebuildDrops()
{
   const std::size_t count = std::size_t(computeDropCount());
   if (count < mDrops.size()) {
      // Must come before the resize: a splash index past the new end would make updateSplashes
      // read outside mDrops.
      std::erase_if(mSplashes, [count](std::uint32_t i) { return i >= count; });
      mDrops.resize(count);
      return;
   }
   // Existing drops are kept as they are, so changed speeds or masses reach them only when they
   // are next re-placed.
   mDrops.reserve(count);
   while (mDrops.size() < count) {
      Drop& drop = mDrops.emplace_back();
      // New drops are spread around the world origin. The next tickDrops wraps them into the box
      // at the camera and casts their rays again.
      makeDrop(drop, true);
      stopDrop(drop);
   }
}

void Precipitation::setPercentage(float percentage)
{
   // On a ghost this changes the number alone; the drops follow at the next rebuildDrops.
   mPercentage = percentage;
   if (!isGhost())
      setMaskBits(PercentageMask);
}

void Precipitation::modifyStorm(float percentage, std::uint32_t ms)
{
   mStormEndPercentage = std::clamp(percentage, 0.0f, 1.0f);
   mStormDuration = ms;
   // The server only records the storm for packUpdate. On the ghost, unpackUpdate calls this same
   // method and the fade starts there.
   if (!isGhost()) {
      mStormPending = true;
      setMaskBits(StormMask);
      return;
   }
   mStormInProgress = true;
   mStormStart = Sim::getCurrentTime();
   // Starting from the current amount lets a new storm take over from an unfinished one without a
   // jump.
   mStormStartPercentage = mPercentage;
}

void Precipitation::updateStorm(std::uint32_t now)
{
   if (!mStormInProgress)
      return;
   // A duration of 0 goes straight to the end value and avoids the division. Example: from 1.0 to
   // 0.2 over 4000 ms, after 1000 ms t is 0.25 and the amount 0.8.
   const float t = mStormDuration == 0 ? 1.0f : float(now - mStormStart) / float(mStormDuration);
   if (t >= 1.0f) {
      mPercentage = mStormEndPercentage;
      mStormInProgress = false;
   } else {
      mPercentage = (1.0f - t) * mStormStartPercentage + t * mStormEndPercentage;
   }
   rebuildDrops();
}

//------------------------------------------------------------------------------ drops

void Precipitation::makeDrop(Drop& drop, bool placeHeight) const
{
   // Positions are offsets from a box centre at zero, which the caller moves to the real box. With
   // placeHeight false z is left alone, so a drop that fell out keeps its height for the wrap.
   drop.fallSpeed = minSpeed + crand() * (maxSpeed - minSpeed);
   drop.position.x = crand() * boxWidth - boxWidth / 2.0f;
   drop.position.y = crand() * boxWidth - boxWidth / 2.0f;
   if (placeHeight)
      drop.position.z = crand() * boxHeight - boxHeight / 2.0f;
   drop.renderPosition = drop.position;
   drop.valid = true;
   // The texture has 4 x 4 cells, so the index is 0 to 15. The factor 15.5 keeps a crand() of 1 at
   // 15, and cell 15 comes up about half as often as the others.
   drop.cell = std::min(std::uint32_t(crand() * 15.5f), 15u);
   drop.phase = crand() * 2.0f * std::numbers::pi_v<float>;
   // Wind and sway are divided by the mass, so it must stay above 0.
   drop.mass = std::max(minMass + crand() * (maxMass - minMass), kMinMass);
}

Point3F Precipitation::dropVelocity(const Drop& drop) const
{
   // Movement in one tick, the same step tickDrops applies. A wind of 3 moves a drop of mass 0.75
   // by 4 units.
   Point3F v = getWindVelocity() / drop.mass;
   v.z -= drop.fallSpeed;
   return v;
}

void Precipitation::stopDrop(Drop& drop) const
{
   drop.valid = true;
   // The old hit is cleared first. Without a new one the surface counts as lying at kNoHitZ, so a
   // drop falling below that height still ends.
   drop.hitPosition.set(0, 0, kNoHitZ);
   drop.hitType = 0;
   if (!doCollision)
      return;
   Point3F direction = dropVelocity(drop);
   const float length = direction.len();
   if (!(length > 0.0f))
      return; // a drop that does not move meets nothing
   direction /= length;
   Physics::PhysicsRayHit hit;
   // A drop falling straight down at z 50 casts from z 550 to z -50.
   if (Physics::odeCastRay(hit, drop.position - direction * kRayBehind, drop.position + direction * kRayAhead,
                           kRayMask, nullptr)) {
      drop.hitPosition = hit.position;
      if (const auto* object = dynamic_cast<const SceneObject*>(hit.object))
         drop.hitType = object->getType();
   }
   // A hit at or above the drop means it is under cover, so it stays hidden: at z 50, a roof at 80
   // hides it and ground at 10 does not.
   drop.valid = drop.hitPosition.z < drop.position.z;
}

void Precipitation::startSplash(std::uint32_t index, std::uint32_t now)
{
   Drop& drop = mDrops[index];
   drop.splashStart = now;
   drop.splashFrame = 0;
   // Keeps an index in the list at most once, which updateSplashes relies on, and appending
   // afterwards keeps the oldest first.
   if (drop.splashing)
      std::erase(mSplashes, index); // re-placed and hit again: the new splash counts
   drop.splashing = true;
   mSplashes.push_back(index);
}

void Precipitation::updateSplashes(std::uint32_t now)
{
   const float duration = mPrecipitationData ? float(mPrecipitationData->splashMS) : 0.0f;
   // Walks backwards so that erasing an entry does not shift those still to be visited.
   for (std::size_t k = mSplashes.size(); k-- > 0;) {
      Drop& drop = mDrops[mSplashes[k]];
      const float t = float(now - drop.splashStart) / duration;
      // A splash time of 0 or less (or not a number) ends the splash: t is then not in [0, 1).
      if (!(t >= 0.0f && t < 1.0f)) {
         drop.splashing = false;
         mSplashes.erase(mSplashes.begin() + std::ptrdiff_t(k));
      } else {
         // Four frames share the duration equally: 100 ms into 250 ms, t is 0.4 and the frame is
         // 1.
         drop.splashFrame = std::min(std::uint32_t(t * 4.0f), 3u);
      }
   }
}

void Precipitation::tickDrops(const MatrixF& eye, float fovDegrees)
{
   const std::uint32_t now = Sim::getCurrentTime();
   const Point3F camera = eye.getPosition();
   Point3F forward = eye.getColumn(1);
   if (forward.len() > 0.0f)
      forward.normalize();
   const float visibility = fovDegrees / 180.0f;
   const Point3F half(boxWidth / 2.0f, boxWidth / 2.0f, boxHeight / 2.0f);
   // Pushes the box a quarter of its size along the view, so more drops lie ahead than behind.
   // With width 200 and a view along +y, it spans y from -50 to 150 relative to the camera.
   const Point3F shift(forward.x * boxWidth / 4.0f, forward.y * boxWidth / 4.0f, forward.z * boxHeight / 4.0f);
   mDropBox = Box3F(camera - half + shift, camera + half + shift);
   // wrapInto divides by the box size, so sizes of 0 or less must skip the wrapping.
   const bool wraps = hasDrawableBox();
   const Point3F& wind = getWindVelocity();
   const bool splashes = hasSplashTexture();

   for (std::uint32_t i = 0; i < mDrops.size(); ++i) {
      Drop& drop = mDrops[i];
      if (useTurbulence)
         drop.phase += turbulenceSpeed;
      const Point3F step = wind / drop.mass - Point3F(0, 0, drop.fallSpeed);
      drop.position += step;
      if (wraps) {
         // A drop moved by wrapping is over other ground, so its hit is found again below. The
         // rest keep their stored hit, which saves a ray per drop and tick.
         const Point3F before = drop.position;
         drop.position.x = wrapInto(drop.position.x, mDropBox.minExtents.x, mDropBox.maxExtents.x, boxWidth);
         drop.position.y = wrapInto(drop.position.y, mDropBox.minExtents.y, mDropBox.maxExtents.y, boxWidth);
         if (drop.position.z < mDropBox.minExtents.z) {
            // A new drop somewhere over the box: its offset from the box's centre moved to
            // the box, so that it starts inside it.
            makeDrop(drop, false);
            drop.position.x += mDropBox.minExtents.x + boxWidth / 2.0f;
            drop.position.y += mDropBox.minExtents.y + boxWidth / 2.0f;
            // The drop comes back below the top by as much as it overshot the bottom: in a box
            // from -50 to 50, z -52 becomes 48.
            drop.position.z = wrapInto(drop.position.z, mDropBox.minExtents.z, mDropBox.maxExtents.z, boxHeight);
         } else if (drop.position.z > mDropBox.maxExtents.z) {
            // Strong upward wind can carry a drop out of the top; it re-enters from below with its
            // speed and mass unchanged.
            drop.position.z = wrapInto(drop.position.z, mDropBox.minExtents.z, mDropBox.maxExtents.z, boxHeight);
         }
         if (!(drop.position == before))
            stopDrop(drop);
      }
      // The valid test lets a drop land once. It then keeps moving unseen until wrapping re-places
      // it and stopDrop makes it valid again.
      if (drop.valid && drop.position.z < drop.hitPosition.z) {
         drop.valid = false;
         drop.position -= step;
         if (splashes)
            startSplash(i, now);
      }
      // The dot product is the distance ahead of the eye in world units: at 90 degrees a drop must
      // be more than 0.5 units in front.
      drop.toRender = drop.valid && mDot(drop.position - camera, forward) > visibility;
   }
   updateSplashes(now);
}

void Precipitation::processTick(const Move* move)
{
   Parent::processTick(move);
   if (!isGhost())
      return;
   MatrixF eye;
   float fov = 90.0f;
   Point3F velocity;
   // Without a view the storm pauses too, but it is timed from its start, so the fade then jumps
   // to where the clock has got.
   if (!GameConnection::getConnectionToServer() || !PrecipitationView::current().getView(eye, fov, velocity))
      return;
   updateStorm(Sim::getCurrentTime());
   tickDrops(eye, fov);
}

void Precipitation::interpolateTick(float delta)
{
   Parent::interpolateTick(delta);
   if (!isGhost())
      return;
   const Point3F& wind = getWindVelocity();
   // Despite the name, this is how far rendering runs ahead of position: none at delta 1, a full
   // step at delta 0. With fall speed 2 and delta 0.25, a drop is placed 1.5 units lower.
   const float behind = 1.0f - delta;
   for (Drop& drop : mDrops) {
      Point3F turbulence(0, 0, 0);
      if (useTurbulence) {
         // At a full step ahead this equals the phase the next tick will store, so the sway runs
         // on smoothly across ticks.
         const float a = behind * turbulenceSpeed + drop.phase;
         turbulence.set(std::sin(a) * maxTurbulence, std::cos(a) * maxTurbulence, 0.0f);
      }
      drop.renderPosition = drop.position + (wind * behind + turbulence) / drop.mass;
      drop.renderPosition.z -= behind * drop.fallSpeed;
   }
}

//------------------------------------------------------------------------------ network

std::uint32_t Precipitation::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   const std::uint32_t retained = Parent::packUpdate(conn, mask, stream);
   // unpackUpdate reads the flags and values in exactly this order; change both together.
   if (stream->writeFlag((mask & DataMask) != 0)) {
      stream->write(numDrops);
      for (float v : {minSpeed, maxSpeed, boxWidth, boxHeight, minMass, maxMass, maxTurbulence, turbulenceSpeed})
         stream->write(v);
      stream->writeFlag(useTurbulence);
      stream->writeFlag(rotateWithCamVel);
      stream->writeFlag(doCollision);
   }
   if (stream->writeFlag((mask & PercentageMask) != 0))
      stream->write(mPercentage);
   // The storm goes alone (with at most the two parts above), else with a later update.
   const bool stormAlone = (mask & StormMask) != 0 && (mask & ~(DataMask | PercentageMask | StormMask)) == 0;
   if (stream->writeFlag(stormAlone && mStormPending)) {
      stream->write(mStormEndPercentage);
      stream->write(mStormDuration);
      mStormPending = false;
   }
   // A storm still waiting hands its bit back, so that it stays due for a later update.
   return retained | (mStormPending ? StormMask : 0u);
}

void Precipitation::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (!stream->isValid())
      return;
   // Taken before the new values are read, to tell below whether the count changed. Density is
   // left out because it is the same on both sides of the comparison.
   const double before = std::trunc(double(numDrops) * double(mPercentage));
   if (stream->readFlag()) {
      stream->read(&numDrops);
      for (float* v : {&minSpeed, &maxSpeed, &boxWidth, &boxHeight, &minMass, &maxMass, &maxTurbulence,
                       &turbulenceSpeed})
         stream->read(v);
      useTurbulence = stream->readFlag();
      rotateWithCamVel = stream->readFlag();
      doCollision = stream->readFlag();
   }
   if (stream->readFlag())
      stream->read(&mPercentage);
   if (stream->readFlag()) {
      // Read into locals so that a broken stream cannot start a storm with half-read values.
      float end = 1.0f;
      std::uint32_t duration = 0;
      stream->read(&end);
      stream->read(&duration);
      if (stream->isValid())
         modifyStorm(end, duration);
   }
   if (!stream->isValid())
      return;
   const double after = std::trunc(double(numDrops) * double(mPercentage));
   // Before registration there is nothing to rebuild, since onAdd builds the drops from these
   // values. A new box size alone leaves the existing drops to the wrapping.
   if (after != before && isProperlyAdded())
      rebuildDrops();
}

//------------------------------------------------------------------------------ script

ConsoleMethod(Precipitation, setPercentage, void, 3, 3, "(float percentage)")
{
   // The percentage is a fraction, 1 being full strength; values outside 0 to 1 are not clamped
   // here, and computeDropCount limits the resulting count.
   object->setPercentage(float(std::atof(argv[2])));
}

ConsoleMethod(Precipitation, modifyStorm, void, 4, 4, "(float percentage, float seconds)")
{
   const double ms = std::trunc(std::atof(argv[3]) * 1000.0);
   // Converting a double outside the integer's range is undefined, so both ends are cut first. 2.5
   // seconds give 2500 ms; a negative time or one that is not a number gives 0, an immediate
   // change.
   const std::uint32_t duration = ms > 0.0 ? (ms < 4294967295.0 ? std::uint32_t(ms) : 0xFFFFFFFFu) : 0u;
   object->modifyStorm(float(std::atof(argv[2])), duration);
}

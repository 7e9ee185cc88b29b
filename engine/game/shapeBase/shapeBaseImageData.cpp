/*
 * Turns the per-state arrays that scripts fill into a table of image states, ties that table to a
 * shape's nodes and sequences, and carries it over the network. On a block made from script, onAdd
 * builds the states from names, preload resolves them against the shape, and packData sends the
 * resulting indices. On the receiving side unpackData fills the same table directly, and preload
 * then turns the received ids into objects and loads billboard textures. Since packData sends the
 * checksum, sequence and node indices that preload worked out, preload has to run before it.
 * packData and unpackData must read and write the same fields in the same order.
 */
#include "game/shapeBase/shapeBaseImageData.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "console/sim/dataBlockTypes.h"
#include "console/stringTable.h"
#include "core/resourceManager.h"
#include "game/particles/particleEmitter.h"
#include "math/mMathFn.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <strings.h>

IMPLEMENT_CO_DATABLOCK_V1(ShapeBaseImageData);
ConsoleDataBlockType(TypeShapeBaseImageDataPtr, ShapeBaseImageData)

namespace {

// Datablock ids travel as an offset from DataBlockObjectIdFirst, so 12 bits reach offsets 0 to
// 4095. Writer and reader share the constant and must change together.
constexpr std::uint32_t kDataBlockIdBits = 12;
// Three bits hold 0 to 7, which is why packData clamps each kind to that range before writing.
constexpr std::uint32_t kKindBits = 3;
// Seven bits per channel leave 128 brightness levels, so a received light colour is close to the
// sender's but not always equal.
constexpr std::uint32_t kLightColorBits = 7;

constexpr EnumTable::Value kLightTypes[] = {
    {ShapeBaseImageData::NoLight, "NoLight"},
    {ShapeBaseImageData::ConstantLight, "ConstantLight"},
    {ShapeBaseImageData::PulsingLight, "PulsingLight"},
    {ShapeBaseImageData::WeaponFireLight, "WeaponFireLight"},
    {ShapeBaseImageData::WeaponFireConstantLight, "WeaponFireConstantLight"},
};
constexpr EnumTable::Value kLoadedKinds[] = {
    {ShapeBaseImageData::IgnoreLoaded, "Ignore"},
    {ShapeBaseImageData::Loaded, "Loaded"},
    {ShapeBaseImageData::Empty, "Empty"},
};
// The script words differ from the enumerators here: "Stop" selects NoSpin and "FullSpeed" selects
// FullSpin.
constexpr EnumTable::Value kSpinKinds[] = {
    {ShapeBaseImageData::IgnoreSpin, "Ignore"},   {ShapeBaseImageData::NoSpin, "Stop"},
    {ShapeBaseImageData::SpinUp, "SpinUp"},       {ShapeBaseImageData::SpinDown, "SpinDown"},
    {ShapeBaseImageData::FullSpin, "FullSpeed"},
};
constexpr EnumTable::Value kRecoilKinds[] = {
    {ShapeBaseImageData::NoRecoil, "NoRecoil"},
    {ShapeBaseImageData::LightRecoil, "LightRecoil"},
    {ShapeBaseImageData::MediumRecoil, "MediumRecoil"},
    {ShapeBaseImageData::HeavyRecoil, "HeavyRecoil"},
};
const EnumTable kLightTypeTable(kLightTypes);
const EnumTable kLoadedTable(kLoadedKinds);
const EnumTable kSpinTable(kSpinKinds);
const EnumTable kRecoilTable(kRecoilKinds);

// Unset names are null pointers, which neither a %s format nor the stream's string writer should
// be handed.
const char* emptyIfNull(StringTableEntry text)
{
   return text ? text : "";
}

// Null and "" both count as unset. A null name is sent as an empty string, so both sides must
// treat the two alike.
bool isEmpty(StringTableEntry text)
{
   return !text || !*text;
}

StringTableEntry readText(BitStream* stream)
{
   // Room for the 255 characters that packData allows per string, plus the terminator.
   char text[256];
   stream->readString(text, sizeof text);
   // The buffer dies with this call, so the text is interned and the table's pointer is handed out
   // instead.
   return StringTable::insert(text);
}

void writeTransform(BitStream* stream, const MatrixF& m)
{
   // writeFlag returns the flag it wrote, so an identity matrix costs one bit and the full
   // transform follows only for others.
   if (!stream->writeFlag(m.isIdentity()))
      stream->writeAffineTransform(m);
}

void readTransform(BitStream* stream, MatrixF& m)
{
   // The identity has to be set explicitly, because the target may still hold an earlier
   // transform.
   if (stream->readFlag())
      m.identity();
   else
      stream->readAffineTransform(&m);
}

void writeDataBlockRef(BitStream* stream, const SimObject* object)
{
   // A null reference is a single 0 bit. An object with id DataBlockObjectIdFirst + 5 is sent as a
   // 1 bit followed by 5.
   if (stream->writeFlag(object != nullptr))
      stream->writeInt(object->getId() - DataBlockObjectIdFirst, kDataBlockIdBits);
}

// Gives back an id, not a pointer, with 0 for no reference. The lookup is left to preload, which
// can report an id that does not resolve.
std::uint32_t readDataBlockRef(BitStream* stream)
{
   return stream->readFlag() ? stream->readInt(kDataBlockIdBits) + DataBlockObjectIdFirst : 0;
}

// A transition target read back as index + 1 in 5 bits; 31 (none is 0) names no state.
std::int32_t readTransition(BitStream* stream)
{
   // The cast to a signed type comes before the subtraction, so a stored 0 becomes -1 and not a
   // huge unsigned number.
   const auto value = std::int32_t(stream->readInt(ShapeBaseImageData::kStateIndexBits)) - 1;
   // Keeps a received number from being used as an index past the end of the state array.
   return value < ShapeBaseImageData::kMaxStates ? value : -1;
}

void writeTransition(BitStream* stream, std::int32_t target)
{
   // Shifting by one makes room for "no transition": -1 is written as 0 and state 4 as 5.
   stream->writeInt(std::uint32_t(target + 1), ShapeBaseImageData::kStateIndexBits);
}

// One shared set of default values for both directions. packData leaves out a value equal to its
// default and unpackData puts the same default back, so the two must use the same source.
const ShapeBaseImageData::StateData& defaultState()
{
   static const ShapeBaseImageData::StateData state;
   return state;
}

// The default pose's transform of a node (parents applied).
MatrixF defaultNodeTransform(const TSShape& shape, std::int32_t node)
{
   const std::vector<MatrixF> transforms = shape.getDefaultNodeTransforms();
   // An index outside the list, including -1, yields the identity, so callers need no check of
   // their own.
   return node >= 0 && std::size_t(node) < transforms.size() ? transforms[std::size_t(node)] : MatrixF::Identity;
}

// The named node, else a received index that fits the shape, else the fallback.
std::int32_t resolveNode(const TSShape& shape, StringTableEntry name, std::int32_t received, std::int32_t fallback)
{
   // A name wins over a received index even when the shape lacks that node. In that case the
   // fallback is used, not the index.
   std::int32_t node = isEmpty(name) ? received : shape.findNode(name);
   // Also covers received indices, which may not fit the shape loaded here. The fallback itself
   // can be -1 if the shape has no muzzle node.
   if (node < 0 || std::size_t(node) >= shape.nodes.size())
      node = -1;
   return node == -1 ? fallback : node;
}

} // namespace

ShapeBaseImageData::ShapeBaseImageData()
{
   // Sideways and up in equal parts; normalizing gives about (0.707, 0, 0.707), so shellVelocity
   // alone sets the speed.
   shellExitDir = Point3F(1, 0, 1);
   shellExitDir.normalize();
   bulletHitDecalName = StringTable::insert("BulletHitData");
   bulletGlassHitDecalName = StringTable::insert("BulletGlassHitData");
   glassEmitter = StringTable::insert("GlassEmitter");
   // Scripts usually fill only some of the state slots, so each slot gets a full set of defaults
   // here.
   for (int i = 0; i < kMaxStates; ++i) {
      // Each listed array decays to a pointer to its first element, so names[i] writes into the
      // member array itself and not into a copy.
      for (StringTableEntry* names :
           {stateName, stateTransitionLoaded, stateTransitionNotLoaded, stateTransitionAmmo, stateTransitionNoAmmo,
            stateTransitionTarget, stateTransitionNoTarget, stateTransitionWet, stateTransitionNotWet,
            stateTransitionTriggerUp, stateTransitionTriggerDown, stateTransitionTimeout, stateSequence, stateScript,
            stateEmitterNode, stateBillboardTexture, stateBillboardNodeName})
         names[i] = nullptr;
      stateTimeoutValue[i] = 0.0f;
      // An untouched state waits for its timeout, lets the image be changed and plays its sequence
      // forward.
      stateWaitForTimeout[i] = true;
      stateFire[i] = false;
      stateEjectShell[i] = false;
      stateEnergyDrain[i] = 0.0f;
      stateAllowImageChange[i] = true;
      stateDirection[i] = true;
      stateLoaded[i] = IgnoreLoaded;
      stateSpin[i] = IgnoreSpin;
      stateRecoil[i] = NoRecoil;
      stateSequenceRandomFlash[i] = false;
      stateEmitter[i] = nullptr;
      stateEmitterTime[i] = 0.0f;
      stateEmitterDirection[i] = Point3F(0, 0, 0);
      stateIgnoreLoadedForReady[i] = false;
      stateBillboardScale[i] = 1.0f;
      stateBillboardColor[i] = ColorI(255, 255, 255, 255);
      stateBillboardColorFade[i] = 0.0f;
      stateBillboardClampAll[i] = false;
      stateBillboardZRot[i] = 0.0f;
      stateBillboardClampZ[i] = false;
      stateBillboardOffsetToCamera[i] = 0.0f;
      state[i].index = i;
   }
}

ShapeBaseImageData::~ShapeBaseImageData()
{
   releaseShape();
}

// Gives up the one shape reference this block holds. Null is accepted, and the pointer is cleared
// so that a second call does not release again.
void ShapeBaseImageData::releaseShape()
{
   if (mShape)
      RefCountedObj::release(mShape);
   mShape = nullptr;
}

void ShapeBaseImageData::initPersistFields()
{
   Parent::initPersistFields();
   addField("emap", TypeBool, FieldOf(ShapeBaseImageData, emap), "Environment mapping.");
   addField("shapeFile", TypeFilename, FieldOf(ShapeBaseImageData, shapeFile), "The image's shape.");
   addField("cloakable", TypeBool, FieldOf(ShapeBaseImageData, cloakable), "");
   addField("mountPoint", TypeS32, FieldOf(ShapeBaseImageData, mountPoint), "Mount point of the owner.");
   // The offset and rotation fields share one matrix: the position type handles its translation
   // and the rotation type its orientation. The eye fields below do the same with eyeOffset.
   addField("offset", TypeMatrixPosition, FieldOf(ShapeBaseImageData, mountOffset), "Mount offset.");
   addField("rotation", TypeMatrixRotation, FieldOf(ShapeBaseImageData, mountOffset), "Mount rotation.");
   addField("eyeOffset", TypeMatrixPosition, FieldOf(ShapeBaseImageData, eyeOffset), "First-person offset.");
   addField("eyeRotation", TypeMatrixRotation, FieldOf(ShapeBaseImageData, eyeOffset), "First-person rotation.");
   // Has no member behind it, so nothing in this class reads a value given for it.
   addDeprecatedField("projectile");
   addField("correctMuzzleVector", TypeBool, FieldOf(ShapeBaseImageData, correctMuzzleVector), "");
   addField("firstPerson", TypeBool, FieldOf(ShapeBaseImageData, firstPerson), "");
   addField("mass", TypeF32, FieldOf(ShapeBaseImageData, mass), "");
   addField("usesEnergy", TypeBool, FieldOf(ShapeBaseImageData, usesEnergy), "");
   addField("minEnergy", TypeF32, FieldOf(ShapeBaseImageData, minEnergy), "");
   addField("accuFire", TypeBool, FieldOf(ShapeBaseImageData, accuFire), "");
   addEnumField("lightType", FieldOf(ShapeBaseImageData, lightType), kLightTypeTable, "");
   addField("lightColor", TypeColorF, FieldOf(ShapeBaseImageData, lightColor), "");
   addField("lightTime", TypeS32, FieldOf(ShapeBaseImageData, lightTime), "Milliseconds.");
   addField("lightRadius", TypeF32, FieldOf(ShapeBaseImageData, lightRadius), "");
   addField("casing", TypeSimDataBlockPtr, FieldOf(ShapeBaseImageData, casing), "Shell casing debris.");
   addField("shellExitDir", TypePoint3F, FieldOf(ShapeBaseImageData, shellExitDir), "");
   addField("shellExitVariance", TypeF32, FieldOf(ShapeBaseImageData, shellExitVariance), "Degrees.");
   addField("shellVelocity", TypeF32, FieldOf(ShapeBaseImageData, shellVelocity), "");
   addField("bulletHitDecalName", TypeString, FieldOf(ShapeBaseImageData, bulletHitDecalName), "");
   addField("bulletGlassHitDecalName", TypeString, FieldOf(ShapeBaseImageData, bulletGlassHitDecalName), "");
   addField("glassEmitter", TypeString, FieldOf(ShapeBaseImageData, glassEmitter), "");

   // From here to the billboard fields each field is an array with one entry per state slot. The
   // entries are only input: buildStates copies them into the state table, so a later change to an
   // array does not reach the table by itself.
   addField("stateName", TypeString, FieldOf(ShapeBaseImageData, stateName), "");
   // Transitions are given as state names and become indices in buildStates. The script names
   // carry an "On" that the members lack.
   addField("stateTransitionOnLoaded", TypeString, FieldOf(ShapeBaseImageData, stateTransitionLoaded), "");
   addField("stateTransitionOnNotLoaded", TypeString, FieldOf(ShapeBaseImageData, stateTransitionNotLoaded), "");
   addField("stateTransitionOnAmmo", TypeString, FieldOf(ShapeBaseImageData, stateTransitionAmmo), "");
   addField("stateTransitionOnNoAmmo", TypeString, FieldOf(ShapeBaseImageData, stateTransitionNoAmmo), "");
   addField("stateTransitionOnTarget", TypeString, FieldOf(ShapeBaseImageData, stateTransitionTarget), "");
   addField("stateTransitionOnNoTarget", TypeString, FieldOf(ShapeBaseImageData, stateTransitionNoTarget), "");
   addField("stateTransitionOnWet", TypeString, FieldOf(ShapeBaseImageData, stateTransitionWet), "");
   addField("stateTransitionOnNotWet", TypeString, FieldOf(ShapeBaseImageData, stateTransitionNotWet), "");
   addField("stateTransitionOnTriggerUp", TypeString, FieldOf(ShapeBaseImageData, stateTransitionTriggerUp), "");
   addField("stateTransitionOnTriggerDown", TypeString, FieldOf(ShapeBaseImageData, stateTransitionTriggerDown), "");
   addField("stateTransitionOnTimeout", TypeString, FieldOf(ShapeBaseImageData, stateTransitionTimeout), "");
   addField("stateTimeoutValue", TypeF32, FieldOf(ShapeBaseImageData, stateTimeoutValue), "Seconds.");
   addField("stateWaitForTimeout", TypeBool, FieldOf(ShapeBaseImageData, stateWaitForTimeout), "");
   addField("stateFire", TypeBool, FieldOf(ShapeBaseImageData, stateFire), "");
   addField("stateEjectShell", TypeBool, FieldOf(ShapeBaseImageData, stateEjectShell), "");
   addField("stateEnergyDrain", TypeF32, FieldOf(ShapeBaseImageData, stateEnergyDrain), "");
   addField("stateAllowImageChange", TypeBool, FieldOf(ShapeBaseImageData, stateAllowImageChange), "");
   addField("stateDirection", TypeBool, FieldOf(ShapeBaseImageData, stateDirection), "Play the sequence forward.");
   addEnumField("stateLoadedFlag", FieldOf(ShapeBaseImageData, stateLoaded), kLoadedTable, "");
   addEnumField("stateSpinThread", FieldOf(ShapeBaseImageData, stateSpin), kSpinTable, "");
   addEnumField("stateRecoil", FieldOf(ShapeBaseImageData, stateRecoil), kRecoilTable, "");
   addField("stateSequence", TypeString, FieldOf(ShapeBaseImageData, stateSequence), "");
   addField("stateSequenceRandomFlash", TypeBool, FieldOf(ShapeBaseImageData, stateSequenceRandomFlash), "");
   addField("stateScript", TypeString, FieldOf(ShapeBaseImageData, stateScript), "Called on entry.");
   addField("stateEmitter", TypeNewParticleEmitterDataBlockPtr, FieldOf(ShapeBaseImageData, stateEmitter), "");
   addField("stateEmitterTime", TypeF32, FieldOf(ShapeBaseImageData, stateEmitterTime), "Seconds.");
   addField("stateEmitterNode", TypeString, FieldOf(ShapeBaseImageData, stateEmitterNode), "");
   addField("stateEmitterDirection", TypePoint3F, FieldOf(ShapeBaseImageData, stateEmitterDirection), "");
   addField("stateIgnoreLoadedForReady", TypeBool, FieldOf(ShapeBaseImageData, stateIgnoreLoadedForReady), "");
   addField("stateBillboardTexture", TypeString, FieldOf(ShapeBaseImageData, stateBillboardTexture), "");
   addField("stateBillboardScale", TypeF32, FieldOf(ShapeBaseImageData, stateBillboardScale), "");
   addField("stateBillboardColor", TypeColorI, FieldOf(ShapeBaseImageData, stateBillboardColor), "");
   addField("stateBillboardColorFade", TypeF32, FieldOf(ShapeBaseImageData, stateBillboardColorFade), "");
   addField("stateBillboardNodeName", TypeString, FieldOf(ShapeBaseImageData, stateBillboardNodeName), "");
   addField("stateBillboardClampAll", TypeBool, FieldOf(ShapeBaseImageData, stateBillboardClampAll), "");
   addField("stateBillboardZRot", TypeF32, FieldOf(ShapeBaseImageData, stateBillboardZRot), "Degrees.");
   addField("stateBillboardClampZ", TypeBool, FieldOf(ShapeBaseImageData, stateBillboardClampZ), "");
   addField("stateBillboardOffsetToCamera", TypeF32, FieldOf(ShapeBaseImageData, stateBillboardOffsetToCamera), "");
   addField("computeCRC", TypeBool, FieldOf(ShapeBaseImageData, computeCRC), "Check the shape against the server's.");
}

bool ShapeBaseImageData::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // unpackData sets mStatesBuilt, so a received block keeps the states it was sent. Rebuilding
   // them would wipe the transitions, because the transition name arrays are not transmitted.
   if (!mStatesBuilt)
      buildStates();
   watchStateEmitters();
   return true;
}

// preload may have just turned received emitter ids into pointers that did not exist when onAdd
// ran, so the watch list is made again.
void ShapeBaseImageData::onPreloaded()
{
   Parent::onPreloaded();
   watchStateEmitters();
}

// Collects the emitter of each state slot. Slots without one contribute a null, and an emitter
// used by several states appears several times.
void ShapeBaseImageData::watchStateEmitters()
{
   std::vector<SimObject*> emitters;
   for (const StateData& s : state)
      emitters.push_back(s.emitter);
   mStateEmitters.assign(emitters);
}

// Drops pointers to an emitter that is going away, so that no state is left with a dangling one.
void ShapeBaseImageData::onWatchedObjectDeleted(SimObject* object)
{
   Parent::onWatchedObjectDeleted(object);
   if (!mStateEmitters.isWatching(object))
      return;
   mStateEmitters.forget(object);
   // The loop runs through all slots without stopping at a match, since several states may share
   // one emitter.
   for (StateData& s : state)
      if (s.emitter == object)
         s.emitter = nullptr;
}

// Finds a state by name, ignoring case; with duplicate names the lowest slot wins. An empty name
// gives -1, meaning no transition. A name that matches nothing prints an error and gives state 0.
// With slots named "Activate" and "Ready", "ready" gives 1 and "Redy" gives 0.
std::int32_t ShapeBaseImageData::lookupState(const char* name) const
{
   if (isEmpty(name))
      return -1;
   // Unnamed slots hold null and must be skipped, as strcasecmp cannot take a null pointer.
   for (int i = 0; i < kMaxStates; ++i)
      if (stateName[i] && strcasecmp(stateName[i], name) == 0)
         return i;
   Con::printError("ShapeBaseImageData:: Could not resolve state \"%s\" for image \"%s\"", name, emptyIfNull(getName()));
   return 0;
}

// Copies the script arrays into the state table and resolves transition names to indices. It needs
// the complete stateName array, because a state may name one in a later slot. Sequences and nodes
// stay at -1 until preload has a shape to look them up in.
void ShapeBaseImageData::buildStates()
{
   mStatesBuilt = true;
   fireState = -1;
   for (int i = 0; i < kMaxStates; ++i) {
      StateData& s = state[i];
      s.name = stateName[i];
      s.index = i;
      // In each pair entry 0 is the target for the condition being false and entry 1 for it being
      // true, so the condition itself can serve as the index.
      s.transition.loaded[0] = lookupState(stateTransitionNotLoaded[i]);
      s.transition.loaded[1] = lookupState(stateTransitionLoaded[i]);
      s.transition.ammo[0] = lookupState(stateTransitionNoAmmo[i]);
      s.transition.ammo[1] = lookupState(stateTransitionAmmo[i]);
      s.transition.target[0] = lookupState(stateTransitionNoTarget[i]);
      s.transition.target[1] = lookupState(stateTransitionTarget[i]);
      s.transition.trigger[0] = lookupState(stateTransitionTriggerUp[i]);
      s.transition.trigger[1] = lookupState(stateTransitionTriggerDown[i]);
      s.transition.wet[0] = lookupState(stateTransitionNotWet[i]);
      s.transition.wet[1] = lookupState(stateTransitionWet[i]);
      s.transition.timeout = lookupState(stateTransitionTimeout[i]);
      s.ignoreLoadedForReady = stateIgnoreLoadedForReady[i];
      s.fire = stateFire[i];
      s.ejectShell = stateEjectShell[i];
      s.allowImageChange = stateAllowImageChange[i];
      // No script field feeds this one, so it is true for each state built here.
      s.scaleAnimation = true;
      s.direction = stateDirection[i];
      s.waitForTimeout = stateWaitForTimeout[i];
      s.timeoutValue = stateTimeoutValue[i];
      s.energyDrain = stateEnergyDrain[i];
      s.loaded = stateLoaded[i];
      s.spin = stateSpin[i];
      s.recoil = stateRecoil[i];
      s.sequence = -1;
      s.sequenceVis = -1;
      s.flashSequence = stateSequenceRandomFlash[i];
      s.script = stateScript[i];
      s.emitter = stateEmitter[i];
      s.emitterTime = stateEmitterTime[i];
      s.emitterNode = -1;
      s.emitterDirection = stateEmitterDirection[i];
      s.billboardTexture = stateBillboardTexture[i];
      s.billboardScale = stateBillboardScale[i];
      s.billboardColor = stateBillboardColor[i];
      s.billboardColorFade = stateBillboardColorFade[i];
      s.billboardNode = -1;
      s.billboardClampAll = stateBillboardClampAll[i];
      s.billboardZRot = stateBillboardZRot[i];
      s.billboardClampZ = stateBillboardClampZ[i];
      s.billboardOffsetToCamera = stateBillboardOffsetToCamera[i];
      // Only the first firing state is remembered: if slots 2 and 5 both fire, fireState is 2. It
      // stays -1 if none does.
      if (s.fire && fireState == -1)
         fireState = i;
   }
}

// Loads what the block depends on and resolves names and ids against it. A missing or mismatched
// shape fails with a message in errorBuffer, while a missing emitter, casing or texture is only
// printed. It can run again on the same block, so derived values are reset before they are worked
// out.
bool ShapeBaseImageData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;

   if (!server) {
      for (StateData& s : state) {
         // An id is set only by unpackData, so a block built from script keeps the emitter pointer
         // it already has.
         if (s.emitterId == 0)
            continue;
         // The cast gives null both for an id with no object and for an object of another type.
         // The state then runs without an emitter.
         if (!(s.emitter = dynamic_cast<NewParticleEmitterDataBlock*>(Sim::findObjectById(s.emitterId)))) {
            Con::printError("Error, unable to load emitter for image datablock");
            s.emitter = nullptr;
         }
      }
   }

   // Worked out on each side from the matrix, so it needs no place in the packet.
   useEyeOffset = !eyeOffset.isIdentity();

   if (isEmpty(shapeFile)) {
      std::snprintf(errorBuffer, 256, "Bad Datablock from server");
      return false;
   }
   auto* shape = dynamic_cast<TSShape*>(ResourceMgr::getShared()->load(shapeFile));
   if (!shape) {
      std::snprintf(errorBuffer, 256, "Unable to load shape: %s", shapeFile);
      return false;
   }
   // A repeated preload that gets the same shape takes no second reference, which keeps the count
   // matched to the single release in releaseShape.
   if (shape != mShape) {
      releaseShape();
      mShape = RefCountedObj::retain(shape);
   }

   // The server stores its checksum here and packData sends it. The client computes its own from
   // its local shape and refuses the block if the two differ.
   if (computeCRC) {
      Con::printMessage("Validation required for shape: %s", shapeFile);
      const auto checksum = std::uint32_t(mShape->getCrc());
      if (server) {
         shapeChecksum = checksum;
      } else if (checksum != shapeChecksum) {
         std::snprintf(errorBuffer, 256, "Shape \"%s\" does not match version on server.", shapeFile);
         return false;
      }
   }

   ejectNode = mShape->findNode("ejectPoint");
   // Must be found before the state loop below, which uses it as the fallback node for emitters
   // and billboards.
   muzzleNode = mShape->findNode("MountFX");
   retractNode = mShape->findNode("retractionPoint");
   mountTransform = mountOffset;
   const std::int32_t mountNode = mShape->findNode("mountPoint");
   if (mountNode != -1) {
      // Undoing the mount node's default transform puts that node, and not the shape's origin, at
      // the mount offset. For an unrotated node at (0, 1, 0) and no offset, the result is a shift
      // of (0, -1, 0).
      MatrixF inverse = defaultNodeTransform(*mShape, mountNode);
      inverse.inverse();
      mountTransform = mountTransform * inverse;
   }

   // Counted afresh from the resolved sequences. On a client this replaces the hasFlash value that
   // came with the packet.
   hasSequences = false;
   hasFlash = false;
   for (int i = 0; i < kMaxStates; ++i) {
      StateData& s = state[i];
      // A client's copy has no names: the server's indices arrived with it.
      if (!isEmpty(stateSequence[i])) {
         s.sequence = mShape->findSequence(stateSequence[i]);
         // The flash sequence is found by suffix: a state playing "fire" looks for "fire_vis".
         if (s.flashSequence)
            s.sequenceVis = mShape->findSequence(std::string(stateSequence[i]) + "_vis");
      }
      // The unsigned cast turns -1 into a huge number, so one comparison rejects both missing
      // sequences and received indices beyond this shape's list.
      if (std::size_t(s.sequence) >= mShape->sequences.size())
         s.sequence = -1;
      if (std::size_t(s.sequenceVis) >= mShape->sequences.size())
         s.sequenceVis = -1;
      hasSequences = hasSequences || s.sequence != -1;
      hasFlash = hasFlash || s.sequenceVis != -1;
      s.emitterNode = resolveNode(*mShape, stateEmitterNode[i], s.emitterNode, muzzleNode);
      s.billboardNode = resolveNode(*mShape, stateBillboardNodeName[i], s.billboardNode, muzzleNode);
      // Lets go of the texture from an earlier preload before billboardLoaded is worked out again.
      mBillboardTextures[i].release();
      s.billboardLoaded = false;
      // Textures are loaded on clients only; on the server billboardLoaded stays false.
      if (!server && !isEmpty(s.billboardTexture)) {
         s.billboardLoaded = mBillboardTextures[i].initByName(s.billboardTexture, MeshTexture, true);
         if (!s.billboardLoaded)
            Con::printError("Missing shapeImage billboard texture: %s", s.billboardTexture);
      }
   }
   ambientSequence = mShape->findSequence("ambient");
   spinSequence = mShape->findSequence("spin");

   // With a casingId of 0 the assignment is never reached, so a casing set by script is kept. An
   // id that does not resolve leaves casing null, and the preload still succeeds.
   if (!server && casingId != 0 && !(casing = dynamic_cast<SimDataBlock*>(Sim::findObjectById(casingId)))) {
      Con::printError("ShapeBaseImageData::preload: Invalid packet, bad datablockId(casing): 0x%x", casingId);
      casing = nullptr;
   }
   return true;
}

std::uint32_t ShapeBaseImageData::getBillboardTexture(std::int32_t stateIndex) const
{
   // A slot without a current state has index -1, which gets handle 0 here.
   if (stateIndex < 0 || stateIndex >= kMaxStates)
      return 0;
   return mBillboardTextures[stateIndex].getHandle();
}

// Maps the time since the light began to a brightness factor from 0 to 1, according to lightType.
float ShapeBaseImageData::lightIntensity(std::int32_t elapsedMs) const
{
   const float t = float(std::max(elapsedMs, 0));
   // At least 1 ms, so a lightTime of zero cannot cause a division by zero.
   const float span = float(std::max(lightTime, 1));
   switch (lightType) {
   case ConstantLight:
      return 1.0f;
   case PulsingLight:
      // Swings between 0.15 and 1, and lightTime is half of a full cycle. With lightTime 1000 it
      // starts at 0.575, peaks at 1 at 500 ms, is back at 0.575 at 1000 ms and bottoms out at 0.15
      // at 1500 ms.
      return 0.15f + 0.85f * (0.5f + 0.5f * std::sin(std::numbers::pi_v<float> * t / span));
   case WeaponFireLight:
      // Fades evenly to nothing: with lightTime 200 the factor is 0.75 at 50 ms and 0 from 200 ms
      // on.
      return t < span ? 1.0f - t / span : 0.0f;
   case WeaponFireConstantLight:
      return t < span ? 1.0f : 0.0f;
   // Also catches received kinds that match no case, since three bits can carry more values than
   // there are light types.
   default:
      return 0.0f;
   }
}

// Writes the block in the exact order unpackData reads it. Nothing in the stream labels the
// fields, so a field added, removed or moved on one side alone shifts everything after it.
void ShapeBaseImageData::packData(BitStream* stream)
{
   Parent::packData(stream);
   if (stream->writeFlag(computeCRC))
      stream->write(shapeChecksum);
   stream->writeFlag(emap);
   stream->writeString(emptyIfNull(shapeFile), 255);
   stream->write(mountPoint);
   writeTransform(stream, mountOffset);
   writeTransform(stream, eyeOffset);
   stream->writeFlag(correctMuzzleVector);
   stream->writeFlag(firstPerson);
   stream->write(mass);
   stream->writeFlag(usesEnergy);
   stream->write(minEnergy);
   stream->writeFlag(hasFlash);
   stream->writeFlag(cloakable);
   stream->writeInt(std::uint32_t(std::clamp(lightType, 0, 7)), kKindBits);
   // The reader makes the same test on the kind it has just read, so a block without a light sends
   // none of these values.
   if (lightType != NoLight) {
      stream->write(lightRadius);
      stream->write(lightTime);
      // The bit-packed form covers only 0 to 1, so brighter or negative channels are cut to that
      // range first.
      stream->writeFloat(std::clamp(lightColor.red, 0.0f, 1.0f), kLightColorBits);
      stream->writeFloat(std::clamp(lightColor.green, 0.0f, 1.0f), kLightColorBits);
      stream->writeFloat(std::clamp(lightColor.blue, 0.0f, 1.0f), kLightColorBits);
      stream->writeFloat(std::clamp(lightColor.alpha, 0.0f, 1.0f), kLightColorBits);
   }
   stream->write(shellExitDir.x);
   stream->write(shellExitDir.y);
   stream->write(shellExitDir.z);
   stream->write(shellExitVariance);
   stream->write(shellVelocity);
   stream->writeString(emptyIfNull(bulletHitDecalName), 255);
   stream->writeString(emptyIfNull(bulletGlassHitDecalName), 255);
   stream->writeString(emptyIfNull(glassEmitter), 255);
   writeDataBlockRef(stream, casing);

   const StateData& defaults = defaultState();
   for (const StateData& s : state) {
      // An unnamed slot costs one bit and is skipped, but the bit is still needed: the reader
      // counts slots by it.
      if (!stream->writeFlag(!isEmpty(s.name)))
         continue;
      stream->writeString(s.name, 255);
      stream->write(s.index);
      // The wet pair comes before the trigger pair here, unlike in buildStates. The order must
      // match the targets list in unpackData.
      for (std::int32_t target : {s.transition.loaded[0], s.transition.loaded[1], s.transition.ammo[0],
                                  s.transition.ammo[1], s.transition.target[0], s.transition.target[1],
                                  s.transition.wet[0], s.transition.wet[1], s.transition.trigger[0],
                                  s.transition.trigger[1], s.transition.timeout})
         writeTransition(stream, target);
      // A value equal to the default is sent as a single 0 bit, and the reader fills in the same
      // default.
      if (stream->writeFlag(s.timeoutValue != defaults.timeoutValue))
         stream->write(s.timeoutValue);
      stream->writeFlag(s.waitForTimeout);
      stream->writeFlag(s.fire);
      stream->writeFlag(s.ejectShell);
      stream->writeFlag(s.scaleAnimation);
      stream->writeFlag(s.direction);
      if (stream->writeFlag(s.energyDrain != defaults.energyDrain))
         stream->write(s.energyDrain);
      stream->writeInt(std::uint32_t(std::clamp(s.loaded, 0, 7)), kKindBits);
      stream->writeInt(std::uint32_t(std::clamp(s.spin, 0, 7)), kKindBits);
      stream->writeInt(std::uint32_t(std::clamp(s.recoil, 0, 7)), kKindBits);
      // An index of -1 is sent as a 0 bit only; others take a further 16 bits.
      if (stream->writeFlag(s.sequence != -1))
         stream->writeSignedInt(s.sequence, 16);
      if (stream->writeFlag(s.sequenceVis != -1))
         stream->writeSignedInt(s.sequenceVis, 16);
      stream->writeFlag(s.flashSequence);
      stream->writeFlag(s.ignoreLoadedForReady);
      writeDataBlockRef(stream, s.emitter);
      // These follow only when a reference was written. The reader decides the same way, by
      // testing for a nonzero id.
      if (s.emitter) {
         stream->write(s.emitterTime);
         stream->write(s.emitterNode);
         stream->write(s.emitterDirection.x);
         stream->write(s.emitterDirection.y);
         stream->write(s.emitterDirection.z);
      }
      // The texture's name goes along: the client loads it itself.
      if (stream->writeFlag(!isEmpty(s.billboardTexture))) {
         stream->writeString(emptyIfNull(s.billboardTexture), 255);
         stream->write(s.billboardScale);
         stream->write(s.billboardColor.red);
         stream->write(s.billboardColor.green);
         stream->write(s.billboardColor.blue);
         stream->write(s.billboardColor.alpha);
         stream->write(s.billboardColorFade);
         stream->write(s.billboardNode);
         stream->writeFlag(s.billboardClampAll);
         stream->write(s.billboardZRot);
         stream->writeFlag(s.billboardClampZ);
         stream->write(s.billboardOffsetToCamera);
      }
   }
}

// Rebuilds the block from the packet, leaving the casing and emitters as ids and the shape
// unloaded. The block is not usable until preload has resolved them.
void ShapeBaseImageData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   computeCRC = stream->readFlag();
   if (computeCRC)
      stream->read(&shapeChecksum);
   emap = stream->readFlag();
   shapeFile = readText(stream);
   stream->read(&mountPoint);
   readTransform(stream, mountOffset);
   readTransform(stream, eyeOffset);
   correctMuzzleVector = stream->readFlag();
   firstPerson = stream->readFlag();
   stream->read(&mass);
   usesEnergy = stream->readFlag();
   stream->read(&minEnergy);
   hasFlash = stream->readFlag();
   cloakable = stream->readFlag();
   lightType = std::int32_t(stream->readInt(kKindBits));
   if (lightType != NoLight) {
      stream->read(&lightRadius);
      stream->read(&lightTime);
      lightColor.red = stream->readFloat(kLightColorBits);
      lightColor.green = stream->readFloat(kLightColorBits);
      lightColor.blue = stream->readFloat(kLightColorBits);
      lightColor.alpha = stream->readFloat(kLightColorBits);
   }
   stream->read(&shellExitDir.x);
   stream->read(&shellExitDir.y);
   stream->read(&shellExitDir.z);
   stream->read(&shellExitVariance);
   stream->read(&shellVelocity);
   bulletHitDecalName = readText(stream);
   bulletGlassHitDecalName = readText(stream);
   glassEmitter = readText(stream);
   casingId = readDataBlockRef(stream);
   // Clears any older pointer; preload looks up casingId and sets it again.
   casing = nullptr;

   fireState = -1;
   // Tells onAdd that the states are already in place and must not be rebuilt from the script
   // arrays.
   mStatesBuilt = true;
   const StateData& defaults = defaultState();
   // Stops as soon as the stream reports that it is no longer valid, so a short packet is not read
   // on through the remaining slots.
   for (int i = 0; i < kMaxStates && stream->isValid(); ++i) {
      StateData& s = state[i];
      // Wipes what an earlier packet may have left, so values that are not sent hold their
      // defaults. An unnamed slot stays in this blank state.
      s = StateData();
      s.index = i;
      if (!stream->readFlag())
         continue;
      s.name = readText(stream);
      std::int32_t index = 0;
      // Read only to stay in step with the writer. The slot number comes from the loop, which
      // matches because each slot sends at least its flag.
      stream->read(&index);
      std::int32_t* targets[] = {&s.transition.loaded[0], &s.transition.loaded[1], &s.transition.ammo[0],
                                 &s.transition.ammo[1],   &s.transition.target[0], &s.transition.target[1],
                                 &s.transition.wet[0],    &s.transition.wet[1],    &s.transition.trigger[0],
                                 &s.transition.trigger[1], &s.transition.timeout};
      for (std::int32_t* target : targets)
         *target = readTransition(stream);
      s.timeoutValue = defaults.timeoutValue;
      if (stream->readFlag())
         stream->read(&s.timeoutValue);
      s.waitForTimeout = stream->readFlag();
      s.fire = stream->readFlag();
      s.ejectShell = stream->readFlag();
      s.scaleAnimation = stream->readFlag();
      s.direction = stream->readFlag();
      s.energyDrain = defaults.energyDrain;
      if (stream->readFlag())
         stream->read(&s.energyDrain);
      s.loaded = std::int32_t(stream->readInt(kKindBits));
      s.spin = std::int32_t(stream->readInt(kKindBits));
      s.recoil = std::int32_t(stream->readInt(kKindBits));
      if (stream->readFlag())
         s.sequence = stream->readSignedInt(16);
      if (stream->readFlag())
         s.sequenceVis = stream->readSignedInt(16);
      s.flashSequence = stream->readFlag();
      s.ignoreLoadedForReady = stream->readFlag();
      // Only the id is kept for now, as the emitter's datablock is looked up in preload.
      s.emitterId = readDataBlockRef(stream);
      if (s.emitterId != 0) {
         stream->read(&s.emitterTime);
         stream->read(&s.emitterNode);
         stream->read(&s.emitterDirection.x);
         stream->read(&s.emitterDirection.y);
         stream->read(&s.emitterDirection.z);
      }
      if (stream->readFlag()) {
         s.billboardTexture = readText(stream);
         stream->read(&s.billboardScale);
         stream->read(&s.billboardColor.red);
         stream->read(&s.billboardColor.green);
         stream->read(&s.billboardColor.blue);
         stream->read(&s.billboardColor.alpha);
         stream->read(&s.billboardColorFade);
         stream->read(&s.billboardNode);
         s.billboardClampAll = stream->readFlag();
         stream->read(&s.billboardZRot);
         s.billboardClampZ = stream->readFlag();
         stream->read(&s.billboardOffsetToCamera);
      }
      // The same rule as in buildStates, so both sides settle on the same firing state without
      // sending it.
      if (s.fire && fireState == -1)
         fireState = i;
      // The preload resolves sequences and nodes again from the names below.
      stateName[i] = s.name;
      stateBillboardTexture[i] = s.billboardTexture;
   }
}

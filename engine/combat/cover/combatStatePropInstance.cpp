// CombatStatePropInstance: fields, registration, the ghost flag, hit points and the state test.
#include "combat/cover/combatStatePropInstance.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "dgl/texture/textureManager.h"
#include "math/mMathFn.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "physics/physicsWorld.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "sim/marker.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

IMPLEMENT_CO_NETOBJECT_V1(CombatStatePropInstance);

namespace {

bool isSet(const char* text)
{
   return text && *text;
}

// A direction at right angles to the normal, at a random azimuth.
Point3F randomAroundNormal(const Point3F& normal)
{
   // The cross product shrinks towards zero when both vectors are nearly parallel, so a steep
   // normal such as (0, 0, 1) is crossed with the X axis instead of Z.
   Point3F side = std::fabs(normal.z) < 0.9f ? mCross(normal, Point3F(0, 0, 1)) : mCross(normal, Point3F(1, 0, 0));
   side.normalize();
   const Point3F up = mCross(normal, side);
   const float azimuth = mDegToRad(MRandomLCG::shared().randF(0.0f, 360.0f));
   return side * std::cos(azimuth) + up * std::sin(azimuth);
}

} // namespace

CombatStatePropInstance::CombatStatePropInstance()
{
   // Trades the state prop bit for the cover bit and leaves the other category bits as the parent
   // set them.
   mCollisionCategory = (mCollisionCategory & ~kStatePropCategoryBit) | kCoverCategoryBit;
}

void CombatStatePropInstance::initPersistFields()
{
   Parent::initPersistFields();
   addField("coveredMarkerName", TypeString, FieldOf(CombatStatePropInstance, mCoveredMarkerName));
   addField("destructionDecalName", TypeString, FieldOf(CombatStatePropInstance, mDestructionDecalName));
   addField("hitPoints", TypeS32, FieldOf(CombatStatePropInstance, mHitPoints));
   addField("intermediateStates", TypeString, FieldOf(CombatStatePropInstance, mIntermediateStates));
   addField("removeCollisionOnDestroyed", TypeBool, FieldOf(CombatStatePropInstance, mRemoveCollisionOnDestroyed));
}

bool CombatStatePropInstance::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Only the ghost draws the ring, so only it loads the texture. A missing file is reported but
   // does not stop the object from being added.
   if (isGhost() && TextureManager::isActive() && !mRingTexture.initByName(kRingTexturePath, MeshTexture, false))
      Con::printError("Missing cover ring texture: %s", kRingTexturePath);
   // The ghost takes its state from the server object's updates.
   if (!isGhost())
      setStateName("start");
   return true;
}

void CombatStatePropInstance::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   if (!fieldName)
      return;
   // Writing the field refills the current hit points, so damage taken before is forgotten. A new
   // prop restarts the state but leaves the hit points alone.
   if (strcasecmp(fieldName, "hitPoints") == 0)
      mCurrentHitPoints = mHitPoints;
   else if (strcasecmp(fieldName, "prop") == 0 && !isGhost())
      setStateName("start");
}

std::uint32_t CombatStatePropInstance::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   const std::uint32_t retained = Parent::packUpdate(conn, mask, stream);
   // Written whatever the mask holds, because unpackUpdate reads the flag without a condition.
   // Both must handle it right after the parent's data or the stream falls out of step.
   stream->writeFlag(mSelected);
   return retained;
}

void CombatStatePropInstance::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   mSelected = stream->readFlag();
}

//------------------------------------------------------------------------------ hit points

void CombatStatePropInstance::setPendingDamage(std::int32_t amount)
{
   // Replaces an amount that is still waiting; amounts do not add up.
   mPendingDamage = std::max(amount, 0);
}

void CombatStatePropInstance::applyPendingDamage()
{
   if (mCurrentHitPoints <= 0)
      return;
   mCurrentHitPoints = std::max(mCurrentHitPoints - mPendingDamage, 0);
   // Cleared before testState, which can run script that deletes this prop, so no member is
   // touched after that call.
   mPendingDamage = 0;
   testState();
}

void CombatStatePropInstance::markAsSelected(bool selected)
{
   mSelected = selected;
   setMaskBits(SelectedMask);
}

void CombatStatePropInstance::resetState()
{
   mCurrentHitPoints = mHitPoints;
   testState();
}

void CombatStatePropInstance::setDestroyed()
{
   // A prop already at 0 has been through the destroyed steps; returning here keeps the decal and
   // the script calls from coming twice.
   if (mCurrentHitPoints <= 0)
      return;
   mCurrentHitPoints = 0;
   testState();
}

void CombatStatePropInstance::selectNextDamagedState()
{
   parseThresholds();
   if (mCurrentHitPoints == mHitPoints) {
      // Without thresholds the first one reads as 0: -1, destroyed.
      mCurrentHitPoints = mThresholds[0] - 1;
   }
   else {
      // Finds the band between two neighbouring thresholds that holds the current hit points and
      // drops to just below its lower end. With 100 hit points and thresholds 70 and 30,
      // successive calls give 69 and then 29. The upper bound is the previous entry, so the
      // thresholds have to be listed in falling order.
      std::int32_t bound = mHitPoints;
      for (std::int32_t i = 0; i < mThresholdCount; ++i) {
         if (mThresholds[i] <= mCurrentHitPoints && mCurrentHitPoints < bound) {
            mCurrentHitPoints = mThresholds[i] - 1;
            break;
         }
         bound = mThresholds[i];
      }
   }
   testState();
}

void CombatStatePropInstance::parseThresholds()
{
   // A count above 0 means the entries were read already, so changes made to them afterwards are
   // not picked up.
   if (mThresholdCount > 0 || !isSet(mIntermediateStates[0]))
      return;
   for (std::int32_t i = 0; i < kDamagedStates && isSet(mIntermediateStates[i]); ++i) {
      const char* entry = mIntermediateStates[i];
      // As long as the entry: a name of any length fits.
      std::string name(std::strlen(entry) + 1, '\0');
      int threshold = 0;
      // "cracked 40" yields both a name and the threshold 40, while "cracked" alone converts one
      // item and takes the warning path.
      if (std::sscanf(entry, "%s %d", name.data(), &threshold) != 2) {
         Con::printWarning("%s (%s): damaged state \"%s\" has no threshold; 0 is used.", getClassName(),
                           getIdString(), entry);
         threshold = 0;
      }
      // A bad entry is stored too, which keeps the threshold index equal to the entry index that
      // testState uses for the name.
      mThresholds[i] = threshold;
      ++mThresholdCount;
   }
}

std::string CombatStatePropInstance::stateNameOf(const char* entry)
{
   std::string name(std::strlen(entry) + 1, '\0');
   if (std::sscanf(entry, "%s", name.data()) != 1)
      return std::string();
   // sscanf ends the name inside the longer buffer, so the rest is cut off: "cracked 40" starts
   // with 11 characters and ends with 7.
   name.resize(std::strlen(name.c_str()));
   return name;
}

void CombatStatePropInstance::testState()
{
   parseThresholds();
   // Also catches the -1 that selectNextDamagedState can produce.
   if (mCurrentHitPoints < 1) {
      runDestroyedSteps();
      return;
   }
   if (mThresholdCount == 0) {
      setStateName("start");
      return;
   }
   std::int32_t chosen = -1;
   for (std::int32_t i = 0; i < mThresholdCount; ++i) {
      const std::int32_t t = mThresholds[i];
      // Picks the lowest threshold that the hit points have reached or passed. With 100 hit points
      // and thresholds 70 and 30, a current value of 50 picks 70, and 25 matches both and picks
      // 30. A threshold of 0 is never picked, as at least 1 hit point is left here.
      if (t >= mCurrentHitPoints && t < mHitPoints && (chosen < 0 || t < mThresholds[chosen]))
         chosen = i;
   }
   if (chosen < 0)
      return; // above every threshold: the state stays
   const std::string name = stateNameOf(mIntermediateStates[chosen]);
   // When the prop is absent or has no state of that name, the present state is kept.
   if (!name.empty() && getProp() && getProp()->findState(name.c_str()))
      setStateName(name.c_str());
}

void CombatStatePropInstance::runDestroyedSteps()
{
   // Script below may delete this prop.
   const SimObjectPtr<CombatStatePropInstance> self(this);
   // The pointer above goes null when this object is deleted, so it is tested after each call that
   // may run script and before any member is used again.
   setStateName("destroyed");
   if (!self)
      return;
   if (isSet(mDestructionDecalName))
      placeDestructionDecal();
   if (isSet(mCoveredMarkerName)) {
      if (auto* marker = dynamic_cast<Marker*>(Sim::findObjectByName(mCoveredMarkerName))) {
         // The marker loses its protection before script is called, so the handlers already find
         // it exposed.
         marker->mMeleeAttackProtected = false;
         marker->mRangedAttackProtected = false;
      }
      Con::callFunction("onCoverDestroyed");
      if (!self)
         return;
      Con::callMethod(this, "testPropDestroyed");
      if (!self)
         return;
   }
   if (mRemoveCollisionOnDestroyed)
      destroyPhysics();
}

void CombatStatePropInstance::placeDestructionDecal()
{
   const Point3F at = getWorldPosition();
   Physics::PhysicsRayHit hit;
   // The ray runs from 1 unit above the prop to 4 below it; with no surface in that span no decal
   // is placed.
   if (!Physics::odeCastRay(hit, at + Point3F(0, 0, 1), at - Point3F(0, 0, 4), kDecalRayMask, this))
      return;
   DecalData* decal = nullptr;
   if (!gDecalManager || !Sim::findObject(mDestructionDecalName, decal) || !decal)
      return;
   // The random direction lies in the surface, which turns each decal differently while it stays
   // flat on the ground.
   gDecalManager->addDecal(hit.position, randomAroundNormal(hit.normal), hit.normal, Point3F(1, 1, 1), decal, 1.0f,
                           1.0f, 1.0f, 1.0f);
}

// What a character leaves on the ground and the sounds of its steps: footsteps with their
// footprints, blood decals after a hit, the blood pool, the giant footprint and decals
// dropped by script.
#include "game/player/player.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "math/mRandom.h"
#include "game/player/playerData.h"
#include "physics/physicsWorld.h"
#include "sceneGraph/decalData.h"
#include "sceneGraph/decalManager.h"
#include "ts/tsShape.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::uint32_t kGroundMask = 0xFF;
// Shares no bit with kGroundMask (0xFF), which is why playFootstep casts one ray for the sound and
// another for the print. kBloodSurfaceMask (0x300) is this bit plus 0x100.
constexpr std::uint32_t kTerrainMask = 0x200;
constexpr std::uint32_t kBloodSurfaceMask = 0x300;
// Foot rays start slightly above the point, so that a foot exactly at ground height still has the
// surface ahead of its ray.
constexpr float kFootRayUp = 0.01f;
constexpr float kFootRayDown = 2.0f;
constexpr float kBloodOriginHeight = 1.25f;
constexpr float kBloodRayLength = 10.0f;
constexpr float kBloodJitter = 0.25f;
constexpr float kBloodFar = 2.0f;
constexpr float kBloodNear = 0.5f;
constexpr float kStompRayUp = 2.0f;
constexpr float kStompRayDown = 20.0f;
constexpr float kStompBack = 7.0f;
constexpr float kDropRayUp = 1.0f;
constexpr float kDropRayDown = 4.0f;

constexpr const char* kGlobalSoundFolder = "korub_ep2/permanent/Global/";

} // namespace

// The character's own capsule (the server player's) never stops its rays.
bool Player::castEffectRay(Physics::PhysicsRayHit& hit, const Point3F& start, const Point3F& end,
                           std::uint32_t mask) const
{
   // Without a server player the ray ignores this object instead.
   const Player* body = findServerPlayer();
   return Physics::odeCastRay(hit, start, end, mask, body ? static_cast<const PhysicsOwner*>(body) : this);
}

namespace {

// A horizontal unit direction drawn from the character code's generator.
Point3F randomHorizontal()
{
   const float angle = MRandomLCG::shared().randF(0.0f, 2.0f * float(M_PI));
   return Point3F(std::cos(angle), std::sin(angle), 0.0f);
}

Point3F jittered(const Point3F& direction)
{
   MRandomLCG& random = MRandomLCG::shared();
   Point3F d = direction;
   d.x += random.randF(-kBloodJitter, kBloodJitter);
   d.y += random.randF(-kBloodJitter, kBloodJitter);
   d.z += random.randF(-kBloodJitter, kBloodJitter);
   // Too short to normalize, so the unchanged direction is returned.
   if (d.lenSquared() < 1e-12f)
      return direction;
   d.normalize();
   return d;
}

DecalData* findDecalData(const char* name)
{
   // Stays null for a null, empty or unknown name, and callers test for that.
   DecalData* data = nullptr;
   if (name && *name)
      Sim::findObject(name, data);
   return data;
}

void placeDecal(const Point3F& at, const Point3F& direction, const Point3F& normal, DecalData* data,
                const ColorF& colour)
{
   // Without a decal manager or decal data nothing is placed, so callers may pass a null result
   // straight in.
   if (gDecalManager && data)
      gDecalManager->addDecalUnscaled(at, direction, normal, data, colour.red, colour.green, colour.blue,
                                      colour.alpha);
}

} // namespace

// A direction at an elevation (degrees from the axis) and azimuth (degrees) drawn from a
// generator of its own, so these draws leave the game's rolls alone.
Point3F Player::randomDirectionInCone(const Point3F& axis, float minElevation, float maxElevation, float minAzimuth,
                                      float maxAzimuth)
{
   static MRandomLCG generator;
   const float elevation = mDegToRad(generator.randF(minElevation, maxElevation));
   const float azimuth = mDegToRad(generator.randF(minAzimuth, maxAzimuth));
   // Built around the local z axis: elevation 0 gives (0, 0, 1), while elevation 90 with azimuth 0
   // gives (1, 0, 0). The matrix below then turns local z onto the given axis.
   const Point3F local(std::sin(elevation) * std::cos(azimuth), std::sin(elevation) * std::sin(azimuth),
                       std::cos(elevation));
   return MatrixF::fromUpDirection(axis).transformVector(local);
}

const char* Player::groundFootstepEvent(std::uint32_t category)
{
   // Static, so the returned c_str() pointers stay valid after the call.
   static const std::string events[] = {
       std::string(kGlobalSoundFolder) + "footfall_dirt",  std::string(kGlobalSoundFolder) + "footfall_grass",
       std::string(kGlobalSoundFolder) + "footfall_water", std::string(kGlobalSoundFolder) + "footfall_wood",
       std::string(kGlobalSoundFolder) + "footfall_metal", std::string(kGlobalSoundFolder) + "footfall_concrete"};
   // Bit i goes with events[i], and the first set bit wins: category 0x30 gives events[2] for
   // 0x10, not events[3] for 0x20. The sixth event has no bit and serves every other category.
   static constexpr std::uint32_t kBits[] = {0x4, 0x8, 0x10, 0x20, 0x40};
   for (std::size_t i = 0; i < std::size(kBits); ++i)
      if (category & kBits[i])
         return events[i].c_str();
   return events[5].c_str();
}

void Player::playFootstep(bool leftFoot)
{
   if (!mPlayerData)
      return;
   const MatrixF& transform = getTransform();
   // The foot is placed sideways from the character's own transform, at minus decalOffset for the
   // left and plus for the right. The foot node's position is not used.
   const Point3F foot = transform.transformPoint(Point3F(leftFoot ? -mPlayerData->decalOffset : mPlayerData->decalOffset, 0, 0));
   const Point3F start = foot + Point3F(0, 0, kFootRayUp);
   const Point3F end = foot - Point3F(0, 0, kFootRayDown);
   Physics::PhysicsRayHit ground;
   // With no ground in reach the step makes neither sound nor print.
   if (!castEffectRay(ground, start, end, kGroundMask))
      return;

   // Worked out before the counter is lowered further down, so the sound goes by the value the
   // step began with.
   const bool corpseStep = mBloodyFootprints == kCorpseBloodyFootprints && mFootprintSource;
   const char* event = corpseStep ? mFootprintSource->footstepEvent : groundFootstepEvent(ground.category);
   // Played before the footprint checks, so a character without foot nodes or decal data is still
   // heard.
   gFMODEventManager.playEventAtTransform(event, transform.data());

   const std::int32_t footNode = leftFoot ? mLeftFootNode : mRightFootNode;
   Physics::PhysicsRayHit surface;
   // The same line is cast again with the terrain mask. A surface found only by the first ray
   // gives a sound but no print.
   if (footNode < 0 || !mPlayerData->decalData || !castEffectRay(surface, start, end, kTerrainMask))
      return;
   ColorF colour(0, 0, 0, 1);
   if (mBloodyFootprints > 0 && mFootprintSource) {
      colour = mFootprintSource->pickBloodColor();
      // Used up only by steps that get this far. Steps without a print surface cost nothing, and
      // once the count reaches 0 the prints are black again.
      --mBloodyFootprints;
   }
   if (gDecalManager)
      gDecalManager->addDecal(surface.position, transform.getForwardVector(), surface.normal, getScale(),
                              mPlayerData->decalData, colour.red, colour.green, colour.blue, colour.alpha);
}

void Player::sprayBloodDecals(const Player& attacker)
{
   if (!mPlayerData)
      return;
   const Point3F origin = getWorldPosition() + Point3F(0, 0, kBloodOriginHeight);
   Point3F d = getWorldPosition() - attacker.getWorldPosition();
   // Attacker and victim at the same spot leave no direction to normalize, so +y is used.
   if (d.lenSquared() < 1e-12f)
      d = Point3F(0, 1, 0);
   d.normalize();
   // Each decal draws its own direction, decal and colour, so the marks of one hit can differ.
   const auto decalAt = [&](const Physics::PhysicsRayHit& hit) {
      placeDecal(hit.position, randomHorizontal(), hit.normal, mPlayerData->pickBloodDecal(),
                 mPlayerData->pickBloodColor());
   };

   float farDistance = kBloodFar;
   float nearDistance = kBloodNear;
   Physics::PhysicsRayHit hit;
   if (castEffectRay(hit, origin, origin + jittered(d) * kBloodRayLength, kBloodSurfaceMask)) {
      decalAt(hit);
      // A surface closer than 2 shortens the range for the drops, keeping their start within its
      // distance: a hit at 1.2 gives 0.5..1.2, and one at 0.3 gives exactly 0.3.
      if (hit.distance < kBloodFar) {
         farDistance = hit.distance;
         nearDistance = std::min(hit.distance, kBloodNear);
      }
   }
   for (int i = 0; i < 2; ++i) {
      const float distance = MRandomLCG::shared().randF(nearDistance, farDistance);
      // Each drop goes out along its own jittered direction and then falls straight down, up to 10
      // units.
      const Point3F from = origin + jittered(d) * distance;
      Physics::PhysicsRayHit below;
      if (castEffectRay(below, from, from - Point3F(0, 0, kBloodRayLength), kGroundMask))
         decalAt(below);
   }
}

void Player::dropBloodPoolDecal()
{
   if (!mPlayerData)
      return;
   DecalData* decal = findDecalData(mPlayerData->bloodPoolDecal);
   const std::int32_t node = findShapeNode(mPlayerData->bloodPoolNode);
   if (!decal || node < 0)
      return;
   // The pool lies under the named node, wherever the animation has carried it, not under the
   // character's origin.
   const Point3F at = getNodeWorldTransform(node).getPosition();
   Physics::PhysicsRayHit hit;
   if (!castEffectRay(hit, at + Point3F(0, 0, kFootRayUp), at - Point3F(0, 0, kFootRayDown), kTerrainMask))
      return;
   // With both elevations at 90 the direction is horizontal, and only the azimuth varies.
   placeDecal(hit.position, randomDirectionInCone(Point3F(0, 0, 1), 90.0f, 90.0f, 0.0f, 360.0f), hit.normal, decal,
              mPlayerData->pickBloodColor());
}

void Player::dropGiantFootprint()
{
   DecalData* decal = findDecalData("FFFoot");
   const std::int32_t node = findShapeNode("Lankle_JNT");
   if (!decal || node < 0)
      return;
   const MatrixF ankle = getNodeWorldTransform(node);
   const Point3F at = ankle.getPosition();
   Physics::PhysicsRayHit hit;
   // The ray starts 2 above the ankle and reaches 20 below it, far longer than a footstep's ray.
   if (!castEffectRay(hit, at + Point3F(0, 0, kStompRayUp), at - Point3F(0, 0, kStompRayDown), kTerrainMask))
      return;
   Point3F x = ankle.getRightVector();
   if (x.lenSquared() > 1e-12f)
      x.normalize();
   // The decal is moved back 7 units along the ankle's right axis and points the same way: with x
   // = (1, 0, 0), a hit at x 10 puts it at x 3.
   placeDecal(hit.position - x * kStompBack, -x, hit.normal, decal, ColorF(1, 1, 1, 1));
}

void Player::dropDecalUnderPlayer(DecalData* decal)
{
   // Checked here because this method calls the manager directly and not through placeDecal. It
   // also saves the ray.
   if (!decal || !gDecalManager)
      return;
   const Point3F feet = getWorldPosition();
   Physics::PhysicsRayHit hit;
   // The decal gets a surface normal but no direction, and is added untinted.
   if (castEffectRay(hit, feet + Point3F(0, 0, kDropRayUp), feet - Point3F(0, 0, kDropRayDown), kGroundMask))
      gDecalManager->addDecalAlongNormal(hit.position, hit.normal, decal, 1, 1, 1, 1);
}

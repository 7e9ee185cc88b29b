// The characters' debug drawing: where each one walks, how it is driven and what it touched,
// the controlled character's stick, the proximity radii and the physics capsule.
#include "game/player/player.h"

#include "console/console.h"
#include "dgl/device/gfxDevice.h"
#include "physics/physicsDebugDraw.h"
#include "physics/physicsMath.h"

#include <cmath>

// Draws debug lines for characters, with three switches that the console functions flip.
// renderDebugLines and renderPhysicsShape both read the server-side player, even when called on a
// client object, so they show the simulated state and not the client's copy; without a server
// player they draw nothing.
bool Player::sRenderDestinations = false;
bool Player::sRenderStick = false;
bool Player::sRenderCombatProximity = false;

namespace {

constexpr int kCircleSegments = 32;
constexpr float kCircleLift = 0.1f;

void drawLine(const Point3F& from, const Point3F& to, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
   gfxDrawLine3D(from, to, r, g, b, 255);
}

// A line of unit length from `from` along the direction, nothing for a zero one.
void drawDirection(const Point3F& from, const Point3F& direction, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
   const float length = direction.len();
   // A zero length would divide into NaN coordinates. The line shows direction but not strength: a
   // vector of length 50 draws as long as one of 0.5.
   if (length > 0.0f && std::isfinite(length))
      drawLine(from, from + direction * (1.0f / length), r, g, b);
}

void drawCircle(const Point3F& centre, float radius, std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
   constexpr float kTurn = 6.2831853f;
   for (int i = 0; i < kCircleSegments; ++i) {
      const float a0 = kTurn * float(i) / kCircleSegments;
      // The last segment ends at i + 1 = 32, a full turn, which closes the circle. One step is
      // 11.25 degrees.
      const float a1 = kTurn * float(i + 1) / kCircleSegments;
      drawLine(centre + Point3F(std::cos(a0) * radius, std::sin(a0) * radius, 0),
               centre + Point3F(std::cos(a1) * radius, std::sin(a1) * radius, 0), r, g, b);
   }
}

} // namespace

ConsoleFunction(toggleDestinationRendering, void, 0, 0, "() - draws where characters walk and what drives them.")
{
   Player::sRenderDestinations = !Player::sRenderDestinations;
}

ConsoleFunction(togglePlayerDebugStickRendering, void, 0, 0, "() - draws the controlled character's stick.")
{
   Player::sRenderStick = !Player::sRenderStick;
}

ConsoleFunction(toggleCombatProximityRendering, void, 0, 0, "() - draws the taunt and combat radii.")
{
   Player::sRenderCombatProximity = !Player::sRenderCombatProximity;
}

void Player::renderDebugLines() const
{
   const Player* server = isServerObject() ? this : getServerPlayer();
   if (!server)
      return;
   const Point3F at = server->getWorldPosition();
   if (sRenderDestinations) {
      drawLine(at, server->mDestination, 0, 0, 255);
      drawDirection(at, server->mDebugVelocity, 255, 0, 0);
      drawDirection(at, server->mLastDriveForce, 255, 255, 0);
      drawDirection(at, server->mDebugContactNormal, 0, 255, 0);
   }
   // The control player is compared with the server object, so other characters draw no stick.
   if (sRenderStick && server == getControlPlayer())
      drawDirection(at, Point3F(server->mMoveVector.x, server->mMoveVector.y, 0), 255, 255, 0);
   if (sRenderCombatProximity && server->testAgainstThisGuyForCombat) {
      // Raises both circles 0.1 above the character's position, which keeps them off a floor at
      // that height.
      const Point3F centre = at + Point3F(0, 0, kCircleLift);
      drawCircle(centre, server->tauntProximityRadius, 0, 255, 0);
      drawCircle(centre, server->combatProximityRadius, 255, 0, 0);
   }
}

void Player::renderPhysicsShape(const ColorF& colour, bool, const ColorF& fillColour)
{
   const Player* server = isServerObject() ? this : getServerPlayer();
   // The transform is read from the ODE geom, so a character without one is skipped before ODE is
   // asked.
   if (!server || !server->mGeom)
      return;
   MatrixF at;
   // ODE hands out position and rotation separately; they are joined into one matrix for the
   // device.
   Physics::matrixFromOde(at, dGeomGetPosition(server->mGeom), dGeomGetRotation(server->mGeom));
   using Device = Physics::PhysicsDebugDevice;
   Device& device = Physics::debugDevice();
   // Needs the matching pop below, or later drawing would inherit the capsule's transform.
   device.pushMatrix(Device::kWorldMatrixStack);
   device.multMatrix(Device::kWorldMatrixStack, at);
   // Always as a wireframe: a character must not hide what stands behind it.
   Physics::drawDebugCapsule(server->mCapsuleRadius, server->mCapsuleLength, colour, false, fillColour);
   device.popMatrix(Device::kWorldMatrixStack);
}

// The character's script face: walking, facing, the body and the pairing link.
#include "game/player/player.h"

#include "console/console.h"
#include "game/player/playerData.h"
#include "math/mQuat.h"
#include "platformSDL/platformStrings.h"

#include <cmath>
#include <cstdio>

// One pair of values serves all characters, since the stick belongs to the input and not to a
// player.
float Player::sLeftStickX = 0.0f;
float Player::sLeftStickY = 0.0f;

namespace {

Point3F readPoint(const char* text)
{
   Point3F point;
   // Numbers missing from the text leave their coordinates at the default, so "3 4" sets only x
   // and y.
   std::sscanf(text, "%g %g %g", &point.x, &point.y, &point.z);
   return point;
}

const char* formatPoint(const Point3F& point)
{
   // 96 bytes are ample: a float printed with %g takes at most 12 characters, so three with two
   // spaces and the end mark need 39.
   char* buffer = Con::getReturnBuffer(96);
   std::snprintf(buffer, 96, "%g %g %g", double(point.x), double(point.y), double(point.z));
   return buffer;
}

} // namespace

// Ties the script variables to the static floats themselves, so a script assignment changes the
// stick without a method call.
void Player::bindStickVariables()
{
   Con::bindVariable("left_stick_x", TypeF32, &sLeftStickX);
   Con::bindVariable("left_stick_y", TypeF32, &sLeftStickY);
}

ConsoleFunction(Player_resetLeftThumbstickInputs, void, 1, 1, "() - centres the left stick.")
{
   Player::sLeftStickX = 0.0f;
   Player::sLeftStickY = 0.0f;
}

ConsoleMethod(Player, stop, void, 2, 2, "() - halts the walk.")
{
   object->haltMovement();
}

// The force flag is read from argv[4], the third script argument; argv[3] is accepted but never
// read. Whether the walk started is not reported, unlike in setDestination.
ConsoleMethod(Player, setMoveDestination, void, 3, 5, "(point, [ignored], [force]) - walks to the point.")
{
   object->startMoveToDestination(readPoint(argv[2]), argc > 4 && stringToBool(argv[4]), true);
}

// Starts the same walk as setMoveDestination, but here force is the second script argument,
// argv[3].
ConsoleMethod(Player, setDestination, bool, 3, 4, "(point, [force]) - walks to the point; true when it starts.")
{
   return object->startMoveToDestination(readPoint(argv[2]), argc > 3 && stringToBool(argv[3]), true);
}

ConsoleMethod(Player, getMoveDestination, const char*, 2, 2, "() - the point walked to.")
{
   return formatPoint(object->getDestination());
}

ConsoleMethod(Player, setSpeed, void, 3, 3, "(speed) - the walking speed; 0 or less: the data block's.")
{
   // Text that is not a number reads as 0 and so selects the data block's speed.
   object->mSpeedOverride = float(std::atof(argv[2]));
}

ConsoleMethod(Player, getETA, float, 2, 2, "() - seconds to the destination.")
{
   return object->getETA();
}

ConsoleMethod(Player, setDestinationYaw, void, 3, 3, "(radians) - the facing to take on arrival.")
{
   const float angle = float(std::atof(argv[2]));
   // Angle 0 faces +Y and the angle grows clockwise seen from above: half of pi gives (1, 0, 0),
   // which is +X.
   object->setDestinationFacingVector(Point3F(std::sin(angle), std::cos(angle), 0));
}

ConsoleMethod(Player, setDestinationFacing, void, 3, 3, "(direction) - the facing to take on arrival.")
{
   // The vector is passed on as typed; unlike the one from setDestinationYaw, it need not have
   // length 1.
   object->setDestinationFacingVector(readPoint(argv[2]));
}

ConsoleMethod(Player, faceTarget, void, 3, 3, "(point) - turns toward the point at once.")
{
   // The direction runs from the feet, so a point at another height gives a vector with a vertical
   // part.
   object->faceDirection(readPoint(argv[2]) - object->getTransform().getPosition());
}

ConsoleMethod(Player, getFacing, const char*, 2, 2, "() - the forward axis.")
{
   // Reads the render transform, which may differ from the simulated axis that getBasisVector
   // reports for 1.
   return formatPoint(object->getRenderTransform().getColumn(1));
}

ConsoleMethod(Player, getBasisVector, const char*, 3, 3, "(0..3) - right, forward, up; 3 and others: 0 0 0.")
{
   // Text that is not a number reads as 0 and returns the right axis, not the zero vector.
   switch (std::atoi(argv[2])) {
   case 0:
      return formatPoint(object->getRight());
   case 1:
      return formatPoint(object->getForward());
   case 2:
      return formatPoint(object->getUp());
   default:
      return formatPoint(Point3F());
   }
}

ConsoleMethod(Player, setTransform, void, 3, 3, "(x y z ax ay az angle) - places the character and halts it.")
{
   const MatrixF& current = object->getTransform();
   // Starting from the current placement lets a short string change only what it names: "1 2 3"
   // moves the character and keeps its rotation.
   Point3F position = current.getPosition();
   AngAxisF rotation(current);
   std::sscanf(argv[2], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &rotation.axis.x,
               &rotation.axis.y, &rotation.axis.z, &rotation.angle);
   MatrixF transform = rotation.toMatrix();
   transform.setPosition(position);
   // The rotation is levelled on the way in, so only its heading survives. This call can also
   // re-attach a parked body, which is why the halt follows it.
   object->setWorldTransform(transform);
   object->haltMovement();
}

ConsoleMethod(Player, ignoreMovement, void, 3, 3, "(flag) - ignores unforced walks and the stick.")
{
   object->mIgnoreMovement = stringToBool(argv[2]);
}

ConsoleMethod(Player, isPlayerMovementLocked, bool, 2, 2, "() - true while movement is not ignored.")
{
   return !object->mIgnoreMovement;
}

ConsoleMethod(Player, persistentStopOnContact, void, 2, 2, "() - every walk stops at its first obstacle.")
{
   // This method only switches the flag on; it takes no argument to clear it.
   object->mPersistentStopOnContact = true;
}

ConsoleMethod(Player, setContactNotification, void, 2, 2, "() - reports contacts while walking.")
{
   object->mContactNotifyMask = Player::kContactNotifyMask;
}

ConsoleMethod(Player, enableGravityOnPlayer, void, 3, 3, "(flag) - gravity on the body.")
{
   object->setGravityEnabled(stringToBool(argv[2]));
}

ConsoleMethod(Player, clearPhysics, void, 2, 2, "() - gravity on, and the body stops.")
{
   // The setting is stored before the body is parked. stopBody then turns gravity off on the body
   // itself, and the stored value takes effect when reattachBody runs.
   object->setGravityEnabled(true);
   object->stopBody();
}

ConsoleMethod(Player, setFallResetPosition, void, 3, 3, "(point) - where a fallen character comes back.")
{
   object->mFallResetPosition = readPoint(argv[2]);
}

ConsoleMethod(Player, getPlayerCapsuleFullHeight, float, 2, 2, "() - the capsule's full height.")
{
   return object->getCapsuleHeight();
}

ConsoleMethod(Player, dumpOdeBodyPosition, void, 2, 2, "() - prints the body position.")
{
   if (dBodyID body = object->getBody()) {
      // This is the capsule's centre, half its height above the position that the object's
      // transform gives.
      const dReal* at = dBodyGetPosition(body);
      Con::printMessage("Body position: %g %g %g", double(at[0]), double(at[1]), double(at[2]));
   }
}

ConsoleMethod(Player, dumpOdeGeomPosition, void, 2, 2, "() - prints the capsule and body positions.")
{
   dGeomID geom = object->getPhysicsGeom();
   if (!geom)
      return;
   const dReal* at = dGeomGetPosition(geom);
   Con::printMessage("Geom position: %g %g %g", double(at[0]), double(at[1]), double(at[2]));
   // While the body is parked the capsule has none attached, so the message about a missing body
   // is normal for a character standing still after stopBody.
   if (dBodyID body = dGeomGetBody(geom)) {
      const dReal* bodyAt = dBodyGetPosition(body);
      Con::printMessage("Associated body position: %g %g %g", double(bodyAt[0]), double(bodyAt[1]), double(bodyAt[2]));
   }
   else
      Con::printMessage("No body for geom?");
}

ConsoleMethod(Player, markContextIconsEnabled, void, 3, 3, "(flag) - shows the context icons.")
{
   object->setContextIconsEnabled(stringToBool(argv[2]));
}

ConsoleMethod(Player, setHasSomethingToSay, void, 3, 3, "(flag) - shows the speech marker.")
{
   object->setHasSomethingToSay(stringToBool(argv[2]));
}

ConsoleMethod(Player, setAsPC, void, 2, 2, "() - makes this the default player character and the leader.")
{
   // Sets the default player and gives it a fresh leader navigator; a follower navigator it had,
   // active or parked, is discarded.
   Player::setDefaultPlayer(object);
   object->makeLeaderNavigation();
}

ConsoleMethod(Player, isPC, bool, 2, 2, "() - true for the control player.")
{
   // Compares with the control player, which is asked for separately from the default player that
   // setAsPC sets.
   return object == getControlPlayer();
}

ConsoleMethod(Player, getClientObject, const char*, 2, 2, "() - the client player's id; empty without one.")
{
   Player* ghost = object->getClientObject();
   return ghost ? ghost->getIdString() : "";
}

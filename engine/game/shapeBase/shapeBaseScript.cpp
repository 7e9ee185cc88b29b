// The engine's script methods of ShapeBase: threads, state props, velocity, eye, names,
// fading, the camera field of view; and setShadowDetailLevel.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "game/core/gameConnection.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBaseData.h"
#include "math/mQuat.h"
#include "platformSDL/platformStrings.h"
#include "ts/tsShape.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char* formatPoint(const Point3F& p)
{
   // Taken from the console because the text must outlive this function.
   char* buf = Con::getReturnBuffer(96);
   std::snprintf(buf, 96, "%g %g %g", double(p.x), double(p.y), double(p.z));
   return buf;
}

const char* formatTransform(const MatrixF& m)
{
   const Point3F p = m.getPosition();
   // The text is position, rotation axis and angle, seven numbers in all, with the angle written
   // as AngAxisF holds it. At 13 characters each with six spaces they need at most 97 bytes plus
   // the terminator.
   AngAxisF aa(m);
   char* buf = Con::getReturnBuffer(224);
   std::snprintf(buf, 224, "%g %g %g %g %g %g %g", double(p.x), double(p.y), double(p.z), double(aa.axis.x),
                 double(aa.axis.y), double(aa.axis.z), double(aa.angle));
   return buf;
}

// A thread slot of a script argument; out of range for anything but 0..3.
std::uint32_t slotOf(const char* text)
{
   // Tested as a long so that a negative or huge number cannot wrap into range. Callers compare
   // the result with kMaxScriptThreads before they touch a thread.
   const long slot = std::strtol(text, nullptr, 10);
   return slot >= 0 && slot < ShapeBase::kMaxScriptThreads ? std::uint32_t(slot) : ShapeBase::kMaxScriptThreads;
}

// A node number of a script argument; -1 for text that is no number.
std::int32_t nodeOf(const char* text)
{
   char* end = nullptr;
   const long node = std::strtol(text, &end, 10);
   // strtol leaves end at the start when it reads no number, which tells "abc" from "0". Text such
   // as "12abc" still gives 12.
   return end == text ? -1 : std::int32_t(node);
}

} // namespace

ConsoleMethod(ShapeBase, playThread, bool, 3, 4, "(slot, [sequenceName]) - plays a script thread.")
{
   const std::uint32_t slot = slotOf(argv[2]);
   if (slot >= ShapeBase::kMaxScriptThreads)
      return false;
   // Without a sequence name no lookup is needed; the object's own playThread handles the slot.
   if (argc < 4)
      return object->playThread(slot);
   // Sequence names are looked up in the data block's shape, so an object without a data block or
   // a loaded shape cannot play by name and returns false.
   const ShapeBaseData* data = object->getShapeBaseData();
   const TSShape* shape = data ? data->getShape() : nullptr;
   if (!shape)
      return false;
   const std::int32_t sequence = shape->findSequence(std::string(argv[3]));
   // An unknown name gives -1 and returns false before the thread is touched.
   return sequence != -1 && object->setThreadSequence(slot, sequence, true);
}

ConsoleMethod(ShapeBase, setThreadDir, bool, 4, 4, "(slot, forward) - the thread's direction.")
{
   const std::uint32_t slot = slotOf(argv[2]);
   // The range test short-circuits, so the object only sees valid slots; stopThread and
   // pauseThread work the same way.
   return slot < ShapeBase::kMaxScriptThreads && object->setThreadDir(slot, stringToBool(argv[3]));
}

ConsoleMethod(ShapeBase, stopThread, bool, 3, 3, "(slot) - stops a script thread.")
{
   const std::uint32_t slot = slotOf(argv[2]);
   return slot < ShapeBase::kMaxScriptThreads && object->stopThread(slot);
}

ConsoleMethod(ShapeBase, pauseThread, bool, 3, 3, "(slot) - pauses a script thread.")
{
   const std::uint32_t slot = slotOf(argv[2]);
   return slot < ShapeBase::kMaxScriptThreads && object->pauseThread(slot);
}

ConsoleMethod(ShapeBase, mountStateProp, bool, 4, 4, "(prop, node) - mounts a state prop on a node.")
{
   SimObject* prop = Sim::findObjectByPath(argv[2]);
   // The lookup's result goes straight into this test, and nothing else is done with the prop
   // until it passes.
   if (!ShapeBase::isStateProp(prop))
      return false;
   const std::int32_t node = nodeOf(argv[3]);
   // Only nodes 0 to 31 are mounted. The method's result says that the prop is a state prop, not
   // that it was mounted: node 32, or the -1 that nodeOf gives for plain text, still returns true.
   if (node >= 0 && node <= 31)
      object->mountStateProp(prop, node);
   return true;
}

ConsoleMethod(ShapeBase, unmountStateProp, bool, 3, 3, "(prop) - unmounts a state prop.")
{
   SimObject* prop = Sim::findObjectByPath(argv[2]);
   if (!ShapeBase::isStateProp(prop))
      return false;
   object->unmountStateProp(prop);
   return true;
}

ConsoleMethod(ShapeBase, getVelocity, const char*, 2, 2, "() - the linear velocity.")
{
   return formatPoint(object->getLinearVelocity());
}

ConsoleMethod(ShapeBase, setVelocity, bool, 3, 3, "(vector) - sets the linear velocity.")
{
   // Starts at zero so that components the text does not supply have a defined value: "1 2" sets
   // (1, 2, 0).
   Point3F velocity(0, 0, 0);
   scanString(argv[2], "%g %g %g", &velocity.x, &velocity.y, &velocity.z);
   object->setLinearVelocity(velocity);
   return true;
}

ConsoleMethod(ShapeBase, getEyeVector, const char*, 2, 2, "() - the eye's forward axis.")
{
   MatrixF eye;
   object->computeEyeTransform(&eye);
   // Column 1 is the y axis of the eye's frame, the same forward axis that the scope query uses.
   return formatPoint(eye.getColumn(1));
}

ConsoleMethod(ShapeBase, getEyePoint, const char*, 2, 2, "() - the eye's position.")
{
   MatrixF eye;
   object->computeEyeTransform(&eye);
   return formatPoint(eye.getPosition());
}

ConsoleMethod(ShapeBase, getEyeTransform, const char*, 2, 2, "() - the eye transform.")
{
   MatrixF eye;
   object->computeEyeTransform(&eye);
   return formatTransform(eye);
}

ConsoleMethod(ShapeBase, getSlotTransform, const char*, 3, 3, "(slot) - the transform of a mount point.")
{
   // The mount point number is passed on unchecked, and text without a number counts as mount
   // point 0.
   return formatTransform(object->getSlotTransform(std::int32_t(std::strtol(argv[2], nullptr, 10))));
}

ConsoleMethod(ShapeBase, getControllingClient, std::int32_t, 2, 2, "() - the controlling connection's id, 0 for none.")
{
   GameConnection* client = object->getControllingClient();
   // Scripts get 0 in place of a null pointer, as they do from getControllingObject.
   return client ? std::int32_t(client->getId()) : 0;
}

ConsoleMethod(ShapeBase, getControllingObject, std::int32_t, 2, 2, "() - the controlling object's id, 0 for none.")
{
   ShapeBase* controller = object->getControllingObject();
   return controller ? std::int32_t(controller->getId()) : 0;
}

ConsoleMethod(ShapeBase, canCloak, bool, 2, 2, "() - always true.")
{
   return true;
}

ConsoleMethod(ShapeBase, getCameraFov, float, 2, 2, "() - the camera field of view.")
{
   // Only the server's object answers with its field of view; a client's copy gives 0.
   return object->isServerObject() ? object->getCurrentFov() : 0.0f;
}

ConsoleMethod(ShapeBase, setCameraFov, void, 3, 3, "(fov) - sets the camera field of view within the limits.")
{
   // Ignored on a client's copy. Text without a number reads as 0, and setCameraFovClamped then
   // applies the limits.
   if (object->isServerObject())
      object->setCameraFovClamped(std::strtof(argv[2], nullptr));
}

ConsoleMethod(ShapeBase, startFade, void, 5, 5, "(timeMs, delayMs, fadeOut) - fades the shape out or in.")
{
   // Scripts give whole milliseconds while the object takes seconds: "1500" becomes 1.5, and
   // "250.7" is cut to 250 and becomes 0.25. Dividing by a float keeps the fraction.
   object->startFade(float(std::atoi(argv[2])) / 1000.0f, float(std::atoi(argv[3])) / 1000.0f,
                     stringToBool(argv[4]));
}

ConsoleMethod(ShapeBase, setShapeName, void, 3, 3, "(name) - the shape's name.")
{
   object->setShapeName(argv[2]);
}

ConsoleMethod(ShapeBase, setSkinName, void, 3, 3, "(name) - the shape's skin.")
{
   object->setSkinName(argv[2]);
}

ConsoleMethod(ShapeBase, getShapeName, const char*, 2, 2, "() - the shape's name.")
{
   return object->getShapeName();
}

ConsoleMethod(ShapeBase, getSkinName, const char*, 2, 2, "() - the shape's skin.")
{
   return object->getSkinName();
}

ConsoleMethod(ShapeBase, toggleRenderSkeleton, void, 2, 0, "() - draws the skeleton instead of the shape.")
{
   object->toggleRenderSkeleton();
}

ConsoleMethod(ShapeBase, dumpShapeNodes, void, 2, 0, "() - prints the shape's nodes.")
{
   static const char* const kSeparator = "=============================================";
   Con::printMessage("%s", kSeparator);
   const ShapeBaseData* data = object->getShapeBaseData();
   // Without a data block or shape the list is empty, and the two separator lines are still
   // printed. The index shown is the node's position in the shape's node array.
   if (const TSShape* shape = data ? data->getShape() : nullptr)
      for (std::size_t i = 0; i < shape->nodes.size(); ++i)
         Con::printMessage("%s - node index %d", shape->getName(shape->nodes[i].nameIndex).c_str(), int(i));
   Con::printMessage("%s", kSeparator);
}

ConsoleMethod(ShapeBase, dumpClientID, void, 2, 2, "() - calls dumpClientID with the object's id.")
{
   // Refused on a client's copy, with an error in the console and no call to the script function.
   if (!object->isServerObject()) {
      Con::printError("Object is not a server object");
      return;
   }
   // This calls the global script function of the same name, with the object's id as its only
   // argument, and not this method again.
   Con::callFunction("dumpClientID", {object->getIdString()});
}

ConsoleFunction(setShadowDetailLevel, void, 2, 2, "(level) - kept for old scripts; changes nothing.")
{
   (void)std::strtol(argv[1], nullptr, 10);
}

/*
 * Holds the settings that shape objects share, carries them between script, server and client, and
 * turns the shape file name into a loaded shape with node numbers. Script sets the fields
 * registered in initPersistFields, packData and unpackData carry those of the wire format, and
 * preload resolves mShape and the node indices. The stream holds no names, so writer and reader
 * must handle the same values in the same order. preload takes a counted reference to the shape
 * and releaseShape gives it back. checkDeployPos needs that loaded shape, while getDeployTransform
 * works without a data block.
 */
#include "game/shapeBase/shapeBaseData.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "core/resourceManager.h"
#include "math/mQuat.h"
#include "net/bitStream.h"
#include "platformSDL/platformStrings.h"
#include "sim/sceneContainer.h"
#include "ts/tsShape.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

IMPLEMENT_CO_DATABLOCK_V1(ShapeBaseData);

namespace {

// Static shapes and interiors block a deployment.
constexpr std::uint32_t kDeployBlockerMask = 0x2008;
// A box reaching from 0 to 2 on an axis is tested as 0.1 to 1.9, so geometry that only touches its
// outer edge does not block.
constexpr float kDeployBoxShrink = 0.9f;

// The six floats the writer compares against a default-built data block.
struct SentFloats {
   float ShapeBaseData::*member;
};
// The order here is the wire order, used by both packData and unpackData. A float added to the
// table is sent and read without further changes, but both ends need the same table.
constexpr SentFloats kSentFloats[] = {
    {&ShapeBaseData::mass},          {&ShapeBaseData::cameraMaxDist}, {&ShapeBaseData::cameraMinDist},
    {&ShapeBaseData::cameraDefaultFov}, {&ShapeBaseData::cameraMinFov}, {&ShapeBaseData::cameraMaxFov},
};

const ShapeBaseData& classDefaults()
{
   static const ShapeBaseData defaults;
   return defaults;
}

class FirstPolygon final : public ScenePolyList {
public:
   void addPolygon(const SceneObject*, const Point3F*, std::uint32_t) override { mFound = true; }
   bool done() const override { return mFound; }

private:
   bool mFound = false;
};

const char* emptyIfNull(StringTableEntry text)
{
   return text ? text : "";
}

} // namespace

ShapeBaseData::ShapeBaseData()
{
   // The array has no initialiser in the class, and -1 is the value that means no such node.
   std::fill(std::begin(mountPointNode), std::end(mountPointNode), -1);
}

ShapeBaseData::~ShapeBaseData()
{
   releaseShape();
}

void ShapeBaseData::releaseShape()
{
   // Does nothing without a shape; nulling the pointer keeps a second call from releasing the same
   // reference twice.
   if (mShape)
      RefCountedObj::release(mShape);
   mShape = nullptr;
}

void ShapeBaseData::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Shadows");
   addField("shadowEnable", TypeBool, FieldOf(ShapeBaseData, shadowEnable), "The shape casts a shadow.");
   addField("shadowCanMove", TypeBool, FieldOf(ShapeBaseData, shadowCanMove), "The shadow may move with the object.");
   addField("shadowCanAnimate", TypeBool, FieldOf(ShapeBaseData, shadowCanAnimate), "The shadow follows the animation.");
   endGroup("Shadows");
   addGroup("Render");
   addField("shapeFile", TypeFilename, FieldOf(ShapeBaseData, shapeFile), "The .dts shape.");
   endGroup("Render");
   addGroup("Physics");
   addField("mass", TypeF32, FieldOf(ShapeBaseData, mass), "Mass.");
   endGroup("Physics");
   addGroup("Combat");
   addField("startingXP", TypeS32, FieldOf(ShapeBaseData, startingXP), "Experience points of a new object.");
   addField("level", TypeS32, FieldOf(ShapeBaseData, level), "Fixed level; 0 or less follows the experience.");
   addField("characterType", TypeString, FieldOf(ShapeBaseData, characterType), "Name of its level-stat records.");
   addField("initiativeRate", TypeF32, FieldOf(ShapeBaseData, initiativeRate), "Initiative gain per second.");
   addField("readyInitiativeLevel", TypeF32, FieldOf(ShapeBaseData, readyInitiativeLevel),
            "Initiative level at which the character is ready.");
   endGroup("Combat");
   addGroup("Camera");
   addField("cameraMaxDist", TypeF32, FieldOf(ShapeBaseData, cameraMaxDist), "Third-person camera distance.");
   addField("cameraMinDist", TypeF32, FieldOf(ShapeBaseData, cameraMinDist), "Nearest camera distance.");
   addField("cameraDefaultFov", TypeF32, FieldOf(ShapeBaseData, cameraDefaultFov), "Field of view of a new object.");
   addField("cameraMinFov", TypeF32, FieldOf(ShapeBaseData, cameraMinFov), "Smallest field of view.");
   addField("cameraMaxFov", TypeF32, FieldOf(ShapeBaseData, cameraMaxFov), "Largest field of view.");
   addField("firstPersonOnly", TypeBool, FieldOf(ShapeBaseData, firstPersonOnly), "Seen only in first person.");
   addField("useEyePoint", TypeBool, FieldOf(ShapeBaseData, useEyePoint), "The view follows the eye point.");
   endGroup("Camera");
   addField("displayStringID", TypeS32, FieldOf(ShapeBaseData, displayStringID), "String id of the display name.");
   addField("tooltipStringID", TypeS32, FieldOf(ShapeBaseData, tooltipStringID), "String id of the tooltip.");
   addField("iconBitmap", TypeString, FieldOf(ShapeBaseData, iconBitmap), "Name of the icon bitmap.");
}

bool ShapeBaseData::preload(bool server, char errorBuffer[256])
{
   if (!Parent::preload(server, errorBuffer))
      return false;
   if (!shapeFile || !*shapeFile)
      return true;
   auto* shape = dynamic_cast<TSShape*>(ResourceMgr::getShared()->load(shapeFile));
   if (!shape) {
      std::snprintf(errorBuffer, 256, "ShapeBaseData: Couldn't load shape \"%s\"", shapeFile);
      return false;
   }
   // When the manager hands back the shape already held, no further reference is taken, so
   // repeated preloads do not pile up counts.
   if (shape != mShape) {
      releaseShape();
      mShape = RefCountedObj::retain(shape);
   }
   eyeNode = mShape->findNode("eye");
   cameraNode = mShape->findNode("cam");
   // Without a "cam" node the camera uses the eye node; if both are missing it stays -1.
   if (cameraNode == -1)
      cameraNode = eyeNode;
   for (int i = 0; i < kMaxMountPoints; ++i)
      mountPointNode[i] = mShape->findNode("mount" + std::to_string(i));
   // Half the shape's depth along y is the least third-person distance. Bounds from -3 to 3 give
   // 3, so a cameraMaxDist of 0 becomes 3 and one of 8 stays 8.
   const float halfDepth = (mShape->bounds.maxExtents.y - mShape->bounds.minExtents.y) * 0.5f;
   cameraMaxDist = std::max(cameraMaxDist, halfDepth);
   return true;
}

void ShapeBaseData::packData(BitStream* stream)
{
   Parent::packData(stream);
   stream->writeFlag(shadowEnable);
   stream->writeFlag(shadowCanMove);
   stream->writeFlag(shadowCanAnimate);
   // A null name goes out as an empty string, and 255 characters plus the terminator fill the
   // reader's 256-byte buffer.
   stream->writeString(emptyIfNull(shapeFile), 255);
   // The writer keeps the clamped default field of view.
   cameraDefaultFov = std::max(std::min(cameraDefaultFov, cameraMaxFov), cameraMinFov);
   const ShapeBaseData& defaults = classDefaults();
   // A float equal to its default costs one bit; otherwise the value follows the flag. A mass of 1
   // sends the flag alone, while 2.5 sends the flag and the number.
   for (const SentFloats& sent : kSentFloats)
      if (stream->writeFlag(this->*sent.member != defaults.*sent.member))
         stream->write(this->*sent.member);
   stream->writeFlag(firstPersonOnly);
   stream->writeFlag(useEyePoint);
   stream->write(displayStringID);
   stream->write(tooltipStringID);
   stream->writeString(emptyIfNull(iconBitmap), 255);
}

void ShapeBaseData::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   shadowEnable = stream->readFlag();
   shadowCanMove = stream->readFlag();
   shadowCanAnimate = stream->readFlag();
   char text[256];
   stream->readString(text, sizeof text);
   // The buffer is used again for the icon name below, so the text goes into the string table,
   // which keeps its own copy.
   shapeFile = StringTable::insert(text);
   const ShapeBaseData& defaults = classDefaults();
   for (const SentFloats& sent : kSentFloats) {
      // The reset matters when the flag is unset: the member may hold an older value, and the
      // sender had the default.
      this->*sent.member = defaults.*sent.member;
      if (stream->readFlag())
         stream->read(&(this->*sent.member));
   }
   firstPersonOnly = stream->readFlag();
   useEyePoint = stream->readFlag();
   stream->read(&displayStringID);
   stream->read(&tooltipStringID);
   stream->readString(text, sizeof text);
   iconBitmap = StringTable::insert(text);
}

bool ShapeBaseData::checkDeployPos(const MatrixF& transform) const
{
   if (!mShape)
      return false;
   Box3F box = mShape->bounds;
   const Point3F centre = box.getCenter();
   box.minExtents = centre + (box.minExtents - centre) * kDeployBoxShrink;
   box.maxExtents = centre + (box.maxExtents - centre) * kDeployBoxShrink;
   // The shrinking is done in shape space, before this step. Box3F holds only two corners, so a
   // turned shape is tested by a box along the world axes.
   transform.mul(box);
   FirstPolygon polygons;
   SceneContainers::server().buildPolyList(box, kDeployBlockerMask, &polygons);
   return !polygons.done();
}

MatrixF ShapeBaseData::getDeployTransform(const Point3F& position, Point3F normal)
{
   normal.normalize();
   // The helper axis must not be parallel to the normal or the cross product would vanish, so y is
   // used when z is the largest component and z otherwise. A normal of (0, 0, 1) gives the x axis
   // (1, 0, 0) and y axis (0, 1, 0); a normal of (1, 0, 0) gives (0, 1, 0) and (0, 0, 1).
   const bool steep = std::fabs(normal.z) > std::fabs(normal.x) && std::fabs(normal.z) > std::fabs(normal.y);
   Point3F xAxis = mCross(steep ? Point3F(0, 1, 0) : Point3F(0, 0, 1), normal);
   xAxis.normalize();
   Point3F yAxis = mCross(normal, xAxis);
   MatrixF frame;
   frame.setColumn(0, xAxis);
   frame.setColumn(1, yAxis);
   frame.setColumn(2, normal);
   frame.setPosition(position);
   return frame;
}

ConsoleMethod(ShapeBaseData, checkDeployPos, bool, 3, 3, "(transform) - whether the shape fits there.")
{
   Point3F position(0, 0, 0);
   AngAxisF aa;
   // Seven numbers, position then axis then angle, in the order the getDeployTransform console
   // method returns them, so its result can be passed straight in.
   scanString(argv[2], "%g %g %g %g %g %g %g", &position.x, &position.y, &position.z, &aa.axis.x, &aa.axis.y,
              &aa.axis.z, &aa.angle);
   MatrixF transform = aa.toMatrix();
   transform.setPosition(position);
   return object->checkDeployPos(transform);
}

ConsoleMethod(ShapeBaseData, getDeployTransform, const char*, 4, 4, "(position, normal) - a frame standing on the normal.")
{
   Point3F position(0, 0, 0);
   Point3F normal(0, 0, 0);
   scanString(argv[2], "%g %g %g", &position.x, &position.y, &position.z);
   scanString(argv[3], "%g %g %g", &normal.x, &normal.y, &normal.z);
   const MatrixF frame = ShapeBaseData::getDeployTransform(position, normal);
   AngAxisF aa(frame);
   char* buf = Con::getReturnBuffer(224);
   std::snprintf(buf, 224, "%g %g %g %g %g %g %g", double(position.x), double(position.y), double(position.z),
                 double(aa.axis.x), double(aa.axis.y), double(aa.axis.z), double(aa.angle));
   return buf;
}

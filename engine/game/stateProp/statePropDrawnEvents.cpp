// The two kinds of state-prop event that draw: billboard quads and motion trails.
#include "game/stateProp/statePropEvents.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "console/stringTable.h"
#include "dgl/device/gfxDevice.h"
#include "math/mMathFn.h"
#include "math/mQuat.h"
#include "net/bitStream.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>

IMPLEMENT_CO_DATABLOCK_V1(StatePropBillboardQuadEvent);
IMPLEMENT_CO_DATABLOCK_V1(StatePropMotionTrailEvent);

using namespace StatePropNet;

namespace {

// Null and the empty string both count as unset; null is tested first, so the character is read
// only from a real string.
bool isSet(StringTableEntry text)
{
   return text && text[0];
}

// The node's current transform in the host's shape instance; false without shape or node.
bool nodeTransform(const StatePropEventHost& host, StringTableEntry nodeName, MatrixF* out)
{
   // The name and the shape are checked before findNode, which needs both. A negative index means
   // the shape has no such node. When the result is false, the content of out is not to be relied
   // on, so buildQuad sets its matrix again in that case.
   TSShapeInstance* shape = host.getInstanceShape();
   if (!isSet(nodeName) || !shape)
      return false;
   const std::int32_t node = shape->getShape()->findNode(nodeName);
   return node >= 0 && shape->getNodeTransform(*out, node);
}

// An unset name gives -1, the same kind of answer as a name that findNode cannot find, so fire
// hands both cases on in the same way.
std::int32_t findNode(const TSShapeInstance& shape, StringTableEntry nodeName)
{
   return isSet(nodeName) ? shape.getShape()->findNode(nodeName) : -1;
}

} // namespace

//------------------------------------------------------------------------------ kind 6: billboard

StatePropBillboardQuadEvent::StatePropBillboardQuadEvent()
    : StatePropEvent(BillboardQuad), nodeName(StringTable::insert("")), textureName(nodeName)
{
}

void StatePropBillboardQuadEvent::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("billboard");
   addField("nodeName", TypeString, FieldOf(StatePropBillboardQuadEvent, nodeName), "Shape node of the quad.");
   addField("textureName", TypeFilename, FieldOf(StatePropBillboardQuadEvent, textureName), "Texture of the quad.");
   addField("clampZ", TypeBool, FieldOf(StatePropBillboardQuadEvent, clampZ), "Turn only about the vertical.");
   addField("clampAll", TypeBool, FieldOf(StatePropBillboardQuadEvent, clampAll), "Do not turn towards the view.");
   addField("color", TypeColorI, FieldOf(StatePropBillboardQuadEvent, color), "Vertex colour with overrideColor.");
   addField("overrideColor", TypeBool, FieldOf(StatePropBillboardQuadEvent, overrideColor), "Use color, not white.");
   addField("scaleX", TypeF32, FieldOf(StatePropBillboardQuadEvent, scaleX), "Half width.");
   addField("scaleY", TypeF32, FieldOf(StatePropBillboardQuadEvent, scaleY), "Half height.");
   addField("offset", TypeF32, FieldOf(StatePropBillboardQuadEvent, offset), "Pull towards the camera.");
   addField("offsetFromNode", TypePoint3F, FieldOf(StatePropBillboardQuadEvent, offsetFromNode),
            "Offset in the node's frame, scaled.");
   addField("zRotation", TypeF32, FieldOf(StatePropBillboardQuadEvent, zRotation), "Degrees about z with clampAll.");
   addField("disableDepthTest", TypeBool, FieldOf(StatePropBillboardQuadEvent, disableDepthTest),
            "Draw without depth test.");
   addField("disableColorFalloff", TypeBool, FieldOf(StatePropBillboardQuadEvent, disableColorFalloff),
            "No fading near the camera.");
   endGroup("billboard");
}

// The stream carries no field names, so the order and widths here must match unpackData call for
// call. A field added to one side alone would shift everything read after it. The parent goes
// first because its part leads the packet.
void StatePropBillboardQuadEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   writeText(stream, nodeName);
   writeText(stream, textureName);
   stream->writeFlag(clampZ);
   stream->writeFlag(clampAll);
   writeColor(stream, color);
   stream->writeFlag(overrideColor);
   stream->write(scaleX);
   stream->write(scaleY);
   stream->write(offset);
   // The 0.01 is the tolerance of the packed form and has to be the same in the matching read.
   stream->writePackedPoint(offsetFromNode, 0.01f);
   stream->write(zRotation);
   stream->writeFlag(disableDepthTest);
   stream->writeFlag(disableColorFalloff);
}

void StatePropBillboardQuadEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   // With false, an empty text comes back as "" rather than null, which is also the value the
   // constructor gives both names.
   nodeName = readText(stream, false);
   textureName = readText(stream, false);
   clampZ = stream->readFlag();
   clampAll = stream->readFlag();
   color = readColor(stream);
   overrideColor = stream->readFlag();
   stream->read(&scaleX);
   stream->read(&scaleY);
   stream->read(&offset);
   stream->readPackedPoint(&offsetFromNode, 0.01f);
   stream->read(&zRotation);
   disableDepthTest = stream->readFlag();
   disableColorFalloff = stream->readFlag();
}

// Does nothing once a texture is held, so repeated fires cost one test. A failed load is released
// again, which leaves mTexture empty: render then takes its untextured mode, and the next fire
// tries the load again.
void StatePropBillboardQuadEvent::loadTexture()
{
   if (!isSet(textureName) || mTexture)
      return;
   if (!mTexture.set(textureName, BitmapTexture, false)) {
      mTexture.release();
      Con::printError("Missing state prop billboard texture: %s", textureName);
   }
}

void StatePropBillboardQuadEvent::fire(StatePropEventSlot&, StatePropEventHost& host)
{
   // Firing draws nothing; it just makes the texture ready for render. The server copy has no use
   // for it and skips the load. The slot is unused because the texture belongs to the data block
   // and is shared by its instances.
   if (host.isGhostInstance())
      loadTexture();
}

// Works out the quad in world space in four steps: find the centre from node and offset, choose
// the orientation, choose the colour, then place the corners and pull them towards the camera. It
// changes no state, so render can call it for one instance after another.
StatePropBillboardQuadEvent::Quad StatePropBillboardQuadEvent::buildQuad(const Point3F& camera,
                                                                         const Point3F& viewDirection,
                                                                         const StatePropEventHost& host,
                                                                         const MatrixF& drawMatrix) const
{
   const Point3F& s = host.getInstanceScale();
   MatrixF node;
   // Without a usable node the quad sits at the prop's own origin. The matrix is set again because
   // the failed lookup may have written to it.
   if (!nodeTransform(host, nodeName, &node))
      node = MatrixF();
   // Node positions are in unscaled shape space, so the instance scale is applied here. A node at
   // (0, 0, 1) on a prop scaled by 2 ends up at (0, 0, 2). The rotation part is left alone.
   node.setPosition(node.getPosition() * s);
   MatrixF m = drawMatrix * node;
   // The centre is taken while m still holds the node's rotation, so offsetFromNode turns with the
   // node. Doing this after the orientation is replaced below would make the offset turn with the
   // view instead.
   const Point3F centre = m.getPosition() + m.transformVector(offsetFromNode * s);
   m.setPosition(centre);
   if (!clampAll) {
      // The camera's forward direction is used, not the line from the quad to the camera, so quads
      // drawn in one view share the same facing wherever they stand.
      Point3F forward = viewDirection;
      // Dropping z removes the pitch and keeps the quad upright: a view along (0.6, 0, -0.8) is
      // treated as one along (0.6, 0, 0).
      if (clampZ)
         forward.z = 0.0f;
      m = MatrixF::fromForwardDirection(forward);
      m.setPosition(centre);
   }
   else {
      // The turn is multiplied on the right, so it happens about the quad's own z axis before the
      // node and the prop rotate it. clampZ has no effect in this branch.
      m = m * AngAxisF(Point3F(0, 0, 1), mDegToRad(zRotation)).toMatrix();
   }

   Quad q;
   q.colour = overrideColor ? color : ColorI(255, 255, 255, 255);
   if (!disableColorFalloff) {
      // Distance is measured to the prop's origin, not to the quad's centre. The share is 0 at
      // kFadeNear or closer and 1 at kFadeFar or beyond; halfway between it is 0.5, which turns a
      // channel of 255 into 127. Clamping keeps the conversion to a byte in range, and a NaN
      // becomes kFadeNear for the same reason. Alpha is not faded.
      const float distance = (camera - host.getInstanceTransform().getPosition()).len();
      const float d = distance > kFadeNear ? std::min(distance, kFadeFar) : kFadeNear; // also a NaN
      const float share = (d - kFadeNear) / (kFadeFar - kFadeNear);
      q.colour.red = std::uint8_t(float(q.colour.red) * share);
      q.colour.green = std::uint8_t(float(q.colour.green) * share);
      q.colour.blue = std::uint8_t(float(q.colour.blue) * share);
   }

   // These are half sizes: scaleX 0.5 on a prop scaled by 2 gives w = 1 and a quad 2 units wide.
   // The corners lie in the local xz plane, with y as the facing axis. The lower corners take v =
   // 1 and the upper ones v = 0.
   const float w = scaleX * s.x, h = scaleY * s.y;
   const Point3F corners[4] = {{-w, 0, -h}, {w, 0, -h}, {w, 0, h}, {-w, 0, h}};
   const Point2F uv[4] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
   Point3F shift = camera - centre;
   // A camera almost exactly at the centre gives no usable direction, so the tiny vector is left
   // as it is rather than divided by a length near zero.
   if (shift.len() > 0.0001f)
      shift.normalize();
   // The shift is a world-space vector and is therefore added after the corners are transformed.
   // With offset 0.5 and scale 1 the quad moves half a unit towards the camera; a negative offset
   // moves it away.
   shift = shift * offset * s;
   for (int i = 0; i < 4; ++i) {
      q.corners[i] = m.transformPoint(corners[i]) + shift;
      q.texCoords[i] = uv[i];
   }
   return q;
}

// Being const, this cannot load the texture; it uses what fire loaded. The device state is pushed
// first and popped at the end, so the blend, texture and depth settings made here do not leak into
// whatever is drawn next.
void StatePropBillboardQuadEvent::render(const SceneState& state, const StatePropEventHost& host,
                                         const MatrixF& drawMatrix) const
{
   const Quad q = buildQuad(state.getCameraPosition(), state.desc().cameraForward, host, drawMatrix);
   gfxPushState();
   gfxSetBlendMode(2);
   gfxSetTexture(mTexture.getHandle(), 0);
   gfxSetTextureMode(mTexture ? 4 : 2);
   gfxSetDepthWrite(0);
   gfxSetDepthFunc(disableDepthTest ? 0 : 4);
   gfxBegin(kGfxQuads, kGfxFormatPCT, 4);
   for (int i = 0; i < 4; ++i) { // in the format's order: position, colour, texture coordinates
      gfxVertex3f(q.corners[i].x, q.corners[i].y, q.corners[i].z);
      gfxColor4ub(q.colour.red, q.colour.green, q.colour.blue, q.colour.alpha);
      gfxTexCoord2f(q.texCoords[i].x, q.texCoords[i].y);
   }
   gfxEnd();
   gfxPopState();
}

//------------------------------------------------------------------------------ kind 7: motion trail

StatePropMotionTrailEvent::StatePropMotionTrailEvent()
    : StatePropEvent(MotionTrail), nodeName0(StringTable::insert("")), nodeName1(nodeName0), textureName(nodeName0)
{
}

void StatePropMotionTrailEvent::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("MotionTrail");
   addField("nodeName0", TypeString, FieldOf(StatePropMotionTrailEvent, nodeName0), "First node of the trail.");
   addField("nodeName1", TypeString, FieldOf(StatePropMotionTrailEvent, nodeName1), "Second node of the trail.");
   addField("textureName", TypeFilename, FieldOf(StatePropMotionTrailEvent, textureName), "Texture of the trail.");
   addField("color", TypeColorI, FieldOf(StatePropMotionTrailEvent, color), "Colour of the trail.");
   addField("lifetime", TypeF32, FieldOf(StatePropMotionTrailEvent, lifetime), "Seconds a sample lives.");
   endGroup("MotionTrail");
}

// The order must stay the same as in unpackData. The trail index is left out because it describes
// a trail running on this machine and means nothing on another.
void StatePropMotionTrailEvent::packData(BitStream* stream)
{
   Parent::packData(stream);
   writeText(stream, nodeName0);
   writeText(stream, nodeName1);
   writeText(stream, textureName);
   writeColor(stream, color);
   stream->write(lifetime);
}

void StatePropMotionTrailEvent::unpackData(BitStream* stream)
{
   Parent::unpackData(stream);
   nodeName0 = readText(stream, false);
   nodeName1 = readText(stream, false);
   textureName = readText(stream, false);
   color = readColor(stream);
   stream->read(&lifetime);
}

void StatePropMotionTrailEvent::loadTexture()
{
   if (!isSet(textureName) || mTexture)
      return;
   // A failed load does not stop the trail: fire carries on and passes the empty texture to
   // addMotionTrail.
   if (!mTexture.set(textureName, BitmapTexture, false)) {
      mTexture.release();
      Con::printError("Missing state prop motion trail texture: %s", textureName);
   }
}

void StatePropMotionTrailEvent::fire(StatePropEventSlot&, StatePropEventHost& host)
{
   TSShapeInstance* shape = host.getInstanceShape();
   if (!host.isGhostInstance() || !shape)
      return;
   loadTexture();
   if (mTrailIndex != -1)
      shape->removeMotionTrail(mTrailIndex);
   // Byte channels become fractions from 0 to 1, so 255 gives 1.0 and 51 gives 0.2.
   const ColorF trailColour(color.red / 255.0f, color.green / 255.0f, color.blue / 255.0f, color.alpha / 255.0f);
   mTrailIndex =
       shape->addMotionTrail(findNode(*shape, nodeName0), findNode(*shape, nodeName1), trailColour, mTexture, lifetime);
}

void StatePropMotionTrailEvent::update(StatePropEventSlot&, StatePropEventHost& host, float seconds)
{
   TSShapeInstance* shape = host.getInstanceShape();
   // There is no test for whether the event has fired, so the shape's trails are advanced whatever
   // state the prop is in. The render transform is passed so that the samples follow the prop
   // where it is drawn.
   if (host.isGhostInstance() && shape)
      shape->updateMotionTrails(seconds, host.getInstanceRenderTransform(), host.getInstanceScale());
}

void StatePropMotionTrailEvent::detach(StatePropEventSlot&, StatePropEventHost& host)
{
   TSShapeInstance* shape = host.getInstanceShape();
   if (!host.isGhostInstance() || !shape)
      return;
   if (mTrailIndex != -1)
      shape->removeMotionTrail(mTrailIndex);
   // -1 stands for no trail; with it set, neither another detach nor the next fire tries to remove
   // an index that is already gone.
   mTrailIndex = -1;
}

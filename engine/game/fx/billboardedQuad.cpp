/*
 * Carries a quad's settings from the server object to its ghost, which loads the texture and draws
 * four corners turned according to the clamp flags. A changed console field raises FieldsMask,
 * packUpdate then writes the whole settings block, and unpackUpdate stores it and reloads the
 * texture. prepRenderImage has to run before renderObject, because it remembers the queue from
 * which renderObject takes the camera. The animated subclass reuses that drawing: advanceTime
 * moves a cell position forward with elapsed time, and its getTexCoords override, called by
 * renderObject, turns the position into one part of the sheet.
 */
#include "game/fx/billboardedQuad.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/device/gfxDevice.h"
#include "game/fx/fxNet.h"
#include "net/bitStream.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneGraphSeam.h"

#include <algorithm>
#include <cmath>

IMPLEMENT_CO_NETOBJECT_V1(BillboardedQuad);
IMPLEMENT_CO_NETOBJECT_V1(AnimatedBillboardedQuad);

//------------------------------------------------------------------------------ BillboardedQuad

BillboardedQuad::BillboardedQuad()
{
   addTypeMask(kStaticRenderedTypeBit);
   setCollisionCategory(0);
   // Nothing collides with a quad: no physics body.
   setPhysicsEnabled(false);
   setGhostable(true);
   setScopeAlways(true);
   mTextureName = StringTable::insert("");
}

void BillboardedQuad::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("billboard");
   addField("textureName", TypeFilename, FieldOf(BillboardedQuad, mTextureName), "Texture of the quad.");
   addField("clampZ", TypeBool, FieldOf(BillboardedQuad, mClampZ), "Turn only about the vertical.");
   addField("clampAll", TypeBool, FieldOf(BillboardedQuad, mClampAll), "Keep the object's orientation.");
   addField("color", TypeColorI, FieldOf(BillboardedQuad, mColor), "Vertex colour with overrideColor.");
   addField("overrideColor", TypeBool, FieldOf(BillboardedQuad, mOverrideColor), "Use color instead of white.");
   addField("offset", TypeF32, FieldOf(BillboardedQuad, mOffset), "Pull towards the camera.");
   addField("disableDepthTest", TypeBool, FieldOf(BillboardedQuad, mDisableDepthTest), "Draw without depth test.");
   addField("drawHorizontal", TypeBool, FieldOf(BillboardedQuad, mDrawHorizontal), "Lie flat.");
   endGroup("billboard");
}

bool BillboardedQuad::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The box spans -1 to 1 because renderObject places the corners at plus and minus the scale, so
   // at scale 1 the quad just reaches its sides.
   setObjectBox(Box3F(-1, -1, -1, 1, 1, 1));
   updateWorldBox();
   // Only the ghost needs the texture here. The server object marks its fields for sending
   // instead, and the ghost loads again whenever a settings block arrives.
   if (isGhost())
      loadTexture();
   else
      setMaskBits(FieldsMask);
   enterScene();
   return true;
}

void BillboardedQuad::onRemove()
{
   leaveScene();
   Parent::onRemove();
}

// Any field change resends the whole block; the field's name is not used to choose a smaller part.
void BillboardedQuad::onStaticModified(const char* fieldName)
{
   Parent::onStaticModified(fieldName);
   setMaskBits(FieldsMask);
}

void BillboardedQuad::loadTexture()
{
   // An empty name is a valid setting: it drops a texture loaded earlier, without printing an
   // error.
   if (!mTextureName || !mTextureName[0]) {
      mTexture.release();
      return;
   }
   // On failure the reference is released, so renderObject sees no texture and picks its
   // untextured mode instead of showing the previous picture.
   if (!mTexture.set(mTextureName, BitmapTexture, false)) {
      mTexture.release();
      Con::printError("Missing billboard texture: %s", mTextureName);
   }
}

BillboardedQuad::TexCoords BillboardedQuad::getTexCoords() const
{
   // The order matches the corners array in renderObject: lower left, lower right, upper right,
   // upper left. V runs downwards, so the lower corners have 1.
   return {Point2F(0, 1), Point2F(1, 1), Point2F(1, 0), Point2F(0, 0)};
}

float BillboardedQuad::fadeAt(float distance)
{
   // Written as a negated comparison because any comparison with NaN is false; distance <=
   // kFadeNear would let NaN through to the division.
   if (!(distance > kFadeNear))
      return 0.0f; // also a distance that is no number
   // Capping at kFadeFar keeps the result at 1 or below. A distance of 4.5 gives (4.5 - 3) / (6 -
   // 3) = 0.5, and 10 is capped to 6 and gives 1.
   const float d = std::min(distance, kFadeFar);
   return (d - kFadeNear) / (kFadeFar - kFadeNear);
}

std::uint32_t BillboardedQuad::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   // One flag covers scale and fields together, so a change of scale alone also sends the name,
   // colour and switches. The order of writes below must stay the same as the order of reads in
   // unpackUpdate, since the stream carries no field names.
   if (stream->writeFlag((mask & (ScaleUpdateMask | FieldsMask)) != 0)) {
      stream->writeAffineTransform(getTransform());
      FxNet::writePoint(stream, getScale());
      // The limit of 255 characters leaves room for the terminator in the 256-byte buffer that
      // unpackUpdate reads into.
      stream->writeString(mTextureName, 255);
      stream->writeFlag(mClampZ);
      stream->writeFlag(mClampAll);
      stream->write(mColor.red);
      stream->write(mColor.green);
      stream->write(mColor.blue);
      stream->write(mColor.alpha);
      stream->writeFlag(mOverrideColor);
      stream->write(mOffset);
      stream->writeFlag(mDisableDepthTest);
      stream->writeFlag(mDrawHorizontal);
   }
   return 0;
}

void BillboardedQuad::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (!stream->readFlag())
      return;
   MatrixF transform;
   stream->readAffineTransform(&transform);
   // Starts from the present scale, which is applied further down only if readPoint reports
   // success.
   Point3F scale = getScale();
   const bool scaleOk = FxNet::readPoint(stream, &scale);
   char name[256] = "";
   stream->readString(name, sizeof name);
   mClampZ = stream->readFlag();
   mClampAll = stream->readFlag();
   // Colour and offset go into locals first, so a stream that ran out midway does not leave
   // half-read values in the members. They are copied after the isValid check.
   ColorI colour;
   stream->read(&colour.red);
   stream->read(&colour.green);
   stream->read(&colour.blue);
   stream->read(&colour.alpha);
   mOverrideColor = stream->readFlag();
   float offset = 0.0f;
   stream->read(&offset);
   mDisableDepthTest = stream->readFlag();
   mDrawHorizontal = stream->readFlag();
   if (!stream->isValid())
      return;
   mColor = colour;
   // An infinite or NaN offset would spoil every corner position in renderObject, so it becomes 0.
   mOffset = std::isfinite(offset) ? offset : 0.0f;
   // The name sits in a local buffer that ends with this call, so the member has to point to the
   // string table's entry instead.
   mTextureName = StringTable::insert(name);
   setWorldTransform(transform);
   // The render transform is set along with the world transform, so the ghost takes the new
   // placement at once.
   setRenderTransform(transform);
   if (scaleOk)
      setObjectScale(scale);
   // Must come after mTextureName is set, as loadTexture reads the member.
   loadTexture();
}

bool BillboardedQuad::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // The same state key on the same queue means the image was already inserted, and a second one
   // would draw the quad twice. The queue is compared too, because another queue needs its own
   // image.
   if (isLastState(stateKey) && mLastQueue == &queue)
      return false;
   setLastState(stateKey);
   mLastQueue = &queue;
   SceneRenderImage image;
   image.object = this;
   image.isTranslucent = true;
   image.sortKind = SceneRenderImage::Translucent;
   // Gives the image a reference point at the centre of the world box, for sorting it among the
   // other translucent images.
   SceneState::setRenderImageRefPoint(image, getWorldBox().getCenter());
   queue.insertRenderImage(image);
   return false;
}

void BillboardedQuad::renderObject(const SceneRenderImage&)
{
   const auto* state = dynamic_cast<const SceneState*>(mLastQueue);
   const Point3F where = getWorldPosition();
   // If the queue is not a SceneState, the camera falls back to the quad's own position. The
   // distance is then 0, so fadeAt returns 0 and the shift stays at zero length.
   const Point3F camera = state ? state->getCameraPosition() : where;

   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &getTransform());

   // The modes exclude each other in this order: mClampAll wins over mDrawHorizontal, which wins
   // over mClampZ. With none set, the quad faces the view fully.
   MatrixF turn;
   if (mClampAll) {
      // The object's own orientation.
   } else if (mDrawHorizontal) {
      turn = MatrixF();
      // Swaps the up and forward axes, so the corner (w, 0, h) becomes (w, h, 0) and the quad lies
      // in the horizontal plane.
      turn.setColumn(1, Point3F(0, 0, 1));
      turn.setColumn(2, Point3F(0, 1, 0));
   } else if (mClampZ) {
      Point3F forward = state ? state->desc().cameraForward : Point3F(0, 1, 0);
      // Dropping the vertical part leaves only the heading, so looking up or down does not tilt
      // the quad.
      forward.z = 0.0f;
      if (forward.len() > 0.0f)
         forward.normalize();
      turn = MatrixF::fromForwardDirection(forward);
   } else {
      MatrixF modelView;
      gfxGetMatrix(kGfxModelView, &modelView);
      // The transpose of a pure rotation is its inverse, which cancels the turning of the view.
      // The translation has to be cleared first, or it would not be a pure rotation.
      modelView.setPosition(Point3F(0, 0, 0));
      turn = modelView.transposed();
   }

   ColorI colour = mOverrideColor ? mColor : ColorI(255, 255, 255, 255);
   const float fade = fadeAt((camera - where).len());
   // The fade scales the colour and not the alpha: in additive drawing a darker colour adds less
   // light, and black adds none. White at a fade of 0.5 becomes 127, as the cast cuts off the
   // fraction.
   colour.red = std::uint8_t(float(colour.red) * fade);
   colour.green = std::uint8_t(float(colour.green) * fade);
   colour.blue = std::uint8_t(float(colour.blue) * fade);

   gfxPushState();
   gfxSetBlendMode(2);
   gfxSetTexture(mTexture.getHandle(), 0);
   gfxSetTextureMode(mTexture ? 4 : 2);
   gfxSetDepthWrite(0);
   gfxSetDepthFunc(mDisableDepthTest ? 0 : 4);
   gfxSetCullMode(0);

   // These are half sizes: a scale x of 2 gives a quad 4 units wide. Scale z sets the height, and
   // scale y has no effect on the corners.
   const float w = getScale().x, h = getScale().z;
   const Point3F corners[4] = {{-w, 0, -h}, {w, 0, -h}, {w, 0, h}, {-w, 0, h}};
   Point3F shift = camera - where;
   // Near zero length there is no direction to normalize, so the shift stays next to nothing
   // whatever mOffset is.
   if (shift.len() > 0.0001f)
      shift.normalize();
   shift *= mOffset;
   const TexCoords uv = getTexCoords();
   gfxBegin(kGfxQuads, kGfxFormatPCT, 4);
   for (int i = 0; i < 4; ++i) {
      const Point3F p = turn.transformVector(corners[i]) + shift;
      gfxVertex3f(p.x, p.y, p.z);
      gfxColor4ub(colour.red, colour.green, colour.blue, colour.alpha);
      gfxTexCoord2f(uv[std::size_t(i)].x, uv[std::size_t(i)].y);
   }
   gfxEnd();
   gfxPopState();
   gfxPopMatrix(kGfxWorld);
}

//------------------------------------------------------------------------------ AnimatedBillboardedQuad

void AnimatedBillboardedQuad::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("animation");
   addField("horizontalCount", TypeS32, FieldOf(AnimatedBillboardedQuad, mHorizontalCount), "Columns of the sheet.");
   addField("verticalCount", TypeS32, FieldOf(AnimatedBillboardedQuad, mVerticalCount), "Rows of the sheet.");
   addField("switchTime", TypeF32, FieldOf(AnimatedBillboardedQuad, mSwitchTime), "Seconds per cell.");
   addField("callbackCommand", TypeString, FieldOf(AnimatedBillboardedQuad, mCallbackCommand),
            "Script run each time a step passes the sheet's end.");
   endGroup("animation");
}

void AnimatedBillboardedQuad::onRemove()
{
   removeNow();
   Parent::onRemove();
}

void AnimatedBillboardedQuad::restart()
{
   mColumn = 0;
   mRow = 0;
   setMaskBits(AnimationMask);
}

// Adds up time, turns whole periods into cell steps and stops at the last cell instead of wrapping
// round. Going back to the first cell takes a call of restart, for instance from the command.
void AnimatedBillboardedQuad::advanceTime(float seconds)
{
   if (!(mSwitchTime > 0.0f) || !(seconds > 0.0f))
      return;
   // The command run below may delete this object, so a guarded pointer is taken while it is still
   // alive.
   SimObjectPtr<AnimatedBillboardedQuad> self(this);
   mAccumulated += seconds;
   // Whole periods counted once: subtracting a period far smaller than the sum would leave it
   // unchanged for ever. More steps than the sheet has cells change nothing more than that.
   const double period = double(mSwitchTime);
   const double whole = std::floor(double(mAccumulated) / period);
   if (!(whole >= 1.0))
      return;
   const std::int64_t cells = std::int64_t(columns()) * std::int64_t(rows());
   const std::int64_t steps = whole < double(cells) ? std::int64_t(whole) : cells;
   // Normally the unused part is kept: with a switchTime of 0.1 and 0.25 collected, two steps are
   // taken and about 0.05 remains. If the steps were capped at the cell count, the surplus is
   // dropped, so a long stall is not caught up later.
   mAccumulated = whole > double(steps) ? 0.0f : float(std::max(0.0, double(mAccumulated) - double(steps) * period));
   if (mAccumulated >= mSwitchTime)
      mAccumulated = 0.0f;

   const std::int64_t last = cells - 1;
   // Column and row are clamped because the counts can change, by script or update, after the
   // position was set.
   const std::int64_t index =
       std::int64_t(std::clamp(mRow, 0, rows() - 1)) * columns() + std::clamp(mColumn, 0, columns() - 1);
   const std::int64_t reached = std::min(index + steps, last);
   mRow = std::int32_t(reached / columns());
   mColumn = std::int32_t(reached % columns());
   // Every step that would pass the sheet's end runs the command.
   const std::int64_t pastEnd = index + steps - last;
   if (pastEnd <= 0 || !mCallbackCommand || !mCallbackCommand[0])
      return;
   for (std::int64_t i = 0; i < pastEnd; ++i) {
      Con::evaluate(mCallbackCommand, false);
      // The guarded pointer is tested first, since isRemoved may not be called on a deleted
      // object.
      if (!self || isRemoved())
         return; // the command deleted the quad
      // Read again on each pass, because the command can change or clear its own field.
      if (!mCallbackCommand || !mCallbackCommand[0])
         return;
   }
}

AnimatedBillboardedQuad::TexCoords AnimatedBillboardedQuad::getTexCoords() const
{
   const float hc = float(columns()), vc = float(rows());
   const float c = float(std::clamp(mColumn, 0, columns() - 1)), r = float(std::clamp(mRow, 0, rows() - 1));
   // For column 1, row 1 of a 4 by 2 sheet, u runs from 0.25 to 0.5 and v from 0.5 to 1. The
   // corner order is that of the base version.
   return {Point2F(c / hc, (r + 1) / vc), Point2F((c + 1) / hc, (r + 1) / vc), Point2F((c + 1) / hc, r / vc),
           Point2F(c / hc, r / vc)};
}

std::uint32_t AnimatedBillboardedQuad::packUpdate(NetConnection* conn, std::uint32_t mask, BitStream* stream)
{
   Parent::packUpdate(conn, mask, stream);
   if (stream->writeFlag((mask & AnimationMask) != 0)) {
      stream->write(mHorizontalCount);
      stream->write(mVerticalCount);
      stream->write(mSwitchTime);
      stream->writeString(mCallbackCommand ? mCallbackCommand : "", 255);
   }
   // The position has its own flag and block, read separately in unpackUpdate. Both blocks depend
   // on AnimationMask, so restart sends settings and position together.
   if (stream->writeFlag((mask & AnimationMask) != 0)) {
      stream->write(mColumn);
      stream->write(mRow);
   }
   return 0;
}

void AnimatedBillboardedQuad::unpackUpdate(NetConnection* conn, BitStream* stream)
{
   Parent::unpackUpdate(conn, stream);
   if (stream->readFlag()) {
      std::int32_t h = 1, v = 1;
      float switchTime = 1.0f;
      char command[256] = "";
      stream->read(&h);
      stream->read(&v);
      stream->read(&switchTime);
      stream->readString(command, sizeof command);
      if (!stream->isValid())
         return;
      // Counts are stored as received, even below 1; columns() and rows() raise them to 1 wherever
      // they are used, which prevents division by zero.
      mHorizontalCount = h;
      mVerticalCount = v;
      mSwitchTime = switchTime;
      mCallbackCommand = StringTable::insert(command);
   }
   if (stream->readFlag()) {
      std::int32_t column = 0, row = 0;
      stream->read(&column);
      stream->read(&row);
      if (stream->isValid()) {
         mColumn = column;
         mRow = row;
      }
   }
}

// The counts include the method name and the object, so 2 to 2 means that script passes no
// arguments.
ConsoleMethod(AnimatedBillboardedQuad, restart, void, 2, 2, "")
{
   object->restart();
}

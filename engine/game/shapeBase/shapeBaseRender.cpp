// ShapeBase: queueing and drawing the object and its images, the state billboards and the
// planar ground shadow; the "toggleTranslucents" switch.
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/planarShadowShader.h"
#include "dgl/shader/shader.h"
#include "game/view/gameView.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBasePlanarShadow.h"
#include "math/mMathFn.h"
#include "physics/physicsWorld.h"
#include "sceneGraph/sceneGraph.h"
#include "sim/sceneGraphSeam.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>

// Read when images are queued, not when they are drawn. While it is off, state billboards and
// motion trails go missing too, because they are drawn with the translucent entries.
bool ShapeBase::sRenderTranslucents = true;

namespace {

ShapeBaseDrawing gDefaultDrawing;
// Never null: install puts the default back when it is given null, so current can dereference it
// untested.
ShapeBaseDrawing* gDrawing = &gDefaultDrawing;

Point3F viewerPosition()
{
   return gClientSceneGraph ? gClientSceneGraph->getCameraPosition() : Point3F(0, 0, 0);
}

// Takes the vector by value and normalizes the copy. Below a length of about 1e-6 the direction is
// meaningless and the division could blow up, so the caller's fallback is used.
Point3F safeNormal(Point3F v, const Point3F& fallback)
{
   if (v.lenSquared() < 1e-12f)
      return fallback;
   v.normalize();
   return v;
}

} // namespace

ShapeBaseDrawing& ShapeBaseDrawing::current()
{
   return *gDrawing;
}

void ShapeBaseDrawing::install(ShapeBaseDrawing* drawing)
{
   // Only the pointer is kept, so the caller still owns the drawing and must install another one,
   // or null, before destroying it.
   gDrawing = drawing ? drawing : &gDefaultDrawing;
}

void ShapeBaseDrawing::selectLights(const ShapeBase& object)
{
   const Box3F& box = object.getWorldBox();
   LightManager& lights = clientLightManager();
   // Selects lights for the sphere around the world box: a box of 2 by 2 by 1 has a diagonal of 3
   // and so a radius of 1.5.
   lights.selectObjectLights(box.getCenter(), (box.maxExtents - box.minExtents).len() * 0.5f, ~0u);
   lights.setupFixedFunctionLights();
}

void ShapeBaseDrawing::drawInstance(const ShapeBaseInstance& instance, const MatrixF& transform, const Point3F& scale,
                                    Pass pass)
{
   TSShapeInstance* shape = instance.getTSInstance();
   if (!shape)
      return;
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &transform);
   // These two switches are static and so shared by every shape instance; they are set for this
   // one render and must be cleared afterwards, or later draws would skip parts. The shadow pass
   // counts as opaque.
   TSShapeInstance::smDrawOpaqueOnly = pass != TranslucentParts;
   TSShapeInstance::smDrawTranslucentOnly = pass == TranslucentParts;
   // For a shadow, drawShadow has already picked the detail level. Picking it here would happen
   // with the flattening on the world stack.
   if (pass != ShadowParts)
      shape->selectCurrentDetail();
   shape->render(&scale);
   TSShapeInstance::smDrawOpaqueOnly = false;
   TSShapeInstance::smDrawTranslucentOnly = false;
   gfxPopMatrix(kGfxWorld);
}

void ShapeBaseDrawing::drawMotionTrails(const ShapeBaseInstance& instance, const MatrixF& transform,
                                        const Point3F& scale, float frameTime)
{
   if (TSShapeInstance* shape = instance.getTSInstance()) {
      shape->updateMotionTrails(frameTime, transform, scale);
      shape->renderMotionTrails();
   }
}

void ShapeBaseDrawing::drawNodeAxes(const ShapeBaseInstance& instance, const MatrixF& transform, const Point3F& scale)
{
   if (const TSShapeInstance* shape = instance.getTSInstance())
      shape->renderNodeAxes(transform, scale);
}

void ShapeBaseDrawing::drawBillboard(const Billboard& billboard)
{
   // The push and pop bracket the state changes between them, so blending, depth writing and
   // culling go back to what the caller had.
   gfxPushState();
   gfxSetBlendMode(1);
   gfxSetDepthWrite(0);
   gfxSetCullMode(0);
   gfxSetTexture(billboard.texture, 0);
   gfxSetTextureMode(billboard.texture ? 4 : 0);
   // Matches the corner order of computeStateBillboard: lower left, lower right, upper right,
   // upper left. The lower corners take v = 1 and the upper ones v = 0.
   static constexpr float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
   gfxBegin(kGfxQuads, kGfxFormatPCT, 4);
   // Each vertex in the format's order: position, colour, texture coordinates.
   for (int i = 0; i < 4; ++i) {
      gfxVertex3f(billboard.corners[std::size_t(i)].x, billboard.corners[std::size_t(i)].y,
                  billboard.corners[std::size_t(i)].z);
      gfxColor4ub(billboard.colour.red, billboard.colour.green, billboard.colour.blue, billboard.colour.alpha);
      gfxTexCoord2f(kUV[i][0], kUV[i][1]);
   }
   gfxEnd();
   gfxPopState();
}

void ShapeBaseDrawing::drawShadow(PlanarShadowShader& shader, const ShapeBaseInstance& instance,
                                  const MatrixF& transform, const Point3F& scale)
{
   // The detail level is chosen with just the object's own transform added to the world stack,
   // before the projection is pushed.
   if (TSShapeInstance* shape = instance.getTSInstance()) {
      gfxPushMatrix(kGfxWorld);
      gfxMultMatrix(kGfxWorld, &transform);
      shape->selectCurrentDetail();
      gfxPopMatrix(kGfxWorld);
   }
   // The flattening goes on the world stack before the instance's transform, so it acts on
   // world positions; every mesh primitive draws through the shadow shader on the stack.
   shader.pushProjection();
   // The stack is given the address of the caller's shader, so the pop below must happen before
   // that shader goes out of scope.
   ShaderStack::push(&shader);
   drawInstance(instance, transform, scale, ShadowParts);
   PlanarShadowShader::popProjection();
   ShaderStack::pop();
}

//------------------------------------------------------------------------------ queueing

bool ShapeBase::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // An object reached twice under one key is queued once. The key is stored before the visibility
   // tests, so a hidden or culled object is not tested again under that key either.
   if (isLastState(stateKey))
      return false;
   setLastState(stateKey);
   if (isHidden() || !mShapeInstance || !queue.isObjectVisible(getWorldBox()))
      return false;
   // Brings the node transforms up to date before the muzzle transforms are read and before
   // anything is drawn.
   mShapeInstance->animate();

   // Queues the translucent counterpart of an opaque entry. It carries its own reference point,
   // the muzzle for a mounted image or the box centre for the object, and the part number that
   // renderObject uses to tell them apart.
   const auto queueTwin = [&](std::int32_t part, const Point3F& at) {
      if (!sRenderTranslucents)
         return;
      SceneRenderImage twin{this, SceneRenderImage::Translucent, true};
      twin.hasRefPoint = true;
      twin.refPoint = at;
      twin.part = part;
      queue.insertRenderImage(twin);
   };

   // The two debug views replace the whole picture: a single opaque entry is enough, and mounted
   // images and translucent parts are left out. renderObject tests the same two conditions.
   if (Physics::isCollisionRenderEnabled() || mRenderSkeleton) {
      queue.insertRenderImage({this, SceneRenderImage::Opaque});
      return false;
   }
   for (std::int32_t slot = 0; slot < kMaxMountedImages; ++slot) {
      MountedImage& image = mMountedImageList[std::size_t(slot)];
      if (!image.shapeInstance)
         continue;
      image.shapeInstance->animate();
      SceneRenderImage opaque{this, SceneRenderImage::Opaque};
      // The slot number travels in the entry as its part; renderObject sends parts of 0 and up to
      // renderImage.
      opaque.part = slot;
      queue.insertRenderImage(opaque);
      MatrixF at;
      getMuzzleTransform(std::uint32_t(slot), &at);
      queueTwin(slot, at.getPosition());
   }
   // The object's own entries follow those of its images. Each path returns false, so the result
   // does not tell the caller whether something was queued.
   queue.insertRenderImage({this, SceneRenderImage::Opaque});
   queueTwin(-1, getWorldBox().getCenter());
   return false;
}

//------------------------------------------------------------------------------ drawing

void ShapeBase::renderObject(const SceneRenderImage& image)
{
   if (!mShapeInstance)
      return;
   // Shadow entries are handled before the debug views, so these do not replace them. An entry
   // without a light draws nothing.
   if (image.isShadow) {
      if (image.light)
         renderPlanarShadow(*image.light, viewerPosition());
      return;
   }
   if (Physics::isCollisionRenderEnabled()) {
      renderPhysicsShape(ColorF(0, 0, 0, 1), true, ColorF(0, 0.5f, 0.8f, 1));
      return;
   }
   if (mRenderSkeleton) {
      ShapeBaseDrawing::current().drawNodeAxes(*mShapeInstance, getRenderTransform(), getScale());
      return;
   }
   // Lights are chosen from the object's world box for mounted images as well, and before either
   // kind is drawn.
   ShapeBaseDrawing::current().selectLights(*this);
   if (image.part >= 0)
      renderImage(image);
   else
      renderShape(image);
}

void ShapeBase::renderImage(const SceneRenderImage& renderImage)
{
   const auto slot = std::uint32_t(renderImage.part);
   // The queue entry holds only a slot number, so the slot's shape is tested again at drawing
   // time. The caller has ruled out negative parts, which keeps the cast above valid.
   if (slot >= std::uint32_t(kMaxMountedImages) || !mMountedImageList[slot].shapeInstance)
      return;
   MatrixF at;
   getMuzzleTransform(slot, &at);
   ShapeBaseDrawing& drawing = ShapeBaseDrawing::current();
   const ShapeBaseInstance& instance = *mMountedImageList[slot].shapeInstance;
   if (!renderImage.isTranslucent) {
      drawing.drawInstance(instance, at, getScale(), ShapeBaseDrawing::OpaqueParts);
      return;
   }
   drawing.drawInstance(instance, at, getScale(), ShapeBaseDrawing::TranslucentParts);
   // Drawn after the image's translucent parts, and only for the translucent entry, so it appears
   // once per pair of entries.
   renderStateBillboard(slot, viewerPosition());
}

void ShapeBase::renderShape(const SceneRenderImage& image)
{
   ShapeBaseDrawing& drawing = ShapeBaseDrawing::current();
   if (!image.isTranslucent) {
      drawing.drawInstance(*mShapeInstance, getRenderTransform(), getScale(), ShapeBaseDrawing::OpaqueParts);
      return;
   }
   // The motion trails also advance here, by the last frame's time, so they move on only when the
   // translucent entry is drawn.
   drawing.drawInstance(*mShapeInstance, getRenderTransform(), getScale(), ShapeBaseDrawing::TranslucentParts);
   drawing.drawMotionTrails(*mShapeInstance, getRenderTransform(), getScale(), getLastFrameTime());
}

// Works out the quad in world space without drawing it. out is written only when the result is
// true; a slot with no current state, or a state with no texture name, gives false.
bool ShapeBase::computeStateBillboard(std::uint32_t slot, const Point3F& viewer,
                                      ShapeBaseDrawing::Billboard* out) const
{
   const MountedImage* image = getImageSlot(slot);
   const ShapeBaseImageData::StateData* state = image ? image->currentState() : nullptr;
   if (!state || !state->billboardTexture || !*state->billboardTexture)
      return false;
   MatrixF at;
   // A node of -1 means the state names none, and the billboard then sits at the muzzle.
   if (state->billboardNode != -1)
      getImageTransformByNode(slot, state->billboardNode, &at);
   else
      getMuzzleTransform(slot, &at);
   Point3F centre = at.getPosition();
   // Half sizes, since the corners lie on both sides of the centre: a billboard scale of 2 on an
   // object scaled 1.5 in x gives 1.5, a full width of 3. Width follows the object's x scale and
   // height its z scale, whichever way the quad faces.
   const float halfX = 0.5f * state->billboardScale * getScale().x;
   const float halfZ = 0.5f * state->billboardScale * getScale().z;

   Point3F right;
   Point3F up;
   const Point3F toViewer = safeNormal(viewer - centre, Point3F(0, -1, 0));
   // Fully clamped: the quad takes its axes from the image's own frame, turned about z by
   // billboardZRot, and ignores the viewer. toViewer still serves for the offset below.
   if (state->billboardClampAll) {
      const MatrixF turn(EulerF(0.0f, 0.0f, mDegToRad(state->billboardZRot)));
      const MatrixF frame = at * turn;
      right = safeNormal(frame.getColumn(0), Point3F(1, 0, 0));
      up = safeNormal(frame.getColumn(2), Point3F(0, 0, 1));
   } else if (state->billboardClampZ) {
      // Turns about the vertical only. Dropping the height keeps the quad upright: a viewer along
      // +x gives right = (0, 1, 0). A viewer straight above leaves no horizontal direction, so the
      // fallback gives right = (1, 0, 0).
      const Point3F flat = safeNormal(Point3F(toViewer.x, toViewer.y, 0.0f), Point3F(0, -1, 0));
      right = mCross(Point3F(0, 0, 1), flat);
      up = Point3F(0, 0, 1);
   } else {
      // Faces the viewer fully. Seen from straight above or below, the cross product vanishes and
      // the x axis stands in. right is perpendicular to toViewer in each case, so up has unit
      // length without normalizing.
      right = safeNormal(mCross(Point3F(0, 0, 1), toViewer), Point3F(1, 0, 0));
      up = mCross(toViewer, right);
   }
   // Moves the quad along the line to the viewer after the axes are fixed; a negative offset
   // pushes it away.
   centre += toViewer * state->billboardOffsetToCamera;
   right *= halfX;
   up *= halfZ;
   out->corners = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
   out->colour = state->billboardColor;
   // Alpha scales with the fade time: 200 with billboardFadeMs 500 and billboardColorFade 1000
   // gives 100. The test avoids a division by zero, and the clamp is needed because converting an
   // out-of-range float to a byte is undefined.
   if (state->billboardColorFade > 0.0f)
      out->colour.alpha = std::uint8_t(std::clamp(float(out->colour.alpha) * image->billboardFadeMs /
                                                      state->billboardColorFade,
                                                  0.0f, 255.0f));
   out->texture = image->dataBlock->getBillboardTexture(state->index);
   return true;
}

void ShapeBase::renderStateBillboard(std::uint32_t slot, const Point3F& viewer)
{
   ShapeBaseDrawing::Billboard billboard;
   if (computeStateBillboard(slot, viewer, &billboard))
      ShapeBaseDrawing::current().drawBillboard(billboard);
}

void ShapeBase::renderPlanarShadow(const LightRecord& light, const Point3F& viewer)
{
   if (!mShapeInstance)
      return;
   const Point3F position = getRenderTransform().getPosition();
   const float darkness = PlanarShadowRules::shadowDarkness(light, position, viewer);
   // Zero covers both a light that casts no shadow and a viewer too far away, so no shader is set
   // up for either.
   if (darkness <= 0.0f)
      return;
   // World space: the horizontal plane at the object's height, the light where it stands.
   PlanarShadowShader shader;
   shader.setStencilBit(gameWorldStencilBit());
   // The plane is z = position.z, written as z - position.z = 0: an object at height 5 gives a
   // last term of -5.
   shader.setPlane(0.0f, 0.0f, 1.0f, -position.z);
   shader.setLightPosition(PlanarShadowRules::shadowLightPosition(light));
   shader.setDarkness(darkness);
   ShapeBaseDrawing& drawing = ShapeBaseDrawing::current();
   // Mounted images reuse this shader below, so their shadows fall on the object's plane with the
   // object's darkness, though each is placed by its own muzzle transform.
   drawing.drawShadow(shader, *mShapeInstance, getRenderTransform(), getScale());
   for (std::uint32_t slot = 0; slot < std::uint32_t(kMaxMountedImages); ++slot) {
      const MountedImage& image = mMountedImageList[slot];
      if (!image.shapeInstance)
         continue;
      MatrixF at;
      getMuzzleTransform(slot, &at);
      drawing.drawShadow(shader, *image.shapeInstance, at, getScale());
   }
}

ConsoleFunction(toggleTranslucents, void, 1, 0, "() - switches the translucent passes of shape objects.")
{
   // The flag is static, so one call switches all shape objects, and it takes effect the next time
   // they are queued.
   ShapeBase::sRenderTranslucents = !ShapeBase::sRenderTranslucents;
}

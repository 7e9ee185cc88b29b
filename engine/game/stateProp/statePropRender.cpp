// StatePropInstance: queueing and drawing its images, the planar shadow under a mounted prop,
// and the forced toon outlines.
#include "game/stateProp/statePropInstance.h"

#include "core/resourcePath.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/shader/lightManager.h"
#include "dgl/shader/planarShadowShader.h"
#include "dgl/shader/shader.h"
#include "game/view/gameView.h"
#include "game/shapeBase/shapeBase.h"
#include "game/shapeBase/shapeBasePlanarShadow.h"
#include "game/stateProp/statePropEvents.h"
#include "game/stateProp/statePropMountOwner.h"
#include "physics/physicsWorld.h"
#include "sceneGraph/sceneGraph.h"
#include "sceneGraph/sceneState.h"
#include "ts/tsShapeInstance.h"

namespace {

// Opaque black lines over a green fill. renderObject uses the pair when the collision display
// replaces the normal drawing.
const ColorF kPhysicsLines(0.0f, 0.0f, 0.0f, 1.0f);
const ColorF kPhysicsFill(0.0f, 0.8f, 0.5f, 1.0f);

// Parameter names are looked up by hash, so the strings are hashed once here and not on each
// outline change.
struct ToonKeys {
   std::uint32_t type = hashPath("ToonShader");
   std::uint32_t lineColor = hashPath("lineColor");
   std::uint32_t lineWidth = hashPath("lineWidth");
   std::uint32_t forceLines = hashPath("forceLines");
};

const ToonKeys& toonKeys()
{
   // Built on the first call, which keeps the hashing out of program start-up; later calls return
   // the same object.
   static const ToonKeys keys;
   return keys;
}

// A ShaderParamValue carries a type tag beside its data, so the tag and the matching member have
// to be set together. The two helpers below follow the same rule.
ShaderParamValue colourValue(const ColorF& c)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kColor4;
   v.color[0] = c.red;
   v.color[1] = c.green;
   v.color[2] = c.blue;
   v.color[3] = c.alpha;
   return v;
}

ShaderParamValue floatValue(float f)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kFloat;
   v.f = f;
   return v;
}

ShaderParamValue intValue(std::int32_t i)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kInt;
   v.i = i;
   return v;
}

// Writes the switch, colour and width together, so forcing and restoring an outline touch the same
// three parameters. The switch goes in as an integer, 1 or 0.
void setOutlineOf(Shader& shader, bool forced, const ColorF& colour, float width)
{
   const ToonKeys& k = toonKeys();
   shader.setParameter(k.forceLines, intValue(forced ? 1 : 0));
   shader.setParameter(k.lineColor, colourValue(colour));
   shader.setParameter(k.lineWidth, floatValue(width));
}

} // namespace

//------------------------------------------------------------------------------ queueing

bool StatePropInstance::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   // Both must match to skip: the same key with another queue still has to add its images there.
   // The pair is recorded before the visibility test, so a prop rejected as hidden is not tested
   // again for that key and queue.
   if (isLastState(stateKey) && mLastQueue == &queue)
      return false;
   setLastState(stateKey);
   // Kept beyond queueing: renderObject and renderPlanarShadow cast this pointer to SceneState for
   // the view they draw in, so the queue must outlive the drawing of its images.
   mLastQueue = &queue;
   if (isHidden() || !queue.isObjectVisible(getWorldBox()))
      return false;
   if (mShapeInstance && mShapeInstance->hasOpaqueObjects())
      queue.insertRenderImage({this, SceneRenderImage::Opaque});

   // A shape without translucent parts still needs the translucent image when a fired event draws
   // a billboard or trail. Bit i of mFiredMask belongs to slot i, so slot 2 counts when mask & 4
   // is set. The loop stops at the first reason found.
   bool translucent = mShapeInstance && mShapeInstance->hasTranslucentObjects();
   for (int i = 0; i < StateProp::kEvents && !translucent; ++i) {
      const StatePropEvent* event = mSlots[i].event;
      const bool drawn = event && (event->getKind() == StatePropEvent::BillboardQuad ||
                                   event->getKind() == StatePropEvent::MotionTrail);
      translucent = drawn && (mFiredMask & (1u << i)) != 0;
   }
   if (translucent && ShapeBase::sRenderTranslucents) {
      SceneRenderImage image{this, SceneRenderImage::Translucent, true};
      SceneState::setRenderImageRefPoint(image, getWorldBox().getCenter());
      queue.insertRenderImage(image);
   }
   return false;
}

// Queues the shadow of a prop whose server object is mounted on an owner of the shadow category.
// The mount is read from the server object, so without one there is no shadow.
bool StatePropInstance::prepSpecialRenderImage(SceneRenderQueue& queue, LightRecord* light)
{
   const StatePropInstance* server = getServerObject();
   const StatePropMountOwner* owner = server ? server->mMountOwner : nullptr;
   if (!owner || (owner->getPropMountOwnerCategory() & kShadowOwnerCategory) == 0 || isHidden() || !mShapeInstance)
      return false;
   SceneRenderImage image{this, SceneRenderImage::Translucent, true};
   image.isShadow = true;
   // The light travels in the image, because renderPlanarShadow runs later and has no other way to
   // learn which light the shadow belongs to.
   image.light = light;
   SceneState::setRenderImageRefPoint(image, getWorldBox().getCenter());
   queue.insertRenderImage(image);
   return false;
}

//------------------------------------------------------------------------------ drawing

MatrixF StatePropInstance::getDrawMatrix() const
{
   // Unless the datablock asks for orientation along the velocity, the prop is drawn with its own
   // transform.
   if (!mProp || !mProp->orientOnVelocity)
      return getTransform();
   Point3F velocity = getLinearVelocity();
   MatrixF draw;
   // A zero velocity has no direction and could not be normalized, so the rotation is built only
   // for a moving prop.
   if (!velocity.isZero()) {
      velocity.normalize();
      draw = MatrixF::fromForwardDirection(velocity);
   }
   // Set last, because the assignment above replaces the whole matrix, position included.
   draw.setPosition(getTransform().getPosition());
   return draw;
}

// Draws one queued image. The order matters: the mount is followed first, then the collision
// display may take over, then shadows branch off, and only the remaining images reach the
// billboards and the shape.
void StatePropInstance::renderObject(const SceneRenderImage& image)
{
   // Must come before getDrawMatrix, so that the matrix is taken after the prop has moved with its
   // mount.
   if (const StatePropInstance* server = getServerObject(); server && server->mMountOwner)
      followMount();
   if (Physics::isCollisionRenderEnabled()) {
      // Shadow and translucent images arrive here too; drawing only for the opaque one keeps the
      // physics shape from being drawn several times.
      if (!image.isTranslucent)
         renderPhysicsShape(kPhysicsLines, true, kPhysicsFill);
      return;
   }
   const MatrixF draw = getDrawMatrix();
   if (image.isShadow) {
      renderPlanarShadow(image);
      return;
   }
   if (image.isTranslucent) {
      // Billboards need a SceneState to draw against. With another kind of queue the cast gives
      // null and they are left out, while the shape below is still drawn.
      if (const auto* state = dynamic_cast<const SceneState*>(mLastQueue))
         for (int i = 0; i < StateProp::kEvents; ++i) {
            const StatePropEvent* event = mSlots[i].event;
            // Motion trails also cause a translucent image but are not drawn here: renderShape
            // draws them through the shape instance.
            if (event && event->getKind() == StatePropEvent::BillboardQuad && (mFiredMask & (1u << i)) != 0)
               static_cast<const StatePropBillboardQuadEvent*>(event)->render(*state, *this, draw);
         }
   }
   renderShape(image, draw);
}

void StatePropInstance::renderShape(const SceneRenderImage& image, const MatrixF& draw)
{
   if (!mShapeInstance)
      return;
   LightManager& lights = clientLightManager();
   if (mIgnoreLights) {
      lights.clearLights();
   }
   else {
      const Box3F& box = getWorldBox();
      // The radius is half the box diagonal, so the sphere encloses the whole box: a box of 6 by 8
      // by 0 has a diagonal of 10 and a radius of 5.
      lights.selectObjectLights(box.getCenter(), (box.maxExtents - box.minExtents).len() * 0.5f, ~0u);
      lights.setupFixedFunctionLights();
   }
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &draw);
   // These switches are static, shared by every shape instance. They select the half of the shape
   // this image stands for and are cleared after drawing, or the next shape drawn would inherit
   // them.
   TSShapeInstance::smDrawTranslucentOnly = image.isTranslucent;
   TSShapeInstance::smDrawOpaqueOnly = !image.isTranslucent;
   mShapeInstance->animateCurrentDetail();
   mShapeInstance->render(&getScale());
   mShapeInstance->renderMotionTrails();
   TSShapeInstance::smDrawTranslucentOnly = false;
   TSShapeInstance::smDrawOpaqueOnly = false;
   gfxPopMatrix(kGfxWorld);
   // Drawn after the pop because the call is handed the transform itself; under the pushed world
   // matrix it would be applied twice.
   if (mJointDisplay)
      mShapeInstance->renderNodeAxes(getTransform(), getScale());
}

float StatePropInstance::planarShadowDarkness(const LightRecord& light, const Point3F& viewer) const
{
   return PlanarShadowRules::shadowDarkness(light, getRenderPosition(), viewer);
}

void StatePropInstance::renderPlanarShadow(const SceneRenderImage& image)
{
   const StatePropInstance* server = getServerObject();
   const StatePropMountOwner* owner = server ? server->mMountOwner : nullptr;
   if (!owner || !image.light || !mShapeInstance)
      return;
   // The viewer is the camera of the scene being drawn, else that of the client scene graph, else
   // the world origin.
   const auto* state = dynamic_cast<const SceneState*>(mLastQueue);
   const Point3F viewer = state ? state->getCameraPosition()
                          : gClientSceneGraph ? gClientSceneGraph->getCameraPosition()
                                              : Point3F(0, 0, 0);
   const float darkness = planarShadowDarkness(*image.light, viewer);
   // Leaves before anything is pushed, so this exit has no matrix, projection or shader to undo.
   if (darkness <= 0.0f)
      return;
   // The shadow falls at the owner's height, not the prop's, so a prop carried above the ground
   // does not get its shadow at its own level.
   const float ground = owner->getPropMountOwnerRenderPosition().z;

   PlanarShadowShader shader;
   // The plane is z - ground = 0. With ground at 2.5 the last term is -2.5, and a point at height
   // 2.5 gives zero.
   shader.setPlane(0.0f, 0.0f, 1.0f, -ground);
   shader.setStencilBit(gameWorldStencilBit());
   shader.setLightPosition(PlanarShadowRules::shadowLightPosition(*image.light));
   shader.setDarkness(darkness);
   shader.pushProjection();
   // The stack gets the address of a local object, so the pop at the end must run before this
   // function returns.
   ShaderStack::push(&shader);
   TSShapeInstance::smDrawOpaqueOnly = true;
   TSShapeInstance::smDrawTranslucentOnly = false;
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &getRenderTransform());
   mShapeInstance->render(&getScale());
   gfxPopMatrix(kGfxWorld);
   // The shadow image is drawn in the translucent pass: its switch stays as that pass has it.
   TSShapeInstance::smDrawOpaqueOnly = false;
   TSShapeInstance::smDrawTranslucentOnly = true;
   PlanarShadowShader::popProjection();
   ShaderStack::pop();
}

//------------------------------------------------------------------------------ toon outlines

void StatePropInstance::collectToonShaders()
{
   // The server object holds the wanted outline, here reset to unforced black of width 3. Only a
   // ghost goes on to collect shaders, since it keeps the records.
   if (!isGhost()) {
      mOutlineColor = ColorF(0, 0, 0, 1);
      mOutlineWidth = 3.0f;
      mOutlineForced = false;
      return;
   }
   // Done before the shape test, so a ghost that lost its shape keeps no pointers to the old
   // shape's shaders.
   mToonRecords.clear();
   if (!mShapeInstance)
      return;
   const ToonKeys& k = toonKeys();
   Shader* shaders[kMaxToonShaders] = {};
   const std::int32_t count = mShapeInstance->getMaterialShaders(shaders, kMaxToonShaders, k.type);
   const StatePropInstance* server = getServerObject();
   for (std::int32_t i = 0; i < count; ++i) {
      Shader* shader = shaders[i];
      if (!shader)
         continue;
      ToonRecord record;
      record.shader = shader;
      // Start value for the query. The record takes the colour only if the shader has the
      // parameter, and otherwise keeps its own default.
      ShaderParamValue colour = colourValue(ColorF(0, 0, 0, 1));
      if (shader->queryParameter(colour, k.lineColor))
         record.lineColor = ColorF(colour.color[0], colour.color[1], colour.color[2], colour.color[3]);
      ShaderParamValue width = floatValue(0.0f);
      if (shader->queryParameter(width, k.lineWidth))
         record.lineWidth = width.f;
      // Stored before any forced colour is written below, so the record holds the values the query
      // found and restoreOutline can put them back.
      mToonRecords.push_back(record);
      if (server && server->mOutlineForced) {
         shader->setParameter(k.lineColor, colourValue(server->mOutlineColor));
         shader->setParameter(k.lineWidth, floatValue(server->mOutlineWidth));
      }
   }
}

void StatePropInstance::clearToonShaders()
{
   if (isGhost())
      mToonRecords.clear();
   mOutlineForced = false;
}

// Called on the server object; on a ghost it does nothing. The values are stored first, so a ghost
// that collects its shaders later can read them, and then written directly to the shaders of an
// existing ghost.
void StatePropInstance::setOutline(const ColorF& colour, float width)
{
   if (isGhost())
      return;
   mOutlineColor = colour;
   mOutlineWidth = width;
   mOutlineForced = true;
   if (StatePropInstance* ghost = getClientObject())
      for (const ToonRecord& record : ghost->mToonRecords)
         setOutlineOf(*record.shader, true, colour, width);
}

// Gives each shader its own recorded colour and width, as the materials of one shape may differ.
// The forced colour stays stored on the server object, but without the flag collectToonShaders
// ignores it.
void StatePropInstance::restoreOutline()
{
   if (isGhost())
      return;
   mOutlineForced = false;
   if (StatePropInstance* ghost = getClientObject())
      for (const ToonRecord& record : ghost->mToonRecords)
         setOutlineOf(*record.shader, false, record.lineColor, record.lineWidth);
}

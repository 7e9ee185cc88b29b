/*
 * Flies a short-lived piece on the client, using rays instead of a physics body. onAdd draws the
 * piece's random values from its data block and enters it in the client scene, the ghost process
 * list and the connection. advanceTime then moves only the render transform and passes contacts to
 * hit, while processTick copies the result to the world transform and deletes the piece once its
 * lifetime is 0. The data block must be set before registration, and launch belongs after it,
 * because onAdd also works on the velocity.
 */
#include "game/fx/debris.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/shader/lightManager.h"
#include "game/core/gameConnection.h"
#include "game/core/processList.h"
#include "math/mRandom.h"
#include "physics/physicsWorld.h"
#include "sceneGraph/sceneState.h"
#include "sim/sceneContainer.h"
#include "sim/sceneGraphSeam.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

IMPLEMENT_CO_NETOBJECT_V1(Debris);

namespace {

constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float kTiny = 0.0001f;
constexpr float kMarkerSize = 0.1f;
constexpr float kSnapLift = 0.1f;

float randomUnit()
{
   return MRandomLCG::shared().randF();
}

// An upright transform at position whose forward axis is the horizontal part of forward.
MatrixF uprightFacing(const Point3F& forward, const Point3F& position)
{
   Point3F flat(forward.x, forward.y, 0.0f);
   // A forward axis pointing almost straight up or down has no usable horizontal part, so world y
   // is taken instead of normalizing a near-zero vector.
   if (flat.len() > kTiny)
      flat.normalize();
   else
      flat.set(0, 1, 0);
   MatrixF m = MatrixF::fromForwardDirection(flat);
   m.setPosition(position);
   return m;
}

} // namespace

Debris::Debris()
{
   addTypeMask(kDebrisTypeBit);
   addCollisionCategory(kDebrisCategoryBit);
   // A client-side piece: it finds the world with rays and has no body of its own.
   setPhysicsEnabled(false);
   setGhostable(false);
   // Gives 1 to 10 seconds as a starting value; onAdd replaces it with one from the data block.
   mLifetime = 1.0f + 9.0f * randomUnit();
}

// Defined here because the header only declares TSShapeInstance, and the unique_ptr needs the
// complete type to destroy it.
Debris::~Debris() = default;

void Debris::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addField("lifetime", TypeF32, FieldOf(Debris, mLifetime), "Seconds left.");
   endGroup("Misc");
}

bool Debris::onNewDataBlock(GameBaseData* dataBlock)
{
   // A data block of another class is refused, and mDebrisData is set only after the parent has
   // accepted the block, so it never holds a refused one.
   auto* data = dynamic_cast<DebrisData*>(dataBlock);
   if (!data || !Parent::onNewDataBlock(dataBlock))
      return false;
   mDebrisData = data;
   scriptOnNewDataBlock();
   return true;
}

bool Debris::onAdd()
{
   GameConnection* conn = GameConnection::getConnectionToServer();
   // Without a server connection there is nothing to attach the piece to, and without a data block
   // none of the values below can be drawn.
   if (!conn || !Parent::onAdd() || !mDebrisData)
      return false;
   const DebrisData* data = mDebrisData;

   mLifetime = data->lifetime + data->lifetimeVariance * (4.0f * randomUnit() - 3.0f);

   for (int i = 0; i < DebrisData::kEmitters; ++i) {
      if (!data->emitters[i])
         continue;
      NewParticleEmitter* emitter = data->emitters[i]->createEmitter();
      emitter->bindDataBlock(data->emitters[i]);
      // An emitter that fails to register is still owned here, so it is deleted and its slot stays
      // null. The piece goes on without it.
      if (!emitter->registerObject()) {
         Con::printWarning("Could not register emitter for particle of class: %s",
                           data->getName() ? data->getName() : "");
         delete emitter;
         continue;
      }
      mEmitters[i] = emitter;
   }

   // Gives an even spread around numBounces: with 5 bounces and a variance of 2, spread is 5, the
   // remainder runs from 0 to 4 and the result from 3 to 7.
   const std::uint32_t spread = std::uint32_t(2 * data->bounceVariance + 1);
   mBouncesLeft = data->numBounces - data->bounceVariance +
                  std::int32_t(std::uint32_t(MRandomLCG::shared().randI()) % (spread == 0 ? 1u : spread));

   const float r1 = randomUnit(), r2 = randomUnit(), r3 = randomUnit();
   const float range = data->maxSpinSpeed - data->minSpinSpeed;
   mSpinX = data->minSpinSpeed + r1 * range;
   mSpinY = 0.0f;
   // The spin about z is 0.1 to 0.5 of a second random speed from the same range, so the piece
   // tumbles mainly about x.
   mSpinZ = (0.1f + 0.4f * r3) * (data->minSpinSpeed + r2 * range);

   mElasticity = data->elasticity;
   mFriction = data->friction;

   if (TSShape* shape = data->getShape()) {
      setObjectBox(shape->bounds);
      mShapeInstance = std::make_unique<TSShapeInstance>(shape, true);
   } else {
      // Without a shape the piece still moves and ages, but prepRenderImage finds no instance and
      // queues nothing.
      setObjectBox(Box3F(-1, -1, -1, 1, 1, 1));
   }
   updateWorldBox();
   // Records the placement at registration, before launch can move the piece.
   mInitialTransform = getTransform();

   // Keeps the direction and replaces the speed: velocity 10 with variance 2 gives 8 to 12. A data
   // block velocity of 0 leaves mVelocity as it was, and a later launch overwrites it in either
   // case.
   if (data->velocity != 0.0f) {
      Point3F direction = mVelocity;
      if (direction.len() > kTiny)
         direction.normalize();
      const float speed = data->velocity - data->velocityVariance + randomUnit() * 2.0f * data->velocityVariance;
      mVelocity = direction * speed;
   }

   if (data->useRadiusMass) {
      // The radius is never below its present value, 0.2 by default. A baseRadius of 0.1 therefore
      // gives f = 0.5 and halves the spin, elasticity and friction, while 1.0 gives f = 1 and
      // changes nothing.
      mRadius = std::max(mRadius, data->baseRadius);
      // A piece without size keeps its values.
      const float f = mRadius != 0.0f ? data->baseRadius / mRadius : 1.0f;
      mElasticity *= f;
      mFriction *= f;
      mSpinX *= f;
      mSpinY *= f;
      mSpinZ *= f;
   }

   // Both checks keep the piece from being added twice if it already has a container or a scene.
   if (!getContainer())
      SceneContainers::client().addObject(this);
   if (!isInScene())
      SceneGraphs::client().addObjectToScene(this);
   ghostProcessList.addObject(this);
   conn->addObject(this);
   return true;
}

void Debris::onRemove()
{
   for (auto& slot : mEmitters) {
      if (NewParticleEmitter* emitter = slot) {
         // The slot is cleared before the emitter is told to go, so this piece no longer refers to
         // an emitter that now ends by itself.
         slot = nullptr;
         emitter->deleteWhenEmpty();
      }
   }
   leaveScene();
   removeFromProcessList();
   Parent::onRemove();
}

void Debris::launch(const Point3F& position, const Point3F& velocity)
{
   setWorldPosition(position);
   // advanceTime starts from the render position, so without this the flight would go on from the
   // old place.
   setRenderTransform(getTransform());
   setLinearVelocity(velocity);
}

Debris* Debris::throwPiece(DebrisData* data, const MatrixF& transform, const Point3F& velocity)
{
   auto* piece = new Debris;
   // Data block and transform have to come before registerObject: onAdd fails without the first
   // and stores the second as the initial transform.
   piece->setDataBlock(data);
   piece->setWorldTransform(transform);
   if (!piece->registerObject()) {
      // A refused piece was not taken over by the Sim, so it is freed here.
      delete piece;
      return nullptr;
   }
   piece->launch(transform.getPosition(), velocity);
   return piece;
}

//------------------------------------------------------------------------------ motion

void Debris::advanceTime(float dt)
{
   Parent::advanceTime(dt);
   mElapsed += dt;
   mLifetime -= dt;
   if (mLifetime <= 0.0f) {
      mLifetime = 0.0f;
      return;
   }
   const Point3F from = getRenderPosition();
   mLastPosition = from;
   // A piece at rest still loses lifetime above, so it goes away in time.
   if (mStatic)
      return;

   MatrixF turned = getRenderTransform() *
                    MatrixF::fromEuler(EulerF(mSpinX * dt * kDegToRad, mSpinY * dt * kDegToRad, mSpinZ * dt * kDegToRad));
   // The rotation product can also alter the translation, so the old position is put back.
   turned.setPosition(from);
   setRenderTransform(turned);

   const float terminal = mDebrisData ? mDebrisData->terminalVelocity : 0.0f;
   const float gravity = mDebrisData ? mDebrisData->gravModifier : 1.0f;
   // Above the terminal speed the velocity is cut back and gravity is skipped for this step;
   // otherwise gravity is added. A terminal velocity of 0 means no limit.
   if (terminal > kTiny && mVelocity.len() > terminal) {
      mVelocity.normalize();
      mVelocity *= terminal;
   } else {
      mVelocity.z -= dt * gravity * kGravity;
   }
   const Point3F to = from + mVelocity * dt;

   const Point3F step = to - from;
   const float length = step.len();
   Physics::PhysicsRayHit rayHit;
   // The ray is longer than the step by the radius, so the piece's edge is tested and not just its
   // centre: a step of 0.5 with radius 0.2 casts 0.7. The length test also avoids a division by
   // zero.
   if (length > 0.0f && Physics::odeCastRay(rayHit, from, to + step * (mRadius / length), kRayMask, nullptr)) {
      hit(rayHit.position);
      return;
   }
   MatrixF moved = getRenderTransform();
   moved.setPosition(to);
   setRenderTransform(moved);
}

// Stops the piece at the contact point and counts the hit. Unless it becomes static, gravity sets
// it moving again in the next step.
void Debris::hit(const Point3F& where)
{
   mVelocity.set(0, 0, 0);
   MatrixF placed = getRenderTransform();
   placed.setPosition(where);
   setRenderTransform(placed);
   // With 3 bounces left, the first two hits return here and the third brings the count to 0 and
   // goes on. A count that starts at 0 or below is used up by the first hit.
   if (--mBouncesLeft >= 1 || !mDebrisData)
      return;
   if (mDebrisData->explodeOnMaxBounce)
      mLifetime = 0.0f;
   // The three settings are independent and can combine, for example snapping upright and then
   // staying still.
   if (mDebrisData->snapOnMaxBounce)
      setRenderTransform(uprightFacing(placed.getColumn(1), where + Point3F(0, 0, kSnapLift)));
   if (mDebrisData->staticOnMaxBounce)
      mStatic = true;
}

void Debris::processTick(const Move* move)
{
   Parent::processTick(move);
   setWorldTransform(getRenderTransform());
   // Has to be the last step, since the object must not be used after deleteObject.
   if (mLifetime <= 0.0f)
      deleteObject();
}

//------------------------------------------------------------------------------ drawing

bool Debris::prepRenderImage(SceneRenderQueue& queue, std::uint32_t stateKey)
{
   if (isLastState(stateKey) && mLastQueue == &queue)
      return false;
   setLastState(stateKey);
   mLastQueue = &queue;
   if (!mShapeInstance || isHidden() || !queue.isObjectVisible(getWorldBox()))
      return false;
   const auto* state = dynamic_cast<const SceneState*>(&queue);
   const Point3F camera = state ? state->getCameraPosition() : Point3F(0, 0, 0);
   const Point3F& s = getScale();
   const float largest = std::max({std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)});
   // Dividing by the largest scale makes a bigger piece count as nearer: at scale 2, a distance of
   // 10 is judged as 5. A scale of 0 falls back to 1.
   const float inverseScale = largest > 0.0f ? 1.0f / largest : 1.0f;
   const float distance = (getRenderPosition() - camera).len() * inverseScale;
   mDetail = mShapeInstance->selectCurrentDetailByPixelSize(mShapeInstance->projectedPixelSize(distance));
   // A negative detail means that no level suits this size, so nothing is queued. Otherwise
   // renderObject uses the stored mDetail.
   if (mDetail < 0)
      return false;
   SceneRenderImage image;
   image.object = this;
   image.isTranslucent = true;
   image.sortKind = SceneRenderImage::Translucent;
   queue.insertRenderImage(image);
   return false;
}

void Debris::renderObject(const SceneRenderImage&)
{
   if (!mShapeInstance)
      return;
   clientLightManager().selectObjectLights(getWorldSphere().center, getWorldSphere().radius, getCollisionCategory());
   gfxPushMatrix(kGfxWorld);
   gfxMultMatrix(kGfxWorld, &getRenderTransform());
   gfxScale(kGfxWorld, getScale().x, getScale().y, getScale().z);
   mShapeInstance->render(mDetail, mShapeInstance->getCurrentIntraDetail());
   gfxPopMatrix(kGfxWorld);
   // Drawn after the matrix is popped, because the marker's corners are already in world
   // coordinates.
   if (mDebrisData && mDebrisData->render2D)
      render2DMarker();
}

void Debris::render2DMarker() const
{
   MatrixF view;
   gfxGetMatrix(kGfxModelView, &view);
   view.transpose(); // rows of the view are the camera's axes
   // The offsets go both ways from the centre, so the marker is 0.2 units wide and high and
   // ignores the piece's scale.
   const Point3F right = view.getColumn(0) * kMarkerSize;
   const Point3F up = view.getColumn(1) * kMarkerSize;
   const Point3F at = getRenderPosition();
   gfxPushState();
   gfxSetBlendMode(1);
   gfxSetTextureMode(3);
   gfxSetCullMode(0);
   gfxSetTexture(mDebrisData->getTexture().getHandle(), 0);
   gfxBegin(kGfxQuads, kGfxFormatPT, 4);
   const Point3F corners[4] = {at - right - up, at + right - up, at + right + up, at - right + up};
   static constexpr float kUV[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
   for (int i = 0; i < 4; ++i) {
      gfxVertex3f(corners[i].x, corners[i].y, corners[i].z);
      gfxTexCoord2f(kUV[i][0], kUV[i][1]);
   }
   gfxEnd();
   gfxPopState();
}

//------------------------------------------------------------------------------ script

ConsoleMethod(Debris, init, bool, 4, 4, "(\"x y z\" position, \"x y z\" velocity)")
{
   Point3F position(0, 0, 0), velocity(0, 0, 0);
   // A number missing from the text leaves its component at 0. Script arguments start at argv[2],
   // after the method name and the object.
   std::sscanf(argv[2], "%g %g %g", &position.x, &position.y, &position.z);
   std::sscanf(argv[3], "%g %g %g", &velocity.x, &velocity.y, &velocity.z);
   object->launch(position, velocity);
   return true;
}

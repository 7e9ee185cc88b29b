/*
 * Shows one animated, lit body model and lets the user orbit and zoom round it. Loading a body
 * binds the new shape instance to the appearance setup, imports its animations and hooks the pivot
 * node. For each view, processCameraQuery places the camera; renderWorld then turns the lights
 * with that camera, chooses the animation, sets the light colours and draws. The pivot callback
 * reads the same camera position, so camera state links all three. Nothing is drawn until
 * beginWalkIn has been called after a wake.
 */
#include "game/appearance/guiCrapTSCtrl.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "core/resourceFacade.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/font/gSurface.h"
#include "game/screens/screenClock.h"
#include "math/mQuat.h"
#include "math/mRandom.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>

IMPLEMENT_CONOBJECT(GuiCrapTSCtrl);

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr std::uint32_t kActorLights = 0x1C00;
constexpr std::uint32_t kSelectMask = 0x800;
// As a countdown in milliseconds this is about 74 hours, so in practice no part animation comes
// due until a change of part sets a shorter one.
constexpr std::int32_t kWalkInHold = 268435455;

// The values also index the per-slot arrays of camera offsets, tilts and animation names.
// "fullbody" shares slot 6 with the default animation; slot 7, the walk-in, is not a part and has
// no name here.
const EnumTable::Value kParts[] = {{0, "hair"}, {1, "head"},  {2, "torso"},   {3, "hands"},
                                   {4, "legs"}, {5, "feet"}, {6, "fullbody"}};
const EnumTable kPartTable(kParts);

// Each body type is a single bit, so the values double instead of counting up.
const EnumTable::Value kBodyTypes[] = {{1, "male1"}, {2, "male2"}, {4, "male3"}, {8, "female1"}, {16, "female2"}};
const EnumTable kBodyTypeTable(kBodyTypes);

const ColorF kKeyColour(1.0f, 1.0f, 0.85f, 1.0f);
const ColorF kFillColour(0.8f, 0.8f, 0.85f, 0.68f);

ColorF scaled(const ColorF& c, float k)
{
   return ColorF(c.red * k, c.green * k, c.blue * k, c.alpha * k);
}

bool isMaleBody(std::uint32_t bodyType)
{
   return bodyType == 1 || bodyType == 2 || bodyType == 4;
}

} // namespace

GuiCrapTSCtrl::GuiCrapTSCtrl()
{
   mResourcePath = StringTable::insert("");
   mHairPivot = StringTable::insert("");
   std::fill(std::begin(mCameraOffsets), std::end(mCameraOffsets), Point3F(0.0f, 1.0f, 1.5f));
   std::fill(std::begin(mTargetOffsets), std::end(mTargetOffsets), 1.5f);
   std::fill(std::begin(mAnimationNames), std::end(mAnimationNames), StringTable::insert(""));
   std::fill(std::begin(mAnimationSequenceNames), std::end(mAnimationSequenceNames), StringTable::insert(""));
   const ColorHSV one(1.0f, 1.0f, 1.0f, 1.0f);
   std::fill(std::begin(mMaleColorRange), std::end(mMaleColorRange), one);
   std::fill(std::begin(mFemaleColorRange), std::end(mFemaleColorRange), one);
   std::fill(std::begin(mSelectedMaleColorRange), std::end(mSelectedMaleColorRange), one);
   std::fill(std::begin(mSelectedFemaleColorRange), std::end(mSelectedFemaleColorRange), one);
   const char* fov = Con::getVariable("pref::Player::defaultFov");
   // An unset or empty preference gives 64 degrees, which is stored as about 1.117 radians.
   const float degrees = fov && *fov ? float(std::atof(fov)) : 64.0f;
   mFov = degrees * kPi / 180.0f;
   for (LightRecord* light : {&mKeyLight, &mFillLight}) {
      light->type = LightRecord::Vector;
      light->mask = kActorLights;
      // Both lights start black; updateLightColours gives them their colours at each rendering.
      light->color = ColorF(0.0f, 0.0f, 0.0f, 1.0f);
      light->radius = 100.0f;
   }
   for (StringTableEntry& name : mFaceNames)
      name = StringTable::insert("");
}

GuiCrapTSCtrl::~GuiCrapTSCtrl()
{
   // The light manager was handed the addresses of these members, so they must be taken out before
   // the control goes away. After a normal onSleep the flag is already false.
   if (mLightsAdded) {
      clientLightManager().removeLight(&mKeyLight);
      clientLightManager().removeLight(&mFillLight);
   }
   releaseModels();
}

void GuiCrapTSCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("resourcePath", TypeString, FieldOf(GuiCrapTSCtrl, mResourcePath));
   addEnumField("currentPart", FieldOf(GuiCrapTSCtrl, mCurrentPart), kPartTable);
   addField("cameraOffsets", TypePoint3F, FieldOf(GuiCrapTSCtrl, mCameraOffsets));
   addField("targetOffsets", TypeF32, FieldOf(GuiCrapTSCtrl, mTargetOffsets));
   addField("cameraZoom", TypeF32, FieldOf(GuiCrapTSCtrl, mCameraZoom));
   addField("minCameraZoom", TypeF32, FieldOf(GuiCrapTSCtrl, mMinCameraZoom));
   addField("maxCameraZoom", TypeF32, FieldOf(GuiCrapTSCtrl, mMaxCameraZoom));
   addField("cameraRotationZ", TypeF32, FieldOf(GuiCrapTSCtrl, mCameraRotationZ));
   addField("animationNames", TypeFilename, FieldOf(GuiCrapTSCtrl, mAnimationNames));
   addField("animationSequenceNames", TypeString, FieldOf(GuiCrapTSCtrl, mAnimationSequenceNames));
   addField("animationDelay", TypeS32, FieldOf(GuiCrapTSCtrl, mAnimationDelay));
   addField("animationProb", TypeF32, FieldOf(GuiCrapTSCtrl, mAnimationProb));
   addField("lightOffsetX", TypeF32, FieldOf(GuiCrapTSCtrl, mLightOffsetX));
   addField("lightOffsetY", TypeF32, FieldOf(GuiCrapTSCtrl, mLightOffsetY));
   addField("lightOffsetZ", TypeF32, FieldOf(GuiCrapTSCtrl, mLightOffsetZ));
   addEnumField("bodyType", FieldOf(GuiCrapTSCtrl, mBodyType), kBodyTypeTable);
   addGroup("HairAndFace");
   addField("hairPivot", TypeString, FieldOf(GuiCrapTSCtrl, mHairPivot));
   addField("pivotAngle", TypeF32, FieldOf(GuiCrapTSCtrl, mPivotAngle));
   endGroup("HairAndFace");
   addGroup("Color");
   addField("maleColorRange", TypeColorHSV, FieldOf(GuiCrapTSCtrl, mMaleColorRange));
   addField("femaleColorRange", TypeColorHSV, FieldOf(GuiCrapTSCtrl, mFemaleColorRange));
   addField("selectedMaleColorRange", TypeColorHSV, FieldOf(GuiCrapTSCtrl, mSelectedMaleColorRange));
   addField("selectedFemaleColorRange", TypeColorHSV, FieldOf(GuiCrapTSCtrl, mSelectedFemaleColorRange));
   endGroup("Color");
}

// --- life -------------------------------------------------------------------------------------

bool GuiCrapTSCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   loadBody(1, true);
   mLastRenderTime = ScreenClock::shared().gameTimeMs();
   setActiveState(true);
   mCameraYaw = mCameraRotationZ;
   mCameraZoom = 0.0f;
   if (mShapeInstance)
      if (TSAnimThread* first = mShapeInstance->getThread(0))
         mShapeInstance->setSequence(first, 0, 0.0f);
   clientLightManager().addLight(&mKeyLight);
   clientLightManager().addLight(&mFillLight);
   mLightsAdded = true;
   // Keeps the model undrawn after a wake until beginWalkIn sets the flag again.
   mAnimating = false;
   return true;
}

void GuiCrapTSCtrl::onSleep()
{
   clientLightManager().removeLight(&mKeyLight);
   clientLightManager().removeLight(&mFillLight);
   mLightsAdded = false;
   Parent::onSleep();
}

void GuiCrapTSCtrl::releaseModels()
{
   // The setup is bound to the instance and has to let go of it before it is destroyed. The thread
   // pointer came from that instance too, so it is cleared with it.
   mCrapSetup.bindShape(nullptr);
   mShapeInstance.reset();
   mAnimThread = nullptr;
}

// Replaces the model by the one of the given body type. For a type named N the file is N + "CrAP/"
// + N + "CrAP.dts" under the resource path. The shape is looked up before anything is released, so
// a failed load leaves the old model, its thread and its bindings as they were.
void GuiCrapTSCtrl::loadBody(std::uint32_t bodyType, bool randomise)
{
   const char* name = mCrapSetup.getBodyTypeName(bodyType);
   char path[1024];
   std::snprintf(path, sizeof path, "%s/%sCrAP/%sCrAP.dts", mResourcePath, name, name);
   auto* shape = dynamic_cast<TSShape*>(ResourceFacade::load(StringTable::insert(path)));
   if (!shape) {
      Con::printError("Can not create CRaP shape!");
      return;
   }
   releaseModels();
   mShapeInstance = std::make_unique<TSShapeInstance>(shape, true);
   // Gives the instance its own material list, so that material changes made through it stay with
   // this control and do not reach the list held by the shape.
   if (!mShapeInstance->ownsMaterialList())
      mShapeInstance->cloneMaterialList();
   if (!randomise)
      mCrapSetup.takeSnapshot(isMaleBody(bodyType));
   mCrapSetup.bindShape(mShapeInstance.get());

   for (int slot = 0; slot < kSlots; ++slot) {
      const char* file = mAnimationNames[std::size_t(slot)];
      // Skips slots without a file and sequences the shape already has, which also avoids
      // importing the same one twice when an already extended shape comes back from the resource
      // loader.
      if (!file || !*file || shape->findSequence(mAnimationSequenceNames[std::size_t(slot)]) >= 0)
         continue;
      char sequencePath[1024];
      std::snprintf(sequencePath, sizeof sequencePath, "%s/%sCrAP/%s%s", mResourcePath, name, name, file);
      Stream* stream = ResourceFacade::openStream(sequencePath);
      if (!stream)
         continue;
      std::string error;
      // A failed import is only reported: the stream is still closed and the remaining slots are
      // tried. The slot then has no sequence, and sequenceOfSlot answers -1 for it.
      if (!shape->importSequences(*stream, error))
         Con::printError("%s: %s", sequencePath, error.c_str());
      ResourceFacade::closeStream(stream);
   }

   // releaseModels cleared the thread, so this zero-length step takes the "no thread" branch and
   // starts the default sequence. It comes after the import loop because that sequence may be one
   // of the imported ones.
   updateAnimation(0);

   const std::int32_t pivot = shape->findNode(mHairPivot);
   // Only a shape with the pivot node gets the callback and the random or remembered look; without
   // it the steps in this block are all skipped.
   if (pivot >= 0) {
      mShapeInstance->setNodeCallback(&GuiCrapTSCtrl::pivotCallback, this);
      mShapeInstance->setNodeHandling(pivot, TSShapeInstance::NodeCallback);
      // Hides the first set for now; turnPivot decides at each animation which of the two sets is
      // visible.
      for (const char* part : kFaceParts)
         mCrapSetup.hidePart(part);
      if (randomise) {
         Con::callFunction("randomizeCrap");
      }
      else {
         mCrapSetup.applySnapshot(std::uint32_t(mBodyType));
         refreshFaceNames();
      }
   }
   mCameraYaw = mCameraRotationZ;
   mCameraZoom = 0.0f;
}

// --- mouse ------------------------------------------------------------------------------------

void GuiCrapTSCtrl::onMouseDown(const GuiEvent& event)
{
   if (!isActive() || !isVisible() || !isAwake())
      return;
   mDragging = true;
   mLastMousePoint = event.mousePoint;
   lockMouse();
}

void GuiCrapTSCtrl::onMouseUp(const GuiEvent&)
{
   unlockMouse();
   mDragging = false;
}

void GuiCrapTSCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!mDragging)
      return;
   const Point2F d = event.mousePoint - mLastMousePoint;
   mLastMousePoint = event.mousePoint;
   // Dragging 50 pixels down adds 1.0 to the zoom. The minimum is applied last, so it wins if the
   // limits cross; with both limits at their default 0 the zoom stays at 0.
   mCameraZoom = std::max(std::min(mCameraZoom + d.y * 0.02f, mMaxCameraZoom), mMinCameraZoom);
   // In radians: 100 pixels sideways turn the camera by 2.0.
   mCameraYaw += d.x * 0.02f;
}

void GuiCrapTSCtrl::onMouseMove(const GuiEvent&)
{
   Con::callMethod(this, "onMouseMove");
}

void GuiCrapTSCtrl::onMouseEnter(const GuiEvent&)
{
   Con::callMethod(this, "onMouseEnter");
}

void GuiCrapTSCtrl::onMouseLeave(const GuiEvent&)
{
   Con::callMethod(this, "onMouseLeave");
}

void GuiCrapTSCtrl::setZoomSpeed(float speed)
{
   // Cubing keeps the sign and softens small inputs: speed 1 gives 0.12 and speed 0.5 gives 0.015.
   // The result is added once per camera query, not per second, so the motion depends on the frame
   // rate.
   mZoomSpeed = 0.6f * speed * speed * speed * 0.2f;
}

void GuiCrapTSCtrl::setRotationSpeed(float speed)
{
   // Radians per camera query: speed 1 gives 0.09, speed -1 gives -0.09.
   mRotationSpeed = 0.6f * speed * speed * speed * 0.15f;
}

// --- camera -----------------------------------------------------------------------------------

bool GuiCrapTSCtrl::processCameraQuery(CameraQuery& query)
{
   // The part can be set from script to any number, so it is clamped before it indexes the offset
   // arrays.
   const std::size_t p = std::size_t(std::clamp(mCurrentPart, 0, kSlots - 1));
   mCameraYaw += mRotationSpeed;
   // The part's target offset is a tilt in radians about the x axis, combined with the yaw about
   // z.
   mCameraMatrix = MatrixF(EulerF(0.0f, 0.0f, mCameraYaw)) * MatrixF(EulerF(mTargetOffsets[p], 0.0f, 0.0f));
   const Point3F forward = mCameraMatrix.getColumn(1);
   mCameraZoom = std::max(std::min(mCameraZoom + mZoomSpeed, mMaxCameraZoom), mMinCameraZoom);
   // The y offset is the distance at zero zoom and the z offset is the height aimed at; x is not
   // used. With y 1.0 and zoom 0.5 the camera stands 1.5 behind the aim point along its viewing
   // direction.
   const float distance = mCameraZoom + mCameraOffsets[p].y;
   const Point3F aim(0.0f, 0.0f, mCameraOffsets[p].z);
   mCameraPosition = aim - forward * distance;
   mCameraMatrix.setPosition(mCameraPosition);
   query.nearPlane = 0.1f;
   query.farPlane = 2100.0f;
   query.fov = mFov;
   query.cameraMatrix = mCameraMatrix;
   return true;
}

// --- animation --------------------------------------------------------------------------------

std::int32_t GuiCrapTSCtrl::sequenceOfSlot(int slot) const
{
   if (!mShapeInstance)
      return -1;
   const char* name = mAnimationSequenceNames[std::size_t(slot)];
   return name && *name ? mShapeInstance->getShape()->findSequence(name) : -1;
}

bool GuiCrapTSCtrl::playsWalkIn() const
{
   const std::int32_t walkIn = sequenceOfSlot(kWalkInSlot);
   return mAnimThread && walkIn >= 0 && mShapeInstance->getSequence(mAnimThread) == walkIn;
}

void GuiCrapTSCtrl::playSequence(std::int32_t sequence)
{
   if (sequence < 0 || !mShapeInstance)
      return;
   // The first call creates the thread and sets the sequence at once; later calls blend into the
   // new one. Asking for the sequence already set changes nothing, so callers may repeat a request
   // without restarting it.
   if (!mAnimThread) {
      mAnimThread = mShapeInstance->addThread();
      if (!mAnimThread)
         return;
      mShapeInstance->setPos(mAnimThread, 0.0f);
      mShapeInstance->setTimeScale(mAnimThread, 1.0f);
      mShapeInstance->setSequence(mAnimThread, sequence, 0.0f);
   }
   else if (mShapeInstance->getSequence(mAnimThread) != sequence) {
      mShapeInstance->transitionToSequence(mAnimThread, sequence, 0.0f, 0.01f, true);
   }
}

// Picks at most one sequence per step. A missing thread or a finished one-shot comes first and
// returns to the default; next, a changed part may arm the countdown; last, an expired countdown
// plays the part's own animation.
void GuiCrapTSCtrl::updateAnimation(std::uint32_t dtMs)
{
   bool finished = false;
   if (mAnimThread) {
      const TSShape::Sequence& s = mShapeInstance->getShape()->sequences[std::size_t(mAnimThread->getSequence())];
      // Cyclic sequences never count as finished, whatever their position.
      finished = (s.flags & TSShape::Sequence::Cyclic) == 0 && mShapeInstance->getPos(mAnimThread) >= 1.0f;
   }
   // Tested before the countdown is reduced. With a 2000 ms delay and 30 ms steps, 66 steps leave
   // 20, and the next step, 30 > 20, makes it due. The value -1 means no countdown is running, and
   // a running walk-in is not interrupted.
   const bool due = mAnimThread && mIdleCountdown != -1 && std::int64_t(dtMs) > mIdleCountdown && !playsWalkIn();
   if (mIdleCountdown != -1 && std::int64_t(dtMs) < mIdleCountdown)
      mIdleCountdown = std::int32_t(mIdleCountdown - std::int64_t(dtMs));

   std::int32_t play = -1;
   if (!mAnimThread || finished) {
      play = sequenceOfSlot(kDefaultSlot);
   }
   else if (mCurrentPart != mPreviousPart) {
      // With the default probability of 0.5 about half of the part changes arm the countdown; the
      // others leave it as it was.
      if (MRandomLCG::shared().randF() <= mAnimationProb)
         mIdleCountdown = mAnimationDelay;
      // The new part is framed from zero zoom, which the next camera query raises to the minimum
      // if that is higher.
      mCameraZoom = 0.0f;
   }
   else if (due) {
      play = sequenceOfSlot(std::clamp(mCurrentPart, 0, kSlots - 1));
      // Disarms the countdown, so the animation plays once per arming.
      mIdleCountdown = -1;
   }
   playSequence(play);
   mPreviousPart = mCurrentPart;
}

void GuiCrapTSCtrl::beginWalkIn()
{
   const std::int32_t walkIn = sequenceOfSlot(kWalkInSlot);
   mIdleCountdown = kWalkInHold;
   if (walkIn < 0) {
      Con::printError("Unable to find Walkin animation sequence");
   }
   else if (mShapeInstance) {
      if (!mAnimThread)
         mAnimThread = mShapeInstance->addThread();
      if (mAnimThread) {
         // Restarts from the first frame without a blend, even if the walk-in is already playing.
         mShapeInstance->setPos(mAnimThread, 0.0f);
         mShapeInstance->setTimeScale(mAnimThread, 1.0f);
         mShapeInstance->setSequence(mAnimThread, walkIn, 0.0f);
      }
   }
   // Set even when the sequence is missing, so the model is still drawn with whatever thread it
   // has.
   mAnimating = true;
   // Makes the first rendered step count from now rather than from an earlier rendering.
   mLastRenderTime = ScreenClock::shared().gameTimeMs();
}

void GuiCrapTSCtrl::updateLightColours()
{
   float k = 1.0f;
   // Fades the lights in along a quarter sine while the walk-in plays: position 0 gives 0, 0.5
   // gives about 0.71 and 1 gives full colour. The factor scales alpha as well.
   if (mAnimThread && playsWalkIn())
      k = std::sin(mShapeInstance->getPos(mAnimThread) * kPi / 2.0f);
   mKeyLight.color = scaled(kKeyColour, k);
   mFillLight.color = scaled(kFillColour, k);
}

// --- drawing ----------------------------------------------------------------------------------

void GuiCrapTSCtrl::renderWorld(const RectF& updateRect)
{
   if (!mShapeInstance)
      return;
   const std::uint32_t now = ScreenClock::shared().gameTimeMs();
   // Unsigned subtraction keeps the step right when the millisecond clock wraps round.
   const std::uint32_t dt = now - mLastRenderTime;
   mLastRenderTime = now;

   gfxPushState();
   gfxClear(2, 0.0f, 0.0f, 0.0f, 0.0f);
   gfxSetDepthFunc(4);

   // These axes are relative to the camera. Turning them by the camera matrix keeps the lighting
   // fixed to the view while the user orbits.
   static const Point3F kKeyAxes[3] = {{0.878f, 0.479f, 0.0f}, {-0.43f, 0.786f, -0.444f}, {-0.213f, 0.39f, 0.896f}};
   static const Point3F kFillAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
   for (std::size_t i = 0; i < 3; ++i) {
      Point3F key = mCameraMatrix.transformVector(kKeyAxes[i]);
      Point3F fill = mCameraMatrix.transformVector(kFillAxes[i]);
      key.normalize();
      fill.normalize();
      mKeyLight.basis[i] = key;
      mFillLight.basis[i] = fill;
   }

   // The animation step goes first because the colours depend on which sequence the thread now
   // plays and on its position. The thread's time advances only further down, so the colours match
   // the position before this frame's advance.
   updateAnimation(dt);
   updateLightColours();

   clientLightManager().selectLights(Point3F(0, 0, 0), 100.0f, kSelectMask);
   TSShapeInstance::smDrawOpaqueOnly = false;
   TSShapeInstance::smDrawTranslucentOnly = false;
   if (mAnimating && mAnimThread) {
      // The thread takes seconds, while dt is in milliseconds.
      mShapeInstance->advanceThreadTime(mAnimThread, float(dt) / 1000.0f);
      mShapeInstance->animateCurrentDetail();
      mShapeInstance->render();
   }
   GSurface::setClipRect(updateRect, false);
   gfxPopState();
}

// --- pivot ------------------------------------------------------------------------------------

void GuiCrapTSCtrl::pivotCallback(TSShapeInstance&, std::int32_t, MatrixF& transform, void* self)
{
   static_cast<GuiCrapTSCtrl*>(self)->turnPivot(transform);
}

const char* GuiCrapTSCtrl::faceVariantOf(const char* remembered)
{
   if (!remembered)
      return "";
   // "eyes_03" gives "03" and "a_b_c" gives "b_c"; a name without an underscore is returned whole,
   // and null gives an empty string.
   const char* underscore = std::strchr(remembered, '_');
   return underscore ? underscore + 1 : remembered;
}

void GuiCrapTSCtrl::turnPivot(MatrixF& transform)
{
   // s is 1 when the camera's x and y have opposite signs and -1 when they agree, with zero
   // counted as positive. For example, x 2 and y -1 give 1, which shows the second set of features
   // and turns the pivot by the positive angle.
   const float s = (mCameraPosition.x >= 0.0f ? -1.0f : 1.0f) * (mCameraPosition.y >= 0.0f ? 1.0f : -1.0f);
   const char* const* hidden = s >= 0.0f ? kFaceParts : kSecondFaceParts;
   const char* const* shown = s >= 0.0f ? kSecondFaceParts : kFaceParts;
   // Chosen again at every animation: the camera may have crossed an axis since.
   for (std::size_t f = 0; f < 4; ++f) {
      mCrapSetup.hidePart(hidden[f]);
      mCrapSetup.selectVariant(shown[f], faceVariantOf(mFaceNames[f]));
   }
   Point3F axis = transform.getColumn(2);
   // A zero-length axis has no direction to turn about, so the node is then left as it is.
   if (axis.len() > 0.0f) {
      axis.normalize();
      // The angle field is in degrees: 30 with s = -1 turns the node by about -0.524 radians about
      // its own z axis.
      transform.mul(AngAxisF(axis, s * mPivotAngle * kPi / 180.0f).toMatrix());
   }
}

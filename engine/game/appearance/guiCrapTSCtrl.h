#pragma once
// GuiCrapTSCtrl: the 3-D view of the character-appearance editor. It loads the body model of
// one body type from "resourcePath", lights it with two lights of its own (registered with the
// client light manager while awake), orbits and zooms its camera by mouse drags or speeds set
// from script, frames the part being edited, plays the walk-in when asked and a part's
// animation a while after the edited part changed, and turns the face and hair toward the
// camera through a node callback on "hairPivot". The editing commands are script methods of
// this class (guiCrapTSCtrl_commands.cpp); they work on the control's CrapSetup.
//
// Lifetimes: the control owns its shape instance (kept while asleep, dropped by
// "releaseModels" or destruction) and its appearance setup, which is bound to that instance.
// Time is the game-time clock of ScreenClock. Main thread only.
// Failures: a missing model prints "Can not create CRaP shape!" and keeps the previous one; a
// missing walk-in sequence prints "Unable to find Walkin animation sequence".

#include "dgl/shader/lightManager.h"
#include "game/player/crapSetup.h"
#include "gui/core/guiTSCtrl.h"
#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint2.h"
#include "math/mPoint3.h"

#include <array>
#include <cstdint>
#include <memory>

class TSAnimThread;
class TSShapeInstance;

class GuiCrapTSCtrl : public GuiTSCtrl {
   typedef GuiTSCtrl Parent;

public:
   static constexpr int kSlots = 8;
   static constexpr int kWalkInSlot = 7;
   static constexpr int kDefaultSlot = 6;
   // The face features and their second set, in the order of the remembered names.
   static constexpr const char* kFaceParts[4] = {"eyebrows", "eyes", "nose", "mouth"};
   static constexpr const char* kSecondFaceParts[4] = {"eyebrows1", "eyes1", "nose1", "mouth1"};

   DECLARE_CONOBJECT(GuiCrapTSCtrl);
   static void initPersistFields();

   GuiCrapTSCtrl();
   ~GuiCrapTSCtrl() override;

   bool onWake() override;
   void onSleep() override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseMove(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   bool processCameraQuery(CameraQuery& query) override;
   void renderWorld(const RectF& updateRect) override;

   // Loads the body of a body-type bit; with randomise the script function "randomizeCrap"
   // picks the look, else the remembered look of that gender comes back.
   void loadBody(std::uint32_t bodyType, bool randomise);
   void beginWalkIn();
   // The speeds applied at every camera query: 0.6 x speed^3 x 0.2 and x 0.15.
   void setZoomSpeed(float speed);
   void setRotationSpeed(float speed);
   void releaseModels();
   // The animation step of every world rendering (dt in milliseconds).
   void updateAnimation(std::uint32_t dtMs);
   // The light colours for the current walk-in position (full outside the walk-in).
   void updateLightColours();

   // --- the editing commands' helpers ----------------------------------------------------------
   // Each feature's remembered name becomes its selection, or its second set's.
   void refreshFaceNames();
   // Cycles the remembered name of face feature f (0..3).
   void cycleFace(int feature, bool forward);
   // Swaps gloved and bare hands; at most one round of the variants.
   void toggleGloves();
   // The remembered name as it is selected: from after its first "_", or whole.
   static const char* faceVariantOf(const char* remembered);

   CrapSetup& getCrapSetup() { return mCrapSetup; }
   const CrapSetup& getCrapSetup() const { return mCrapSetup; }
   TSShapeInstance* getShapeInstance() const { return mShapeInstance.get(); }
   TSAnimThread* getAnimThread() const { return mAnimThread; }
   StringTableEntry getFaceName(int feature) const { return mFaceNames[std::size_t(feature)]; }
   void setFaceName(int feature, StringTableEntry name) { mFaceNames[std::size_t(feature)] = name; }
   std::uint32_t getBodyType() const { return std::uint32_t(mBodyType); }
   std::int32_t getCurrentPart() const { return mCurrentPart; }
   float getCameraYaw() const { return mCameraYaw; }
   float getCameraZoom() const { return mCameraZoom; }
   float getZoomSpeed() const { return mZoomSpeed; }
   float getRotationSpeed() const { return mRotationSpeed; }
   std::int32_t getIdleCountdown() const { return mIdleCountdown; }
   bool isAnimating() const { return mAnimating; }
   const Point3F& getCameraPosition() const { return mCameraPosition; }
   const LightRecord& getKeyLight() const { return mKeyLight; }
   const LightRecord& getFillLight() const { return mFillLight; }

private:
   static void pivotCallback(TSShapeInstance& instance, std::int32_t node, MatrixF& transform, void* self);
   void turnPivot(MatrixF& transform);
   void playSequence(std::int32_t sequence);
   std::int32_t sequenceOfSlot(int slot) const;
   bool playsWalkIn() const;

   // Fields.
   StringTableEntry mResourcePath;
   std::int32_t mCurrentPart = 6;
   Point3F mCameraOffsets[kSlots];
   float mTargetOffsets[kSlots];
   float mCameraZoom = 0.0f;
   float mMinCameraZoom = 0.0f;
   float mMaxCameraZoom = 0.0f;
   float mCameraRotationZ = 3.14159265f;
   StringTableEntry mAnimationNames[kSlots];
   StringTableEntry mAnimationSequenceNames[kSlots];
   std::int32_t mAnimationDelay = 2000;
   float mAnimationProb = 0.5f;
   float mLightOffsetX = 0.0f;
   float mLightOffsetY = 2.0f;
   float mLightOffsetZ = 1.5f;
   std::int32_t mBodyType = 1;
   StringTableEntry mHairPivot;
   float mPivotAngle = 0.0f;
   ColorHSV mMaleColorRange[kSlots];
   ColorHSV mFemaleColorRange[kSlots];
   ColorHSV mSelectedMaleColorRange[kSlots];
   ColorHSV mSelectedFemaleColorRange[kSlots];

   // State.
   CrapSetup mCrapSetup;
   std::unique_ptr<TSShapeInstance> mShapeInstance;
   TSAnimThread* mAnimThread = nullptr;
   std::int32_t mPreviousPart = 8;
   std::int32_t mIdleCountdown = -1;
   float mCameraYaw = 0.0f;
   float mZoomSpeed = 0.0f;
   float mRotationSpeed = 0.0f;
   Point3F mCameraPosition{0, 0, 0};
   MatrixF mCameraMatrix;
   float mFov = 0.0f;
   std::uint32_t mLastRenderTime = 0;
   bool mAnimating = false;
   bool mDragging = false;
   Point2F mLastMousePoint{0, 0};
   std::array<StringTableEntry, 4> mFaceNames{};
   LightRecord mKeyLight;
   LightRecord mFillLight;
   bool mLightsAdded = false;
};

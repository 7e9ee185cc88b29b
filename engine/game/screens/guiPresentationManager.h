#pragma once
// GuiPresentationManager: the one sequencer of the scripted presentations (splash screens,
// cell transitions, Flash slide transitions, the level intros, the home-area intro, the item
// presentation and the conversation camera's return). Script starts a presentation with one
// of its console functions; each frame's advanceTime moves the numbered state on by one step,
// and the end of a presentation is reported by calling a script function.
//
// Lifetime: made on first use by getPresentationManager, lives until program exit. Every
// object it drives is held by a self-clearing reference, bound by name in
// bindLevelObjects; a step whose object is missing skips that operation with a warning
// naming it, and the sequence still reaches its end. Main thread only.
//
// The combat presentations (states 27 to 74): the entry and exit shared by 27-45, the victory
// screen 46-74 (guiPresentationCombat.cpp).

#include "combat/encounter/encounter.h"
#include "console/sim/simBase.h"
#include "game/camera/cameraFX.h"
#include "math/mMatrix.h"
#include "math/mPoint2.h"
#include "sim/tickable.h"

#include <cstdint>
#include <memory>
#include <string>

class Camera;
class GuiBitmapCtrl;
class GuiControl;
class GuiFadeinAlphaBitmapCtrl;
class GuiFadeinBitmapCtrl;
class GuiFadeoutBitmapCtrl;
class GuiFlash;
class GuiMLTextCtrl;
class GuiPanelCtrl;
class GuiSlideInCtrl;
class GuiSplatCtrl;
class Marker;
class Party;
class Path;
class Player;
class ShapeBase;
class ShapeBaseData;

class GuiPresentationManager : public ITickable {
public:
   // The state numbers the entry points set and the steps move through.
   enum State : std::uint32_t {
      Idle = 0,
      HoverGrow = 1,
      HoverShrink = 2,
      CellFirst = 3,
      CellLast = 13,
      SplashFirst = 14,
      SplashLast = 15,
      SlideFirst = 16,
      SlideLast = 26,
      CombatFirst = 27,
      CombatLast = 74,
      ItemFirst = 75,
      ItemWaitClick = 80,
      ItemLast = 81,
      HoodFirst = 83,
      HoodLast = 93,
      IntroFirst = 94,
      IntroLast = 104,
      FirstTimeFirst = 111,
      FirstTimeLast = 124,
      CameraReturn = 125,
   };
   static constexpr float kBorderTime = 0.25f; // seconds to close or open the border
   static constexpr float kBorderSize = 16.0f; // edge and corner size when closed
   static constexpr float kIntroWait = 0.75f;
   static constexpr std::size_t kDirectionChars = 7;
   static constexpr std::size_t kNameChars = 127;
   static constexpr std::size_t kIntroTextChars = 255;
   static constexpr std::size_t kEndCommandChars = 129;
   static constexpr std::size_t kItemNameChars = 63;

   GuiPresentationManager();
   ~GuiPresentationManager() override;

   void interpolateTick(float) override {}
   void processTick() override {}
   // The per-frame step (seconds).
   void advanceTime(float dt) override;

   // True while a presentation other than the hover border runs.
   bool isDoingPresentation() const { return mState > HoverShrink; }
   bool isRenderWorldEnabled() const { return mRenderWorld; }
   void setRenderWorld(bool enabled) { mRenderWorld = enabled; }
   bool isClickingDisabled() const { return mClickingDisabled; }
   void setClickingDisabled(bool disabled) { mClickingDisabled = disabled; }
   void setPausedByPauseMenu(bool paused) { mPausedByPauseMenu = paused; }
   // The game view's request while the cursor rests on a transition object.
   void armCellTransition();

   std::uint32_t getState() const { return mState; }
   float getBorderSize() const { return mBorderSize; }
   bool isMiniGame() const { return mIsMiniGame; }
   // The stored texts (for tests and tools).
   const std::string& getCellDirection() const { return mCellDirection; }
   const std::string& getCellSound() const { return mCellSound; }
   const std::string& getIntroText() const { return mIntroText; }
   const std::string& getEndNisCommand() const { return mEndNisCommand; }

   // Binds every named object of the level's GUI and world (null when missing or of another
   // class).
   void bindLevelObjects();
   // State 0 from anywhere: undoes what the running presentation switched on; no end
   // function is called.
   void reset();

   // --- entry points (the console functions) -------------------------------------------
   void beginSplashScreens();
   void skipSplashScreens();
   // False (nothing changed but the popups' clear) unless idle or in the hover border.
   bool triggerCellTransition(const MatrixF& destination, const char* direction, const char* sound);
   void beginFlashSlideTransition(const char* movie, const char* command, bool miniGame, const char* endCommand);
   void setEndOfCombatNis(const char* movie, const char* command);
   void skipFlashCutScene();
   // marker and endObject null: no camera glide.
   void beginLevelIntro(Marker* marker, ShapeBase* endObject);
   void beginFirstTimeLevelIntro(const char* text, const char* sound, Marker* marker, ShapeBase* endObject);
   void beginHoodIntro(std::int32_t pathId, ShapeBase* endObject);
   void triggerItemPresentation(const char* itemName, bool hideMaxBitmap);
   void itemPresentationClick();
   void adventureItemPopupClicked();
   // False when the marker is missing (nothing moves).
   bool setConversationCamera(Marker* marker);
   bool isConversationCamInPosition() const;
   void restoreConversationCamera();
   // Pairs of (player, marker) names; a pair that does not name both is skipped with a warning.
   void moveCharactersIntoDialogPosition(const char* const* names, int count);
   // The combat entry: "start" is called on object with the ids of group and target at its
   // hand-over. Any of the three may be null (that call is skipped with a warning).
   void beginCombatEncounterTransition(SimObject* object, SimGroup* group, SimObject* target);
   // The combat exit; flag is handed back to "combatEndPresentationDone".
   void endOfCombatEncounterTransition(std::uint8_t flag);
   // The victory screen: experience earned and the item list ("name count" pairs, "MAX" for an
   // item at its maximum). Experience and the weapon bonus are awarded as it starts.
   void beginCombatVictory(std::int32_t experience, const char* items);
   // A click: advances a click wait, anywhere else in the victory screen speeds it up.
   void combatVictoryClick();
   // Hides every victory control and returns to state 0 (the gains stay awarded).
   void interruptCombatVictory();
   bool isFastForward() const { return mFastForward; }
   float getVictoryXPLeft() const { return mVictoryXPLeft; }
   const std::string& getPopupItems() const { return mPopupItems; }
   bool isCombatStart() const { return mCombatStart; }
   const std::string& getEncounterMusic() const { return mEncounterMusic; }

   // The formation offsets of the second and third party members behind the leader.
   static Point3F formationOffset(std::uint32_t memberIndex);
   // The slide-from numbers of the old view's and the new view's sliders for a direction word.
   static void slideFromForDirection(const char* direction, std::int32_t& oldView, std::int32_t& newView);
   // Position x y z, rotation axis x y z and angle; a zero axis is no rotation.
   static MatrixF cellTransform(const float values[7]);

private:
   struct Bound;
   struct Switched {
      bool processListsPaused = false;
      bool inputDisabled = false;
      bool inGameMuted = false;
      bool ambiencePaused = false;
   };

   void stepHover(float dt);
   void stepCell(float dt);
   void stepSplash();
   void stepSlide(float dt);
   void stepHood();
   void stepIntro(float dt);
   void stepFirstTime(float dt);
   void stepItem(float dt);
   void stepCameraReturn();
   void stepCombat(float dt);
   void stepVictory(float dt);
   struct HeroPanel {
      float shownXP = 0.0f;
      std::int32_t shownLevel = 0;
      std::int32_t pipsToAdd = 0;
      std::string newAttack;
      bool atMax = false;
      bool levelsUp = false;
   };
   Player* hero(int index) const;
   void victoryReset();
   void setUpHeroPanel(int index);
   bool experienceStep(int index, float amount);
   void showLevelUp(int index);
   bool addPip(int index, float dt);
   void readVictoryItems();
   void stepItemSplat(float dt);
   void showNewAttackPanel(int index);
   void fadeInVictoryPrompt();

   // Puts back what a running presentation switched on (lists, input, sound, the world).
   void undoSwitched();
   void resetBorder();
   bool growBorder(float dt);
   bool shrinkBorder(float dt);
   void applyBorderSize();
   void placeParty();
   void startGlide(const MatrixF& from, const MatrixF& to, const char* msToNext);
   void fullScreenFadeCover();
   void makePlayGuiContent();
   void endIntroSounds();
   void pauseLists();
   void resumeLists();
   void setInputEnabled(bool enabled);
   void muteInGame(bool mute);
   void pauseAmbience(bool paused);
   static void setCanvasCursor(bool on);
   static bool scriptSaysOne(const char* function);
   static void call(const char* function);
   static void placeOnMarker(Player* player, Marker* marker);

   std::uint32_t mState = Idle;
   bool mClickingDisabled = false;
   bool mRenderWorld = true;
   bool mPausedByPauseMenu = false;
   Switched mSwitched;

   SimObjectPtr<GuiPanelCtrl> mBorder;
   float mBorderTimer = 0.0f;
   float mBorderSize = 0.0f;

   MatrixF mCellTransform;
   std::string mCellDirection;
   std::string mCellSound;
   float mWaitTimer = 0.0f;
   float mCellWait = 0.3f;
   float mSlideTimeMs = 250.0f;

   std::string mSlideMovie, mSlideCommand, mSlideEndCommand;
   bool mIsMiniGame = false;
   std::string mSlideInSound = "korub_ep2/permanent/Global/cutscene_trans_in";
   std::string mSlideOutSound = "korub_ep2/permanent/Global/cutscene_trans_out";
   float mSlideTimer = 0.0f;
   float mSlideWait = 0.3f;
   std::uint8_t mEndNisPending = 0;
   std::string mEndNisMovie, mEndNisCommand;

   SimObjectPtr<ShapeBaseData> mItemPresentData;
   bool mItemHideMaxBmp = true;
   Point2F mItemBarPos, mItemBackgroundPos;
   float mItemTimer = 0.0f;
   float mItemWait = 2.0f;
   float mShakeTimer = 0.0f;
   float mShakeLength = 0.3f;
   float mShakeDuration = 1.0f;
   CameraShake mShake;

   std::string mIntroSound, mIntroText;
   SimObjectPtr<Marker> mIntroMarker;
   SimObjectPtr<ShapeBase> mIntroEndObject;
   float mIntroTimer = 0.0f;
   float mIntroWait = kIntroWait;
   float mIntroTextTimer = 0.0f;
   float mIntroTextTime = 0.0f;
   SimObjectPtr<ShapeBase> mHoodEndObject;
   std::int32_t mHoodPathId = 0;

   // The splash screens' four controls, bound when they start.
   SimObjectPtr<GuiBitmapCtrl> mFirstSplash, mSecondSplash;
   SimObjectPtr<GuiFadeinBitmapCtrl> mFirstSplashFade, mSecondSplashFade;

   bool mCombatStart = true;
   std::uint8_t mCombatEndFlag = 1;
   SimObjectPtr<SimObject> mEncounterObject, mEncounterTarget;
   SimObjectPtr<SimGroup> mEncounterGroup;
   SimObjectPtr<Encounter> mEncounter;
   std::string mEncounterMusic;

   static constexpr int kHeroes = 3;
   static constexpr int kItemSlots = 5;
   static constexpr std::size_t kVictoryItemsChars = 511;
   static constexpr std::size_t kPopupItemsChars = 255;
   std::int32_t mVictoryXP = 0;
   float mVictoryXPLeft = 0.0f;
   std::string mVictoryItems, mPopupItems;
   std::size_t mPopupCursor = 0; // the screen's own place in mPopupItems
   SimObjectPtr<ShapeBaseData> mItemData[kItemSlots];
   std::int32_t mItemCount[kItemSlots] = {};
   std::int32_t mItemKinds = 0, mItemsToSplat = 0;
   SimObjectPtr<GuiControl> mItemBar;
   Point2F mItemBarHome;
   SimObjectPtr<GuiSplatCtrl> mCurrentSplatCtrl;
   bool mSplatRunning = false;
   bool mItemBarWarned = false;
   bool mFastForward = false;
   SimObjectPtr<GuiControl> mNewAttackGui;
   float mVictoryRate = 0.0f;
   float mVictoryCountTime = 1.5f;
   float mVictoryTimer = 0.0f;
   float mVictoryStep = 0.5f;
   HeroPanel mHeroPanel[kHeroes];

   std::unique_ptr<Bound> mBound;
};

// The one manager (made on the first call).
GuiPresentationManager& getPresentationManager();

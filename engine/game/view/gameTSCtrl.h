#pragma once
// GameTSCtrl: the 3-D view the game is played in. Every frame it casts a ray from the camera
// through the cursor and keeps what lies under it (a character or combat prop during a fight,
// otherwise the ground or an object that offers contexts), reports each change and each click
// to the scripts through callbacks on itself, and leaves every decision to them.
//
// Lifetimes: the four object references empty themselves when their objects go. A callback
// may delete the view or the object under the cursor; the running pass then ends at once.
// Main thread only. Failure: a missing connection, control object or player ends the frame's
// test quietly.

#include "console/sim/simBase.h"
#include "sim/tickable.h"
#include "gui/core/guiTSCtrl.h"
#include "math/mPoint2.h"
#include "math/mPoint3.h"

#include <cstdint>

class GameTSCtrl;
class SceneObject;

// What one ray cast of the cursor test found.
struct CursorHit {
   SceneObject* object = nullptr;
   std::uint32_t category = 0;
   Point3F point{0.0f, 0.0f, 0.0f};
};

// What the view reads from the canvas, the last render's matrices, the physics world and
// the connection; tests put their own in its place.
class GameViewInput {
public:
   virtual ~GameViewInput() = default;
   virtual Point2F getCursorPos();
   virtual GuiControl* getMouseControl();
   virtual bool isLeftButtonDown();
   // False when the view has not rendered yet or the point cannot be unprojected.
   virtual bool unproject(const GameTSCtrl& view, const Point3F& screen, Point3F* world);
   virtual bool castRay(const Point3F& start, const Point3F& end, std::uint32_t mask, CursorHit& hit);
   // The control object of the connection to the server; null when none.
   virtual SceneObject* getControlObject();
};

class GameTSCtrl : public GuiTSCtrl, public ITickable {
   typedef GuiTSCtrl Parent;

public:
   enum CursorKind : std::int32_t { ContextCursor = 0, GroundCursor = 1, AttackCursor = 2, DefaultCursor = 3 };

   static constexpr std::uint32_t kMaterialBits = 0xFF;
   static constexpr std::uint32_t kTerrainBit = 0x200;
   static constexpr std::uint32_t kCharacterBit = 0x800;
   static constexpr std::uint32_t kCombatPropBit = 0x4000;
   static constexpr std::uint32_t kYieldingContextBit = 0x10000;
   static constexpr std::uint32_t kGameObjectBit = 0x20000;
   static constexpr std::uint32_t kCombatMask = kCharacterBit | kCombatPropBit;
   static constexpr std::uint32_t kWorldMask = 0x302FF;
   static constexpr std::uint32_t kContextMask = kYieldingContextBit | kGameObjectBit;
   static constexpr float kContextReachSquared = 169.0f;
   static constexpr const char* kClickEvent = "korub_ep2/permanent/Global/generic_item_click";

   DECLARE_CONOBJECT(GameTSCtrl);
   static void initPersistFields();
   GameTSCtrl();

   // ITickable: only the frame hook works.
   void interpolateTick(float) override {}
   void processTick() override {}
   void advanceTime(float timeDelta) override;

   // GuiControl
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   bool onInputEvent(const InputEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   // Remembered for the next frame: a click shorter than a frame still walks.
   void onMouseDown(const GuiEvent&) override { mPressPending = true; }
   void onMouseMove(const GuiEvent& event) override;
   void onRightMouseDown(const GuiEvent& event) override;
   // GuiTSCtrl
   bool processCameraQuery(CameraQuery& query) override;
   void renderWorld(const RectF& updateRect) override;

   void updateCursorTarget();
   void updateTargetCursor();
   void setCursorKind(std::int32_t kind);
   void setSelectedPlayer(SceneObject* player);
   void reportPlayerClick(std::int32_t x, std::int32_t y);
   void altContextClick();
   void suspendMoveToClick() { mMoveToClickSuspended = true; }
   void setPopupContext(SceneObject* object) { mPopupContextObject = object; }
   void setAllowContextPopup(bool allow) { mAllowContextPopup = allow; }

   SceneObject* getSelectedPlayer() const { return mSelectedPlayer; }
   SceneObject* getSelectedProp() const { return mSelectedProp; }
   SceneObject* getContextObject() const { return mContextObject; }
   SceneObject* getPopupContextObject() const { return mPopupContextObject; }
   bool getAllowContextPopup() const { return mAllowContextPopup; }
   bool isMoveToClickSuspended() const { return mMoveToClickSuspended; }
   std::int32_t getCursorKind() const { return mCursorKind; }
   bool hasRendered() const { return mHasRendered; }

   // Null puts the canvas, physics and connection back.
   void setInput(GameViewInput* input) { mInput = input; }
   // A GUI coordinate truncated toward zero; 0 when not finite, clamped to the 32-bit range.
   static std::int32_t wholeGuiUnit(float value);
   // Arms the one-shot dump of the next cursor hit.
   static void armIntersectionDump();

private:
   GameViewInput& input();
   // Raises a callback on this view; false when the view went away during it.
   bool raise(const char* callback, std::initializer_list<const char*> args = {});
   bool requestCursor(std::int32_t kind);
   bool castCursorRay(const Point3F& start, const Point3F& end, CursorHit& hit, std::uint32_t& castMask);
   void dumpIntersection(const CursorHit& hit, std::uint32_t category, const Point3F& start, const Point3F& end);
   // The branches answer false when the view went away.
   bool contextBranch(SceneObject* object, const Point3F& point, bool& candidateFound, bool& playerFound);
   bool groundBranch(const Point3F& point);
   bool armCellTransitionIfLeading();
   bool openContextPopup(std::int32_t x, std::int32_t y);
   bool leaveSelectedProp();

   SimObjectPtr<SceneObject> mSelectedPlayer;
   SimObjectPtr<SceneObject> mSelectedProp;
   SimObjectPtr<SceneObject> mContextObject;
   SimObjectPtr<SceneObject> mPopupContextObject;
   bool mAllowContextPopup = true;
   bool mMoveToClickSuspended = false;
   bool mPressPending = false;   // pressed since the last frame
   bool mPressThisFrame = false; // the frame's pass counts the button as down
   std::int32_t mCursorKind = DefaultCursor;
   bool mHasRendered = false;
   GameViewInput* mInput = nullptr;
};

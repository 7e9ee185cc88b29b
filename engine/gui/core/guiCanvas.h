#pragma once
// GuiCanvas: the one root control. Its first child is the content; every other child is a
// dialog ordered by layer. It lays the 1280 x 800 GUI space out letterboxed in the window,
// draws one frame per pass and routes input into the tree (guiCanvasInput.cpp).
//
// Lifetime: made by "createCanvas", named "Canvas" and kept in gCanvas until deleted. It is
// awake from construction. Cursor, mouse, capture and focus references clear themselves when
// their object is deleted. Main thread only; draws nothing while the loading screen runs.

#include "gui/core/guiControl.h"
#include "gui/core/guiTypes.h"
#include "math/mRect.h"

#include <cstdint>
#include <utility>
#include <vector>

struct InputEvent;
struct MouseMoveEvent;

class GuiCanvas : public GuiControl {
   typedef GuiControl Parent;

public:
   static constexpr float kGuiWidth = 1280.0f;
   static constexpr float kGuiHeight = 800.0f;

   DECLARE_CONOBJECT(GuiCanvas);
   GuiCanvas();
   ~GuiCanvas() override;

   // --- frames ------------------------------------------------------------------------
   virtual void renderFrame(bool preRenderOnly, bool swapBuffers);
   virtual void repaint();
   virtual void addUpdateRegion(float x, float y, float w, float h);
   virtual void resetUpdateRegions();
   virtual void buildUpdateUnion(RectF& out);
   virtual void swapBuffers();
   void fitChildrenToCanvas();

   // --- layers ------------------------------------------------------------------------
   virtual void setContentControl(GuiControl* control);
   virtual GuiControl* getContentControl() const;
   virtual void pushDialogControl(GuiControl* control, std::int32_t layer);
   virtual void popDialogControl(GuiControl* control);
   virtual void popDialogLayer(std::int32_t layer);

   // --- cursor ------------------------------------------------------------------------
   virtual bool isCursorEnabled() const { return mCursorEnabled; }
   virtual void setCursorEnabled(bool enabled);
   virtual void setCursorPos(const Point2F& point);
   virtual Point2F getCursorPos() const { return mCursorPoint; }
   virtual void setCursorShown(bool shown);
   virtual void setFilterHiddenCursorEvents(bool filter) { mFilterHiddenCursorEvents = filter; }
   virtual void setCursorColor(float r, float g, float b, float a);
   virtual void setCursorAlpha(float a);
   virtual void setCursorBlend(std::int32_t blend, std::int32_t srcFactor, std::int32_t dstFactor);
   virtual bool isCursorShown() const { return mCursorShown; }
   // The layer above tells its control player to ignore movement (true) while the cursor is
   // hidden or switched off; one hook for the program, installed before main.
   using MovementHook = void (*)(bool ignoreMovement);
   struct MovementHookRegistration {
      explicit MovementHookRegistration(MovementHook hook) { sMovementHook = hook; }
   };
   void setCursor(GuiCursor* cursor) override { mDefaultCursor = cursor; }
   GuiCursor* getDefaultCursor() const { return mDefaultCursor; }
   void setClearColor(float r, float g, float b, float a);

   // --- input (guiCanvasInput.cpp) ---------------------------------------------------
   virtual void findMouseControl(const GuiEvent& event);
   virtual void refreshMouseControl();
   virtual bool processInputEvent(const InputEvent& event);
   virtual void processMouseMoveEvent(const MouseMoveEvent& event);
   virtual void lockMouse(GuiControl* control);
   virtual void unlockMouse(GuiControl* control);
   virtual GuiControl* getMouseControl() const { return mMouseControl; }
   virtual GuiControl* getMouseCapturedControl() const { return mMouseCapturedControl; }
   virtual bool isMouseButtonDown() const { return mLeftMouseDown; }
   virtual bool isRightMouseButtonDown() const { return mRightMouseDown; }
   virtual void checkLockMouseMove(const GuiEvent& event);
   virtual void rootMouseUp(const GuiEvent& event);
   virtual void rootMouseDown(const GuiEvent& event);
   virtual void rootMouseMove(const GuiEvent& event);
   virtual void rootMouseDragged(const GuiEvent& event);
   virtual void rootRightMouseDown(const GuiEvent& event);
   virtual void rootRightMouseUp(const GuiEvent& event);
   virtual void rootRightMouseDragged(const GuiEvent& event);
   virtual void rootMiddleMouseDown(const GuiEvent& event);
   virtual void rootMiddleMouseUp(const GuiEvent& event);
   virtual void rootMiddleMouseDragged(const GuiEvent& event);
   virtual void rootMouseWheelUp(const GuiEvent& event);
   virtual void rootMouseWheelDown(const GuiEvent& event);
   virtual bool tabNext();
   virtual bool tabPrev();
   virtual void addAcceleratorKey(GuiControl* control, std::uint32_t index, std::uint32_t keyCode, std::uint32_t modifier);
   void setChildFirstResponder(GuiControl* child) override;
   // A pass-through control's right-button grab: the system mouse is grabbed and the cursor
   // disabled (motion goes to the action maps) until any right release reaches the canvas,
   // or the control sleeps, is deleted or loses key focus. endRightMouseGrab(control) ends
   // only that control's grab; null ends any.
   void beginRightMouseGrab(GuiControl* control);
   void endRightMouseGrab(const GuiControl* control = nullptr);
   GuiControl* getRightMouseGrabControl() const { return mRightGrabControl; }
   bool isMouseDown() const { return mLeftMouseDown; }
   // The game's click readers (the game view each frame, the leader's navigator each tick):
   // the button is down, or was pressed within the last kClickHoldMs, so a click released
   // before a frame or a tick looked still counts as held once.
   static constexpr std::uint32_t kClickHoldMs = 100;
   bool isMouseDownForClick() const;
   const GuiEvent& getLastEvent() const { return mLastEvent; }
   bool isLogicalInterfaceEnabled() const { return mLogicalInterface; }
   void setLogicalInterfaceEnabled(bool on) { mLogicalInterface = on; }

   // --- logical focus -------------------------------------------------------------------
   void changeFocus(GuiControl* control, bool notify);
   void setDefaultFocus(GuiControl* control, bool includeHidden);
   GuiControl* getFocusControl() const { return mFocusControl; }

private:
   static inline MovementHook sMovementHook = nullptr;

   struct AcceleratorKey {
      GuiControl* control;
      std::uint32_t index;
      std::uint32_t keyCode;
      std::uint32_t modifier;
   };
   GuiControl* topMostChild() const;
   void rebuildAccelerators(bool wholeStack);
   void renderChild(GuiControl* child);
   void renderHoverTooltip();
   void renderCursor(GuiCursor* cursor, std::int32_t w, std::int32_t h);
   void buildMouseEvent(const Point2F& screenPoint, std::uint16_t modifier);
   void countClick(bool left, bool middle);
   bool processKeyboard(const InputEvent& event);
   bool processMouse(const InputEvent& event);
   bool processNavigation(const InputEvent& event);

   RectF mOldUpdateRects[2];
   RectF mCurUpdateRect;
   float mClearColor[4] = {0.0f, 0.0f, 0.0f, 1.0f};
   float mPixelsPerMickey = 1.0f;
   bool mCursorEnabled = true;
   bool mCursorShown = true;
   bool mFilterHiddenCursorEvents = true;
   bool mCursorDrawnLastFrame = false;
   Point2F mCursorPoint{0.0f, 0.0f};
   Point2F mLastCursorPoint{0.0f, 0.0f};
   SimObjectPtr<GuiCursor> mDefaultCursor;
   SimObjectPtr<GuiCursor> mLastCursor;
   SimObjectPtr<GuiControl> mMouseCapturedControl;
   SimObjectPtr<GuiControl> mMouseControl;
   bool mMouseControlClicked = false;
   bool mLeftMouseDown = false;
   std::uint32_t mLeftPressMs = 0;
   bool mLeftPressed = false; // pressed at least once
   bool mRightMouseDown = false;
   bool mMiddleMouseDown = false;
   GuiEvent mLastEvent;
   std::uint8_t mLastClickCount = 0;
   std::uint32_t mLastMouseDownTime = 0;
   bool mLeftMouseLast = false;
   bool mMiddleMouseLast = false;
   std::vector<AcceleratorKey> mAccelerators;
   std::uint32_t mHoverStartTime = 0;
   const GuiControl* mHoverControl = nullptr;
   Point2F mHoverPosition{0.0f, 0.0f};
   bool mTooltipShown = false;
   std::uint32_t mTooltipHiddenTime = 0;
   SimObjectPtr<GuiControl> mFocusControl;
   bool mLogicalInterface = false;
   SimObjectPtr<GuiControl> mRightGrabControl;
};

// The canvas global: null while no canvas exists.
extern GuiCanvas* gCanvas;

// The window size the GUI is laid out in: the window's drawable, or the current video mode
// while there is no window.
std::pair<std::int32_t, std::int32_t> guiWindowSize();
// GUI-space mapping in that window size.
void computeGuiViewport(RectF& out);
// The same for a given window size, safe frame and GUI aspect.
RectF computeGuiViewport(float windowW, float windowH, float safeFrame, float aspect);
void screenToGlobalPoint(Point2F& out, const Point2F& screen);
void globalToScreenPoint(Point2F& out, const Point2F& global);

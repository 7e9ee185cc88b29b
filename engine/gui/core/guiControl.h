#pragma once
// GuiControl: the base of every control. A control is a group whose members are its child
// controls, with a float position and extent in its parent's coordinates (the top of the tree
// lies in the 1280 x 800 GUI space), sizing rules that re-lay it out when its parent changes
// size, a shared profile, opacity, visibility and active flags and script namespaces linked
// from "class", "superclass" and its name.
//
// Lifetimes: a control owns its children; it is awake while it is part of an awake tree
// (awaken / sleep), and an awake control holds one reference on its profile. Neighbour and
// focus-for-group references clear themselves when their target is deleted.
// The root canvas: a control outside the canvas's tree has no root, and every operation that
// reaches the canvas (update regions, mouse capture, canvas focus, tooltips) does nothing.
// Main thread only. Failures: a control that wakes without any profile prints an error and
// takes a built-in empty profile; a control whose onWake fails is deleted after the walk.

#include "console/sim/scriptObjects.h"
#include "console/sim/simBase.h"
#include "gui/core/guiTypes.h"
#include "math/mPoint2.h"
#include "math/mRect.h"

#include <cstdint>
#include <string>
#include <vector>

class GuiCanvas;
class GuiCursor;
class LangTable;
struct InputEvent;

class GuiControl : public SimGroup {
   typedef SimGroup Parent;

public:
   enum HorizSizing : std::int32_t {
      horizResizeRight = 0,
      horizResizeWidth = 1,
      horizResizeLeft = 2,
      horizResizeCenter = 3,
      horizResizeRelative = 4,
      horizResizeAspect = 5
   };
   enum VertSizing : std::int32_t {
      vertResizeBottom = 0,
      vertResizeHeight = 1,
      vertResizeTop = 2,
      vertResizeCenter = 3,
      vertResizeRelative = 4,
      vertResizeAspect = 5
   };
   enum Direction : std::int32_t { kUp = 0, kRight = 1, kDown = 2, kLeft = 3, kDirectionCount = 4 };

   DECLARE_CONOBJECT(GuiControl);
   GuiControl();
   ~GuiControl() override;
   static void initPersistFields();

   // --- SimObject / SimSet overrides -----------------------------------------------------
   bool onAdd() override;
   void onRemove() override;
   void onInspectApplying() override;
   void onInspectApplied() override;
   SimGroup* getDefaultParentGroup() const override;
   void write(std::string& out, std::uint32_t indent, std::uint32_t flags) override;
   void addObject(SimObject* object) override;
   void removeObject(SimObject* object) override;

   // --- virtual operations, in their slot order -------------------------------------------
   virtual void setVisibility(bool visible, bool recursive);
   virtual void applyOpacity(float opacity, bool recursive);
   virtual void setActiveState(bool active);
   virtual void activate() {}
   virtual void getScrollLineSizes(std::uint32_t* rowHeight, std::uint32_t* columnWidth);
   virtual void getCursor(GuiCursor*& cursor, bool& visible, const GuiEvent& event);
   virtual void setCursor(GuiCursor*) {}
   virtual void setBounds(const Point2F& position, const Point2F& extent);
   virtual void moveTo(const Point2F& position) { setBounds(position, mExtent); }
   virtual void resizeTo(const Point2F& extent) { setBounds(mPosition, extent); }
   virtual void setBoundsFromRect(const RectF& rect) { setBounds(rect.point, rect.extent); }
   virtual void setLeft(float x) { setBounds(Point2F(x, mPosition.y), mExtent); }
   virtual void setTop(float y) { setBounds(Point2F(mPosition.x, y), mExtent); }
   virtual void setWidth(float w) { setBounds(mPosition, Point2F(w, mExtent.y)); }
   virtual void setHeight(float h) { setBounds(mPosition, Point2F(mExtent.x, h)); }
   virtual void onChildResized(GuiControl*) {}
   virtual void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent);
   virtual void onRender(const Point2F& offset, const RectF& updateRect);
   // Draws the tooltip at the GUI point (x, y); false when nothing was shown.
   virtual bool renderTooltip(float x, float y, const char* overrideText = nullptr);
   // The tip box for a GUI point: below the cursor (cursorHeight), kept 5 units inside the
   // right edge, above the point when it would pass the bottom.
   static RectF tooltipBox(const Point2F& at, float cursorHeight, float textWidth, float fontHeight);
   virtual void renderChildControls(const Point2F& offset, const RectF& updateRect);
   virtual void setUpdate();
   virtual bool onWake();
   virtual void onSleep();
   virtual void onPreRender() {}
   virtual void onChildRemoved(GuiControl*) {}
   virtual void onChildAdded(GuiControl*) {}
   // Null: the base control has no value.
   virtual const char* getScriptValue() { return nullptr; }
   virtual void setScriptValue(const char*) {}
   // point in the parent's coordinates; far edges are outside.
   virtual bool containsPoint(const Point2F& point) const { return RectF(mPosition, mExtent).pointInRect(point); }
   virtual GuiControl* findControlAtPoint(const Point2F& point, std::int32_t layer);
   // Ends a right-button grab on its release while this control holds key focus; never consumes.
   virtual bool onInputEvent(const InputEvent& event);
   virtual void onMouseUp(const GuiEvent& event);
   virtual void onMouseDown(const GuiEvent& event);
   virtual void onMouseMove(const GuiEvent& event);
   virtual void onMouseDragged(const GuiEvent&) {}
   virtual void onMouseEnter(const GuiEvent&) {}
   virtual void onMouseLeave(const GuiEvent&) {}
   virtual bool onMouseWheelUp(const GuiEvent& event);
   virtual bool onMouseWheelDown(const GuiEvent& event);
   // With rightMousePassThru and a key-focus profile: grabs the mouse for the action maps.
   virtual void onRightMouseDown(const GuiEvent& event);
   virtual void onRightMouseUp(const GuiEvent&) {}
   virtual void onRightMouseDragged(const GuiEvent&) {}
   virtual void onMiddleMouseDown(const GuiEvent&) {}
   virtual void onMiddleMouseUp(const GuiEvent&) {}
   virtual void onMiddleMouseDragged(const GuiEvent&) {}
   // GUI editor hooks on the control under the cursor; true when handled.
   virtual bool onEditorMouseDown(const GuiEvent&, const Point2F&) { return false; }
   virtual bool onEditorMouseUp(const GuiEvent&, const Point2F&) { return false; }
   virtual bool onEditorRightMouseDown(const GuiEvent&, const Point2F&) { return false; }
   virtual bool onEditorMouseDragged(const GuiEvent&, const Point2F&) { return false; }
   // Tab order (the walks come with key focus): the base control answers none.
   virtual GuiControl* findFirstTabable();
   virtual GuiControl* findLastTabable(bool firstCall = true);
   virtual GuiControl* findPrevTabable(GuiControl* current, bool firstCall = true);
   virtual GuiControl* findNextTabable(GuiControl* current, bool firstCall = true);
   // True when this control lies below ancestor.
   virtual bool isChildOf(const GuiControl* ancestor) const;
   virtual void takeFirstResponder();
   virtual void setChildFirstResponder(GuiControl* child);
   virtual void setFirstResponderState(bool on);
   virtual void onLoseFirstResponder() { setUpdate(); }
   virtual void registerAccelerators();
   virtual void onAcceleratorKeyPress(std::uint32_t) { onAction(); }
   virtual void onAcceleratorKeyRelease(std::uint32_t) {}
   virtual bool onKeyDown(const GuiEvent& event);
   virtual bool onKeyUp(const GuiEvent& event);
   virtual bool onKeyRepeat(const GuiEvent& event) { return onKeyDown(event); }
   virtual void onAction();
   virtual void onMessage(GuiControl*, std::int32_t) {}
   virtual void onDialogPush();
   virtual void onDialogPop();
   // A fraction 0..1 that bitmap-style controls show.
   virtual void setProgress(float) {}
   virtual bool onNavigationInput(const GuiEvent& event);
   virtual void onGotFocus(bool notify);
   virtual void onLostFocus();

   // --- hierarchy ---------------------------------------------------------------------------
   GuiControl* getParentControl() const;
   // The top-most control as the canvas; null outside the canvas's tree.
   GuiCanvas* getRoot() const;
   void localToGlobalCoord(Point2F& out, const Point2F& local) const;
   void globalToLocalCoord(Point2F& out, const Point2F& global) const;
   Point2F computeGlobalPosition() const;
   void setUpdateRegion(const RectF& localRect);
   void messageSiblings(std::int32_t message);

   // --- lifecycle ---------------------------------------------------------------------------
   void awaken();
   void sleep();
   void preRenderTree();
   void setControlProfile(GuiControlProfile* profile);
   GuiControlProfile* getControlProfile() const { return mProfile; }
   // Called as a profile is deleted: every control in the Sim tree that uses it lets go (an
   // awake one moves to "GuiDefaultProfile", else the built-in profile), so none keeps a
   // dangling pointer.
   static void forgetProfile(GuiControlProfile* profile);
   bool isAwake() const { return mAwake; }
   bool isRightMousePassThru() const { return mRightMousePassThru; }
   bool isVisible() const { return mVisible; }
   bool isActive() const { return mActive; }
   bool isVisibleInTree() const;
   std::int32_t getLayer() const { return mLayer; }
   void setLayer(std::int32_t layer) { mLayer = layer; }

   // --- geometry ----------------------------------------------------------------------------
   const Point2F& getPosition() const { return mPosition; }
   const Point2F& getExtent() const { return mExtent; }
   RectF getBounds() const { return RectF(mPosition, mExtent); }
   const Point2F& getMinExtent() const { return mMinExtent; }
   void setMinExtent(const Point2F& extent) { mMinExtent = extent; }
   // Writes the position directly (no resize, no redraw marking).
   void setPositionDirect(const Point2F& position) { mPosition = position; }
   void setSizing(std::int32_t horizontal, std::int32_t vertical);
   float getOpacity() const { return mOpacity; }
   std::int32_t getHoverTime() const { return mHoverTime; }
   void setCanSave(bool canSave) { mCanSave = canSave; }

   // --- focus (canvas-side focus comes with the canvas) ----------------------------------
   // Removes this control as key-focus child of each ancestor.
   void clearFirstResponder();
   GuiControl* getFirstResponder() const { return mFirstResponder; }
   // This control is the canvas's key-focus control.
   bool isFirstResponder() const;
   // Logical focus (guiControlFocus.cpp).
   GuiControl* getFocusControl();
   void setFocusControl(GuiControl* control);
   GuiControl* findFocusableChild(bool includeHidden);
   GuiControl* findDefaultFocusChild(bool includeHidden);
   bool focusFromNavigation(const GuiEvent& event);
   bool hasFocus() const { return mHasFocus; }
   // Millisecond game time of the last navigation event.
   static std::uint32_t lastNavigationTime;
   bool isMouseLocked() const;
   void lockMouse();
   void unlockMouse();
   // Resolves the four neighbour names against the control's siblings and the named objects.
   void resolveNavigationElements();
   GuiControl* getNeighbour(Direction direction) const { return mNeighbours[direction]; }
   void setNeighbour(Direction direction, GuiControl* control) { mNeighbours[direction] = control; }

   // --- text ---------------------------------------------------------------------------------
   void drawAlignedText(float x, float y, float w, float h, const char* text, std::int32_t justify,
                        const ColorI* color = nullptr);
   void drawProfileText(float x, float y, float w, float h, const char* text, const ColorI* color = nullptr);
   // Null without a table.
   LangTable* getLanguageTable();
   const char* getLanguageString(std::int32_t id);
   void setTooltipIdFromLanguage(std::int32_t id);

   // --- the "Variable" and "Command" fields ---------------------------------------------------
   void setVariableText(const char* text);
   void setVariableInt(std::int32_t value);
   void setVariableFloat(float value);
   // Null while "Variable" is empty.
   const char* getVariableText() const;
   std::int32_t getVariableInt() const;
   float getVariableFloat() const;
   void setVariableName(const char* name);
   void setCommandText(const char* text);
   StringTableEntry getCommand() const { return mCommand; }

   // Writes a persistent field through its console type; false for an empty name, a null
   // value, a class without registry record or an unknown field.
   bool setFieldFromString(const char* name, const char* value);

protected:
   static bool setProfileField(GuiControl* object, const char* data);

   StringTableEntry mScriptClass = StringTable::empty();
   StringTableEntry mScriptSuperClass = StringTable::empty();
   GuiControlProfile* mProfile = nullptr;
   GuiControlProfile* mTooltipProfile = nullptr;
   std::int32_t mHoverTime = 1000;
   bool mVisible = true;
   bool mActive = false;
   bool mAwake = false;
   bool mCanSave = true;
   bool mRightMousePassThru = false;
   bool mWasAwake = false;
   std::int32_t mLayer = 0;
   Point2F mPosition{0.0f, 0.0f};
   Point2F mExtent{64.0f, 64.0f};
   Point2F mMinExtent{8.0f, 2.0f};
   StringTableEntry mLangTableName = StringTable::empty();
   LangTable* mLangTable = nullptr;
   GuiControl* mFirstResponder = nullptr;
   StringTableEntry mNeighbourNames[kDirectionCount];
   SimObjectPtr<GuiControl> mNeighbours[kDirectionCount];
   std::int32_t mHorizSizing = horizResizeRight;
   std::int32_t mVertSizing = vertResizeBottom;
   StringTableEntry mConsoleVariable = StringTable::empty();
   StringTableEntry mCommand = StringTable::empty();
   StringTableEntry mAltCommand = StringTable::empty();
   StringTableEntry mAcceleratorKey = StringTable::empty();
   StringTableEntry mTooltip = StringTable::empty();
   StringTableEntry mTooltipId = StringTable::empty();
   float mOpacity = 1.0f;
   SimObjectPtr<GuiControl> mFocusForGroup;
   bool mHasFocus = false;
   bool mHasDefaultFocus = false;
   bool mCanHaveFocus = false;

private:
   void wakeTree(std::vector<GuiControl*>& failed);

   ScriptNamespaceLinks mLinks;
};

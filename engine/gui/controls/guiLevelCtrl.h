#pragma once
// GuiLevelCtrl: a meter filling the fraction of its range its value reaches (highlight fill
// colour) and the rest in the fill colour, or from the profile's bitmap; dragged, stepped with
// Left/Right navigation once per game-time tick, and on release it plays its press sound at
// its value as volume (a volume control). Main thread only.

#include "audio/eventSystem.h"
#include "gui/core/guiControl.h"

class GuiLevelCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiLevelCtrl);
   GuiLevelCtrl();
   static void initPersistFields();

   void setLevel(float value);
   // The value at a local point (1 % margins snap to the ends).
   float pointToLevel(const Point2F& local) const;
   float getValue() const { return mValue; }
   // The filled fraction of the range, 0 for an empty range.
   float fillFraction() const;
   // The event the last release started (null when none).
   Audio::EventHandle getReleaseSound() const { return mReleaseSound; }

   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseDragged(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;
   bool onNavigationInput(const GuiEvent& event) override;
   void onGotFocus(bool notify) override;
   void onLostFocus() override;
   void setScriptValue(const char* value) override;

private:
   bool takesMouse() const { return mActive && mAwake && mVisible && mInteractive; }
   void runCommand();
   void playOver();

   Point2F mRange{0.0f, 1.0f};
   float mValue = 0.5f;
   bool mHorizontal = true;
   bool mInteractive = true;
   bool mDepressed = false;
   bool mMouseOver = false;
   Audio::EventHandle mReleaseSound{};
};

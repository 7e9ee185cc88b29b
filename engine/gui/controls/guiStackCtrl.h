#pragma once
// GuiStackControl: stacks its visible children top to bottom, "padding" pixels apart, each at
// x 0 with its own extent, and takes the height of the stack (its width is its own). It
// re-stacks when a child is added, removed or resized and when its own extent changes.
// Main thread only.

#include "gui/core/guiControl.h"

class GuiStackControl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiStackControl);
   static void initPersistFields();

   // Places the children again and sets the height to theirs (unchanged without children).
   void updatePanes();
   float getPadding() const { return mPadding; }
   void setPadding(float padding) { mPadding = padding; }

   bool onWake() override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onChildResized(GuiControl* child) override;
   void onChildAdded(GuiControl* child) override;
   void onChildRemoved(GuiControl* child) override;

protected:
   float mPadding = 0.0f;

private:
   bool mStacking = false;
};

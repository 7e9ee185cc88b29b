#pragma once
// GuiLetterboxCtrl: keeps a fixed aspect (width / height) as its parent resizes: one side
// follows the control's sizing rule and the other is derived ("width", "height"), or
// ("either") it fits the parent's limiting side and is centred along the other. Starts in
// "width" with aspect 0; an aspect <= 0 never reshapes. Main thread only.

#include "gui/core/guiControl.h"

class GuiLetterboxCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   enum Mode { Width = 0, Height = 1, Either = 2 };

   DECLARE_CONOBJECT(GuiLetterboxCtrl);
   GuiLetterboxCtrl() = default;
   static void initPersistFields();

   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent) override;

private:
   std::int32_t mMode = Width;
   float mAspect = 0.0f;
};

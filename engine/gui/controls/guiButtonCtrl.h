#pragma once
// GuiButtonCtrl: the push button drawn as a themed bitmap-array frame (a profile bitmap of
// more than 35 pieces, nine per state) or a filled border, with its caption that can blink
// between the normal and the highlight colour while highlighted. GuiCheckBoxCtrl: a box from
// the profile's bitmap array beside its caption, optionally three-state (on, off, inactive).
// Main thread only.

#include "gui/controls/guiButtonBaseCtrl.h"

class GuiButtonCtrl : public GuiButtonBaseCtrl {
   typedef GuiButtonBaseCtrl Parent;

public:
   static constexpr std::int32_t kThemePieces = 36;

   DECLARE_CONOBJECT(GuiButtonCtrl);
   GuiButtonCtrl();

   bool onWake() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

   bool hasTheme() const { return mHasTheme; }
   // The caption colour of this frame (active, highlight and blink).
   ColorI textColor() const;
   // 0..1 along the blink at real time now.
   float blinkFactor(std::uint32_t nowMs) const;

protected:
   // The frame and the caption of the plain button look.
   void renderPlainButton(const Point2F& offset);

   bool mHasTheme = false;
};

class GuiCheckBoxCtrl : public GuiButtonBaseCtrl {
   typedef GuiButtonBaseCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiCheckBoxCtrl);
   GuiCheckBoxCtrl();
   static void initPersistFields();

   // The console form: negative inactive (three-state boxes), 0 off, positive on.
   void setStateOnValue(std::int32_t value);
   bool usesInactiveState() const { return mUseInactiveState; }
   // The box's distance from the control's left edge.
   void setIndent(float indent) { mIndent = indent; }
   float getIndent() const { return mIndent; }

   bool onWake() override;
   void onMouseDown(const GuiEvent& event) override;
   void onMouseUp(const GuiEvent& event) override;
   void onAction() override;
   const char* getScriptValue() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   bool mUseInactiveState = false;
   float mIndent = 0.0f;
};

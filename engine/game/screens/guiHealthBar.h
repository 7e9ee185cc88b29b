#pragma once
// GuiHealthBar: the combat HUD's hit-point meter for one character. It polls the bound
// character while it draws (nothing pushes values to it): a slanted meter whose length grows
// with the logarithm of the maximum hit points, filled red to yellow to green, drops and rises
// settling over game time, the hit points as a number, status icons for buffs and afflictions
// and a short blocking pulse. Mouse enter, leave and release raise "onMouseEnter",
// "onMouseLeave" and "onMouseUp"; hovering shows the cursor "PlayGui.setAttackCursor();" names.
//
// The binding clears itself when the character is deleted. A maximum below 1 draws no meter
// (the children still draw); a character below 1 hit point draws nothing at all. Main thread
// only.

#include "dgl/texture/textureObject.h"
#include "gui/core/guiControl.h"

#include <cstdint>

class Player;

class GuiHealthBar : public GuiControl {
   typedef GuiControl Parent;

public:
   static constexpr int kIconCount = 9;

   DECLARE_CONOBJECT(GuiHealthBar);
   static void initPersistFields();

   // Binds the named Player; any other name or none clears the binding.
   void setControlObject(const char* name);
   Player* getControlObject() const { return mControlObject; }
   void startBlockingPulse() { mPulseStep = 1; }
   std::int32_t getPulseStep() const { return mPulseStep; }
   float getShownHealth() const { return mShownHealth; }
   // Loads icon i (0..8 in field order); an empty name releases it.
   void setIcon(int i, const char* name);
   const TextureRef& getIcon(int i) const { return mIcons[i]; }

   // The meter's length for a maximum of maxHitPoints (the log curve between the minimum and
   // the room right of the start).
   float meterLength(std::int32_t maxHitPoints) const;

   void getCursor(GuiCursor*& cursor, bool& visible, const GuiEvent& event) override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;
   void onPreRender() override;
   bool containsPoint(const Point2F& point) const override;
   void onMouseUp(const GuiEvent& event) override;
   void onMouseEnter(const GuiEvent& event) override;
   void onMouseLeave(const GuiEvent& event) override;

private:
   template <int I> static bool setIconField(GuiHealthBar* bar, const char* data);
   template <int I> static void addIconField(const char* name);
   void raise(const char* callback);
   void renderMeter(const Point2F& offset, std::int32_t maxHitPoints);

   Point2F mDrawCentre{0.5f, 0.5f};
   bool mDrawTextLabel = true;
   bool mDrawStatusIcons = true;
   float mMeterAdjustRate = 10000.0f;
   float mMeterHeight = 16.0f;
   float mMeterBorder = 0.0f;
   float mMeterLengthMin = 0.0f;
   float mMeterLengthExp = 1.0f;
   ColorI mBackgroundColor{0, 0, 0, 255};
   ColorI mBorderColor{255, 255, 255, 255};
   ColorI mMinHealthColor{255, 0, 0, 255};
   ColorI mMedHealthColor{255, 255, 0, 255};
   ColorI mMaxHealthColor{0, 255, 0, 255};
   ColorI mAddHealthColor{0, 255, 0, 255};
   ColorI mSubHealthColor{255, 0, 0, 255};
   Point2F mStatusIconSize{32.0f, 32.0f};
   float mStatusIconSpacing = 0.0f;
   StringTableEntry mIconNames[kIconCount] = {};
   TextureRef mIcons[kIconCount];

   SimObjectPtr<Player> mControlObject;
   std::uint32_t mLastTimeMs = 0;
   float mTargetHealth = 0.0f;
   float mShownHealth = 0.0f;
   float mAdjustTimeLeft = 0.0f;
   bool mFirstUpdate = true;
   std::int32_t mPulseStep = 0;
};

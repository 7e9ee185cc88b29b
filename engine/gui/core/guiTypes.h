#pragma once
// The shared style records of the GUI: GuiControlProfile (colours, border, font, bitmap and its
// sub-images, behaviour flags, interface sounds), GuiCursor (a cursor image with hot spot and
// blending), the console type TypeGuiProfile, and GuiEvent, the record control input handlers
// receive.
//
// Lifetimes: profiles and cursors are Sim objects that file themselves into "GuiDataGroup";
// scripts delete them. A profile's font and bitmap live while it has at least one reference
// (incRefCount / decRefCount, one per awake control); the bitmap array, once cut, stays.
// Main thread only. Failures: a missing font or bitmap prints its line and leaves the profile
// without it; nothing here throws or asserts on data.

#include "console/sim/simBase.h"
#include "dgl/texture/textureObject.h"
#include "math/mColor.h"
#include "math/mPoint2.h"
#include "math/mRect.h"

#include <cstdint>
#include <vector>

class GFont;

// One input event as a control sees it (built by the canvas).
struct GuiEvent {
   std::uint16_t ascii = 0;
   std::uint16_t modifier = 0; // 0x03 shift, 0x0C control, 0x30 alt; 0x100/0x200/0x400 navigation phase
   std::uint8_t keyCode = 0;
   Point2F mousePoint{0.0f, 0.0f}; // GUI space
   std::uint8_t mouseClickCount = 0;
   std::uint16_t navigationCode = 0; // 1024 up, 1025 right, 1026 down, 1027 left, 1028 click, 1029 cancel
};

class GuiControlProfile : public SimObject {
   typedef SimObject Parent;

public:
   enum Justify : std::int32_t { LeftJustify = 0, RightJustify = 1, CenterJustify = 2 };
   static constexpr std::uint32_t kFontColorCount = 10;

   DECLARE_CONOBJECT(GuiControlProfile);
   GuiControlProfile();
   ~GuiControlProfile() override;
   static void initPersistFields();

   bool onAdd() override;
   void onRemove() override;

   // Takes a reference; the first loads the font and the bitmap (and cuts a bitmap-array
   // border); every call reloads a scaled font whose scaled size changed.
   void incRefCount();
   // Drops a reference; the last releases the font and the bitmap. 0 stays 0.
   void decRefCount();
   std::int32_t getRefCount() const { return mRefCount; }

   // Cuts the bitmap into the rectangles between separator lines; the number of rectangles
   // (0 without a bitmap or with an unreadable separator).
   std::int32_t createBitmapArray();
   // 0 without an outline, else at least 1.
   float getScaledOutline() const;
   // 0 without a font.
   float getTextWidth(const char* text) const;

   GFont* getFont() const { return mFont; }
   const TextureRef& getTexture() const { return mTexture; }
   const std::vector<RectF>& getBitmapArrayRects() const { return mBitmapArrayRects; }

   // The built-in profile a control takes when neither its class profile nor
   // "GuiDefaultProfile" exists; unregistered, never deleted.
   static GuiControlProfile* fallback();

   // Fields (script names in initPersistFields).
   bool mTabable = false;
   bool mCanKeyFocus = false;
   bool mMouseOverSelected = false;
   bool mCanHaveFocus = false;
   bool mModal = false;
   bool mOpaque = false;
   ColorI mFillColor{0, 0, 0, 255};
   ColorI mFillColorHL{0, 0, 0, 255};
   ColorI mFillColorNA{0, 0, 0, 255};
   std::int32_t mBorder = 0;
   std::int32_t mBorderThickness = 1;
   ColorI mBorderColor{0, 0, 0, 255};
   ColorI mBorderColorHL{0, 0, 0, 255};
   ColorI mBorderColorNA{0, 0, 0, 255};
   ColorI mBevelColorHL{0, 0, 0, 255};
   ColorI mBevelColorLL{0, 0, 0, 255};
   StringTableEntry mFontType = StringTable::empty();
   std::int32_t mFontSize = 0;
   std::int32_t mFontStyle = 0;
   bool mFontScaled = false;
   Point2F mFontDropShadow{0.0f, 0.0f};
   ColorI mFontDropShadowColor{0, 0, 0, 0};
   float mFontOutline = 0.0f;
   ColorI mFontOutlineColor{0, 0, 0, 0};
   std::int32_t mFontCharset = 0;
   ColorI mFontColors[kFontColorCount];
   std::int32_t mJustify = LeftJustify;
   Point2F mTextOffset{0.0f, 0.0f};
   bool mAutoSizeWidth = false;
   bool mAutoSizeHeight = false;
   bool mReturnTab = false;
   bool mNumbersOnly = false;
   ColorI mCursorColor{0, 0, 0, 255};
   StringTableEntry mBitmapName = StringTable::empty();
   StringTableEntry mSoundButtonDown = StringTable::empty();
   StringTableEntry mSoundButtonOver = StringTable::empty();
   StringTableEntry mSoundOnActivate = StringTable::empty();
   SimObject* mProfileForChildren = nullptr;

private:
   void copyFromDefault(const GuiControlProfile& from);
   void loadFont();
   void releaseResources();

   std::int32_t mRefCount = 0;
   GFont* mFont = nullptr; // one reference held while loaded
   StringTableEntry mFontCacheDirectory = StringTable::empty();
   TextureRef mTexture;
   std::vector<RectF> mBitmapArrayRects;
};

class GuiCursor : public SimObject {
   typedef SimObject Parent;

public:
   DECLARE_CONOBJECT(GuiCursor);
   GuiCursor();
   static void initPersistFields();

   bool onAdd() override;

   // Draws the cursor with its corner at position (hot spot already taken off), scaled.
   void render(const Point2F& position, const Point2F& scale);

   const Point2F& getHotSpot() const { return mHotSpot; }
   // The image size once loaded; 1 1 before.
   const Point2F& getExtent() const { return mExtent; }
   const ColorI& getColor() const { return mColor; }
   // Components 0..1, stored as bytes (truncated).
   void setColor(float r, float g, float b, float a);
   void setAlpha(float a);
   void setBlend(std::int32_t blend, std::int32_t srcFactor, std::int32_t dstFactor);

private:
   StringTableEntry mBitmapName = StringTable::empty();
   Point2F mHotSpot{0.0f, 0.0f};
   Point2F mRenderOffset{0.0f, 0.0f};
   Point2F mExtent{1.0f, 1.0f};
   TextureRef mTexture;
   std::int32_t mFlip = 0;
   float mRotation = 0.0f;
   ColorI mColor{255, 255, 255, 255};
   std::int32_t mBlend = 0;
   std::int32_t mSrcFactor = 2;
   std::int32_t mDstFactor = 3;
};

// A field naming a GuiControlProfile (storage: GuiControlProfile*).
DeclareConsoleType(TypeGuiProfile)

// The named profile, or null when none of that name exists.
GuiControlProfile* findGuiProfile(const char* name);

#pragma once
// GuiButtonExCtrl: a multi-state button cut from one texture: a background, an enabled or a
// disabled foreground and a highlight per state, drawn zoomed and moved by the state's offset
// about the button's centre (children move and zoom with it and never get the mouse). Its
// look can be shared through a GuiButtonExTemplate profile, copied over the button at every
// wake. Resizing scales the offsets with the button. Main thread only.

#include "gui/controls/guiButtonBaseCtrl.h"
#include "gui/core/guiTypes.h"
#include "math/mPoint3.h"

#include <functional>

// The settings record the button and its template share.
struct ButtonExSettings {
   enum DrawOrder : std::int32_t { Off = 0, BeforeChildren = 1, AfterChildren = 2 };

   Point3F normalOffset{0, 0, 0};
   Point3F hoverOffset{0, 0, 0};
   Point3F activeOffset{0, 0, 0};
   std::int32_t foregroundDrawOrder = AfterChildren;
   std::int32_t highlightDrawOrder = BeforeChildren;
   RectF background{0, 0, 128, 64};
   RectF enabled{0, 64, 128, 64};
   RectF disabled{0, 320, 128, 64};
   RectF hoverHighlight{0, 128, 128, 64};
   RectF activeHighlight{0, 192, 128, 64};
   RectF selectedHighlight{0, 256, 128, 64};

   // Registers the record's fields at recordOffset inside the registering class.
   using AddField = std::function<void(const char* name, std::int32_t type, FieldSlot slot)>;
   using AddEnum = std::function<void(const char* name, FieldSlot slot)>;
   using Marker = std::function<void(const char* group, bool begin)>;
   static void registerFields(std::size_t recordOffset, const AddField& add, const AddEnum& addEnum,
                              const Marker& group);
   static const EnumTable& drawOrderTable();
};

class GuiButtonExTemplate : public GuiControlProfile {
   typedef GuiControlProfile Parent;

public:
   DECLARE_CONOBJECT(GuiButtonExTemplate);
   static void initPersistFields();

   ButtonExSettings mSettings;
};

class GuiButtonExCtrl : public GuiButtonBaseCtrl {
   typedef GuiButtonBaseCtrl Parent;

public:
   DECLARE_CONOBJECT(GuiButtonExCtrl);
   GuiButtonExCtrl();
   static void initPersistFields();

   void setBitmap(const char* name);
   const ButtonExSettings& settings() const { return mSettings; }
   const Point3F& resizeFactors() const { return mFactors; }
   // The zoom this frame's state draws with.
   float zoom() const;
   // The state's offset scaled by the resize factors.
   Point3F scaledOffset() const;

   bool onWake() override;
   void onSleep() override;
   void onInspectApplied() override;
   void setBounds(const Point2F& position, const Point2F& extent) override;
   GuiControl* findControlAtPoint(const Point2F& point, std::int32_t layer) override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   static bool setBitmapField(GuiButtonExCtrl* object, const char* data);
   void drawSub(const RectF& into, const RectF& src) const;
   void drawHighlight(const RectF& into) const;
   void drawForeground(const RectF& into) const;

   StringTableEntry mBitmapName = StringTable::empty();
   ButtonExSettings mSettings;
   TextureRef mTexture;
   Point3F mFactors{1, 1, 1};
};

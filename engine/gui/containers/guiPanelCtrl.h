#pragma once
// GuiPanelCtrl: a resizable frame cut from one texture into nine sub-images: a stretched
// background, four edges along the sides and four corners of a fixed size, tinted by an edge
// and a background colour under the control's opacity, drawn before or after the children (or
// not at all). GuiPanelTemplate is a profile carrying the same settings; a panel whose profile
// is one takes its texture and settings at every wake. Main thread only.

#include "gui/core/guiControl.h"
#include "gui/core/guiTypes.h"

#include <functional>

struct PanelSettings {
   enum DrawOrder : std::int32_t { Off = 0, BeforeChildren = 1, AfterChildren = 2 };

   ColorI edgeColor{255, 255, 255, 255};
   ColorI backgroundColor{255, 255, 255, 255};
   Point2F edgeSize{16, 16};
   Point2F cornerSize{16, 16};
   std::int32_t foregroundDrawOrder = BeforeChildren;
   bool edgeScaling = false;
   RectF background{16, 16, 32, 32};
   RectF topEdge{16, 0, 32, 16};
   RectF bottomEdge{16, 48, 32, 16};
   RectF leftEdge{0, 16, 16, 32};
   RectF rightEdge{48, 16, 16, 32};
   RectF topLeftCorner{0, 0, 16, 16};
   RectF topRightCorner{48, 0, 16, 16};
   RectF bottomLeftCorner{0, 48, 16, 16};
   RectF bottomRightCorner{48, 48, 16, 16};

   using AddField = std::function<void(const char* name, std::int32_t type, FieldSlot slot)>;
   using AddEnum = std::function<void(const char* name, FieldSlot slot)>;
   using Marker = std::function<void(const char* group, bool begin)>;
   // Registers the record's fields at recordOffset inside the registering class.
   static void registerFields(std::size_t recordOffset, const AddField& add, const AddEnum& addEnum,
                              const Marker& group);
   static const EnumTable& drawOrderTable();
};

class GuiPanelTemplate : public GuiControlProfile {
   typedef GuiControlProfile Parent;

public:
   DECLARE_CONOBJECT(GuiPanelTemplate);
   static void initPersistFields();

   PanelSettings mSettings;
};

class GuiPanelCtrl : public GuiControl {
   typedef GuiControl Parent;

public:
   DECLARE_CONOBJECT(GuiPanelCtrl);
   GuiPanelCtrl();
   static void initPersistFields();

   void setEdgeSize(const Point2F& size) { mSettings.edgeSize = size; }
   void setCornerSize(const Point2F& size) { mSettings.cornerSize = size; }
   const Point2F& getEdgeSize() const { return mSettings.edgeSize; }
   const Point2F& getCornerSize() const { return mSettings.cornerSize; }
   const PanelSettings& settings() const { return mSettings; }
   const TextureRef& getTexture() const { return mTexture; }

   bool onWake() override;
   void onRender(const Point2F& offset, const RectF& updateRect) override;

private:
   static bool setBitmapField(GuiPanelCtrl* object, const char* data);
   void renderFrame(const Point2F& offset) const;
   void drawSub(const RectF& into, const RectF& src, const ColorI& color) const;

   StringTableEntry mBitmapName = StringTable::empty();
   PanelSettings mSettings;
   TextureRef mTexture;
};

// Drawing the tree: one row per visible item (tree lines, expand box, marks, icon, text and
// highlight) and, while dragging between rows, the drop line with its marker.
#include "gui/editor/guiTreeViewCtrl.h"

#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"

#include <numbers>

namespace {
// The line length is fixed in pixels, whatever the width of the row or of its text.
constexpr float kDropLineLength = 250.0f;
constexpr float kDropMarkerSide = 6.0f;
const ColorI kDropLineColor(128, 128, 128, 255);
} // namespace

// The rows are drawn first through the parent, so the drop line lies on top of them. Nothing more
// is drawn unless a drag points between two rows and its row is still in the visible list.
void GuiTreeViewCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   Parent::onRender(offset, updateRect);
   if (!mDragging || mDragPosition == OnItem || mCurrentDragRow < 0 ||
       std::size_t(mCurrentDragRow) >= mVisibleItems.size())
      return;
   // Row 3 with 20-pixel cells starts 60 below the offset: a drop above it draws the line at 60,
   // any other at 80. The bar is 2 high and starts 1 higher, so it straddles the row border.
   const float top = offset.y + float(mCurrentDragRow) * mCellSize.y;
   const float y = mDragPosition == AboveItem ? top : top + mCellSize.y;
   GSurface::fillRect(RectF(offset.x, y - 1.0f, kDropLineLength, 2.0f), kDropLineColor);
   GSurface::setBitmapTint(kDropLineColor.toColorF());
   GSurface::drawRotatedSquare(Point2F(offset.x + kDropLineLength / 2.0f, y), kDropMarkerSide,
                               std::numbers::pi_v<float> / 2.0f);
   GSurface::clearBitmapTint();
}

// The two unnamed flags are ignored; selection and hover come from the item's own state bits.
void GuiTreeViewCtrl::onRenderCell(const Point2F& offset, const Point2I& cell, bool, bool)
{
   if (mVisibleItems.empty() || cell.y < 0 || std::size_t(cell.y) >= mVisibleItems.size() || !mProfile)
      return;
   Item* item = mVisibleItems[std::size_t(cell.y)];
   SimObject* object = item->getObject();
   // An inspector item can outlive its object; such a row stays blank, and the code below may use
   // object freely for inspector items.
   if (item->isInspector() && !object)
      return;
   // The text of the previous row leaves its colour set as the tint, which would otherwise stain
   // the box and icons here.
   GSurface::clearBitmapTint();
   const std::vector<RectF>& rects = mProfile->getBitmapArrayRects();
   const TextureRef& sheet = mProfile->getTexture();
   // A sheet without this entry just skips the drawing, so a profile may hold fewer bitmaps than
   // the indices used below.
   auto hasEntry = [&](std::int32_t index) { return sheet && index >= 0 && std::size_t(index) < rects.size(); };
   auto drawEntry = [&](std::int32_t index, float x, float y) {
      if (hasEntry(index))
         GSurface::drawBitmapSub(sheet, Point2F(x, y), rects[std::size_t(index)]);
   };

   const float tab = float(mTabSize);
   if (mFlags & ShowTreeLines) {
      float x = offset.x + float(item->tabLevel) * tab;
      const Item* ancestor = item;
      // Walks from the item towards the root, one column left per step. A column gets a line only
      // if the ancestor there has a later sibling. For an item at level 2, the first pass tests
      // its parent in column 1, the second its grandparent in column 0.
      for (std::int32_t level = item->tabLevel; level >= 1; --level) {
         x -= tab;
         ancestor = ancestor ? ancestor->parent : nullptr;
         if (ancestor && ancestor->next)
            drawEntry(11, x, offset.y);
      }
   }
   float x = offset.x + float(item->tabLevel) * tab;
   const bool isParent = item->isParent();
   if (isParent && item->is(MouseOverBmp))
      drawEntry(12, x, offset.y);
   // Parents use 3 to 6 when expanded and 7 to 10 when collapsed: 2 is added if something lies
   // above, 1 if a sibling follows. A collapsed first root with a next sibling gives 7 + 0 + 1 =
   // 8. Leaves use 2 or 1.
   std::int32_t box;
   if (isParent)
      box = (item->isExpanded() ? 3 : 7) + ((item->parent || item->previous) ? 2 : 0) + (item->next ? 1 : 0);
   else
      box = item->next ? 2 : 1;
   float boxWidth = 0.0f;
   if (hasEntry(box)) {
      drawEntry(box, x, offset.y);
      boxWidth = rects[std::size_t(box)].extent.x;
   }

   // Moves x by the icon's width before drawing, so x ends on the left edge of the last icon
   // drawn. Lock and hidden marks thereby push the class icon and the text to the right.
   auto drawIcon = [&](std::int32_t index) {
      const TextureRef& icon = getIconTexture(index);
      if (!icon)
         return;
      const float w = float(icon->bitmapWidth), h = float(icon->bitmapHeight);
      x += w;
      const float dy = (float(mItemHeight) - h) / 2.0f;
      GSurface::drawBitmap(icon, Point2F(x, offset.y + (dy > 1.0f ? float(std::int32_t(dy)) : 0.0f)));
   };
   if (item->isInspector()) {
      if (object->isLocked())
         drawIcon(TreeIcons::kLocked);
      if (object->readHiddenField())
         drawIcon(TreeIcons::kHidden);
      const bool isGroup = dynamic_cast<SimGroup*>(object) != nullptr;
      // The icon is stored again at each draw so that it follows expanding, collapsing and a
      // change of the instant group. Leaves keep the icon they were created with.
      if (isParent) {
         if (isGroup && item->id == mInstantGroupItem)
            item->icon = item->isExpanded() ? TreeIcons::kInstantOpen : TreeIcons::kInstantClosed;
         else if (isGroup)
            item->icon = item->isExpanded() ? TreeIcons::kGroupOpen : TreeIcons::kGroupClosed;
         else
            item->icon = TreeIcons::kGroupClosed;
      }
      drawIcon(item->icon);
   } else {
      const std::int32_t image = item->isExpanded() ? item->expandedImage : item->normalImage;
      // Image 0 means no icon here; x then stays at the box.
      if (image != 0)
         drawIcon(image);
   }
   x += boxWidth;

   const std::string text = item->displayText();
   const float textX = x + float(mTextOffset);
   const RectF highlight(textX, offset.y, float(item->textWidth + 2 * mTextOffset), float(mItemHeight));
   if (item->is(Selected))
      GSurface::fillRect(highlight, mProfile->mFillColorHL);
   else if (item->is(MouseOverText))
      GSurface::fillRect(highlight, mProfile->mFontColors[2]);
   ColorI color = mProfile->mFontColors[0];
   if (item->is(Selected))
      color = mProfile->mFontColors[3];
   else if (item->is(MouseOverText))
      color = mProfile->mFontColors[1];
   // Comes last on purpose: the instant group keeps this colour even while selected.
   if (item->id == mInstantGroupItem)
      color = mProfile->mFontColors[1];
   GSurface::setBitmapTint(color.toColorF());
   const GFont* font = mProfile->getFont();
   if (!font)
      return;
   // Centres the text in whole pixels; a font taller than the row starts at the row's top instead
   // of above it.
   const float dy = (float(mItemHeight) - font->getHeight()) / 2.0f;
   GSurface::drawText(font, Point2F(textX + 2.0f, offset.y + (dy > 0.0f ? float(std::int32_t(dy)) : 0.0f)),
                      text.c_str(), &color);
}

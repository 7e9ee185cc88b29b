/*
 * Reshapes the bounds a control is given so that width / height stays at mAspect. Direct changes
 * go through setBounds, which derives one side from the other. A parent resize goes through
 * onParentResized, which applies the sizing rule of the driving axis itself and then calls the
 * base setBounds, so the result is not reshaped a second time.
 */
#include "gui/controls/guiLetterboxCtrl.h"

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiLetterboxCtrl);

namespace {
const EnumTable::Value kModeValues[] = {{GuiLetterboxCtrl::Width, "width"},
                                        {GuiLetterboxCtrl::Height, "height"},
                                        {GuiLetterboxCtrl::Either, "either"}};
const EnumTable kModeTable(kModeValues);
} // namespace

void GuiLetterboxCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   addEnumField("mode", FieldOf(GuiLetterboxCtrl, mMode), kModeTable);
   addField("aspect", TypeF32, FieldOf(GuiLetterboxCtrl, mAspect));
   endGroup("Misc");
}

void GuiLetterboxCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   Point2F p = position, e = extent;
   // While the control still has a zero side, the given bounds are stored as they are.
   if (mExtent.x != 0.0f && mExtent.y != 0.0f && mAspect > 0.0f && e.x > 0.0f && e.y > 0.0f) {
      switch (mMode) {
      case Width:
         e.y = e.x / mAspect;
         break;
      case Height:
         e.x = mAspect * e.y;
         break;
      case Either:
         // A shape wider than the given area is limited by width. Aspect 2 in 100 x 100 becomes
         // 100 x 50, moved down by 25; aspect 0.5 becomes 50 x 100, moved right by 25.
         if (mAspect >= e.x / e.y) {
            e.y = e.x / mAspect;
            p.y += (extent.y - e.y) * 0.5f;
         } else {
            e.x = e.y * mAspect;
            p.x += (extent.x - e.x) * 0.5f;
         }
         break;
      default:
         break;
      }
   }
   Parent::setBounds(p, e);
}

void GuiLetterboxCtrl::onParentResized(const Point2F& oldParent, const Point2F& newParent)
{
   // Without a usable aspect or parent size the bounds stay as they are, and the division below
   // never sees a zero height.
   if (mAspect <= 0.0f || newParent.x <= 0.0f || newParent.y <= 0.0f) {
      Parent::setBounds(mPosition, mExtent);
      return;
   }
   Point2F p = mPosition, e = mExtent;
   const float parentAspect = newParent.x / newParent.y;
   const bool widthDriven = mMode == Width || (mMode == Either && mAspect >= parentAspect);
   const bool heightDriven = mMode == Height || (mMode == Either && mAspect < parentAspect);
   if (widthDriven) {
      if (mHorizSizing == horizResizeWidth)
         e.x = newParent.x;
      else if (mHorizSizing == horizResizeLeft)
         p.x += newParent.x - oldParent.x;
      else if (mHorizSizing == horizResizeRelative && oldParent.x != 0.0f) {
         // Both edges scale with the parent, and p.x must stay old until the right edge is done.
         // When the parent grows from 400 to 800, x 100 and width 200 become x 200 and width 600 -
         // 200 = 400.
         const float x = newParent.x * p.x / oldParent.x;
         e.x = newParent.x * (p.x + e.x) / oldParent.x - x;
         p.x = x;
      }
      e.y = e.x / mAspect;
   } else if (heightDriven) {
      if (mVertSizing == vertResizeHeight)
         e.y = newParent.y;
      else if (mVertSizing == vertResizeTop)
         p.y += newParent.y - oldParent.y;
      else if (mVertSizing == vertResizeRelative && oldParent.y != 0.0f) {
         const float y = newParent.y * p.y / oldParent.y;
         e.y = newParent.y * (p.y + e.y) / oldParent.y - y;
         p.y = y;
      }
      e.x = mAspect * e.y;
   }
   Parent::setBounds(p, e);
   // With the mode at Either, the extent is read back from the base before centring. Aspect 2 and
   // a width of 800 in an 800 x 600 parent give a height of 400 and y 100.
   if (mMode == Either) {
      if (widthDriven)
         Parent::setBounds(Point2F(0.0f, (newParent.y - mExtent.y) * 0.5f), mExtent);
      else
         Parent::setBounds(Point2F((newParent.x - mExtent.x) * 0.5f, 0.0f), mExtent);
   } else if (widthDriven || heightDriven) {
      // The derived axis obeys its sizing rule only when that rule is centring, which has to wait
      // until both sides are known.
      Point2F at = mPosition;
      const bool centreX = mHorizSizing == horizResizeCenter, centreY = mVertSizing == vertResizeCenter;
      if (centreX)
         at.x = (newParent.x - mExtent.x) * 0.5f;
      if (centreY)
         at.y = (newParent.y - mExtent.y) * 0.5f;
      if (centreX || centreY)
         Parent::setBounds(at, mExtent);
   }
}

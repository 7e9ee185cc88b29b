/*
 * Lays the visible children out in one column and fits the control's own height to it. Waking,
 * resizing and child changes all lead to the same pass, updatePanes, which resizes children and
 * the control itself, so a flag keeps it from starting again inside itself.
 */
#include "gui/controls/guiStackCtrl.h"

#include "console/consoleTypes.h"

IMPLEMENT_CONOBJECT(GuiStackControl);

void GuiStackControl::initPersistFields()
{
   Parent::initPersistFields();
   addField("padding", TypeF32, FieldOf(GuiStackControl, mPadding));
}

bool GuiStackControl::onWake()
{
   if (!Parent::onWake())
      return false;
   updatePanes();
   return true;
}

void GuiStackControl::updatePanes()
{
   // Children resizing while placed would re-enter through onChildResized.
   if (mStacking)
      return;
   mStacking = true;
   float y = 0.0f;
   bool any = false;
   for (SimObject* object : *this) {
      auto* child = static_cast<GuiControl*>(object);
      if (!child->isVisible())
         continue;
      // Padding goes between visible children only: heights 20 and 30 with padding 4 put the
      // second at y 24 and give a height of 54.
      if (any)
         y += mPadding;
      child->setBounds(Point2F(0.0f, y), child->getExtent());
      y += child->getExtent().y;
      any = true;
   }
   if (any && y != mExtent.y)
      Parent::setBounds(mPosition, Point2F(mExtent.x, y));
   mStacking = false;
}

void GuiStackControl::setBounds(const Point2F& position, const Point2F& extent)
{
   // With a visible child, the height passed in lasts only until the pass below replaces it.
   Parent::setBounds(position, extent);
   updatePanes();
}

void GuiStackControl::onChildResized(GuiControl*)
{
   updatePanes();
}

void GuiStackControl::onChildAdded(GuiControl* child)
{
   Parent::onChildAdded(child);
   updatePanes();
}

void GuiStackControl::onChildRemoved(GuiControl* child)
{
   Parent::onChildRemoved(child);
   updatePanes();
}

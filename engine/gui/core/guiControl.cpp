/*
 * Implements the base control of the GUI tree: waking, sizing, drawing, hit testing, text and
 * default input. awaken wakes children before their parent; onWake finds a profile, takes a
 * reference to it and resolves the neighbours, and onSleep gives the reference back, so mAwake
 * decides whether a count is held. setBounds passes a new size to the children through
 * onParentResized, which ends in setBounds again one level down. Drawing goes from parent to child
 * with a narrowing clip, while moves, wheel turns and keys climb from child to parent.
 */
#include "gui/core/guiControl.h"
#include "gui/core/guiCanvas.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "gui/core/guiDefaultRender.h"
#include "gui/core/langTable.h"

#include <cmath>
#include <cstdio>
#include <string>

IMPLEMENT_CONOBJECT(GuiControl);

namespace {

constexpr float kGuiWidth = 1280.0f;
constexpr float kGuiHeight = 800.0f;

// These numbers are stored by the HorizSizing field and compared with the horizResize constants in
// onParentResized, so the two sets must agree.
const EnumTable::Value kHorizSizing[] = {{0, "right"},  {1, "width"},    {2, "left"},
                                         {3, "center"}, {4, "relative"}, {5, "fixed aspect"}};
const EnumTable::Value kVertSizing[] = {{0, "bottom"}, {1, "height"},   {2, "top"},
                                        {3, "center"}, {4, "relative"}, {5, "fixed aspect"}};
const EnumTable kHorizSizingTable(kHorizSizing);
const EnumTable kVertSizingTable(kVertSizing);

bool hasText(const char* s)
{
   return s && *s;
}

StringTableEntry internOrEmpty(const char* text)
{
   return text ? StringTable::insert(text) : StringTable::empty();
}

// "GuiButtonCtrl" -> "GuiButtonProfile"; a name without "Ctrl" keeps it whole.
std::string classProfileName(const char* className)
{
   std::string name = className;
   // The cut is at the first "Ctrl" and drops what follows too: "GuiSliderCtrlEx" gives
   // "GuiSliderProfile".
   const std::size_t ctrl = name.find("Ctrl");
   if (ctrl != std::string::npos)
      name.resize(ctrl);
   return name + "Profile";
}

std::uint8_t scaledAlpha(std::uint8_t alpha, float opacity)
{
   // The cast cuts the fraction off: 255 at opacity 0.5 is 127.5 and gives 127.
   return std::uint8_t(float(alpha) * opacity);
}

} // namespace

GuiControl::GuiControl()
{
   for (StringTableEntry& name : mNeighbourNames)
      name = StringTable::empty();
   setAllowDuplicates(false);
}

GuiControl::~GuiControl()
{
   mFocusForGroup = nullptr;
   for (SimObjectPtr<GuiControl>& n : mNeighbours)
      n = nullptr;
}

//------------------------------------------------------------------------------ registration

bool GuiControl::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // The script namespaces are linked before the hasMethod test below, so an onAdd written for the
   // script class or superclass can be found. setNamespace is needed only when linking ended on
   // something other than the class name.
   const StringTableEntry root = StringTable::insert(getClassName());
   const StringTableEntry linked = mLinks.link(root, mScriptSuperClass, mScriptClass, getName());
   if (linked != root)
      setNamespace(Con::lookupNamespace(linked));
   if (hasMethod("onAdd"))
      Con::callMethod(this, "onAdd");
   return true;
}

void GuiControl::onRemove()
{
   // Order matters: the script's onRemove runs while its namespace is still linked, and both
   // clearFirstResponder and the parent pointer are dealt with before Parent::onRemove, so neither
   // depends on the group link surviving it.
   if (hasMethod("onRemove"))
      Con::callMethod(this, "onRemove");
   mLinks.unlink();
   clearFirstResponder();
   GuiControl* parent = getParentControl();
   Parent::onRemove();
   if (parent)
      parent->onChildRemoved(this);
}

SimGroup* GuiControl::getDefaultParentGroup() const
{
   return Sim::getGuiGroup();
}

void GuiControl::write(std::string& out, std::uint32_t indent, std::uint32_t flags)
{
   // One ancestor with canSave off is enough to leave this control out of the saved text.
   for (const GuiControl* c = this; c; c = c->getParentControl())
      if (!c->mCanSave)
         return;
   Parent::write(out, indent, flags);
}

void GuiControl::onInspectApplying()
{
   // Sleeping while fields change lets onWake take the new profile and neighbours.
   mWasAwake = mAwake;
   // Only this control goes to sleep: onSleep does not visit the children, as sleep would.
   if (mAwake)
      onSleep();
}

void GuiControl::onInspectApplied()
{
   resolveNavigationElements();
   if (mWasAwake)
      onWake();
}

//------------------------------------------------------------------------------ children

void GuiControl::addObject(SimObject* object)
{
   // Objects that are not controls are refused here, which is what allows the tree walks below to
   // static_cast the entries of mObjects.
   auto* child = dynamic_cast<GuiControl*>(object);
   if (!child || isMember(child))
      return;
   Parent::addObject(child);
   if (child->getGroup() != this)
      return;
   if (mAwake)
      child->awaken();
   onChildAdded(child);
}

void GuiControl::removeObject(SimObject* object)
{
   // The child sleeps while it is still attached, because onSleep climbs to the canvas to give up
   // the mouse and the focus; once detached it could not get there.
   if (auto* child = dynamic_cast<GuiControl*>(object); child && mAwake && isMember(child))
      child->sleep();
   Parent::removeObject(object);
}

GuiControl* GuiControl::getParentControl() const
{
   // Null when the group is no control, which ends each upward walk at the top of the tree.
   return dynamic_cast<GuiControl*>(getGroup());
}

bool GuiControl::isChildOf(const GuiControl* ancestor) const
{
   for (const GuiControl* c = getParentControl(); c; c = c->getParentControl())
      if (c == ancestor)
         return true;
   return false;
}

bool GuiControl::isVisibleInTree() const
{
   for (const GuiControl* c = this; c; c = c->getParentControl())
      if (!c->mVisible)
         return false;
   return true;
}

void GuiControl::messageSiblings(std::int32_t message)
{
   GuiControl* parent = getParentControl();
   if (!parent)
      return;
   for (SimObject* o : *parent)
      if (auto* sibling = static_cast<GuiControl*>(o); sibling != this)
         sibling->onMessage(this, message);
}

//------------------------------------------------------------------------------ coordinates

void GuiControl::localToGlobalCoord(Point2F& out, const Point2F& local) const
{
   out = local;
   // The control's own position is added too: local (1, 1) in a control at (10, 5) inside a
   // top-level panel at (100, 50) becomes (111, 56).
   for (const GuiControl* c = this; c; c = c->getParentControl())
      out += c->mPosition;
}

void GuiControl::globalToLocalCoord(Point2F& out, const Point2F& global) const
{
   out = global;
   for (const GuiControl* c = this; c; c = c->getParentControl())
      out -= c->mPosition;
}

Point2F GuiControl::computeGlobalPosition() const
{
   Point2F p(0.0f, 0.0f);
   // Using p as both input and output works because localToGlobalCoord copies the input before it
   // adds anything.
   localToGlobalCoord(p, p);
   return p;
}

void GuiControl::setUpdateRegion(const RectF& localRect)
{
   // Update regions belong to the root canvas; without one there is nothing to mark.
   if (GuiCanvas* root = getRoot()) {
      Point2F corner;
      localToGlobalCoord(corner, localRect.point);
      root->addUpdateRegion(corner.x, corner.y, localRect.extent.x, localRect.extent.y);
   }
}

GuiCanvas* GuiControl::getRoot() const
{
   // Climbs to the topmost control and gives null unless that is a canvas, as for a control not
   // yet attached. Callers must test the result.
   const GuiControl* top = this;
   while (GuiControl* parent = top->getParentControl())
      top = parent;
   return dynamic_cast<GuiCanvas*>(const_cast<GuiControl*>(top));
}

bool GuiControl::isMouseLocked() const
{
   GuiCanvas* root = getRoot();
   return root && root->getMouseCapturedControl() == this;
}

void GuiControl::lockMouse()
{
   if (GuiCanvas* root = getRoot())
      root->lockMouse(this);
}

void GuiControl::unlockMouse()
{
   if (GuiCanvas* root = getRoot())
      root->unlockMouse(this);
}

void GuiControl::setUpdate()
{
   setUpdateRegion(RectF(Point2F(0.0f, 0.0f), mExtent));
}

//------------------------------------------------------------------------------ waking

void GuiControl::awaken()
{
   // Controls whose wake fails are deleted only after the whole walk, children before their
   // parents, so no walk runs over a member list that changed under it.
   std::vector<GuiControl*> failed;
   wakeTree(failed);
   for (GuiControl* control : failed) {
      Con::printError("GuiControl::awaken: failed onWake for obj: %s", control->getName() ? control->getName() : "");
      control->deleteObject();
   }
}

void GuiControl::wakeTree(std::vector<GuiControl*>& failed)
{
   if (mAwake)
      return;
   // By index: a script onWake may add children while the walk runs.
   for (std::size_t i = 0; i < mObjects.size(); ++i) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      if (!child->mAwake)
         child->wakeTree(failed);
   }
   // mAwake is tested again because a script run during the child walk may have woken this control
   // meanwhile. onWake would then return false, and awaken would delete a working control.
   if (!mAwake && !onWake())
      failed.push_back(this);
}

void GuiControl::sleep()
{
   if (!mAwake)
      return;
   for (std::size_t i = 0; i < mObjects.size(); ++i) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      if (child->mAwake)
         child->sleep();
   }
   onSleep();
}

void GuiControl::preRenderTree()
{
   if (!mAwake)
      return;
   for (std::size_t i = 0; i < mObjects.size(); ++i)
      static_cast<GuiControl*>(mObjects[i])->preRenderTree();
   onPreRender();
}

bool GuiControl::onWake()
{
   // wakeTree takes false as a failed wake and the control is then deleted, so callers test mAwake
   // first.
   if (mAwake)
      return false;
   mLangTable = nullptr;
   if (!mProfile) {
      // The search goes from the class's own profile, such as GuiButtonProfile for GuiButtonCtrl,
      // to GuiDefaultProfile and last to GuiControlProfile::fallback. The code after this block
      // uses mProfile without a test.
      GuiControlProfile* profile = findGuiProfile(classProfileName(getClassName()).c_str());
      if (!profile)
         profile = findGuiProfile("GuiDefaultProfile");
      if (!profile) {
         Con::printError("GuiControl::onWake: no profile for %s (%s) and no GuiDefaultProfile; using an empty one",
                         getName() ? getName() : getIdString(), getClassName());
         profile = GuiControlProfile::fallback();
      }
      mProfile = profile;
   }
   // Names are turned into pointers at wake, when controls created after this one can be found as
   // well.
   resolveNavigationElements();
   // Set before the script's onWake is called, so that script sees an awake control and a nested
   // awaken returns at once.
   mAwake = true;
   // Directly under the canvas a control keeps the layer it was pushed with; other parents
   // pass their layer on.
   if (GuiControl* parent = getParentControl(); parent && !dynamic_cast<GuiCanvas*>(parent))
      mLayer = parent->mLayer;
   if (!mFirstResponder)
      mFirstResponder = findFirstTabable();
   // This reference is held while awake and returned in onSleep; setControlProfile moves it when
   // the profile changes in between.
   mProfile->incRefCount();
   if (mProfile->mTabable && mProfile->mCanKeyFocus)
      setFirstResponderState(true);
   if (hasMethod("onWake"))
      Con::callMethod(this, "onWake");
   return true;
}

void GuiControl::onSleep()
{
   if (!mAwake)
      return;
   if (mProfile)
      mProfile->decRefCount();
   clearFirstResponder();
   unlockMouse();
   if (hasMethod("onSleep"))
      Con::callMethod(this, "onSleep");
   // Cleared last, so the script's onSleep still runs on an awake control.
   mAwake = false;
}

void GuiControl::setControlProfile(GuiControlProfile* profile)
{
   if (profile == mProfile)
      return;
   // Only an awake control holds a reference; a sleeping one just swaps the pointer, and onWake
   // takes the count later.
   if (mAwake) {
      if (mProfile)
         mProfile->decRefCount();
      if (profile)
         profile->incRefCount();
   }
   mProfile = profile;
}

void GuiControl::forgetProfile(GuiControlProfile* profile)
{
   SimGroup* root = Sim::getRootGroup();
   if (!root)
      return;
   for (SimSetIterator it(root); it; ++it) {
      auto* control = dynamic_cast<GuiControl*>(*it);
      if (!control)
         continue;
      // An emptied tooltip profile is filled again from mProfile by renderTooltip.
      if (control->mTooltipProfile == profile)
         control->mTooltipProfile = nullptr;
      if (control->mProfile != profile)
         continue;
      // An awake control must keep a profile, so it gets a replacement through setControlProfile,
      // which also moves the reference. A sleeping one may hold null, because onWake searches
      // again.
      if (control->mAwake) {
         GuiControlProfile* replacement = findGuiProfile("GuiDefaultProfile");
         // The second test covers the case where GuiDefaultProfile is itself the profile to
         // forget.
         if (!replacement || replacement == profile)
            replacement = GuiControlProfile::fallback();
         control->setControlProfile(replacement);
      } else
         control->mProfile = nullptr;
   }
}

//------------------------------------------------------------------------------ geometry

void GuiControl::setBounds(const Point2F& position, const Point2F& extent)
{
   // A width of 10 with a minimum of 32 becomes 32; fmax also picks the minimum when the request
   // is NaN.
   Point2F newExtent(std::fmax(extent.x, mMinExtent.x), std::fmax(extent.y, mMinExtent.y));
   if (newExtent == mExtent) {
      mPosition = position;
      return;
   }
   // Marked once with the old bounds and again at the end with the new ones, so the area left
   // behind is redrawn too.
   setUpdate();
   const Point2F oldExtent = mExtent;
   // mExtent still holds the old size during this loop, so children must go by the two sizes
   // passed to them.
   for (std::size_t i = 0; i < mObjects.size(); ++i)
      static_cast<GuiControl*>(mObjects[i])->onParentResized(oldExtent, newExtent);
   mPosition = position;
   mExtent = newExtent;
   if (GuiControl* parent = getParentControl())
      parent->onChildResized(this);
   setUpdate();
}

void GuiControl::onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   const Point2F& P = oldParentExtent;
   const Point2F& Q = newParentExtent;
   float x = mPosition.x, y = mPosition.y;
   float w = mExtent.x, h = mExtent.y;
   const float dx = Q.x - P.x, dy = Q.y - P.y;

   // With the parent going from 200 to 260 wide, "width" turns a width of 100 into 160 and "left"
   // moves x by 60; both keep the gap to the right edge. A value matched by no branch leaves the
   // axis alone for now.
   if (mHorizSizing == horizResizeWidth)
      w += dx;
   else if (mHorizSizing == horizResizeLeft)
      x += dx;
   else if (mHorizSizing == horizResizeRelative && P.x != 0.0f) {
      // The right edge is worked out first because the next line overwrites x. For x 50 and width
      // 100 in a parent growing from 200 to 300, right is 225, x is 75 and the width is 150.
      const float right = Q.x * (x + w) / P.x;
      x = Q.x * x / P.x;
      w = right - x;
   }

   if (mVertSizing == vertResizeHeight)
      h += dy;
   else if (mVertSizing == vertResizeTop)
      y += dy;
   else if (mVertSizing == vertResizeRelative && P.y != 0.0f) {
      const float bottom = Q.y * (y + h) / P.y;
      y = Q.y * y / P.y;
      h = bottom - y;
   }

   // The aspect steps divide by the stored extent; a zero side has no aspect and skips.
   if (mHorizSizing == horizResizeAspect && P.x != 0.0f && h != 0.0f && mExtent.y != 0.0f) {
      // The width follows the height, which the vertical step may just have changed, in the
      // proportions of the stored extent, and is centred on the scaled box. With x 50, extent 100
      // by 50, height now 80 and the parent going from 200 to 400 wide, the width is 160, the
      // scaled edges are 100 and 300, and x is 120.
      const float aspectWidth = h * (mExtent.x / mExtent.y);
      x = ((x * Q.x / P.x) + ((w + x) * Q.x / P.x) - aspectWidth) * 0.5f;
      w = aspectWidth;
   }
   if (mVertSizing == vertResizeAspect && P.y != 0.0f && w != 0.0f && mExtent.x != 0.0f) {
      // Works like the width, but from w. If both axes keep the aspect, h was unchanged above, so
      // the old size comes out again and only the centre moves in proportion to the parent.
      const float aspectHeight = w * (mExtent.y / mExtent.x);
      y = ((y * Q.y / P.y) + ((h + y) * Q.y / P.y) - aspectHeight) * 0.5f;
      h = aspectHeight;
   }

   // setBounds comes before centring because it may raise the size to the minimum, and the centre
   // has to be found from the final mExtent.
   setBounds(Point2F(x, y), Point2F(w, h));

   const bool centreX = mHorizSizing == horizResizeCenter, centreY = mVertSizing == vertResizeCenter;
   if (centreX || centreY) {
      const Point2F centred(centreX ? (Q.x - mExtent.x) * 0.5f : x,
                            centreY ? (Q.y - mExtent.y) * 0.5f : y);
      moveTo(centred);
   }
}

void GuiControl::setSizing(std::int32_t horizontal, std::int32_t vertical)
{
   mHorizSizing = horizontal;
   mVertSizing = vertical;
}

//------------------------------------------------------------------------------ rendering

void GuiControl::onRender(const Point2F& offset, const RectF& updateRect)
{
   // offset is this control's own corner, with the parents' positions already added. Background
   // and border go first so that the children cover them.
   const RectF rect(offset, mExtent);
   if (mProfile && mProfile->mOpaque) {
      ColorI fill = mProfile->mFillColor;
      fill.alpha = scaledAlpha(fill.alpha, mOpacity);
      GSurface::fillRect(rect, fill);
   }
   if (mProfile && mProfile->mBorder != 0)
      GuiDefaultRender::renderBorder(rect, *mProfile);
   renderChildControls(offset, updateRect);
}

void GuiControl::renderChildControls(const Point2F& offset, const RectF& updateRect)
{
   for (std::size_t i = 0; i < mObjects.size(); ++i) {
      // Later children are drawn over earlier ones; findControlAtPoint relies on this order.
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      if (!child->mVisible)
         continue;
      const Point2F childOffset = offset + child->mPosition;
      // The clip is the part of the child inside updateRect. It becomes the child's own
      // updateRect, so it can only shrink on the way down, and a child with no overlap is skipped
      // with its subtree.
      RectF clip(childOffset, child->mExtent);
      if (!clip.intersect(updateRect))
         continue;
      GSurface::setClipRect(clip);
      const std::int32_t previousCull = gfxSetCullMode(0);
      child->onRender(childOffset, clip);
      gfxSetCullMode(previousCull);
   }
}

GuiControl* GuiControl::findControlAtPoint(const Point2F& point, std::int32_t layer)
{
   // Runs from the last child to the first, the reverse of drawing, so the topmost is tried first.
   // Testing i before it is lowered lets the unsigned index reach entry 0 and stop.
   for (std::size_t i = mObjects.size(); i-- > 0;) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      // A layer of 0 or more hides children on higher layers. The nested call passes -1, so the
      // limit applies to direct children only.
      if (layer >= 0 && child->mLayer > layer)
         continue;
      if (!child->mVisible || !child->containsPoint(point))
         continue;
      GuiControl* hit = child->findControlAtPoint(point - child->mPosition, -1);
      // A hit whose profile is not modal is let through: a non-modal label over a button yields
      // the button. When no child takes the point, the answer is this control, modal or not.
      if (hit->mProfile && hit->mProfile->mModal)
         return hit;
   }
   return this;
}

RectF GuiControl::tooltipBox(const Point2F& at, float cursorHeight, float textWidth, float fontHeight)
{
   RectF box(at.x, at.y + cursorHeight, textWidth + 8.0f, fontHeight + 4.0f);
   // The margin to the edges is 5. A box 108 wide at x 1200 would reach 1313, so it is pushed left
   // to 1167. At the bottom the box flips above the point instead: 20 high at y 790 goes to 765.
   if (box.point.x + box.extent.x + 5.0f > kGuiWidth)
      box.point.x = kGuiWidth - box.extent.x - 5.0f;
   if (box.point.y + box.extent.y + 5.0f > kGuiHeight)
      box.point.y = at.y - box.extent.y - 5.0f;
   return box;
}

bool GuiControl::renderTooltip(float x, float y, const char* overrideText)
{
   if (!mAwake)
      return false;
   if (!hasText(mTooltip) && !hasText(mTooltipId) && !hasText(overrideText))
      return false;
   // The override wins over the language string, and that over the plain tooltip. mTooltipId is
   // the name of a console variable that holds the string's number; when no string is found, the
   // plain text stays.
   const char* text = mTooltip;
   if (hasText(mTooltipId)) {
      if (const char* found = getLanguageString(Con::getIntVariable(mTooltipId, -1)))
         text = found;
   }
   if (hasText(overrideText))
      text = overrideText;
   // The tip is placed below the canvas's cursor and drawn inside the canvas's clip.
   if (!getRoot())
      return false;
   if (!mTooltipProfile)
      mTooltipProfile = mProfile;
   if (!mTooltipProfile)
      return false;
   GFont* font = mTooltipProfile->getFont();
   const float textWidth = font ? float(font->getTextWidth(text)) : 0.0f;
   const float fontHeight = font ? font->getHeight() : 0.0f;
   const RectF box = tooltipBox(Point2F(x, y), 0.0f, textWidth, fontHeight);
   const RectF previousClip = GSurface::getClipRect();
   GSurface::setClipRect(box);
   GSurface::fillRect(box, mTooltipProfile->mFillColor);
   GSurface::drawRect(box, mTooltipProfile->mBorderColor);
   GSurface::setBitmapTint(mTooltipProfile->mFontColors[0].toColorF());
   const Point2F at(box.point.x + (box.extent.x - textWidth) * 0.5f, box.point.y + (box.extent.y - fontHeight) * 0.5f);
   GSurface::drawText(font, at, text);
   GSurface::setClipRect(previousClip);
   return true;
}

void GuiControl::drawAlignedText(float x, float y, float w, float h, const char* text, std::int32_t justify,
                                 const ColorI* color)
{
   if (!mProfile)
      return;
   // Taking and returning a reference reloads a scaled font after a resolution change.
   mProfile->incRefCount();
   mProfile->decRefCount();
   // Fetched after the pair above, since a reload there may replace the font.
   GFont* font = mProfile->getFont();
   if (!font || !text)
      return;
   const float outline = mProfile->getScaledOutline();
   // The outline adds to both sides. With w 200, a text of 96 and an outline of 2, the width is
   // 100 and dx is 2 for left, 52 for centre and 102 for right.
   const float textWidth = float(font->getTextWidth(text)) + 2.0f * outline;
   float dx = outline;
   if (justify == GuiControlProfile::RightJustify)
      dx = w - textWidth + outline;
   else if (justify == GuiControlProfile::CenterJustify)
      dx = (w - textWidth) * 0.5f + outline;
   const float dy = (h - font->getHeight()) * 0.5f;
   ColorI drawColor = color ? *color : mProfile->mFontColors[0];
   drawColor.alpha = scaledAlpha(drawColor.alpha, mOpacity);
   TextEffects effects;
   effects.shadowOffsetX = mProfile->mFontDropShadow.x;
   effects.shadowOffsetY = mProfile->mFontDropShadow.y;
   effects.shadowColor = mProfile->mFontDropShadowColor;
   effects.outlineWidth = outline;
   effects.outlineColor = mProfile->mFontOutlineColor;
   GSurface::drawText(font, Point2F(x + dx, y + dy), text, &drawColor, &effects);
}

void GuiControl::drawProfileText(float x, float y, float w, float h, const char* text, const ColorI* color)
{
   drawAlignedText(x, y, w, h, text, mProfile ? mProfile->mJustify : 0, color);
}

//------------------------------------------------------------------------------ state

void GuiControl::setVisibility(bool visible, bool recursive)
{
   mVisible = visible;
   // Clearing the canvas's focus control comes with the canvas.
   setUpdate();
   for (std::size_t i = 0; i < mObjects.size(); ++i) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      child->clearFirstResponder();
      if (recursive)
         child->setVisibility(visible, true);
   }
   if (GuiControl* parent = getParentControl())
      parent->onChildResized(this);
}

void GuiControl::applyOpacity(float opacity, bool recursive)
{
   // The value is set, not multiplied: a recursive call with 0.5 leaves a child that stood at 0.8
   // at 0.5.
   mOpacity = opacity;
   setUpdate();
   if (recursive)
      for (std::size_t i = 0; i < mObjects.size(); ++i)
         static_cast<GuiControl*>(mObjects[i])->applyOpacity(opacity, true);
}

void GuiControl::setActiveState(bool active)
{
   mActive = active;
   if (!active)
      clearFirstResponder();
   if (mVisible && mAwake)
      setUpdate();
   activate();
}

void GuiControl::onAction()
{
   if (!mActive)
      return;
   // A command text takes the place of the script's onAction. $ThisControl is set first so the
   // command can find its sender.
   if (hasText(mCommand)) {
      char id[16];
      std::snprintf(id, sizeof id, "%d", std::int32_t(getId()));
      Con::setVariable("$ThisControl", id);
      Con::evaluate(mCommand, false);
   } else
      Con::callMethod(this, "onAction");
}

void GuiControl::onDialogPush()
{
   if (hasMethod("onDialogPush"))
      Con::callMethod(this, "onDialogPush");
}

void GuiControl::onDialogPop()
{
   if (hasMethod("onDialogPop"))
      Con::callMethod(this, "onDialogPop");
}

void GuiControl::getScrollLineSizes(std::uint32_t* rowHeight, std::uint32_t* columnWidth)
{
   *rowHeight = 30;
   *columnWidth = 30;
}

void GuiControl::getCursor(GuiCursor*& cursor, bool& visible, const GuiEvent&)
{
   cursor = nullptr;
   visible = true;
}

void GuiControl::clearFirstResponder()
{
   // Only pointers to this very control are cleared; an ancestor that points at one of its
   // children keeps that choice.
   for (GuiControl* c = getParentControl(); c; c = c->getParentControl())
      if (c->mFirstResponder == this)
         c->mFirstResponder = nullptr;
   // Losing key focus ends this control's right-button grab.
   if (GuiCanvas* root = getRoot(); root && root->getFirstResponder() != this)
      root->endRightMouseGrab(this);
}

void GuiControl::resolveNavigationElements()
{
   // Each direction is written, so a name that was emptied or no longer matches a control clears
   // the old pointer.
   for (std::int32_t d = 0; d < kDirectionCount; ++d) {
      GuiControl* target = nullptr;
      if (hasText(mNeighbourNames[d]))
         target = dynamic_cast<GuiControl*>(Sim::findObjectByName(mNeighbourNames[d]));
      mNeighbours[d] = target;
   }
}

//------------------------------------------------------------------------------ input defaults

void GuiControl::onMouseUp(const GuiEvent&)
{
   // Buttons stop here: they go to the script and not to the parent, unlike moves, wheel turns and
   // keys.
   Con::callMethod(this, "onMouseUp", {""});
}

void GuiControl::onMouseDown(const GuiEvent&)
{
   Con::callMethod(this, "onMouseDown", {""});
}

void GuiControl::onMouseMove(const GuiEvent& event)
{
   if (GuiControl* parent = getParentControl(); parent && mVisible && mAwake)
      parent->onMouseMove(event);
}

bool GuiControl::onMouseWheelUp(const GuiEvent& event)
{
   // True ends the wheel event at a hidden or sleeping control. Otherwise it climbs, and false at
   // the top says that no control used it.
   if (!mVisible || !mAwake)
      return true;
   GuiControl* parent = getParentControl();
   return parent ? parent->onMouseWheelUp(event) : false;
}

bool GuiControl::onMouseWheelDown(const GuiEvent& event)
{
   if (!mVisible || !mAwake)
      return true;
   GuiControl* parent = getParentControl();
   return parent ? parent->onMouseWheelDown(event) : false;
}

bool GuiControl::onKeyDown(const GuiEvent& event)
{
   GuiControl* parent = getParentControl();
   return parent ? parent->onKeyDown(event) : false;
}

bool GuiControl::onKeyUp(const GuiEvent& event)
{
   GuiControl* parent = getParentControl();
   return parent ? parent->onKeyUp(event) : false;
}

//------------------------------------------------------------------------------ language

LangTable* GuiControl::getLanguageTable()
{
   // The result is cached at each level it passes through until the next wake clears it. A control
   // that names a table uses that one and does not ask its parent.
   if (mLangTable)
      return mLangTable;
   if (hasText(mLangTableName))
      mLangTable = LangTable::find(mLangTableName);
   else if (GuiControl* parent = getParentControl())
      mLangTable = parent->getLanguageTable();
   else
      mLangTable = LangTable::getDefault();
   return mLangTable;
}

const char* GuiControl::getLanguageString(std::int32_t id)
{
   LangTable* table = getLanguageTable();
   return table ? table->getString(id) : nullptr;
}

void GuiControl::setTooltipIdFromLanguage(std::int32_t id)
{
   mTooltipId = internOrEmpty(getLanguageString(id));
}

//------------------------------------------------------------------------------ variables

void GuiControl::setVariableText(const char* text)
{
   // Without a variable name the setters do nothing and the getters give null or 0.
   if (hasText(mConsoleVariable))
      Con::setVariable(mConsoleVariable, text);
}

void GuiControl::setVariableInt(std::int32_t value)
{
   if (hasText(mConsoleVariable))
      Con::setIntVariable(mConsoleVariable, value);
}

void GuiControl::setVariableFloat(float value)
{
   if (hasText(mConsoleVariable))
      Con::setFloatVariable(mConsoleVariable, value);
}

const char* GuiControl::getVariableText() const
{
   return hasText(mConsoleVariable) ? Con::getVariable(mConsoleVariable) : nullptr;
}

std::int32_t GuiControl::getVariableInt() const
{
   return hasText(mConsoleVariable) ? Con::getIntVariable(mConsoleVariable) : 0;
}

float GuiControl::getVariableFloat() const
{
   return hasText(mConsoleVariable) ? Con::getFloatVariable(mConsoleVariable) : 0.0f;
}

void GuiControl::setVariableName(const char* name)
{
   mConsoleVariable = internOrEmpty(name);
}

void GuiControl::setCommandText(const char* text)
{
   mCommand = internOrEmpty(text);
}

//------------------------------------------------------------------------------ fields

bool GuiControl::setProfileField(GuiControl* object, const char* data)
{
   // An unknown name falls back to GuiDefaultProfile; without that, the old profile stays. The
   // false result keeps the console from storing the pointer itself, which would bypass the
   // reference count.
   GuiControlProfile* profile = findGuiProfile(data);
   if (!profile)
      profile = findGuiProfile("GuiDefaultProfile");
   if (profile)
      object->setControlProfile(profile);
   return false;
}

void GuiControl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Parent");
   addField("class", TypeString, FieldOf(GuiControl, mScriptClass), "Script Class of object.");
   addField("superclass", TypeString, FieldOf(GuiControl, mScriptSuperClass), "Script SuperClass of object.");
   addProtectedField<GuiControl>("Profile", TypeGuiProfile, FieldOf(GuiControl, mProfile), &setProfileField);
   addEnumField("HorizSizing", FieldOf(GuiControl, mHorizSizing), kHorizSizingTable);
   addEnumField("VertSizing", FieldOf(GuiControl, mVertSizing), kVertSizingTable);
   addField("Position", TypePoint2F, FieldOf(GuiControl, mPosition));
   // Written straight to the member, without setBounds, so the minimum size and the children's
   // resizing are not applied here.
   addField("Extent", TypePoint2F, FieldOf(GuiControl, mExtent));
   addField("MinExtent", TypePoint2F, FieldOf(GuiControl, mMinExtent));
   addField("canSave", TypeBool, FieldOf(GuiControl, mCanSave));
   addField("rightMousePassThru", TypeBool, FieldOf(GuiControl, mRightMousePassThru));
   addField("Visible", TypeBool, FieldOf(GuiControl, mVisible));
   addField("Active", TypeBool, FieldOf(GuiControl, mActive));
   addField("Opacity", TypeF32, FieldOf(GuiControl, mOpacity));
   addDeprecatedField("Modal");
   addDeprecatedField("SetFirstResponder");
   addField("Variable", TypeString, FieldOf(GuiControl, mConsoleVariable));
   addField("Command", TypeString, FieldOf(GuiControl, mCommand));
   addField("AltCommand", TypeString, FieldOf(GuiControl, mAltCommand));
   addField("Accelerator", TypeString, FieldOf(GuiControl, mAcceleratorKey));
   endGroup("Parent");
   addGroup("UI_Navigation");
   addField("CanHaveFocus", TypeBool, FieldOf(GuiControl, mCanHaveFocus));
   addField("HasDefaultFocus", TypeBool, FieldOf(GuiControl, mHasDefaultFocus));
   // Only names are stored; they become pointers at the next wake or after an inspector edit.
   addField("UpElement", TypeString, FieldOfElement(GuiControl, mNeighbourNames, kUp));
   addField("RightElement", TypeString, FieldOfElement(GuiControl, mNeighbourNames, kRight));
   addField("DownElement", TypeString, FieldOfElement(GuiControl, mNeighbourNames, kDown));
   addField("LeftElement", TypeString, FieldOfElement(GuiControl, mNeighbourNames, kLeft));
   endGroup("UI_Navigation");
   addGroup("ToolTip");
   addField("tooltipprofile", TypeGuiProfile, FieldOf(GuiControl, mTooltipProfile));
   addField("tooltip", TypeString, FieldOf(GuiControl, mTooltip));
   addField("tooltipID", TypeString, FieldOf(GuiControl, mTooltipId));
   addField("hovertime", TypeS32, FieldOf(GuiControl, mHoverTime));
   endGroup("ToolTip");
   addGroup("I18N");
   addField("langTableMod", TypeString, FieldOf(GuiControl, mLangTableName));
   endGroup("I18N");
}

bool GuiControl::setFieldFromString(const char* name, const char* value)
{
   if (!hasText(name) || !value || !getClassRep())
      return false;
   const AbstractClassRep::Field* field = findField(StringTable::insert(name));
   // False means nothing was set because the field is unknown or has no storage; true also covers
   // a setter that did the work itself.
   if (!field || !field->hasStorage())
      return false;
   // A protected setter (the profile) makes the change itself, keeping reference counts right.
   if (!field->allowsWrite(this, value))
      return true;
   const char* argv[1] = {value};
   Con::setTypedData(field->type, field->storage(this, 0), 0, 1, argv, field->enumTable, field->flagMask);
   return true;
}

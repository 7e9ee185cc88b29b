/*
 * Keeps markup text as UTF-16 units and draws it from a laid-out tree of lines and atoms that
 * refer back to the text by position. Text edits set a dirty flag; onPreRender, or a hit test that
 * comes sooner, then runs reflow, which rebuilds the layout, resizes the control and tells script.
 * Mouse handlers turn points into atoms or text positions and leave their result in the shared
 * cursor, selection and pressed link, which drawing reads. The pressed link points into the
 * layout, so it is dropped whenever the layout is rebuilt or released. The console methods at the
 * end forward to the public methods.
 */
#include "gui/controls/guiMLTextCtrl.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "core/unicodeText.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/containers/guiScrollCtrl.h"
#include "gui/controls/guiTextCtrl.h"
#include "platformSDL/inputCodes.h"
#include "platformSDL/platformServices.h"
#include "platformSDL/video.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

IMPLEMENT_CONOBJECT(GuiMLTextCtrl);

namespace {

// A press and release closer together than this count as a click, which leaves no selection.
constexpr float kClickSlop = 3.0f;
const char16_t kEllipsis[] = u"...";

// Scales the colour's own alpha, so a half-transparent colour stays fainter than an opaque one:
// alpha 200 at 0.5 gives 100. The clamp keeps a fade outside 0 to 1 from leaving the byte's range.
ColorI faded(ColorI c, float alpha)
{
   const float a = std::clamp(float(c.alpha) * alpha, 0.0f, 255.0f);
   c.alpha = std::uint8_t(a);
   return c;
}

std::string idText(const SimObject* object)
{
   return std::to_string(object->getId());
}

} // namespace

GuiMLTextCtrl::GuiMLTextCtrl() : mInitialText(StringTable::empty()), mHiLighOnMouseScript(StringTable::empty())
{
   mActive = true;
}

GuiMLTextCtrl::~GuiMLTextCtrl()
{
   mCursor = 0;
   mSelectionActive = false;
   mPressedLink = nullptr;
   mLayout.releaseResources();
}

void GuiMLTextCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("lineSpacing", TypeS32, FieldOf(GuiMLTextCtrl, mLineSpacing));
   addField("allowColorChars", TypeBool, FieldOf(GuiMLTextCtrl, mAllowColorChars));
   addField("maxChars", TypeS32, FieldOf(GuiMLTextCtrl, mMaxChars));
   addField("text", TypeCaseString, FieldOf(GuiMLTextCtrl, mInitialText));
   addField("hiLightOnMouse", TypeBool, FieldOf(GuiMLTextCtrl, mHiLightOnMouse));
   addField("hiLighOnMouseScript", TypeString, FieldOf(GuiMLTextCtrl, mHiLighOnMouseScript));
}

// --- lifecycle -------------------------------------------------------------------------------

bool GuiMLTextCtrl::onAdd()
{
   // The initial text is used only while no text is set, so text given before registration wins
   // over the field.
   if (!Parent::onAdd())
      return false;
   if (mText.empty() && mInitialText && *mInitialText)
      setText(mInitialText, std::strlen(mInitialText));
   return true;
}

// Unlike onAdd, this replaces the current text whenever the field is not empty, which also resets
// the cursor, selection and scroll position.
void GuiMLTextCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   if (mInitialText && *mInitialText)
      setText(mInitialText, std::strlen(mInitialText));
}

void GuiMLTextCtrl::onParentResized(const Point2F& oldParentExtent, const Point2F& newParentExtent)
{
   Parent::onParentResized(oldParentExtent, newParentExtent);
   if (oldParentExtent.x != newParentExtent.x || oldParentExtent.y != newParentExtent.y)
      mDirty = true;
}

bool GuiMLTextCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // onSleep released the layout's resources, so the layout must be built again before the next
   // draw.
   mDirty = true;
   return true;
}

void GuiMLTextCtrl::onSleep()
{
   // The link lives in the layout, so the pointer goes before the layout lets go of its resources.
   mPressedLink = nullptr;
   mLayout.releaseResources();
   Parent::onSleep();
}

void GuiMLTextCtrl::onPreRender()
{
   // A hidden control stays dirty, so several changes made while it is hidden cost one layout when
   // it shows again.
   if (mDirty && isVisibleInTree())
      reflow();
}

// Needed after each change to mText that should show: atoms hold positions into the text, and old
// positions would pick out the wrong characters. The layout itself waits for onPreRender or a hit
// test.
void GuiMLTextCtrl::markChanged()
{
   mDirty = true;
   setUpdate();
}

// --- text ------------------------------------------------------------------------------------

void GuiMLTextCtrl::setText(const char* text, std::size_t length)
{
   if (!text)
      text = "";
   // The default limit of -1 becomes 4294967295 as unsigned, so it cuts nothing. A real limit
   // counts UTF-8 bytes, and the cut falls between characters so that no multi-byte sequence is
   // split.
   if (std::uint32_t(mMaxChars) < length)
      length = cutAtCharacterBoundary(text, length, std::uint32_t(mMaxChars));
   mText.set(std::string_view(text, length));
   mCursor = 0;
   clearSelection();
   markChanged();
   scrollToTop();
}

void GuiMLTextCtrl::setTextID(std::int32_t id)
{
   if (const char* text = getLanguageString(id))
      setText(text, std::strlen(text));
}

void GuiMLTextCtrl::addText(const char* text, std::size_t length, bool reformat)
{
   // The limit is compared with the added piece alone, not with the total. With -1 the unsigned
   // limit is so large that ordinary lengths pass.
   if (!text || std::uint32_t(mMaxChars) <= length)
      return;
   mText.append(std::string_view(text, length));
   // Without reformat the text grows but the old layout stays in use, its positions still valid
   // because the text is added at the end. A caller adding many pieces can pass true for the last
   // one only and pay for one layout.
   if (reformat) {
      mCursor = 0;
      clearSelection();
      markChanged();
      scrollToTop();
   }
}

const char* GuiMLTextCtrl::getText() const
{
   // The UTF-8 copy is local and dies on return, hence the console buffer, one byte larger for the
   // terminating zero.
   const std::string text = mText.getUTF8();
   char* out = Con::getReturnBuffer(text.size() + 1);
   std::memcpy(out, text.c_str(), text.size() + 1);
   return out;
}

const char* GuiMLTextCtrl::getScriptValue()
{
   return getText();
}

std::uint32_t GuiMLTextCtrl::getText(char16_t* buffer, std::uint32_t bufferLength) const
{
   // Counts UTF-16 units and writes no terminator. A null buffer copies nothing but still gets the
   // count.
   const std::uint32_t n = std::min(bufferLength, getTextLength());
   if (buffer)
      std::copy(mText.data(), mText.data() + n, buffer);
   return n;
}

bool GuiMLTextCtrl::setCursorPosition(std::int32_t position)
{
   const std::int32_t length = std::int32_t(getTextLength());
   const std::int32_t clamped = std::clamp(position, 0, length);
   mCursor = std::uint32_t(clamped);
   return clamped != position;
}

void GuiMLTextCtrl::selectAll()
{
   // Empty text has nothing to select.
   if (mText.empty()) {
      clearSelection();
      return;
   }
   mSelectionActive = true;
   mSelectionStart = 0;
   // The selection end is inclusive: 5 units select 0 to 4. This is why empty text is turned away
   // above, where length minus 1 would wrap.
   mSelectionEnd = getTextLength() - 1;
   setUpdate();
}

// Start and end of 0 would still mean one selected unit, since the end is inclusive. Only
// mSelectionActive says whether there is a selection.
void GuiMLTextCtrl::clearSelection()
{
   mSelectionActive = false;
   mSelectionStart = mSelectionEnd = 0;
}

void GuiMLTextCtrl::insertChars(const char* text, std::size_t length, std::uint32_t position)
{
   if (!text)
      return;
   // One unit per byte is always enough: a UTF-8 character of one to three bytes becomes one unit
   // and one of four bytes becomes two.
   std::vector<char16_t> units(length);
   std::size_t count = convertUTF8toUTF16(std::string_view(text, length), units.data(), units.size());
   if (mMaxChars > 0) {
      // Here the limit counts UTF-16 units and the text stays below it: with maxChars 10 and 7
      // units present, room is 2 and the text ends at 9. Longer input is cut to the room left.
      const std::int64_t room = std::int64_t(mMaxChars) - std::int64_t(getTextLength()) - 1;
      if (room <= 0)
         return;
      count = std::min<std::size_t>(count, std::size_t(room));
   }
   position = std::min(position, getTextLength());
   mText.insert(position, units.data(), count);
   // A cursor exactly at the insertion point moves too, so typed text ends up before it.
   if (mCursor >= position)
      mCursor += std::uint32_t(count);
   markChanged();
}

// The end is exclusive here, unlike the selection's. With start 2 and end 5, a cursor at 7 goes to
// 4 and one at 3 goes to 2.
void GuiMLTextCtrl::deleteChars(std::uint32_t start, std::uint32_t end)
{
   end = std::min(end, getTextLength());
   if (start >= end)
      return;
   mText.erase(start, end - start);
   // A cursor beyond the range moves back by exactly what went, never before start.
   if (mCursor >= end)
      mCursor -= end - start;
   else if (mCursor > start)
      mCursor = start;
   markChanged();
}

// --- layout queries --------------------------------------------------------------------------

void GuiMLTextCtrl::reflow()
{
   if (!mProfile)
      return;
   // The rebuild replaces the links this could point to. Mouse handlers must therefore check
   // mPressedLink again after any call that may reflow.
   mPressedLink = nullptr;
   // Cleared before the onResize callback, so that text set by the script marks the control dirty
   // again and is not lost.
   mDirty = false;
   const float scale = Video::getResolutionScale();
   MLText::Settings settings;
   settings.profile = mProfile;
   settings.width = mExtent.x;
   settings.lineSpacing = float(mLineSpacing) * scale;
   settings.resolutionScale = scale;
   if (!mLayout.reflow(mText.data(), getTextLength(), settings))
      return;
   // The spacing after the last line is taken off. With a maximum y of 42, spacing 2, outline 1
   // and scale 1, script is told a height of 40 while the control becomes 41 high, leaving room
   // for the outline.
   const float textHeight = mLayout.getMaxY() - settings.lineSpacing;
   const float width = mExtent.x;
   setBounds(mPosition, Point2F(width, textHeight + mProfile->mFontOutline * scale));
   const std::string w = std::to_string(std::int32_t(width));
   const std::string h = std::to_string(std::int32_t(textHeight));
   Con::callMethod(this, "onResize", {w.c_str(), h.c_str()});
   ensureCursorOnScreen();
}

void GuiMLTextCtrl::forceReflow()
{
   if (!mAwake) {
      Con::printError("GuiMLTextCtrl::forceReflow can only be called on visible controls.");
      return;
   }
   reflow();
}

// Lays out first if dirty, so the atom returned belongs to the current layout; it must not be kept
// past the next reflow. Edges are half-open, so a point on the border of two atoms hits the right
// one. Gaps and points beside the text give null.
const MLText::Atom* GuiMLTextCtrl::findHitAtom(const Point2F& p)
{
   if (mDirty)
      reflow();
   for (const MLText::Line* line = mLayout.getLines(); line; line = line->next) {
      if (p.y < line->y || p.y >= line->y + line->height)
         continue;
      for (const MLText::Atom* a = line->atoms; a; a = a->next)
         if (p.x >= a->x && p.x < a->x + a->width)
            return a;
      return nullptr;
   }
   return nullptr;
}

// Finds the nearest text position where findHitAtom would give null. A point above a line gives
// that line's start, one left of an atom gives the atom's start, and one right of the last atom
// gives the line's end. Below all lines it is the last unit, or 0 for empty text.
std::uint32_t GuiMLTextCtrl::getTextPosition(const Point2F& p)
{
   if (mDirty)
      reflow();
   for (const MLText::Line* line = mLayout.getLines(); line; line = line->next) {
      if (p.y < line->y)
         return line->start;
      if (p.y >= line->y + line->height)
         continue;
      for (const MLText::Atom* a = line->atoms; a; a = a->next) {
         if (p.x < a->x)
            return a->start;
         if (p.x < a->x + a->width) {
            const GFont* font = a->style->font->font;
            const std::string text = mText.getUTF8(a->start, a->length);
            // The point is not left of the atom here, so the difference cannot be negative and
            // wrap in the unsigned cast.
            const std::uint32_t room = std::uint32_t(p.x - a->x);
            return a->start + std::min(a->length, font->getBreakPos(text.c_str(), a->length, room, false));
         }
      }
      return line->start + line->length;
   }
   return getTextLength() ? getTextLength() - 1 : 0;
}

std::uint32_t GuiMLTextCtrl::clampedPosition(const Point2F& localPoint)
{
   return std::min(getTextPosition(localPoint), getTextLength());
}

void GuiMLTextCtrl::getCursorPositionAndColor(Point2F& top, Point2F& bottom, ColorI& color)
{
   const MLText::Line* line = mLayout.getLines();
   // With nothing laid out the cursor stands at the top left, one font height tall, or with no
   // height when there is no font.
   if (!line) {
      const GFont* font = mProfile ? mProfile->getFont() : nullptr;
      top = Point2F(0, 0);
      bottom = Point2F(0, font ? font->getHeight() : 0.0f);
      color = mProfile ? mProfile->mCursorColor : ColorI(0, 0, 0, 255);
      return;
   }
   if (mProfile)
      color = mProfile->mCursorColor;
   // Stops at the first line whose end reaches the cursor, so a cursor on the border stays at the
   // end of the upper line. A cursor past everything gets the last line, because the loop does not
   // step beyond it.
   for (; line->next; line = line->next)
      if (line->start + line->length >= mCursor)
         break;
   float x = 0;
   for (const MLText::Atom* a = line->atoms; a; a = a->next) {
      if (mCursor < a->start) {
         x = a->x;
         break;
      }
      if (mCursor <= a->start + a->length) {
         // Measures the atom's text up to the cursor: in an atom starting at 10 with the cursor at
         // 13, the width of three units is added to the atom's x.
         x = a->x + float(a->style->font->font->getTextWidthN16(mText.data() + a->start, mCursor - a->start));
         color = a->style->color;
         break;
      }
      // Remembers the right edge, which is the answer when the cursor lies behind the last atom.
      x = a->x + a->width;
   }
   top = Point2F(x, line->y);
   bottom = Point2F(x, line->y + line->height);
}

// --- scrolling -------------------------------------------------------------------------------

void GuiMLTextCtrl::scrollParent(const Point2F& point, const Point2F& extent)
{
   if (auto* scroll = dynamic_cast<GuiScrollCtrl*>(getParentControl()))
      scroll->scrollRectVisible(point, extent);
}

void GuiMLTextCtrl::scrollToTop()
{
   scrollParent(Point2F(0, 0), Point2F(0, 0));
}

void GuiMLTextCtrl::scrollToBottom()
{
   scrollParent(Point2F(0, mPosition.y + mExtent.y), Point2F(1, 1));
}

void GuiMLTextCtrl::scrollToTag(std::int32_t id)
{
   if (!dynamic_cast<GuiScrollCtrl*>(getParentControl()))
      return;
   // Searches the layout as it stands without a reflow, so a tag in newly set text is found only
   // after the next layout; forceReflow brings that about on an awake control.
   const MLText::Tag* tag = mLayout.findTag(id);
   if (!tag) {
      Con::printError("GuiMLTextCtrl::scrollToTag - tag id %d not found!", id);
      return;
   }
   scrollParent(Point2F(0, tag->y), Point2F(1, 1));
}

// Called at the end of reflow, when line positions are current. The parent is tested first to save
// measuring the cursor when there is nothing to scroll.
void GuiMLTextCtrl::ensureCursorOnScreen()
{
   if (!dynamic_cast<GuiScrollCtrl*>(getParentControl()))
      return;
   Point2F top, bottom;
   ColorI color;
   getCursorPositionAndColor(top, bottom, color);
   scrollParent(top, Point2F(1, bottom.y - top.y));
}

// --- drawing ---------------------------------------------------------------------------------

void GuiMLTextCtrl::drawAtom(const MLText::Atom& atom, const MLText::Line& line, const Point2F& origin, bool selected,
                             std::uint32_t start, std::uint32_t end)
{
   const GFont* font = atom.style->font->font;
   const MLText::Style& style = *atom.style;
   const char16_t* text = mText.data();
   const std::uint32_t count = end - start;
   // start and end are positions in the whole text and may cover only part of the atom, so the
   // part before start is measured to place this piece.
   const float before = float(font->getTextWidthN16(text + atom.start, start - atom.start));
   const Point2F point(origin.x + atom.x + before, origin.y + atom.y);
   // Only the piece reaching the atom's end gets the ellipsis, so a clipped atom split by the
   // selection shows it once.
   const bool ellipsis = atom.clipped && end == atom.start + atom.length;

   ColorI color = style.color;
   if (atom.url)
      color = atom.url->pressed ? style.linkColorHL : style.linkColor;

   TextEffects effects;
   effects.shadowOffsetX = mProfile->mFontDropShadow.x;
   effects.shadowOffsetY = mProfile->mFontDropShadow.y;
   effects.shadowColor = mProfile->mFontDropShadowColor;
   effects.outlineWidth = mProfile->mFontOutline;
   effects.outlineColor = mProfile->mFontOutlineColor;
   effects.strikeWidth = style.strikeWidth > 0 ? style.strikeWidth : 0;
   // A strike without its own colour takes the text's.
   effects.strikeColor = style.strikeColor.alpha != 0 ? style.strikeColor : color;

   const auto draw = [&](const Point2F& at, const ColorI& c) {
      const std::int32_t drawn = GSurface::drawTextN16(font, at, text + start, count, &c, &effects);
      (void)drawn;
      if (ellipsis) {
         const float w = float(font->getTextWidthN16(text + start, count));
         GSurface::drawTextN16(font, Point2F(at.x + w, at.y), kEllipsis, 3, &c, &effects);
      }
   };
   const float width = float(font->getTextWidthN16(text + start, count));
   if (selected) {
      // The highlight covers the full line height, not just the atom's, so that atoms of different
      // fonts form an even band.
      GSurface::fillRect(RectF(point.x, origin.y + line.y, width + 1, line.height + 1), mProfile->mFillColorHL);
      draw(point, mProfile->mFontColors[1]);
   } else {
      // The shadow goes first so the text covers it. Selected text has no style shadow and does
      // not follow the fade alpha.
      if (style.shadowX != 0 || style.shadowY != 0)
         draw(Point2F(point.x + style.shadowX, point.y + style.shadowY), faded(style.shadowColor, mAlpha));
      color = faded(color, mAlpha);
      draw(point, color);
   }
   if (atom.url && !atom.url->gameLink) {
      const float y = point.y + atom.baseline + 2;
      GSurface::drawLinePoints(Point2F(point.x, y), Point2F(point.x + width, y), color);
   }
}

void GuiMLTextCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   Parent::onRender(offset, updateRect);
   if (!mProfile)
      return;
   const RectF savedClip = GSurface::getClipRect();
   RectF clip = savedClip;
   // Lets the last line's descenders, underline or shadow reach slightly below the control. The
   // saved rectangle is put back at the end so later drawing is not affected.
   clip.extent.y += 4;
   GSurface::setClipRect(clip);

   GSurface::clearBitmapTint();
   // Bitmaps are drawn before the text, so text that overlaps one stays readable.
   for (const MLText::Blocker* b = mLayout.getBitmaps(); b; b = b->nextPlaced) {
      const RectF rect(offset.x + b->x, offset.y + b->y, b->width, b->height);
      if (b->width > 0 && rect.overlaps(updateRect))
         GSurface::drawBitmap(b->bitmap->texture, rect.point);
   }

   const float scale = Video::getResolutionScale();
   // Moves the text right by at least one pixel, or by the scaled outline, so the outline of the
   // first letter is not cut off at the left edge.
   const Point2F origin(offset.x + std::max(1.0f, mProfile->mFontOutline * scale), offset.y);
   const bool showSelection = mSelectionActive && mProfile->mCanHaveFocus;
   for (const MLText::Line* line = mLayout.getLines(); line; line = line->next) {
      const RectF band(origin.x, origin.y + line->y, mExtent.x, line->height);
      if (!band.overlaps(updateRect))
         continue;
      if (line->div != 0)
         GSurface::fillRect(band, mProfile->mFillColorHL);
      for (const MLText::Atom* a = line->atoms; a; a = a->next) {
         const std::uint32_t aStart = a->start, aEnd = a->start + a->length;
         if (showSelection && aEnd > mSelectionStart && aStart <= mSelectionEnd) {
            const std::uint32_t selStart = std::max(aStart, mSelectionStart);
            // The inclusive selection end becomes an exclusive one. An atom covering 10 to 20 with
            // units 12 to 15 selected is drawn as 10 to 12 plain, 12 to 16 selected and 16 to 20
            // plain.
            const std::uint32_t selEnd = std::min(aEnd, mSelectionEnd + 1);
            if (selStart > aStart)
               drawAtom(*a, *line, origin, false, aStart, selStart);
            drawAtom(*a, *line, origin, true, selStart, selEnd);
            if (selEnd < aEnd)
               drawAtom(*a, *line, origin, false, selEnd, aEnd);
         } else {
            drawAtom(*a, *line, origin, false, aStart, aEnd);
         }
      }
   }
   GSurface::clearBitmapTint();
   GSurface::setClipRect(savedClip);
}

// --- mouse and keys --------------------------------------------------------------------------

void GuiMLTextCtrl::playSound(const char* name)
{
   if (name && *name)
      gFMODEventManager.playEvent(name);
}

void GuiMLTextCtrl::callHoverScript(const char* mode)
{
   // The hook function receives only the mode, so it learns which control called from this
   // variable, which must be set first. Modes are "1" for enter, "0" for leave and "2" for mouse
   // up.
   Con::setVariable("$ThisControl", idText(this).c_str());
   Con::callFunction(mHiLighOnMouseScript, {mode});
}

void GuiMLTextCtrl::onMouseDown(const GuiEvent& event)
{
   if (!mActive)
      return;
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   // May reflow, which clears mPressedLink, so the link is stored only after this call.
   const MLText::Atom* atom = findHitAtom(local);
   if (atom && !mEditing) {
      lockMouse();
      mPressedLink = atom->url;
      if (mPressedLink)
         mPressedLink->pressed = true;
      if (mProfile)
         playSound(mProfile->mSoundButtonDown);
   }
   takeFirstResponder();
   lockMouse();
   // Follows takeFirstResponder because onGotFocus selects the whole text, and a plain press
   // should start with no selection.
   mSelectionActive = false;
   mSelectionAnchor = clampedPosition(local);
   // Kept in the event's own coordinates, so scrolling during a drag does not count as mouse
   // movement in onMouseUp.
   mSelectionAnchorPoint = event.mousePoint;
   setUpdate();
}

void GuiMLTextCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!mActive || !isMouseLocked())
      return;
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   // A press that began on a link never selects text. Moving off the link only removes its pressed
   // look, and moving back restores it.
   if (mPressedLink) {
      const MLText::Atom* atom = findHitAtom(local);
      if (mPressedLink) // a reflow on the way forgets it
         mPressedLink->pressed = atom && atom->url == mPressedLink;
      setUpdate();
      return;
   }
   const std::uint32_t pos = clampedPosition(local);
   if (pos == mSelectionAnchor) {
      mSelectionActive = false;
   } else {
      mSelectionActive = true;
      mSelectionStart = std::min(pos, mSelectionAnchor);
      // Anchor 4 and position 7 select 4 to 6, and so does dragging from 7 back to 4. Equal
      // positions are handled above, since an inclusive end cannot express an empty range.
      mSelectionEnd = std::max(pos, mSelectionAnchor) - 1;
   }
   mCursor = pos;
   // Marking the text dirty, not just redrawing, leads to a reflow, whose last step scrolls the
   // parent to the moved cursor.
   markChanged();
}

void GuiMLTextCtrl::onMouseUp(const GuiEvent& event)
{
   if (!mActive || !isMouseLocked())
      return;
   unlockMouse();
   Point2F local;
   globalToLocalCoord(local, event.mousePoint);
   if (mPressedLink) {
      const MLText::Atom* atom = findHitAtom(local);
      MLText::Url* link = mPressedLink;
      mPressedLink = nullptr;
      // The link fires only when the button is released over the link it was pressed on. The null
      // test covers a reflow inside findHitAtom that dropped it.
      if (atom && link && atom->url == link && link->pressed) {
         link->pressed = false;
         // Copied out before the callback, because the script may set new text and so replace both
         // the text and the link. Nothing in the control is touched after the call.
         const std::string target = mText.getUTF8(link->start, link->length);
         setUpdate();
         Con::callMethod(this, "onURL", {target.c_str()});
         return;
      }
      if (link)
         link->pressed = false;
   }
   const Point2F moved = event.mousePoint - mSelectionAnchorPoint;
   // A move of 2 by 2 is about 2.8 and drops the selection; a move of 3 straight across keeps it.
   if (std::sqrt(moved.x * moved.x + moved.y * moved.y) < kClickSlop)
      mSelectionActive = false;
   mCursor = clampedPosition(local);
   setUpdate();
   if (mHiLightOnMouse) {
      if (!*mHiLighOnMouseScript) {
         if (GuiControl* parent = getParentControl())
            Con::callMethod(parent, "onMouseUp", {idText(this).c_str()});
      } else {
         callHoverScript("2");
      }
   }
}

void GuiMLTextCtrl::onMouseEnter(const GuiEvent&)
{
   if (!mActive || !mHiLightOnMouse)
      return;
   if (mProfile)
      playSound(mProfile->mSoundButtonOver);
   // Without a hook script the highlight is the selection of the whole text, and the parent is
   // told. With one, the script decides what hovering looks like.
   if (!*mHiLighOnMouseScript) {
      selectAll();
      if (GuiControl* parent = getParentControl())
         Con::callMethod(parent, "onMouseEnter", {idText(this).c_str()});
   } else {
      callHoverScript("1");
   }
}

void GuiMLTextCtrl::onMouseLeave(const GuiEvent&)
{
   // Without a hook script nothing is undone here, so the selection made on entering stays until
   // something else clears it.
   if (!mActive || !mHiLightOnMouse || !*mHiLighOnMouseScript)
      return;
   callHoverScript("0");
}

// Focus acts like hovering: same sound, same selection and the same parent callback, whatever
// hiLightOnMouse says.
void GuiMLTextCtrl::onGotFocus(bool notify)
{
   Parent::onGotFocus(notify);
   selectAll();
   if (mProfile)
      playSound(mProfile->mSoundButtonOver);
   if (GuiControl* parent = getParentControl())
      Con::callMethod(parent, "onMouseEnter", {idText(this).c_str()});
}

void GuiMLTextCtrl::copySelection()
{
   if (!mSelectionActive || mSelectionEnd < mSelectionStart)
      return;
   // The end is inclusive, hence the 1: start 3 and end 5 copy three units.
   const std::string text = mText.getUTF8(mSelectionStart, mSelectionEnd - mSelectionStart + 1);
   Platform::setClipboard(text.c_str());
}

bool GuiMLTextCtrl::onKeyDown(const GuiEvent& event)
{
   using namespace InputEventCodes;
   // Letter key codes run in order, so A plus 2 is C. The key counts as handled even when nothing
   // is selected.
   if (event.keyCode == KEY_A + 2 && (event.modifier & ModCtrl)) {
      copySelection();
      return true;
   }
   return Parent::onKeyDown(event);
}

// --- script ----------------------------------------------------------------------------------

ConsoleMethod(GuiMLTextCtrl, setText, void, 3, 3, "")
{
   object->setText(argv[2], std::strlen(argv[2]));
}

// atoi gives 0 for text that is not a number, so such a call asks for string 0.
ConsoleMethod(GuiMLTextCtrl, setTextID, void, 3, 3, "")
{
   object->setTextID(std::atoi(argv[2]));
}

ConsoleMethod(GuiMLTextCtrl, getText, const char*, 2, 2, "")
{
   return object->getText();
}

ConsoleMethod(GuiMLTextCtrl, addText, void, 4, 4, "")
{
   object->addText(argv[2], std::strlen(argv[2]), Con::readBool(argv[3]));
}

ConsoleMethod(GuiMLTextCtrl, setCursorPosition, bool, 3, 3, "")
{
   return object->setCursorPosition(std::atoi(argv[2]));
}

ConsoleMethod(GuiMLTextCtrl, scrollToTag, void, 3, 3, "")
{
   object->scrollToTag(std::atoi(argv[2]));
}

ConsoleMethod(GuiMLTextCtrl, scrollToTop, void, 2, 2, "")
{
   object->scrollToTop();
}

ConsoleMethod(GuiMLTextCtrl, scrollToBottom, void, 2, 2, "")
{
   object->scrollToBottom();
}

ConsoleMethod(GuiMLTextCtrl, forceReflow, void, 2, 2, "")
{
   object->forceReflow();
}

ConsoleMethod(GuiMLTextCtrl, selectAll, void, 2, 2, "")
{
   object->selectAll();
}

ConsoleMethod(GuiMLTextCtrl, clearSelection, void, 2, 2, "")
{
   object->clearSelection();
}

// Only stores the value, which shows at the next draw. Text that is not a number reads as 0 and
// makes unselected text invisible.
ConsoleMethod(GuiMLTextCtrl, setAlpha, void, 3, 3, "")
{
   object->setAlpha(float(std::atof(argv[2])));
}

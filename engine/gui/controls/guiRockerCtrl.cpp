/*
 * Turns pointer and navigation input into one of two script commands and draws the result. The
 * mouse handlers find the arrow under the pointer with hitArrow and edit its state byte;
 * onNavigationInput edits the same two bytes without a position. A release calls onAction, which
 * picks the command by looking for Pressed in those bytes, so the bit has to stay set until that
 * call returns. onRender reads the bytes through getArrowLook, and a focus change puts both back
 * to Enabled.
 */
#include "gui/controls/guiRockerCtrl.h"

#include "audio/fmodEventManager.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiBlitTables.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/langTable.h"

#include <cstdio>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiRockerCtrl);

namespace {
// Phase bits that onNavigationInput reads from the event's modifier field.
constexpr std::uint16_t kPress = 0x100;
constexpr std::uint16_t kRelease = 0x400;
const ColorI kWhite(255, 255, 255, 255);
} // namespace

GuiRockerCtrl::GuiRockerCtrl()
   : mBitmapName(StringTable::empty()), mText(StringTable::insert("RockerSwitch")), mTextID(StringTable::empty()),
     mArrowName(StringTable::empty()), mArrowHighlightName(StringTable::empty()),
     mArrowDepressedName(StringTable::empty()), mArrowLeftCommand(StringTable::empty()),
     mArrowRightCommand(StringTable::empty())
{
   mActive = true;
}

void GuiRockerCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("Misc");
   // Image fields go through a setter because the texture has to follow the name; the plain fields
   // below are just read at the next use.
   addProtectedField<GuiRockerCtrl>("bitmap", TypeFilename, FieldOf(GuiRockerCtrl, mBitmapName), &setBitmapField);
   addField("text", TypeCaseString, FieldOf(GuiRockerCtrl, mText));
   addField("textID", TypeString, FieldOf(GuiRockerCtrl, mTextID));
   addEnumField("flip", FieldOf(GuiRockerCtrl, mFlip), GuiBlit::flipTable());
   addEnumField("effect", FieldOf(GuiRockerCtrl, mEffect), GuiBlit::effectTable());
   addEnumField("blend", FieldOf(GuiRockerCtrl, mBlend), GuiBlit::blendTable());
   addEnumField("srcFactor", FieldOf(GuiRockerCtrl, mSrcFactor), GuiBlit::factorTable());
   addEnumField("dstFactor", FieldOf(GuiRockerCtrl, mDstFactor), GuiBlit::factorTable());
   endGroup("Misc");
   addGroup("SwitchLayout");
   addProtectedField<GuiRockerCtrl>("arrowbitmap", TypeFilename, FieldOf(GuiRockerCtrl, mArrowName), &setArrowField);
   addProtectedField<GuiRockerCtrl>("arrowHighlight", TypeFilename, FieldOf(GuiRockerCtrl, mArrowHighlightName),
                                    &setHighlightField);
   addProtectedField<GuiRockerCtrl>("arrowDepressed", TypeFilename, FieldOf(GuiRockerCtrl, mArrowDepressedName),
                                    &setDepressedField);
   addField("arrowLeftPad", TypePoint2F, FieldOf(GuiRockerCtrl, mArrowLeftPad));
   addField("arrowLeftCommand", TypeString, FieldOf(GuiRockerCtrl, mArrowLeftCommand));
   addField("arrowRightPad", TypePoint2F, FieldOf(GuiRockerCtrl, mArrowRightPad));
   addField("arrowRightCommand", TypeString, FieldOf(GuiRockerCtrl, mArrowRightCommand));
   addField("arrowextent", TypePoint2F, FieldOf(GuiRockerCtrl, mArrowExtent));
   addField("textoffset", TypePoint2F, FieldOf(GuiRockerCtrl, mTextOffset));
   addField("hideArrowsWhenUnFocussed", TypeBool, FieldOf(GuiRockerCtrl, mHideArrowsWhenUnFocussed));
   endGroup("SwitchLayout");
}

// Keeps a name and its texture in step. Null and "" both end as an empty interned string, so *name
// can be read without a null test, and an empty name releases the old texture.
void GuiRockerCtrl::setImage(StringTableEntry& name, TextureRef& texture, const char* data)
{
   name = StringTable::insert(data ? data : "");
   if (*name)
      texture.initByName(name, BitmapTexture, true);
   else
      texture.release();
   setUpdate();
}

// setImage has already stored the name when this returns false; the three setters below work
// alike.
bool GuiRockerCtrl::setBitmapField(GuiRockerCtrl* object, const char* data)
{
   object->setImage(object->mBitmapName, object->mTexture, data);
   return false;
}

bool GuiRockerCtrl::setArrowField(GuiRockerCtrl* object, const char* data)
{
   object->setImage(object->mArrowName, object->mArrowTexture, data);
   return false;
}

bool GuiRockerCtrl::setHighlightField(GuiRockerCtrl* object, const char* data)
{
   object->setImage(object->mArrowHighlightName, object->mArrowHighlight, data);
   return false;
}

bool GuiRockerCtrl::setDepressedField(GuiRockerCtrl* object, const char* data)
{
   object->setImage(object->mArrowDepressedName, object->mArrowDepressed, data);
   return false;
}

// Takes a point in local coordinates. The comparisons are strict, so the border itself misses:
// with a pad at x = 10 and an extent of 20, x = 11 hits while 10 and 30 do not. A zero extent
// can't be hit, and Left wins where the two areas overlap.
GuiRockerCtrl::Arrow GuiRockerCtrl::hitArrow(const Point2F& p) const
{
   auto inside = [&](const Point2F& pad) {
      return pad.x < p.x && p.x < pad.x + mArrowExtent.x && pad.y < p.y && p.y < pad.y + mArrowExtent.y;
   };
   if (inside(mArrowLeftPad))
      return Left;
   if (inside(mArrowRightPad))
      return Right;
   return None;
}

// Returns a pointer to one of this control's own texture members, so the result must not outlive
// the control. Hiding only sets the tint's alpha to 0; hitArrow ignores it, and a hidden arrow can
// still be hit.
GuiRockerCtrl::ArrowLook GuiRockerCtrl::getArrowLook(Arrow arrow) const
{
   const std::uint8_t state = getState(arrow);
   ArrowLook look{&mArrowTexture, ColorI(255, 255, 255, (mHideArrowsWhenUnFocussed && !mFocused) ? 0 : 255)};
   // Pressed is tested first because a pressed arrow normally has Hovered set as well.
   if (state & Pressed)
      look.texture = &mArrowDepressed;
   else if (state & Hovered)
      look.texture = &mArrowHighlight;
   return look;
}

// Resolves text in two steps: the console variable holds a number, and the number selects the
// language string. A variable holding "42" leads to getLanguageString(42). An unset or empty
// variable, or -1, leaves both members untouched; an id without a string still updates mTextID but
// keeps the old text.
void GuiRockerCtrl::applyTextID(const char* variableName)
{
   const char* value = Con::getVariable(variableName);
   const std::int32_t id = (value && *value) ? std::atoi(value) : -1;
   if (id == -1)
      return;
   mTextID = StringTable::insert(variableName);
   if (const char* text = getLanguageString(id))
      mText = StringTable::insert(text, true);
}

bool GuiRockerCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Looked up again at each wake, so the text follows the current variable and language table,
   // replacing what the text field held.
   if (*mTextID)
      applyTextID(mTextID);
   return true;
}

void GuiRockerCtrl::onSleep()
{
   Parent::onSleep();
}

void GuiRockerCtrl::setBounds(const Point2F& position, const Point2F& extent)
{
   // Both ratios need the old extent, so they are taken before Parent::setBounds. Going from 200
   // to 300 wide gives 1.5 and moves a pad from x = 10 to 15. An old size of zero gives 1, which
   // avoids the division and leaves the layout as authored.
   const float sx = mExtent.x > 0.0f ? extent.x / mExtent.x : 1.0f;
   const float sy = mExtent.y > 0.0f ? extent.y / mExtent.y : 1.0f;
   Parent::setBounds(position, extent);
   for (Point2F* p : {&mArrowLeftPad, &mArrowRightPad, &mArrowExtent, &mTextOffset}) {
      p->x *= sx;
      p->y *= sy;
   }
}

void GuiRockerCtrl::onInspectApplied()
{
   Parent::onInspectApplied();
   // Only a control with no size in either direction takes the bitmap's size; one non-zero side
   // counts as deliberate.
   if (mExtent.x == 0.0f && mExtent.y == 0.0f && mTexture)
      resizeTo(Point2F(float(mTexture->bitmapWidth), float(mTexture->bitmapHeight)));
}

void GuiRockerCtrl::resetArrowStates()
{
   mLeftState = Enabled;
   mRightState = Enabled;
   setUpdate();
}

// $ThisControl must be set before the command is evaluated, so that the script can tell which
// control sent it. Sixteen characters hold any 32-bit id with its sign and terminator.
void GuiRockerCtrl::runCommand(StringTableEntry command)
{
   char id[16];
   std::snprintf(id, sizeof id, "%d", std::int32_t(getId()));
   Con::setVariable("$ThisControl", id);
   Con::evaluate(command, false);
}

void GuiRockerCtrl::onAction()
{
   if (!mActive)
      return;
   StringTableEntry command;
   // Left is tested first, so callers that mean the right arrow need the left one's Pressed bit
   // cleared. With neither pressed, nothing runs.
   if (mLeftState & Pressed)
      command = mArrowLeftCommand;
   else if (mRightState & Pressed)
      command = mArrowRightCommand;
   else
      return;
   // An arrow without a command falls back to the script method onAction, which gets no hint of
   // the side.
   if (*command)
      runCommand(command);
   else
      Con::callMethod(this, "onAction");
}

void GuiRockerCtrl::onMouseMove(const GuiEvent& event)
{
   Point2F p;
   globalToLocalCoord(p, event.mousePoint);
   const Arrow a = hitArrow(p);
   if (a == None) {
      // The complement is computed as an int, so it is narrowed back to a byte before the
      // assignment.
      mLeftState &= std::uint8_t(~Hovered);
      mRightState &= std::uint8_t(~Hovered);
   } else
      stateOf(a) |= Hovered;
   setUpdate();
}

void GuiRockerCtrl::onMouseDown(const GuiEvent& event)
{
   Point2F p;
   globalToLocalCoord(p, event.mousePoint);
   // A press counts only on an arrow already marked Hovered. Gaining focus clears that bit, so a
   // mouse move has to come between the two.
   if (const Arrow a = hitArrow(p); a != None && (stateOf(a) & Hovered))
      stateOf(a) |= Pressed;
   setUpdate();
}

void GuiRockerCtrl::onMouseDragged(const GuiEvent& event)
{
   Point2F p;
   globalToLocalCoord(p, event.mousePoint);
   const Arrow a = hitArrow(p);
   // Sliding off the arrows lifts Pressed but keeps Hovered, which lets the drag press the arrow
   // again when it comes back. A release outside then runs no command.
   if (a == None) {
      mLeftState &= std::uint8_t(~Pressed);
      mRightState &= std::uint8_t(~Pressed);
   } else if (stateOf(a) & Hovered)
      stateOf(a) |= Pressed;
   setUpdate();
}

void GuiRockerCtrl::onMouseUp(const GuiEvent& event)
{
   Point2F p;
   globalToLocalCoord(p, event.mousePoint);
   const Arrow a = hitArrow(p);
   if (a == None || !(stateOf(a) & Pressed))
      return;
   // Must come before Pressed is cleared, since onAction finds its command through that bit.
   onAction();
   stateOf(a) &= std::uint8_t(~Pressed);
   setUpdate();
}

void GuiRockerCtrl::onMouseEnter(const GuiEvent& event)
{
   if (gCanvas)
      gCanvas->changeFocus(this, false);
   Parent::onMouseEnter(event);
}

bool GuiRockerCtrl::onNavigationInput(const GuiEvent& event)
{
   const std::uint16_t phase = event.modifier;
   auto press = [&](std::uint8_t& mine, std::uint8_t& other) {
      // The opposite arrow is cleared first, so onAction can't pick it by mistake. On release the
      // command runs before the bits go; a release without an earlier press finds no Pressed bit
      // and does nothing.
      other &= std::uint8_t(~(Hovered | Pressed));
      if (phase & kPress)
         mine |= Hovered | Pressed;
      else if (phase & kRelease) {
         onAction();
         mine &= std::uint8_t(~(Hovered | Pressed));
      }
      setUpdate();
   };
   // Code 1025 works the right arrow and 1027 the left. Code 1028 skips the arrows and runs the
   // control's own command, only when the phase is exactly the release value. The event goes on to
   // the parent in each case.
   if (event.navigationCode == 1025)
      press(mRightState, mLeftState);
   else if (event.navigationCode == 1027)
      press(mLeftState, mRightState);
   else if (event.navigationCode == 1028 && phase == kRelease && *mCommand)
      runCommand(mCommand);
   return Parent::onNavigationInput(event);
}

void GuiRockerCtrl::onGotFocus(bool notify)
{
   if (!notify && mActive && mProfile && *mProfile->mSoundButtonOver)
      gFMODEventManager.playEvent(mProfile->mSoundButtonOver);
   mFocused = true;
   mHasFocus = true;
   // States are reset before the script callback, so the script sees both arrows idle.
   resetArrowStates();
   Con::callMethod(this, "onGotFocus", {""});
}

void GuiRockerCtrl::onLostFocus()
{
   mFocused = false;
   mHasFocus = false;
   // Drops a press in progress: a release that arrives after the focus is gone finds no Pressed
   // bit and runs nothing.
   resetArrowStates();
   Con::callMethod(this, "onLostFocus", {""});
}

void GuiRockerCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   const float w = mExtent.x, h = mExtent.y;
   // Without a background only a white rectangle and the children are drawn, neither arrows nor
   // text.
   if (!mTexture) {
      GSurface::drawRect(RectF(offset, mExtent), kWhite);
      renderChildControls(offset, updateRect);
      return;
   }
   auto blit = [&](const TextureRef& texture, const RectF& dst, std::int32_t flip, const ColorI& tint) {
      if (!texture)
         return;
      const RectF src(0, 0, float(texture->bitmapWidth), float(texture->bitmapHeight));
      GSurface::drawBitmapMasked(texture, dst, src, flip, 0.0f, mEffect, mBlend, mSrcFactor, mDstFactor, &tint);
   };
   blit(mTexture, RectF(offset, mExtent), mFlip, kWhite);
   // The normal arrow image decides whether arrows are drawn at all. One image serves both sides,
   // mirrored for the right. If the highlight or depressed image is not loaded, blit skips that
   // arrow while it is in that state.
   if (mArrowTexture) {
      const ArrowLook left = getArrowLook(Left), right = getArrowLook(Right);
      blit(*left.texture, RectF(offset + mArrowLeftPad, mArrowExtent), GSurface::kFlipNone, left.tint);
      blit(*right.texture, RectF(offset + mArrowRightPad, mArrowExtent), GSurface::kFlipX, right.tint);
   } else {
      GSurface::drawRect(RectF(offset.x, offset.y, w * 0.25f, h * 0.25f), kWhite);
   }
   if (mProfile) {
      const GFont* font = mProfile->getFont();
      const float fontHeight = font ? float(font->getHeight()) : 0.0f;
      const float tw = mProfile->getTextWidth(mText);
      // Centres the text, then shifts it: a width of 200, a text width of 60 and an offset of 5
      // give 100 - 30 + 5 = 75 from the left edge. A missing font counts as height 0.
      const float x = offset.x + w * 0.5f - tw * 0.5f + mTextOffset.x;
      const float y = offset.y + h * 0.5f - fontHeight * 0.5f + mTextOffset.y;
      const ColorI color = mFocused ? mProfile->mFontColors[1] : mProfile->mFontColors[0];
      drawAlignedText(x, y, tw, fontHeight, mText, GuiControlProfile::CenterJustify, &color);
   }
   renderChildControls(offset, updateRect);
}

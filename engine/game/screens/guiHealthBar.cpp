/*
 * Draws one character's hit points as a slanted meter with a number, status icons and a short
 * pulse, and answers the mouse over it. Each frame onPreRender reads the hit points into
 * mTargetHealth and updates mShownHealth; renderMeter, called from onRender, takes the fill, its
 * colour and the number from mShownHealth, so the pre-render has to come first. meterLength serves
 * both the drawing and containsPoint, so the hit area follows the drawn length. setBounds rescales
 * the meter and icon measures with the control.
 */
#include "game/screens/guiHealthBar.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "game/player/player.h"
#include "game/screens/screenClock.h"
#include "gui/core/guiTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

IMPLEMENT_CONOBJECT(GuiHealthBar);

namespace {

// A maximum of 100000 gives a ratio of 1 in meterLength and so the full length; a larger one gives
// a ratio above 1, which is not clamped.
const float kLogOfLongest = std::log(100000.0f);

// The blocking pulse's size and brightness per step 1..5.
constexpr float kPulse[] = {0.25f, 0.5f, 1.0f, 0.5f, 0.25f};

std::uint8_t blendChannel(std::uint8_t a, std::uint8_t b, float t)
{
   // Adding 0.5 before the floor rounds to the nearest value: 0 to 255 at t = 0.5 gives 127.5,
   // stored as 128. t has to lie in 0..1, or the result may not fit the byte.
   return std::uint8_t(std::floor(float(a) * (1.0f - t) + float(b) * t + 0.5f));
}

ColorI blendColor(const ColorI& a, const ColorI& b, float t)
{
   return ColorI(blendChannel(a.red, b.red, t), blendChannel(a.green, b.green, t), blendChannel(a.blue, b.blue, t),
                 blendChannel(a.alpha, b.alpha, t));
}

struct Corner {
   float x, y;
   ColorI color;
};

// The corners must run round the outline in order. Each carries its own colour, which lets
// renderMeter fade one side out.
void quad(const Corner (&c)[4])
{
   gfxBegin(kGfxQuads, kGfxFormatPC, 4);
   for (const Corner& k : c) {
      gfxVertex3f(k.x, k.y, 0.0f);
      gfxColor4ub(k.color.red, k.color.green, k.color.blue, k.color.alpha);
   }
   gfxEnd();
}

// The slanted strip from (x, y), h high and len long, in one colour.
void parallelogram(float x, float y, float h, float len, const ColorI& c)
{
   // The top edge is shifted right by h, so both ends lean at 45 degrees. With x 10, h 16 and len
   // 100 the bottom edge runs from 10 to 110 and the top from 26 to 126.
   quad({{x + h, y, c}, {x, y + h, c}, {x + len, y + h, c}, {x + h + len, y, c}});
}

// The hit points as the label writes them.
void labelText(char (&out)[16], float hitPoints)
{
   // The cast drops the fraction, so 41.9 reads 41. Sixteen bytes hold the longest 32-bit value,
   // 11 characters with its sign, and the terminator.
   std::snprintf(out, sizeof out, "%d", std::int32_t(hitPoints));
}

} // namespace

// The setter receives only the object and the text, so the icon's index is built in as a template
// argument, one instance per field.
template <int I>
bool GuiHealthBar::setIconField(GuiHealthBar* bar, const char* data)
{
   bar->setIcon(I, data);
   return false;
}

template <int I>
void GuiHealthBar::addIconField(const char* name)
{
   addProtectedField<GuiHealthBar>(name, TypeFilename, FieldOfElement(GuiHealthBar, mIconNames, I), &setIconField<I>);
}

void GuiHealthBar::initPersistFields()
{
   Parent::initPersistFields();
   addField("drawCentre", TypePoint2F, FieldOf(GuiHealthBar, mDrawCentre));
   addField("drawTextLabel", TypeBool, FieldOf(GuiHealthBar, mDrawTextLabel));
   addField("drawStatusIcons", TypeBool, FieldOf(GuiHealthBar, mDrawStatusIcons));
   addGroup("HealthMeter");
   addField("meterAdjustRate", TypeF32, FieldOf(GuiHealthBar, mMeterAdjustRate));
   addField("meterHeight", TypeF32, FieldOf(GuiHealthBar, mMeterHeight));
   addField("meterBorder", TypeF32, FieldOf(GuiHealthBar, mMeterBorder));
   addField("meterLengthMin", TypeF32, FieldOf(GuiHealthBar, mMeterLengthMin));
   addField("meterLengthExp", TypeF32, FieldOf(GuiHealthBar, mMeterLengthExp));
   addField("backgroundColor", TypeColorI, FieldOf(GuiHealthBar, mBackgroundColor));
   addField("borderColor", TypeColorI, FieldOf(GuiHealthBar, mBorderColor));
   addField("minHealthColor", TypeColorI, FieldOf(GuiHealthBar, mMinHealthColor));
   addField("medHealthColor", TypeColorI, FieldOf(GuiHealthBar, mMedHealthColor));
   addField("maxHealthColor", TypeColorI, FieldOf(GuiHealthBar, mMaxHealthColor));
   addField("addHealthColor", TypeColorI, FieldOf(GuiHealthBar, mAddHealthColor));
   addField("subHealthColor", TypeColorI, FieldOf(GuiHealthBar, mSubHealthColor));
   endGroup("HealthMeter");
   addGroup("StatusIcons");
   addField("statusIconSize", TypePoint2F, FieldOf(GuiHealthBar, mStatusIconSize));
   addField("statusIconSpacing", TypeF32, FieldOf(GuiHealthBar, mStatusIconSpacing));
   // These indices are fixed by renderMeter: buff type t uses 2t for a positive and 2t + 1 for a
   // negative amount, then 6, 7 and 8 are the afflictions. Renumbering here alone would show the
   // wrong pictures.
   addIconField<0>("posAttackIcon");
   addIconField<1>("negAttackIcon");
   addIconField<2>("posDefenseIcon");
   addIconField<3>("negDefenseIcon");
   addIconField<4>("posInitiativeIcon");
   addIconField<5>("negInitiativeIcon");
   addIconField<6>("stunnedIcon");
   addIconField<7>("bleedingIcon");
   addIconField<8>("mustardGassedIcon");
   endGroup("StatusIcons");
}

// The index is not checked, so callers must keep to the valid range. A null name is handled like
// an empty one.
void GuiHealthBar::setIcon(int i, const char* name)
{
   mIconNames[i] = StringTable::insert(name ? name : "");
   if (*mIconNames[i])
      mIcons[i].initByName(mIconNames[i], BitmapTexture, true);
   else
      mIcons[i].release();
   setUpdate();
}

void GuiHealthBar::setControlObject(const char* name)
{
   // Stays null without a name, so the assignment below also clears the binding. The health values
   // are kept, so the next pre-render treats a new character's differing hit points as a change,
   // not as a first reading.
   Player* character = nullptr;
   if (name)
      Sim::findObject(name, character);
   mControlObject = character;
}

float GuiHealthBar::meterLength(std::int32_t maxHitPoints) const
{
   // A maximum of 1 or less has no length beyond the minimum (its logarithm is not above 0).
   const float ratio = maxHitPoints > 1 ? std::log(float(maxHitPoints)) / kLogOfLongest : 0.0f;
   // With an exponent of 1, a maximum of 1000 gives 3/5 = 0.6 of the way from the minimum to the
   // full length.
   float scale = std::pow(ratio, mMeterLengthExp);
   if (!std::isfinite(scale))
      scale = 0.0f; // a negative exponent at a maximum of 1
   // The room right of the start, less the height because the slanted top edge reaches that much
   // further. At width 400, start 0.5 and height 16 this is 184, so 0.6 with no minimum gives a
   // length of 110.4.
   const float full = (1.0f - mDrawCentre.x) * mExtent.x - mMeterHeight;
   return mMeterLengthMin + (full - mMeterLengthMin) * scale;
}

void GuiHealthBar::getCursor(GuiCursor*& cursor, bool& visible, const GuiEvent&)
{
   // The script's PlayGui names the cursor ("PlayGui.setAttackCursor();").
   cursor = nullptr;
   // Without PlayGui, its method or a returned name, the cursor stays null while visible remains
   // true.
   visible = true;
   SimObject* view = Sim::findObjectByName(StringTable::insert("PlayGui"));
   if (!view || !view->hasMethod("setAttackCursor"))
      return;
   const char* name = Con::callMethod(view, "setAttackCursor");
   if (name && *name)
      Sim::findObject(name, cursor);
}

void GuiHealthBar::setBounds(const Point2F& position, const Point2F& extent)
{
   // Saved before the parent call replaces mExtent; the ratios then use the extent really set, not
   // the one asked for.
   const Point2F old = mExtent;
   Parent::setBounds(position, extent);
   // An old size of zero gives a ratio of 1 instead of a division by zero. Going from 200 by 50 to
   // 400 by 50 doubles the border, minimum length, icon width and spacing and leaves both heights
   // alone.
   const float rx = old.x != 0.0f ? mExtent.x / old.x : 1.0f;
   const float ry = old.y != 0.0f ? mExtent.y / old.y : 1.0f;
   mMeterHeight *= ry;
   mMeterBorder *= rx;
   mMeterLengthMin *= rx;
   mStatusIconSize.x *= rx;
   mStatusIconSize.y *= ry;
   mStatusIconSpacing *= rx;
}

void GuiHealthBar::onPreRender()
{
   Player* character = mControlObject;
   if (!character)
      return;
   const std::uint32_t now = ScreenClock::shared().gameTimeMs();
   // Unsigned subtraction stays right when the millisecond clock wraps round.
   const std::uint32_t dt = now - mLastTimeMs;
   mLastTimeMs = now;
   const float hitPoints = float(character->getHitPoints());
   // The first reading is shown directly, so the meter does not start out from 0.
   if (mFirstUpdate) {
      mFirstUpdate = false;
      mTargetHealth = mShownHealth = hitPoints;
   }
   else if (hitPoints != mTargetHealth) {
      // mMeterAdjustRate is a length of time in milliseconds. A change only starts the countdown
      // here; mShownHealth keeps its old value until the next pre-render.
      mAdjustTimeLeft = mMeterAdjustRate;
      mTargetHealth = hitPoints;
   }
   else if (!(mMeterAdjustRate > 0.0f)) {
      // No settling time: the shown value follows at once (the blend would divide by zero).
      mAdjustTimeLeft = 0.0f;
      mShownHealth = mTargetHealth;
   }
   else {
      mAdjustTimeLeft = std::max(0.0f, mAdjustTimeLeft - float(dt));
      mShownHealth = mTargetHealth - (1.0f - mAdjustTimeLeft / mMeterAdjustRate) * (mTargetHealth - mShownHealth);
   }
   setUpdate();
}

void GuiHealthBar::renderMeter(const Point2F& offset, std::int32_t maxHitPoints)
{
   Player* character = mControlObject;
   const float w = mExtent.x, hgt = mExtent.y;
   const float h = mMeterHeight, b = mMeterBorder;
   const float len = meterLength(maxHitPoints);
   const float x0 = offset.x + mDrawCentre.x * w, y0 = offset.y + mDrawCentre.y * hgt;

   gfxPushState();
   gfxSetBlendMode(GSurface::kDeviceAlpha);
   gfxSetTextureMode(2);
   // The outer corners use the border colour at alpha 0, so the strip left of the start, one meter
   // height wide, fades away.
   ColorI faded = mBorderColor;
   faded.alpha = 0;
   quad({{x0, y0, mBorderColor}, {x0, y0 + h, mBorderColor}, {x0 - h, y0 + h, faded}, {x0 - h, y0, faded}});
   // The outline is a solid shape, upright on the left and slanted on the right. The background
   // and fill are painted over it, so it has to come first.
   quad({{x0, y0, mBorderColor}, {x0, y0 + h, mBorderColor}, {x0 + len, y0 + h, mBorderColor},
         {x0 + len + h, y0, mBorderColor}});
   const float x1 = x0 + b, y1 = y0 + b, inner = len - 2.0f * b, innerH = h - 2.0f * b;
   parallelogram(x1, y1, innerH, inner, mBackgroundColor);
   // Clamped: hit points above a lowered maximum would overrun the outline and wrap the colour.
   const float f = std::clamp(mShownHealth / float(maxHitPoints), 0.0f, 1.0f);
   // Two blends meet at half health. With the default colours, f = 0.25 lies midway between red
   // and yellow (255, 128, 0) and f = 0.75 midway between yellow and green (128, 255, 0).
   const ColorI fill = f <= 0.5f ? blendColor(mMinHealthColor, mMedHealthColor, 2.0f * f)
                                 : blendColor(mMedHealthColor, mMaxHealthColor, 2.0f * (f - 0.5f));
   parallelogram(x1, y1, innerH, f * inner, fill);

   if (mDrawTextLabel && mProfile) {
      char text[16];
      labelText(text, mShownHealth);
      // The number goes in the space left of the meter's start, moved in by at least 2 units and
      // by more for a thick font outline.
      drawProfileText(offset.x + 2.0f * std::max(1.0f, mProfile->mFontOutline), offset.y, mDrawCentre.x * w, hgt, text);
   }

   if (mDrawStatusIcons) {
      RectF rect(Point2F(x0, y0 - 0.75f * mStatusIconSize.y), mStatusIconSize);
      // rect moves on only after an icon is drawn, so absent states leave no gap. An icon with no
      // texture shows as a white box.
      const auto icon = [&](int i) {
         if (mIcons[i]) {
            GSurface::clearBitmapTint();
            GSurface::drawBitmapStretch(mIcons[i], rect);
         }
         else
            GSurface::fillRect(rect, ColorI(255, 255, 255, 255));
         rect.point.x += mStatusIconSize.x + mStatusIconSpacing;
      };
      // Type 1 with an amount of -3 draws icon 3; an amount of 0 draws nothing.
      for (std::int32_t type = 0; type < 3; ++type) {
         const std::int32_t amount = character->getActiveBuff(type);
         if (amount > 0)
            icon(2 * type);
         else if (amount < 0)
            icon(2 * type + 1);
      }
      if (character->isStunned())
         icon(6);
      if (character->numBleedEffects != 0)
         icon(7);
      if (character->numMustardGasEffects != 0)
         icon(8);
   }

   if (mPulseStep >= 1 && mPulseStep <= 5) {
      // s sets both opacity and overhang: at 0.5 the shape reaches 1 unit past the sides and half
      // a unit above and below.
      const float s = kPulse[mPulseStep - 1];
      const ColorI white(255, 255, 255, std::uint8_t(s * 255.0f));
      gfxSetBlendMode(GSurface::kDeviceAdditive);
      gfxSetTextureMode(2);
      quad({{x0 - 2.0f * s, y0 - s, white}, {x0 - 2.0f * s, y0 + h + s, white}, {x0 + len + 2.0f * s, y0 + h + s, white},
            {x0 + len + h + 2.0f * s, y0 - s, white}});
      mPulseStep = (mPulseStep + 1) % 5;
   }
   gfxPopState();
}

void GuiHealthBar::onRender(const Point2F& offset, const RectF& updateRect)
{
   Player* character = mControlObject;
   if (character && character->getHitPoints() < 1)
      return;
   // With no character, or one protected by script, only the children are drawn.
   if (character && !character->mProtectedByScript) {
      const std::int32_t maxHitPoints = character->getMaxHitPoints();
      // No meter for a maximum below 1: the fraction would divide by zero or flip its sign.
      if (maxHitPoints >= 1)
         renderMeter(offset, maxHitPoints);
   }
   renderChildControls(offset, updateRect);
}

bool GuiHealthBar::containsPoint(const Point2F& point) const
{
   const float dx = point.x - mPosition.x;
   if (dx < 0.0f || point.y < mPosition.y || point.y >= mPosition.y + mExtent.y)
      return false;
   const Player* character = mControlObject;
   const std::int32_t hitPoints = character ? character->getHitPoints() : 0;
   float label = 0.0f;
   if (mDrawTextLabel && mProfile && mProfile->getFont()) {
      char text[16];
      labelText(text, float(hitPoints));
      label = float(mProfile->getFont()->getTextWidth(text));
   }
   const float len = meterLength(character ? character->getMaxHitPoints() : 0);
   // The right limit comes from the meter and label, not from mExtent.x. With a width of 400,
   // start 0.5, length 110 and label 30, points less than 340 from the left edge count.
   return dx < mDrawCentre.x * mExtent.x + len + label;
}

// The check lets a bar whose script defines no such handler ignore the event.
void GuiHealthBar::raise(const char* callback)
{
   if (hasMethod(callback))
      Con::callMethod(this, callback);
}

void GuiHealthBar::onMouseUp(const GuiEvent&)
{
   raise("onMouseUp");
}

void GuiHealthBar::onMouseEnter(const GuiEvent&)
{
   raise("onMouseEnter");
}

void GuiHealthBar::onMouseLeave(const GuiEvent&)
{
   raise("onMouseLeave");
}

ConsoleMethod(GuiHealthBar, setControlObject, void, 3, 3, "(object)")
{
   object->setControlObject(argv[2]);
}

// Calling this during a pulse starts it again from the first step.
ConsoleMethod(GuiHealthBar, startBlockingPulse, void, 2, 2, "()")
{
   object->startBlockingPulse();
}

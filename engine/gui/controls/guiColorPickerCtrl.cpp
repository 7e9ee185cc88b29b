/*
 * Draws a colour picture from gradient quads and finds the chosen colour by reading the rendered
 * pixel, not by computing it. Mouse handlers and script calls only move the selector and raise
 * mPositionChanged; the next onRender draws the picture, reads the pixel under the selector into
 * mPickColor and tells the script. Drawing must therefore come before reading, and the selector
 * lines leave a gap so that they don't colour the pixel. Pallet mode has no pick and works with
 * mBaseColor alone.
 */
#include "gui/controls/guiColorPickerCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiCanvas.h"

#include <cstdio>
#include <cstdlib>

IMPLEMENT_CONOBJECT(GuiColorPickerCtrl);

namespace {

const EnumTable::Value kModeValues[] = {
   {GuiColorPickerCtrl::Pallet, "Pallet"},
   {GuiColorPickerCtrl::HorizColor, "HorizColor"},
   {GuiColorPickerCtrl::VertColor, "VertColor"},
   {GuiColorPickerCtrl::HorizBrightnessColor, "HorizBrightnessColor"},
   {GuiColorPickerCtrl::VertBrightnessColor, "VertBrightnessColor"},
   {GuiColorPickerCtrl::BlendColor, "BlendColor"},
   {GuiColorPickerCtrl::HorizAlpha, "HorizAlpha"},
   {GuiColorPickerCtrl::VertAlpha, "VertAlpha"},
   {GuiColorPickerCtrl::Dropper, "Dropper"},
   {GuiColorPickerCtrl::VertSaturation, "VertSaturation"},
   {GuiColorPickerCtrl::VertValue, "VertValue"},
   {GuiColorPickerCtrl::HorizSaturation, "HorizSaturation"},
   {GuiColorPickerCtrl::HorizValue, "HorizValue"},
   {GuiColorPickerCtrl::VertTwoColor, "VertTwoColor"},
   {GuiColorPickerCtrl::HorizTwoColor, "HorizTwoColor"},
   {GuiColorPickerCtrl::VertBlendHSV, "VertBlendHSV"},
   {GuiColorPickerCtrl::HorizBlendHSV, "HorizBlendHSV"},
};
const EnumTable kModeTable(kModeValues);

constexpr ColorI kRed(255, 0, 0, 255), kMagenta(255, 0, 255, 255), kBlue(0, 0, 255, 255), kCyan(0, 255, 255, 255),
   kGreen(0, 255, 0, 255), kYellow(255, 255, 0, 255), kWhiteI(255, 255, 255, 255), kBlackI(0, 0, 0, 255);
// Eight entries make seven bands, the last one plain red. The inverted table has only seven
// entries, so the count passed to drawRangeBox must change with the table.
const ColorI kRainbow[] = {kRed, kMagenta, kBlue, kCyan, kGreen, kYellow, kRed, kRed};
const ColorI kRainbowInverted[] = {kRed, kYellow, kGreen, kCyan, kBlue, kMagenta, kRed};
// Both brightness tables hold ten entries, so one count serves either direction.
const ColorI kBrightness[] = {kWhiteI, kWhiteI, kRed, kMagenta, kBlue, kCyan, kGreen, kYellow, kRed, kRed};
const ColorI kBrightnessInverted[] = {kBlackI, kRed, kRed, kYellow, kGreen, kCyan, kBlue, kMagenta, kRed, kWhiteI};
// kClear has zero alpha, so a blend from it to kBlack darkens a picture already drawn instead of
// replacing it.
const ColorF kWhite(1, 1, 1, 1), kBlack(0, 0, 0, 1), kClear(0, 0, 0, 0);
const ColorI kSelector(255, 255, 255, 191);

// Low 8 bits of the integer part: products above 1 wrap, as the picture always drew them.
std::uint8_t wrapByte(float v)
{
   // Goes through a signed 64-bit integer because converting a negative float straight to unsigned
   // is undefined. 382.5 becomes 382 and then 126; -1 becomes 255.
   return std::uint8_t(std::uint32_t(std::int64_t(v)) & 0xFF);
}

void quadVertex(float x, float y, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
   gfxVertex3f(x, y, GSurface::get2DDepth());
   gfxColor4ub(r, g, b, a);
}

// The count is in vertices, four for each quad, and must match what is sent before the caller's
// gfxEnd.
void beginQuads(std::int32_t count)
{
   gfxSetBlendMode(GSurface::kDeviceAlpha);
   gfxSetTextureMode(2);
   gfxBegin(kGfxQuads, kGfxFormatPC, count);
}

} // namespace

GuiColorPickerCtrl::GuiColorPickerCtrl()
{
   // A starting size, and an active state without which the mouse handlers below ignore presses
   // and moves.
   mExtent = Point2F(140.0f, 30.0f);
   mActive = true;
}

void GuiColorPickerCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addGroup("ColorPicker");
   addField("BaseColor", TypeColorF, FieldOf(GuiColorPickerCtrl, mBaseColor));
   // A value written here lasts until the next read-back replaces it; calculateSelectorPosition
   // can first turn it into a selector position.
   addField("PickColor", TypeColorF, FieldOf(GuiColorPickerCtrl, mPickColor));
   addField("SelectorGap", TypeS32, FieldOf(GuiColorPickerCtrl, mSelectorGap));
   addEnumField("DisplayMode", FieldOf(GuiColorPickerCtrl, mDisplayMode), kModeTable);
   addField("ColorScale", TypeF32, FieldOf(GuiColorPickerCtrl, mColorScale));
   addField("ColorValue", TypeF32, FieldOf(GuiColorPickerCtrl, mColorValue));
   addField("ColorAlpha", TypeF32, FieldOf(GuiColorPickerCtrl, mColorAlpha));
   addField("ColorSaturation", TypeF32, FieldOf(GuiColorPickerCtrl, mColorSaturation));
   addField("ActionOnMove", TypeBool, FieldOf(GuiColorPickerCtrl, mActionOnMove));
   addField("Invert", TypeBool, FieldOf(GuiColorPickerCtrl, mInvert));
   endGroup("ColorPicker");
}

// Corners run clockwise from the top left, and the colours between them are interpolated. Edges
// are cut to whole pixels. mColorScale acts on red, green and blue and mColorAlpha on alpha, both
// wrapping: red 1.0 at scale 1.5 is 382, drawn as 126.
void GuiColorPickerCtrl::drawBlendBox(const RectF& rect, const ColorF& c1, const ColorF& c2, const ColorF& c3,
                                      const ColorF& c4) const
{
   const float x = float(std::int32_t(rect.point.x)), y = float(std::int32_t(rect.point.y));
   const float x1 = float(std::int32_t(rect.point.x + rect.extent.x));
   const float y1 = float(std::int32_t(rect.point.y + rect.extent.y));
   auto corner = [&](float px, float py, const ColorF& c) {
      quadVertex(px, py, wrapByte(c.red * mColorScale * 255.0f), wrapByte(c.green * mColorScale * 255.0f),
                 wrapByte(c.blue * mColorScale * 255.0f), wrapByte(c.alpha * mColorAlpha * 255.0f));
   };
   beginQuads(4);
   corner(x, y, c1);
   corner(x1, y, c2);
   corner(x1, y1, c3);
   corner(x, y1, c4);
   gfxEnd();
}

// Turns n table colours into n - 1 bands, each fading from one entry to the next. Fewer than two
// entries make no band and would divide by zero.
void GuiColorPickerCtrl::drawRangeBox(const RectF& rect, bool vertical, std::int32_t n, const ColorI* table,
                                      bool hsv) const
{
   if (n < 2)
      return;
   auto shade = [&](const ColorI& c) {
      // Keeps only the hue of the table colour and takes saturation and value from the fields, so
      // mColorScale has no effect here.
      if (hsv) {
         ColorHSV h = ColorF::rgbToHsv(c.toColorF());
         h.saturation = mColorSaturation;
         h.value = mColorValue;
         ColorI out = ColorF::hsvToRgb(h).toColorI();
         out.alpha = wrapByte(float(c.alpha) * mColorAlpha);
         return out;
      }
      return ColorI(wrapByte(float(c.red) * mColorScale), wrapByte(float(c.green) * mColorScale),
                    wrapByte(float(c.blue) * mColorScale), wrapByte(float(c.alpha) * mColorAlpha));
   };
   beginQuads(4 * (n - 1));
   if (!vertical) {
      const float y = rect.point.y, y1 = rect.point.y + rect.extent.y;
      // Each band starts at the whole pixel where the one before ended, so neighbours neither
      // overlap nor leave a gap: width 140 with 8 colours gives edges at 0, 20, 40 and so on.
      float l = float(std::int32_t(rect.point.x));
      for (std::int32_t i = 0; i < n - 1; ++i) {
         const float r = float(std::int32_t(l + rect.extent.x / float(n - 1)));
         const ColorI a = shade(table[i]), b = shade(table[i + 1]);
         quadVertex(l, y, a.red, a.green, a.blue, a.alpha);
         quadVertex(r, y, b.red, b.green, b.blue, b.alpha);
         quadVertex(r, y1, b.red, b.green, b.blue, b.alpha);
         quadVertex(l, y1, a.red, a.green, a.blue, a.alpha);
         l = r;
      }
   } else {
      const float x = rect.point.x, x1 = rect.point.x + rect.extent.x;
      const float band = rect.extent.y / float(n - 1);
      for (std::int32_t i = 0; i < n - 1; ++i) {
         // Vertical bands are placed from the index and keep their fractions, unlike the
         // horizontal ones.
         const float t = rect.point.y + band * float(i), b0 = t + band;
         const ColorI a = shade(table[i]), b = shade(table[i + 1]);
         quadVertex(x, t, a.red, a.green, a.blue, a.alpha);
         quadVertex(x1, t, a.red, a.green, a.blue, a.alpha);
         quadVertex(x1, b0, b.red, b.green, b.blue, b.alpha);
         quadVertex(x, b0, b.red, b.green, b.blue, b.alpha);
      }
   }
   gfxEnd();
}

// Draws one line through the selector in two halves that stop short of it, because readBack
// samples that very pixel in the same frame. With the box at x 0, width 140, selector x 50 and gap
// 1, the halves run from 0 to 49 and from 51 to 140. Only the low 16 bits of the gap count.
void GuiColorPickerCtrl::drawSelector(const RectF& rect, SelectorKind kind) const
{
   const std::int32_t px = std::int32_t(rect.point.x + mSelectorPos.x);
   const std::int32_t py = std::int32_t(rect.point.y + mSelectorPos.y);
   const std::int32_t g = std::int32_t(std::uint32_t(mSelectorGap) & 0xFFFF);
   const std::int32_t rx = std::int32_t(rect.point.x), ry = std::int32_t(rect.point.y);
   const std::int32_t rw = std::int32_t(rect.extent.x), rh = std::int32_t(rect.extent.y);
   if (kind == SelectorHorizontal) {
      if (px != rx) {
         GSurface::drawLine(rx, py, px - g, py, kSelector);
         GSurface::drawLine(std::int32_t(rect.point.x + mSelectorPos.x + float(g)), py, rx + rw, py, kSelector);
      }
   } else {
      if (py != ry + 1)
         GSurface::drawLine(px, ry, px, py - g - 1, kSelector);
      if (py != ry + rh)
         GSurface::drawLine(px, py + g, px, ry + rh, kSelector);
   }
}

// Paints the picture for the mode, then the selector lines on top. The two flags record which
// lines a mode wants; modes that pick along both axes set both.
void GuiColorPickerCtrl::renderColorBox(const RectF& rect)
{
   if (mProfile && mProfile->mBorder != 0)
      GSurface::drawRect(rect, mProfile->mBorderColor);
   const RectF& r = rect;
   const bool inv = mInvert;
   bool horizontalLine = false, verticalLine = false;
   switch (mDisplayMode) {
   case HorizColor:
      // The count follows the table: 8 for kRainbow, 7 for the inverted one, which has no eighth
      // entry to read.
      drawRangeBox(r, false, inv ? 7 : 8, inv ? kRainbowInverted : kRainbow, false);
      verticalLine = true;
      break;
   case VertColor:
      drawRangeBox(r, true, 7, inv ? kRainbowInverted : kRainbow, false);
      horizontalLine = true;
      break;
   case HorizBrightnessColor:
      drawRangeBox(r, false, 10, inv ? kBrightnessInverted : kBrightness, false);
      // Lays a fade to black over the colour bands, so it must come after them. The picture
      // darkens downwards, or upwards when inverted.
      if (inv)
         drawBlendBox(RectF(r.point.x, r.point.y + 1, r.extent.x, r.extent.y - 2), kBlack, kBlack, kClear, kClear);
      else
         drawBlendBox(RectF(r.point.x, r.point.y + 1, r.extent.x, r.extent.y - 2), kClear, kClear, kBlack, kBlack);
      GSurface::drawRect(RectF(r.point.x, r.point.y + r.extent.y - 2, r.extent.x, 2), kBlackI);
      horizontalLine = verticalLine = true;
      break;
   case VertBrightnessColor:
      drawRangeBox(r, true, 10, inv ? kBrightnessInverted : kBrightness, false);
      // The same idea turned on its side: the bands run downwards and the fade darkens to the
      // right, or to the left when inverted.
      if (inv)
         drawBlendBox(r, kBlack, kClear, kClear, kBlack);
      else
         drawBlendBox(r, kClear, kBlack, kBlack, kClear);
      horizontalLine = verticalLine = true;
      break;
   case BlendColor:
      // White at the top left, mBaseColor at the top right and black along the bottom, the layout
      // calculateSelectorPosition relies on for saturation and value. Inverting turns the picture
      // by half a turn.
      if (inv)
         drawBlendBox(r, kBlack, kBlack, kWhite, mBaseColor);
      else
         drawBlendBox(r, kWhite, mBaseColor, kBlack, kBlack);
      horizontalLine = verticalLine = true;
      break;
   case HorizAlpha:
      drawBlendBox(r, kBlack, kWhite, kWhite, kBlack);
      verticalLine = true;
      break;
   // Fades between opaque black and white, so the pixel read back is a grey whose level tells the
   // position.
   case VertAlpha:
      if (inv)
         drawBlendBox(r, kWhite, kWhite, kBlack, kBlack);
      else
         drawBlendBox(r, kBlack, kBlack, kWhite, kWhite);
      horizontalLine = true;
      break;
   // Draws no picture, so the read-back picks up whatever was already rendered below the control.
   case Dropper:
      break;
   case VertSaturation:
      if (inv)
         drawBlendBox(r, mBaseColor, mBaseColor, kWhite, kWhite);
      else
         drawBlendBox(r, kWhite, kWhite, mBaseColor, mBaseColor);
      verticalLine = true;
      break;
   case VertValue:
      if (inv)
         drawBlendBox(r, mBaseColor, mBaseColor, kBlack, kBlack);
      else
         drawBlendBox(r, kBlack, kBlack, mBaseColor, mBaseColor);
      verticalLine = true;
      break;
   case HorizSaturation:
      if (inv)
         drawBlendBox(r, kWhite, mBaseColor, mBaseColor, kWhite);
      else
         drawBlendBox(r, mBaseColor, kWhite, kWhite, mBaseColor);
      horizontalLine = true;
      break;
   case HorizValue:
      if (inv)
         drawBlendBox(r, kBlack, mBaseColor, mBaseColor, kBlack);
      else
         drawBlendBox(r, mBaseColor, kBlack, kBlack, mBaseColor);
      horizontalLine = true;
      break;
   case VertTwoColor:
      if (inv)
         drawBlendBox(r, mBaseColor, mBaseColor, mPickColor, mPickColor);
      else
         drawBlendBox(r, mPickColor, mPickColor, mBaseColor, mBaseColor);
      verticalLine = true;
      break;
   case HorizTwoColor:
      if (inv)
         drawBlendBox(r, mPickColor, mBaseColor, mBaseColor, mPickColor);
      else
         drawBlendBox(r, mBaseColor, mPickColor, mPickColor, mBaseColor);
      horizontalLine = true;
      break;
   // The names mislead here: VertBlendHSV runs its rainbow from left to right and HorizBlendHSV
   // from top to bottom, the reverse of HorizColor and VertColor. The selector line follows the
   // actual direction.
   case VertBlendHSV:
      drawRangeBox(r, false, inv ? 7 : 8, inv ? kRainbowInverted : kRainbow, true);
      verticalLine = true;
      break;
   case HorizBlendHSV:
      drawRangeBox(r, true, 7, inv ? kRainbowInverted : kRainbow, true);
      horizontalLine = true;
      break;
   // Pallet has no case of its own and lands here with any unknown value, giving a flat box of
   // mBaseColor.
   default:
      GSurface::fillRect(r, mBaseColor.toColorI());
      break;
   }
   if (horizontalLine)
      drawSelector(r, SelectorHorizontal);
   if (verticalLine)
      drawSelector(r, SelectorVertical);
}

void GuiColorPickerCtrl::readBack(const Point2F& offset)
{
   // The selector's GUI point as a window pixel, then in the read-back's bottom-up rows.
   Point2F window;
   globalToScreenPoint(window, Point2F(mSelectorPos.x + offset.x, mSelectorPos.y + offset.y));
   // Rows are counted from the bottom in the read-back, so window row 0 at height 600 is row 599.
   const std::int32_t windowHeight = guiWindowSize().second;
   std::uint8_t pixel[4] = {0, 0, 0, 255};
   // A result other than 4 keeps the old mPickColor and skips both the script call and the action.
   if (gfxReadPixels(std::int32_t(window.x), windowHeight - std::int32_t(window.y) - 1, 1, 1, pixel) != 4)
      return;
   mPickColor = ColorF(float(pixel[0]) / 255.0f, float(pixel[1]) / 255.0f, float(pixel[2]) / 255.0f,
                       float(pixel[3]) / 255.0f);
   char r[32], g[32], b[32], a[32];
   std::snprintf(r, sizeof r, "%g", mPickColor.red);
   std::snprintf(g, sizeof g, "%g", mPickColor.green);
   std::snprintf(b, sizeof b, "%g", mPickColor.blue);
   std::snprintf(a, sizeof a, "%g", mPickColor.alpha);
   Con::callFunction("setColorInfo", {r, g, b, a});
   // Runs after mPickColor is stored, so an action script that asks for the value gets the new
   // colour.
   if (mActionOnMove)
      Parent::onAction();
}

// Picture, read-back and children have to keep this order: a child drawn earlier could cover the
// sampled pixel.
void GuiColorPickerCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   renderColorBox(RectF(offset, mExtent));
   if (mPositionChanged) {
      // Cleared before the read-back, since a script it calls may move the selector again;
      // clearing afterwards would lose that request. Pallet mode drops the request unread.
      mPositionChanged = false;
      if (mDisplayMode != Pallet)
         readBack(offset);
   }
   renderChildControls(offset, updateRect);
}

void GuiColorPickerCtrl::setSelectorPosition(const Point2F& p)
{
   if (p.x >= 0 && p.y >= 0 && p.x < mExtent.x && p.y < mExtent.y)
      mSelectorPos = p;
   else {
      // The upper limit is the last whole pixel inside: for extent 140x30, the point (200, -5)
      // becomes (139, 0). An axis that is already inside keeps its value.
      auto clampAxis = [](float v, float extent) { return v <= 0 ? 0.0f : (v >= extent ? extent - 1.0f : v); };
      mSelectorPos = Point2F(clampAxis(p.x, mExtent.x), clampAxis(p.y, mExtent.y));
   }
   mPositionChanged = true;
   setUpdate();
}

// Goes the other way from a pick, placing the selector where mPickColor should appear. Other modes
// than these two leave the selector alone and return white, yet still ask for a read-back.
ColorF GuiColorPickerCtrl::calculateSelectorPosition()
{
   ColorF out = kWhite;
   const ColorHSV hsv = ColorF::rgbToHsv(mPickColor);
   if (mDisplayMode == VertColor) {
      // kRainbow walks the hue circle backwards from red, hence 1 - hue: magenta, hue 5/6, lands a
      // sixth of the way down, where the first of six bands ends. The returned colour is the pure
      // hue.
      mSelectorPos = Point2F(mExtent.x * 0.5f, (1.0f - hsv.hue) * mExtent.y);
      out = ColorF::hsvToRgb(ColorHSV{hsv.hue, 1.0f, 1.0f, 1.0f});
   } else if (mDisplayMode == BlendColor) {
      // Saturation runs to the right and value upwards: 0.5 and 0.8 in a 140x30 box give (70, 6).
      mSelectorPos = Point2F(mExtent.x * hsv.saturation, (1.0f - hsv.value) * mExtent.y);
      out = ColorF::hsvToRgb(hsv);
   }
   mPositionChanged = true;
   setUpdate();
   return out;
}

// The text lives in a member buffer, so the pointer holds only until the next call on this control
// overwrites it.
const char* GuiColorPickerCtrl::getScriptValue()
{
   const ColorF& c = mDisplayMode == Pallet ? mBaseColor : mPickColor;
   std::snprintf(mValueText, sizeof mValueText, "%f %f %f %f", c.red, c.green, c.blue, c.alpha);
   return mValueText;
}

// Writes mBaseColor in each mode, although the getter returns mPickColor outside Pallet. Parts the
// text lacks keep their old value: "0.5" changes red alone, and text with no leading number
// changes nothing.
void GuiColorPickerCtrl::setScriptValue(const char* value)
{
   ColorF c = mBaseColor;
   if (value && std::sscanf(value, "%f %f %f %f", &c.red, &c.green, &c.blue, &c.alpha) >= 1)
      mBaseColor = c;
}

// Events carry global coordinates, while the selector is stored relative to the control's corner.
Point2F GuiColorPickerCtrl::localPoint(const GuiEvent& event) const
{
   Point2F local;
   const_cast<GuiColorPickerCtrl*>(this)->globalToLocalCoord(local, event.mousePoint);
   return local;
}

// Locks the mouse so that a drag leaving the control still reports here, which is where the
// clamping in setSelectorPosition matters. Dropper takes no press, as it follows plain movement
// instead.
void GuiColorPickerCtrl::onMouseDown(const GuiEvent& event)
{
   if (!mActive || mDisplayMode == Dropper)
      return;
   lockMouse();
   if (mProfile && mProfile->mCanKeyFocus)
      takeFirstResponder();
   if (mDisplayMode != Pallet)
      setSelectorPosition(localPoint(event));
   mMouseDown = true;
}

void GuiColorPickerCtrl::onMouseDragged(const GuiEvent& event)
{
   if (!mActive)
      return;
   if ((mMouseDown || mDisplayMode == Dropper) && mDisplayMode != Pallet)
      setSelectorPosition(localPoint(event));
   // Runs before the next frame's read-back, so the script still finds the earlier mPickColor.
   // With mActionOnMove set, readBack fires the action instead, once the colour is known.
   if (!mActionOnMove && *mAltCommand)
      Con::evaluate(mAltCommand, false);
}

void GuiColorPickerCtrl::onMouseMove(const GuiEvent& event)
{
   if (mActive && mDisplayMode == Dropper)
      setSelectorPosition(localPoint(event));
}

// The action needs a press that began on this control; Dropper, which never records one, runs the
// alt command instead. The unlock stands outside the test so that a control made inactive during a
// drag still gives the mouse back.
void GuiColorPickerCtrl::onMouseUp(const GuiEvent&)
{
   if (mActive) {
      if (mMouseDown && mDisplayMode != Dropper) {
         onAction();
         mMouseDown = false;
      } else if (mDisplayMode == Dropper && *mAltCommand)
         Con::evaluate(mAltCommand, false);
   }
   unlockMouse();
}

ConsoleMethod(GuiColorPickerCtrl, getSelectorPos, const char*, 2, 2, "")
{
   // Uses the console's return buffer because a local array would be gone once the script reads
   // the text.
   char* out = Con::getReturnBuffer(64);
   std::snprintf(out, 64, "%g %g", object->getSelectorPosition().x, object->getSelectorPosition().y);
   return out;
}

ConsoleMethod(GuiColorPickerCtrl, setSelectorPos, void, 3, 3, "")
{
   // Numbers missing from the argument stay 0, so "12" means (12, 0).
   Point2F p(0, 0);
   std::sscanf(argv[2], "%f %f", &p.x, &p.y);
   object->setSelectorPosition(p);
}

ConsoleMethod(GuiColorPickerCtrl, updateColor, void, 2, 2, "")
{
   // Only raises the flag; the colour changes when the control next renders.
   object->requestReadBack();
}

ConsoleMethod(GuiColorPickerCtrl, calculateSelectorPos, const char*, 2, 2, "")
{
   // Moves the selector as well as returning a colour, and the alpha in the text is always 1.0.
   const ColorF c = object->calculateSelectorPosition();
   char* out = Con::getReturnBuffer(96);
   std::snprintf(out, 96, "%g %g %g 1.0", c.red, c.green, c.blue);
   return out;
}

// Scales red, green and blue and leaves alpha as given. Fractions are dropped and results above
// 255 wrap: 200 times 1.5 is 300, returned as 44.
ConsoleFunction(ColorIScale, const char*, 3, 3, "")
{
   std::uint32_t c[4] = {0, 0, 0, 0};
   std::sscanf(argv[1], "%u %u %u %u", &c[0], &c[1], &c[2], &c[3]);
   const double factor = std::atof(argv[2]);
   for (int i = 0; i < 3; ++i)
      c[i] = std::uint32_t(std::int64_t(double(c[i]) * factor)) & 0xFF;
   char* out = Con::getReturnBuffer(64);
   std::snprintf(out, 64, "%d %d %d %d", int(c[0]), int(c[1]), int(c[2]), int(c[3]));
   return out;
}

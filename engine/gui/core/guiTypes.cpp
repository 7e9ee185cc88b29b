/*
 * Implements the style and cursor objects that scripts declare and controls share, and the console
 * type that links a control's field to a profile. A new profile starts from GuiDefaultProfile,
 * then scripts overwrite its fields. Fonts and bitmaps load when the reference count leaves zero
 * and go when it returns there, so the count must stay balanced between its users. Cursors have no
 * such count and load their image at the first draw. Both kinds of object file themselves into the
 * GUI data group when they are registered.
 */
#include "gui/core/guiTypes.h"

#include "console/console.h"
#include "console/consoleTypes.h"
#include "services/scriptNumbers.h"
#include "console/mathTypes.h"
#include "console/sim/simObjectTypes.h"
#include "core/refCountedObj.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/font/gFont.h"
#include "dgl/font/gSurface.h"
#include "gui/core/guiBlitTables.h"
#include "gui/core/guiControl.h"
#include "platformSDL/video.h"

#include <cmath>
#include <cstdio>
#include <cstring>

IMPLEMENT_CONOBJECT(GuiControlProfile);
IMPLEMENT_CONOBJECT(GuiCursor);

namespace {

const EnumTable::Value kFontStyles[] = {{0, "Regular"}, {1, "Bold"}, {2, "Italic"}, {3, "Bold Italic"}};
const EnumTable::Value kCharsets[] = {
    {0, "ANSI"},      {1, "SYMBOL"},   {2, "SHIFTJIS"},    {3, "HANGEUL"}, {4, "HANGUL"},
    {5, "GB2312"},    {6, "CHINESEBIG5"}, {7, "OEM"},      {8, "JOHAB"},   {9, "HEBREW"},
    {10, "ARABIC"},   {11, "GREEK"},   {12, "TURKISH"},    {13, "VIETNAMESE"}, {14, "THAI"},
    {15, "EASTEUROPE"}, {16, "RUSSIAN"}, {17, "MAC"},      {18, "BALTIC"}};
// Center is 2 and right is 1, in line with the Justify enum, so the numbers do not follow the
// order of the words.
const EnumTable::Value kJustify[] = {{0, "left"}, {2, "center"}, {1, "right"}};

const EnumTable kFontStyleTable(kFontStyles);
const EnumTable kCharsetTable(kCharsets);
const EnumTable kJustifyTable(kJustify);

bool hasText(const char* s)
{
   return s && *s;
}

} // namespace

GuiControlProfile* findGuiProfile(const char* name)
{
   // Null and empty names both count as no name. An object of another class under the same name
   // also gives null, through the dynamic_cast.
   if (!hasText(name))
      return nullptr;
   return dynamic_cast<GuiControlProfile*>(Sim::findObjectByName(StringTable::insert(name)));
}

//------------------------------------------------------------------------------ GuiControlProfile

GuiControlProfile::GuiControlProfile()
{
   // The lookup needs a running Sim. While GuiDefaultProfile itself is being constructed it is not
   // registered yet, so with no earlier one it keeps the member defaults. The copy is taken once:
   // later changes to the default do not reach profiles that already exist.
   if (Sim::isInitialized())
      if (GuiControlProfile* def = findGuiProfile("GuiDefaultProfile"))
         copyFromDefault(*def);
}

GuiControlProfile::~GuiControlProfile()
{
   releaseResources();
}

// Shadows, outlines, "fontScaled", "mouseOverSelected" and "canHaveFocus" stay at their
// construction values: each profile sets them itself.
void GuiControlProfile::copyFromDefault(const GuiControlProfile& from)
{
   mTabable = from.mTabable;
   mCanKeyFocus = from.mCanKeyFocus;
   mOpaque = from.mOpaque;
   mModal = from.mModal;
   mFillColor = from.mFillColor;
   mFillColorHL = from.mFillColorHL;
   mFillColorNA = from.mFillColorNA;
   mBorder = from.mBorder;
   mBorderThickness = from.mBorderThickness;
   mBorderColor = from.mBorderColor;
   mBorderColorHL = from.mBorderColorHL;
   mBorderColorNA = from.mBorderColorNA;
   mBevelColorHL = from.mBevelColorHL;
   mBevelColorLL = from.mBevelColorLL;
   mFontType = from.mFontType;
   mFontSize = from.mFontSize;
   mFontStyle = from.mFontStyle;
   mFontCharset = from.mFontCharset;
   for (std::uint32_t i = 0; i < kFontColorCount; ++i)
      mFontColors[i] = from.mFontColors[i];
   // Just the name is copied. The texture, font, rectangles and reference count belong to each
   // profile and are built by its own incRefCount.
   mBitmapName = from.mBitmapName;
   mTextOffset = from.mTextOffset;
   mSoundButtonDown = from.mSoundButtonDown;
   mSoundButtonOver = from.mSoundButtonOver;
   mSoundOnActivate = from.mSoundOnActivate;
   mJustify = from.mJustify;
   mAutoSizeWidth = from.mAutoSizeWidth;
   mAutoSizeHeight = from.mAutoSizeHeight;
   mReturnTab = from.mReturnTab;
   mNumbersOnly = from.mNumbersOnly;
   mCursorColor = from.mCursorColor;
   mProfileForChildren = from.mProfileForChildren;
}

void GuiControlProfile::initPersistFields()
{
   Parent::initPersistFields();
   addField("tab", TypeBool, FieldOf(GuiControlProfile, mTabable));
   addField("canKeyFocus", TypeBool, FieldOf(GuiControlProfile, mCanKeyFocus));
   addField("mouseOverSelected", TypeBool, FieldOf(GuiControlProfile, mMouseOverSelected));
   addField("canHaveFocus", TypeBool, FieldOf(GuiControlProfile, mCanHaveFocus));
   addField("modal", TypeBool, FieldOf(GuiControlProfile, mModal));
   addField("opaque", TypeBool, FieldOf(GuiControlProfile, mOpaque));
   addField("fillColor", TypeColorI, FieldOf(GuiControlProfile, mFillColor));
   addField("fillColorHL", TypeColorI, FieldOf(GuiControlProfile, mFillColorHL));
   addField("fillColorNA", TypeColorI, FieldOf(GuiControlProfile, mFillColorNA));
   addField("border", TypeS32, FieldOf(GuiControlProfile, mBorder));
   addField("borderThickness", TypeS32, FieldOf(GuiControlProfile, mBorderThickness));
   addField("borderColor", TypeColorI, FieldOf(GuiControlProfile, mBorderColor));
   addField("borderColorHL", TypeColorI, FieldOf(GuiControlProfile, mBorderColorHL));
   addField("borderColorNA", TypeColorI, FieldOf(GuiControlProfile, mBorderColorNA));
   addField("bevelColorHL", TypeColorI, FieldOf(GuiControlProfile, mBevelColorHL));
   addField("bevelColorLL", TypeColorI, FieldOf(GuiControlProfile, mBevelColorLL));
   addField("fontType", TypeString, FieldOf(GuiControlProfile, mFontType));
   addField("fontSize", TypeS32, FieldOf(GuiControlProfile, mFontSize));
   addEnumField("fontStyle", FieldOf(GuiControlProfile, mFontStyle), kFontStyleTable);
   addField("fontScaled", TypeBool, FieldOf(GuiControlProfile, mFontScaled));
   addField("fontDropShadow", TypePoint2F, FieldOf(GuiControlProfile, mFontDropShadow));
   addField("fontDropShadowColor", TypeColorI, FieldOf(GuiControlProfile, mFontDropShadowColor));
   addField("fontOutline", TypeF32, FieldOf(GuiControlProfile, mFontOutline));
   addField("fontOutlineColor", TypeColorI, FieldOf(GuiControlProfile, mFontOutlineColor));
   addEnumField("fontCharset", FieldOf(GuiControlProfile, mFontCharset), kCharsetTable);
   addField("fontColors", TypeColorI, FieldOf(GuiControlProfile, mFontColors));
   // These six names are aliases for the first elements of fontColors: setting fontColorHL and
   // setting fontColors[1] write the same colour. Elements 6 to 9 can be reached through the array
   // alone.
   addField("fontColor", TypeColorI, FieldOfElement(GuiControlProfile, mFontColors, 0));
   addField("fontColorHL", TypeColorI, FieldOfElement(GuiControlProfile, mFontColors, 1));
   addField("fontColorNA", TypeColorI, FieldOfElement(GuiControlProfile, mFontColors, 2));
   addField("fontColorSEL", TypeColorI, FieldOfElement(GuiControlProfile, mFontColors, 3));
   addField("fontColorLink", TypeColorI, FieldOfElement(GuiControlProfile, mFontColors, 4));
   addField("fontColorLinkHL", TypeColorI, FieldOfElement(GuiControlProfile, mFontColors, 5));
   addEnumField("justify", FieldOf(GuiControlProfile, mJustify), kJustifyTable);
   addField("textOffset", TypePoint2F, FieldOf(GuiControlProfile, mTextOffset));
   addField("autoSizeWidth", TypeBool, FieldOf(GuiControlProfile, mAutoSizeWidth));
   addField("autoSizeHeight", TypeBool, FieldOf(GuiControlProfile, mAutoSizeHeight));
   addField("returnTab", TypeBool, FieldOf(GuiControlProfile, mReturnTab));
   addField("numbersOnly", TypeBool, FieldOf(GuiControlProfile, mNumbersOnly));
   addField("cursorColor", TypeColorI, FieldOf(GuiControlProfile, mCursorColor));
   addField("bitmap", TypeFilename, FieldOf(GuiControlProfile, mBitmapName));
   addField("soundButtonDown", TypeString, FieldOf(GuiControlProfile, mSoundButtonDown));
   addField("soundButtonOver", TypeString, FieldOf(GuiControlProfile, mSoundButtonOver));
   addField("soundOnActivate", TypeString, FieldOf(GuiControlProfile, mSoundOnActivate));
   // Stored as a plain SimObject pointer, so a reader has to check that it really is a profile.
   addField("profileForChildren", TypeSimObjectPtr, FieldOf(GuiControlProfile, mProfileForChildren));
}

bool GuiControlProfile::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // A missing group is no error; the profile is then registered without being filed.
   if (SimGroup* data = Sim::getGuiDataGroup())
      data->addObject(this);
   return true;
}

void GuiControlProfile::onRemove()
{
   // GuiControl is told before the base class takes the object out, so that controls do not keep a
   // pointer to a profile about to go.
   GuiControl::forgetProfile(this);
   Parent::onRemove();
}

GuiControlProfile* GuiControlProfile::fallback()
{
   // Built on the first call and then shared. The font type is set again after construction
   // because the constructor may have copied one from GuiDefaultProfile.
   static GuiControlProfile* const sFallback = [] {
      auto* p = new GuiControlProfile;
      p->mFontType = StringTable::empty();
      return p;
   }();
   return sFallback;
}

void GuiControlProfile::loadFont()
{
   // Overwrites mFont without releasing it, so call this only while mFont is null. incRefCount
   // does so on the step from 0 to 1, and releaseResources has cleared the pointer before that.
   mFont = RefCountedObj::retain(GFont::create(mFontType, mFontSize, std::uint32_t(mFontStyle), mFontCacheDirectory));
   if (!mFont)
      Con::printError("Failed to load/create profile font (%s/%d)", mFontType, mFontSize);
}

void GuiControlProfile::incRefCount()
{
   // Only the step from 0 to 1 loads. A font or bitmap that fails here is not tried again until
   // the count has gone back to 0.
   if (mRefCount++ == 0) {
      mFontCacheDirectory = StringTable::insert(Con::getVariable("$GUI::fontCacheDirectory"));
      loadFont();
      if (hasText(mBitmapName)) {
         if (!mTexture.initByName(mBitmapName, BitmapTexture, false))
            Con::printError("Failed to load profile bitmap (%s)", mBitmapName);
      }
      // Has to follow the texture load, since the cutting reads the texture's pixels.
      if (mBorder == -1 || mBorder == -2)
         createBitmapArray();
   }
   // Runs on every call, so a change of resolution is picked up the next time a reference is
   // taken. The size is truncated: 15 at scale 1.5 gives 22.
   const std::int32_t scaledSize = std::int32_t(float(mFontSize) * Video::getResolutionScale());
   if (mFont && mFontScaled && mFont->getSize() != scaledSize) {
      GFont* scaled = RefCountedObj::retain(
          GFont::create(mFontType, scaledSize, std::uint32_t(mFontStyle), mFontCacheDirectory));
      if (scaled) {
         // The old font is released only once the new one exists, so a failed load leaves the text
         // drawable at its former size.
         RefCountedObj::release(mFont);
         mFont = scaled;
      } else
         Con::printError("Failed to load/create scaled profile font (%s/%d)", mFontType, scaledSize);
   }
}

void GuiControlProfile::decRefCount()
{
   // Surplus calls are ignored; a negative count would keep the next incRefCount from loading.
   if (mRefCount <= 0)
      return;
   if (--mRefCount == 0)
      releaseResources();
}

void GuiControlProfile::releaseResources()
{
   RefCountedObj::release(mFont);
   // Cleared so that the destructor, which also comes through here, does not release the same font
   // twice. The cut rectangles are kept: they are only coordinates.
   mFont = nullptr;
   mTexture.release();
}

std::int32_t GuiControlProfile::createBitmapArray()
{
   // Cut once; later calls return the stored count without reading the bitmap.
   if (!mBitmapArrayRects.empty())
      return std::int32_t(mBitmapArrayRects.size());
   const GBitmap* bitmap = mTexture.getBitmap();
   if (!bitmap)
      return 0;
   // The top-left pixel defines the separator colour for the whole image.
   ColorI separator;
   if (!bitmap->getPixel(0, 0, separator)) {
      Con::printError("Failed to create bitmap array from %s for profile %s - couldn't ascertain seperator color!",
                      mBitmapName, getName() ? getName() : "");
      return 0;
   }
   // The image as given: the texture's bitmap may be padded to a power of two.
   const std::uint32_t width = mTexture->bitmapWidth, height = mTexture->bitmapHeight;
   auto isSeparator = [&](std::uint32_t x, std::uint32_t y) {
      ColorI c;
      return bitmap->getPixel(x, y, c) && c == separator;
   };
   std::uint32_t y = 0;
   // Works band by band. Column 0 decides where a band of pieces begins and ends, so a separator
   // pixel there means the row is skipped. Example: 7 by 4 pixels, with row 0 and column 3 as
   // separators, gives (0, 1, 3, 3) and (4, 1, 3, 3).
   while (y < height) {
      if (isSeparator(0, y)) {
         ++y;
         continue;
      }
      for (std::uint32_t x = 0; x < width;) {
         if (isSeparator(x, y)) {
            ++x;
            continue;
         }
         // The width is measured along the band's top row and the height down the piece's own left
         // column, so pieces in one band may differ in height.
         const std::uint32_t x0 = x;
         while (x < width && !isSeparator(x, y))
            ++x;
         std::uint32_t y1 = y;
         while (y1 < height && !isSeparator(x0, y1))
            ++y1;
         mBitmapArrayRects.emplace_back(float(x0), float(y), float(x - x0), float(y1 - y));
      }
      // Moves past the band by the height of its first column; a taller piece further right does
      // not extend it.
      while (y < height && !isSeparator(0, y))
         ++y;
   }
   return std::int32_t(mBitmapArrayRects.size());
}

float GuiControlProfile::getScaledOutline() const
{
   if (mFontOutline == 0.0f)
      return 0.0f;
   // Keeps a thin outline visible at small scales: 1 at scale 0.5 stays 1, while 2 at scale 1.5
   // becomes 3.
   return std::fmax(1.0f, mFontOutline * Video::getResolutionScale());
}

float GuiControlProfile::getTextWidth(const char* text) const
{
   if (!mFont)
      return 0.0f;
   // The outline adds to both sides: text 40 wide with an outline of 3 measures 46.
   return float(mFont->getTextWidth(text)) + 2.0f * getScaledOutline();
}

//------------------------------------------------------------------------------ GuiCursor

GuiCursor::GuiCursor() = default;

void GuiCursor::initPersistFields()
{
   Parent::initPersistFields();
   addField("bitmapName", TypeFilename, FieldOf(GuiCursor, mBitmapName));
   addField("hotSpot", TypePoint2F, FieldOf(GuiCursor, mHotSpot));
   addField("renderOffset", TypePoint2F, FieldOf(GuiCursor, mRenderOffset));
   addEnumField("flip", FieldOf(GuiCursor, mFlip), GuiBlit::flipTable());
   addField("color", TypeColorI, FieldOf(GuiCursor, mColor));
   addEnumField("blend", FieldOf(GuiCursor, mBlend), GuiBlit::blendTable());
   addEnumField("srcFactor", FieldOf(GuiCursor, mSrcFactor), GuiBlit::factorTable());
   addEnumField("dstFactor", FieldOf(GuiCursor, mDstFactor), GuiBlit::factorTable());
}

bool GuiCursor::onAdd()
{
   if (!Parent::onAdd())
      return false;
   // Filed like a profile, and likewise still valid when the group does not exist.
   if (SimGroup* data = Sim::getGuiDataGroup())
      data->addObject(this);
   return true;
}

void GuiCursor::render(const Point2F& position, const Point2F& scale)
{
   // Loading waits for the first draw, and getExtent reports 1 by 1 until then. A failed load is
   // tried again at each later draw, while a loaded texture is kept even if the name changes.
   if (!mTexture && hasText(mBitmapName)) {
      if (mTexture.initByName(mBitmapName, BitmapTexture, false))
         mExtent.set(float(mTexture->bitmapWidth), float(mTexture->bitmapHeight));
   }
   if (!mTexture)
      return;
   const float w = float(mTexture->bitmapWidth), h = float(mTexture->bitmapHeight);
   // The render offset is a fraction of the unscaled image size, cut to whole pixels: 0.5 of 33
   // moves the corner by 16. Scale changes the drawn size, not this shift.
   const Point2F corner(position.x - std::trunc(mRenderOffset.x * w), position.y - std::trunc(mRenderOffset.y * h));
   GSurface::drawBitmapMasked(mTexture, RectF(corner.x, corner.y, w * scale.x, h * scale.y), RectF(0, 0, w, h), mFlip,
                              mRotation, GSurface::kEffectNone, mBlend, mSrcFactor, mDstFactor, &mColor);
}

void GuiCursor::setColor(float r, float g, float b, float a)
{
   mColor.set(ScriptNumbers::unitToByte(r), ScriptNumbers::unitToByte(g), ScriptNumbers::unitToByte(b), ScriptNumbers::unitToByte(a));
}

void GuiCursor::setAlpha(float a)
{
   mColor.alpha = ScriptNumbers::unitToByte(a);
}

void GuiCursor::setBlend(std::int32_t blend, std::int32_t srcFactor, std::int32_t dstFactor)
{
   // Stored without a range check and used from the next render on.
   mBlend = blend;
   mSrcFactor = srcFactor;
   mDstFactor = dstFactor;
}

//------------------------------------------------------------------------------ TypeGuiProfile

ConsoleType(TypeGuiProfile, GuiControlProfile*, "GuiProfile")

ConsoleSetType(TypeGuiProfile)
{
   auto** slot = static_cast<GuiControlProfile**>(dptr);
   // An unknown name, or a number of arguments other than one, falls back to GuiDefaultProfile. If
   // that is missing too, the field becomes null.
   GuiControlProfile* profile = argc == 1 ? findGuiProfile(argv[0]) : nullptr;
   if (!profile)
      profile = findGuiProfile("GuiDefaultProfile");
   // Without this early return, setting the same profile again could drop its last reference and
   // make it reload its font and bitmap.
   if (profile == *slot)
      return;
   if (*slot)
      (*slot)->decRefCount();
   *slot = profile;
   if (profile)
      profile->incRefCount();
}

ConsoleGetType(TypeGuiProfile)
{
   // One buffer serves all calls, so a caller must use or copy the text before the next one. Text
   // beyond 255 characters is cut off.
   static char sBuffer[256];
   const GuiControlProfile* profile = *static_cast<GuiControlProfile* const*>(dptr);
   const char* text = "";
   if (profile)
      text = profile->getName() ? profile->getName() : profile->getIdString();
   std::snprintf(sBuffer, sizeof sBuffer, "%s", text);
   return sBuffer;
}

/*
 * Turns marked-up UTF-16 text into lines of positioned atoms and a draw list of bitmaps in one
 * forward pass. reflow cuts the text into runs, which emitText queues as unmeasured pending atoms,
 * and hands each '<' to scanTag. Whatever moves the pen or changes the space for text first calls
 * placePending, so that queued text is laid out under the old settings. placePending walks the
 * gaps between blocking bitmaps, split fills one gap, and endLine closes the line and moves the
 * pen down. The steps share the pen (mX, mY), the margins, the clip edge and the current style.
 */
#include "gui/controls/guiMLTextLayout.h"

#include "console/console.h"
#include "core/frameAllocator.h"
#include "core/refCountedObj.h"
#include "core/unicodeText.h"
#include "dgl/font/gFont.h"
#include "gui/core/guiTypes.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace MLText {

namespace {

// Folds ASCII letters only; other units come back unchanged.
char16_t lower(char16_t c)
{
   return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c;
}

// An argument can hold none of these units, so scanArg can tell from the stopping unit which
// separator it met.
bool isLineEnd(char16_t c)
{
   return c == 0 || c == u'\n' || c == u':' || c == u'>';
}

// UTF-8 of units in scratch memory: three bytes a unit plus the terminator, so any text fits.
class Utf8Scratch {
public:
   // A surrogate pair needs four bytes for its two units, which is within the six reserved here.
   Utf8Scratch(const char16_t* units, std::uint32_t count)
   {
      const std::size_t capacity = std::size_t(count) * 3 + 1;
      mBytes = static_cast<char*>(mMarker.alloc(capacity));
      // When the frame allocator cannot supply the block, the heap vector takes over and the
      // callers notice no difference.
      if (!mBytes) {
         mHeap.resize(capacity);
         mBytes = mHeap.data();
      }
      mLength = convertUTF16toUTF8(units, count, mBytes, capacity);
   }
   const char* bytes() const { return mBytes; }
   std::size_t length() const { return mLength; }

private:
   // The bytes belong to this object, through the marker or the vector, so a pointer from bytes()
   // must not outlive it.
   FrameAllocatorMarker mMarker;
   std::vector<char> mHeap;
   char* mBytes = nullptr;
   std::size_t mLength = 0;
};

const char16_t kEllipsis[] = u"...";

} // namespace

std::int32_t hexDigit(char16_t c)
{
   if (c >= u'0' && c <= u'9')
      return c - u'0';
   if (c >= u'A' && c <= u'Z')
      return c - u'A' + 10;
   if (c >= u'a' && c <= u'z')
      return c - u'a' + 10;
   return -1;
}

// Every pointer into mLayoutMemory is reset with it, as those records are gone; callers must drop
// any Line, Blocker or Tag they got earlier. Fonts and bitmaps stay cached for the next reflow.
void Layout::clear()
{
   mLayoutMemory.freeBlocks();
   mLines = mLastLine = nullptr;
   mPlaced = mLastPlaced = nullptr;
   mTags = nullptr;
   mStyle = nullptr;
   mLineAtoms = mLineAtomsTail = nullptr;
   mPending = mPendingTail = nullptr;
   mBlockers = nullptr;
   mUrl = nullptr;
   mTabStops = nullptr;
   mTabCount = mNextTab = 0;
   mMaxY = 0;
}

void Layout::releaseResources()
{
   // The layout goes first because its styles and blockers point at the font and bitmap records
   // freed below.
   clear();
   for (Font* f = mFonts; f; f = f->next)
      RefCountedObj::release(f->font);
   // The allocator hands back raw memory without running destructors, so each texture reference is
   // ended by hand, while the list can still be walked.
   for (Bitmap* b = mBitmaps; b; b = b->next)
      b->texture.~TextureRef();
   mFonts = nullptr;
   mBitmaps = nullptr;
   mResourceMemory.freeBlocks();
}

const Tag* Layout::findTag(std::int32_t id) const
{
   for (const Tag* t = mTags; t; t = t->next)
      if (t->id == id)
         return t;
   return nullptr;
}

// Returns null when memory runs out; callers then keep the current style. The copy starts unused,
// so it can be edited until the first atom refers to it.
Style* Layout::newStyle(const Style* from)
{
   Style* s = mLayoutMemory.make<Style>();
   if (!s)
      return nullptr;
   if (from) {
      *s = *from;
      s->used = false;
   }
   s->parent = const_cast<Style*>(from);
   return s;
}

// Copy on write: atoms keep a pointer to their style, so one that emitText has marked used is
// replaced by a copy before a change. Without this, a colour tag would also recolour the text
// before it. If the copy cannot be made, the used style itself is returned.
Style* Layout::styleToChange()
{
   if (mStyle->used) {
      if (Style* s = newStyle(mStyle))
         mStyle = s;
   }
   return mStyle;
}

// Looks in the cache first, by face, size and style flags together, and creates the font on a
// miss. A failure is not remembered, so the next request tries again.
Font* Layout::findFontUtf8(const char* face, std::int32_t size, std::uint32_t style)
{
   const std::uint32_t len = std::uint32_t(std::strlen(face));
   for (Font* f = mFonts; f; f = f->next)
      if (f->faceLen == len && f->size == size && f->style == style && std::memcmp(f->face, face, len) == 0)
         return f;
   GFont* font = RefCountedObj::retain(GFont::create(face, size, style));
   if (!font)
      return nullptr;
   Font* f = static_cast<Font*>(mResourceMemory.alloc(sizeof(Font)));
   char* copy = static_cast<char*>(mResourceMemory.alloc(len + 1));
   // Either allocation may have failed; the reference taken above is given back, since no record
   // will hold it.
   if (!f || !copy) {
      RefCountedObj::release(font);
      return nullptr;
   }
   std::memcpy(copy, face, len + 1);
   *f = Font{copy, len, size, style, font, mFonts};
   mFonts = f;
   return f;
}

// The face is a slice of the text without a terminator of its own, hence the converted copy. It
// lives only until return, which is enough because findFontUtf8 stores its own copy.
Font* Layout::findFont(const char16_t* face, std::uint32_t faceLen, std::int32_t size, std::uint32_t style)
{
   const Utf8Scratch name(face, faceLen);
   return findFontUtf8(name.bytes(), size, style);
}

Bitmap* Layout::findBitmap(const char16_t* nameUnits, std::uint32_t nameLen)
{
   const Utf8Scratch name(nameUnits, nameLen);
   const std::uint32_t len = std::uint32_t(name.length());
   for (Bitmap* b = mBitmaps; b; b = b->next)
      if (b->nameLen == len && std::memcmp(b->name, name.bytes(), len) == 0)
         return b;
   TextureRef texture;
   // A texture that fails to load or has no width is not cached, so a Bitmap record always has a
   // usable width.
   if (!texture.initByName(name.bytes(), BitmapTexture, true) || !texture->bitmapWidth)
      return nullptr;
   void* place = mResourceMemory.alloc(sizeof(Bitmap));
   char* copy = static_cast<char*>(mResourceMemory.alloc(len + 1));
   if (!place || !copy)
      return nullptr;
   std::memcpy(copy, name.bytes(), len + 1);
   // Placement new is needed because the record holds a TextureRef, which must be constructed
   // before use; releaseResources runs the matching destructor.
   Bitmap* b = new (place) Bitmap{copy, len, std::move(texture), mBitmaps};
   mBitmaps = b;
   return b;
}

// The first tag with an id wins. Its y is the top of the line being filled when the tag is read;
// text still pending has not moved mY yet.
void Layout::addTag(std::int32_t id)
{
   if (findTag(id)) {
      Con::printError("GuiMLTextCtrl - can't add duplicate line tags!");
      return;
   }
   Tag* t = mLayoutMemory.make<Tag>();
   if (!t)
      return;
   *t = Tag{id, mY, mTags};
   mTags = t;
}

// --- measuring ---------------------------------------------------------------------------------

float Layout::textWidth(const Font* font, std::uint32_t start, std::uint32_t length) const
{
   return float(font->font->getTextWidthN16(mText + start, length));
}

float Layout::ellipsisWidth(const Font* font) const
{
   // The 3 is the length of kEllipsis without its zero and must change with it.
   return float(font->font->getTextWidthN16(kEllipsis, 3));
}

std::uint32_t Layout::breakPos(const Font* font, std::uint32_t start, std::uint32_t length, float width, bool wrap,
                               bool& inWord) const
{
   const Utf8Scratch text(mText + start, length);
   // Room is cut to whole pixels, 57.8 to 57, and a negative width becomes 0, because converting a
   // negative float to unsigned is undefined.
   const std::uint32_t room = width > 0 ? std::uint32_t(width) : 0;
   const std::uint32_t pos = font->font->getBreakPos(text.bytes(), length, room, wrap);
   // The break kind is kept in the font and describes its latest getBreakPos call, so it has to be
   // read before the font is asked again.
   inWord = font->font->getLastBreakKind() == GFont::kBreakInWord;
   // Capped so that callers can use the result as an offset into the run.
   return std::min(pos, length);
}

// --- tags ------------------------------------------------------------------------------------

bool Layout::matches(std::uint32_t at, const char* prefix) const
{
   // Only the text is folded to lower case, so prefixes must be written in lower case. Reaching
   // the end of the text or of the tag's window counts as no match.
   for (std::uint32_t i = 0; prefix[i]; ++i) {
      if (at + i >= mLength || i >= kMaxTagLength)
         return false;
      if (lower(mText[at + i]) != char16_t(prefix[i]))
         return false;
   }
   return true;
}

std::int32_t Layout::scanArg(std::uint32_t at, char16_t want) const
{
   // The tag as a whole is at most kMaxTagLength units from its '<'; the zero at the end of
   // the text stops the scan in any case.
   std::uint32_t i = at;
   while (i < mLength && !isLineEnd(mText[i]))
      ++i;
   // The bounds test comes first so that no unit outside the window is read.
   if (i >= mLength || mText[i] != want || i == at)
      return -1;
   return std::int32_t(i - at);
}

// Skips blanks, takes one sign, then reads digits up to the first other unit: " -12px" gives -12,
// and no digits at all give 0.
std::int32_t Layout::readInt(std::uint32_t at, std::uint32_t length) const
{
   std::uint32_t i = at;
   const std::uint32_t end = at + length;
   while (i < end && (mText[i] == u' ' || mText[i] == u'\t'))
      ++i;
   bool negative = false;
   if (i < end && (mText[i] == u'-' || mText[i] == u'+'))
      negative = mText[i++] == u'-';
   std::int64_t value = 0;
   // Capping at each step in 64 bits keeps a long row of digits from overflowing; it ends at
   // 2147483647 instead.
   for (; i < end && mText[i] >= u'0' && mText[i] <= u'9'; ++i)
      value = std::min<std::int64_t>(value * 10 + (mText[i] - u'0'), 0x7fffffff);
   return std::int32_t(negative ? -value : value);
}

// Two hex digits a channel, with alpha 255 when there are only six: "ff8000" gives 255, 128, 0,
// 255. With any other length, out is left untouched.
bool Layout::readColor(std::uint32_t at, std::uint32_t length, ColorI& out) const
{
   if (length != 6 && length != 8)
      return false;
   const auto pair = [&](std::uint32_t i) {
      return std::uint8_t(hexDigit(mText[at + i]) * 16 + hexDigit(mText[at + i + 1]));
   };
   out = ColorI(pair(0), pair(2), pair(4), length == 8 ? pair(6) : 255);
   return true;
}

// True means the tag was consumed and mScan is past its '>'. False means reflow shows it as text;
// every false return comes before any layout state is changed, so a malformed tag has no effect.
bool Layout::scanTag(std::uint32_t tagStart)
{
   const std::uint32_t at = tagStart + 1;
   // Arguments are scanned only inside the tag's window.
   const std::uint32_t savedLength = mLength;
   mLength = std::min<std::uint32_t>(mLength, tagStart + std::uint32_t(kMaxTagLength));
   // There are many returns below, and a destructor covers them all. If mLength stayed narrowed,
   // reflow would stop at the end of this tag's window.
   struct Restore {
      std::uint32_t& length;
      std::uint32_t saved;
      ~Restore() { length = saved; }
   } restore{mLength, savedLength};

   // closeAt is the index of the closing '>', not the one after it.
   const auto done = [&](std::uint32_t closeAt) {
      mScan = closeAt + 1;
      return true;
   };

   if (matches(at, "br>")) {
      placePending();
      // Passing the tag's start keeps the tag itself out of the length of a line without atoms.
      endLine(tagStart);
      mDiv = 0;
      return done(at + 2);
   }
   if (matches(at, "font:")) {
      // For "<font:Arial:14>" at index 0, the face starts at 6 with length 5, the size at 12 with
      // length 2, and done(14) resumes the scan at 15.
      const std::uint32_t faceAt = at + 5;
      const std::int32_t faceLen = scanArg(faceAt, u':');
      if (faceLen < 0)
         return false;
      const std::uint32_t sizeAt = faceAt + std::uint32_t(faceLen) + 1;
      const std::int32_t sizeLen = scanArg(sizeAt, u'>');
      if (sizeLen < 0)
         return false;
      std::int32_t size = readInt(sizeAt, std::uint32_t(sizeLen));
      // The range applies to the size as written, before scaling: 64 at scale 2 becomes 128.
      if (size < 1 || size > 64)
         return false;
      if (mSettings.profile->mFontScaled)
         size = std::int32_t(float(size) * mSettings.resolutionScale);
      // The bold and italic flags of the current font carry over. If the font cannot be had, the
      // tag is still consumed and the old font stays.
      if (Font* f = findFont(mText + faceAt, std::uint32_t(faceLen), size, mStyle->font->style))
         styleToChange()->font = f;
      return done(sizeAt + std::uint32_t(sizeLen));
   }
   if (matches(at, "si>") || matches(at, "sb>")) {
      // The flag is added to those already set, so bold inside italic gives both. A new style is
      // pushed here, which "spop" can undo, whereas "font:" changes the current one.
      const std::uint32_t flag = lower(mText[at + 1]) == u'i' ? GFont::kItalic : GFont::kBold;
      const Font* cur = mStyle->font;
      if (Font* f = findFontUtf8(cur->face, cur->size, cur->style | flag)) {
         if (Style* s = newStyle(mStyle)) {
            s->font = f;
            mStyle = s;
         }
      }
      return done(at + 2);
   }
   if (matches(at, "tag:")) {
      const std::int32_t len = scanArg(at + 4, u'>');
      if (len < 0)
         return false;
      addTag(readInt(at + 4, std::uint32_t(len)));
      return done(at + 4 + std::uint32_t(len));
   }
   if (matches(at, "strike:")) {
      const std::int32_t len = scanArg(at + 7, u'>');
      if (len < 0)
         return false;
      if (Style* s = newStyle(mStyle)) {
         s->strikeWidth = float(readInt(at + 7, std::uint32_t(len)));
         mStyle = s;
      }
      return done(at + 7 + std::uint32_t(len));
   }
   if (matches(at, "strikecolor:")) {
      const std::uint32_t argAt = at + 12;
      const std::int32_t len = scanArg(argAt, u'>');
      // Fewer than six characters would read past the argument: such a tag fails.
      if (len < 6)
         return false;
      ColorI c;
      // Six digits are read whatever the length of the argument, so alpha is 255 here.
      readColor(argAt, 6, c);
      styleToChange()->strikeColor = c;
      return done(argAt + std::uint32_t(len));
   }
   struct ColorTag {
      const char* prefix;
      ColorI Style::*field;
   };
   // Each prefix includes its colon, so "linkcolor:" cannot match "linkcolorhl:" and the order of
   // the table does not matter.
   static const ColorTag kColorTags[] = {
       {"color:", &Style::color},
       {"shadowcolor:", &Style::shadowColor},
       {"linkcolor:", &Style::linkColor},
       {"linkcolorhl:", &Style::linkColorHL},
   };
   for (const ColorTag& tag : kColorTags) {
      if (!matches(at, tag.prefix))
         continue;
      const std::uint32_t argAt = at + std::uint32_t(std::strlen(tag.prefix));
      const std::int32_t len = scanArg(argAt, u'>');
      ColorI c;
      if (len < 0 || !readColor(argAt, std::uint32_t(len), c))
         return false;
      styleToChange()->*tag.field = c;
      return done(argAt + std::uint32_t(len));
   }
   if (matches(at, "shadow:")) {
      const std::uint32_t xAt = at + 7;
      const std::int32_t xLen = scanArg(xAt, u':');
      if (xLen < 0)
         return false;
      const std::uint32_t yAt = xAt + std::uint32_t(xLen) + 1;
      const std::int32_t yLen = scanArg(yAt, u'>');
      if (yLen < 0)
         return false;
      // Taken only after both arguments have been found, so that a malformed tag does not touch
      // the style.
      Style* s = styleToChange();
      s->shadowX = float(readInt(xAt, std::uint32_t(xLen)));
      s->shadowY = float(readInt(yAt, std::uint32_t(yLen)));
      return done(yAt + std::uint32_t(yLen));
   }
   if (matches(at, "bitmap")) {
      std::uint32_t nameAt = at + 6;
      bool belowAll = false;
      if (matches(nameAt, "k:")) {
         belowAll = true;
         nameAt += 2;
      } else if (matches(nameAt, ":")) {
         nameAt += 1;
      } else {
         return false;
      }
      const std::int32_t len = scanArg(nameAt, u'>');
      if (len < 0)
         return false;
      // Text before the tag must be placed first; otherwise it would flow around a bitmap that
      // comes after it.
      placePending();
      if (Bitmap* b = findBitmap(mText + nameAt, std::uint32_t(len)))
         emitBitmap(b, tagStart, belowAll);
      return done(nameAt + std::uint32_t(len));
   }
   if (matches(at, "spush>")) {
      if (Style* s = newStyle(mStyle))
         mStyle = s;
      return done(at + 5);
   }
   if (matches(at, "spop>")) {
      // The base style has no parent, so a surplus "spop" changes nothing.
      if (mStyle->parent)
         mStyle = mStyle->parent;
      return done(at + 4);
   }
   if (matches(at, "sbreak>")) {
      placePending();
      // mScan still points at the '<' here, because done has not run yet.
      endLinesUntilClear(mScan);
      return done(at + 6);
   }
   static const struct {
      const char* prefix;
      std::int32_t justify;
   } kJustifyTags[] = {{"just:left>", kLeft}, {"just:right>", kRight}, {"just:center>", kCenter}};
   for (const auto& tag : kJustifyTags) {
      if (!matches(at, tag.prefix))
         continue;
      placePending();
      mJustify = tag.justify;
      // These prefixes include the '>', so it sits at their length minus one.
      return done(at + std::uint32_t(std::strlen(tag.prefix)) - 1);
   }
   if (matches(at, "a:")) {
      const std::int32_t len = scanArg(at + 2, u'>');
      if (len < 0)
         return false;
      // The link only becomes current here; emitText attaches it to each later atom until "/a".
      // The target is kept as a position in the text, not as a copy.
      if (Url* u = mLayoutMemory.make<Url>()) {
         *u = Url{false, at + 2, std::uint32_t(len), matches(at + 2, "gamelink")};
         mUrl = u;
      }
      return done(at + 2 + std::uint32_t(len));
   }
   if (matches(at, "/a>")) {
      mUrl = nullptr;
      return done(at + 2);
   }
   static const struct {
      const char* prefix;
      bool left, percent;
   } kMarginTags[] = {
       {"lmargin%:", true, true}, {"lmargin:", true, false}, {"rmargin%:", false, true}, {"rmargin:", false, false}};
   for (const auto& tag : kMarginTags) {
      if (!matches(at, tag.prefix))
         continue;
      const std::uint32_t argAt = at + std::uint32_t(std::strlen(tag.prefix));
      const std::int32_t len = scanArg(argAt, u'>');
      if (len < 0)
         return false;
      const float n = float(readInt(argAt, std::uint32_t(len)));
      const float width = mSettings.width;
      // Percentages are of the control's width: 25 of 400 gives 100. The right margin is likewise
      // an x from the left edge, not an inset.
      const float margin = tag.percent ? n * width / 100.0f : n;
      placePending();
      if (tag.left) {
         const float old = mLeftMargin;
         mLeftMargin = margin >= width ? width - 1 : margin;
         // A pen at the old margin is at the start of its line and follows the margin either way;
         // a pen further along only moves if the new margin lies to its right.
         if (mX == old)
            mX = mLeftMargin;
         mX = std::max(mX, mLeftMargin);
      } else {
         mRightMargin = margin;
         if (mClip > mRightMargin)
            mClip = mRightMargin;
      }
      return done(argAt + std::uint32_t(len));
   }
   if (matches(at, "clip:")) {
      const std::int32_t len = scanArg(at + 5, u'>');
      if (len < 0)
         return false;
      const std::int32_t w = readInt(at + 5, std::uint32_t(len));
      placePending();
      // mClip holds an absolute x, not a width: with the pen at 20, "clip:100" clips at 120. Zero
      // stands for no clipping, which a width of zero or less also selects.
      mClip = w > 0 ? mX + float(w) : 0;
      if (mClip > mRightMargin)
         mClip = mRightMargin;
      return done(at + 5 + std::uint32_t(len));
   }
   if (matches(at, "/clip>")) {
      placePending();
      mClip = 0;
      return done(at + 5);
   }
   if (matches(at, "div:")) {
      const std::int32_t len = scanArg(at + 4, u'>');
      if (len < 0)
         return false;
      // Each line closed from now on carries this value, until a newline or "br" sets it back to
      // 0.
      mDiv = readInt(at + 4, std::uint32_t(len));
      return done(at + 4 + std::uint32_t(len));
   }
   if (matches(at, "tab:")) {
      const std::int32_t len = scanArg(at + 4, u'>');
      if (len < 0)
         return false;
      const std::uint32_t argAt = at + 4;
      std::uint32_t count = 1;
      for (std::uint32_t i = 0; i < std::uint32_t(len); ++i)
         count += mText[argAt + i] == u',';
      auto* stops = static_cast<std::uint32_t*>(mLayoutMemory.alloc(count * sizeof(std::uint32_t)));
      if (!stops)
         return done(argAt + std::uint32_t(len));
      std::uint32_t from = argAt, n = 0;
      // Running one step past the last unit stores the final stop, which has no comma after it.
      // "50,,120" gives 50, 0 and 120; the 0 takes up a tab but does not move the pen.
      for (std::uint32_t i = 0; i <= std::uint32_t(len); ++i) {
         if (i == std::uint32_t(len) || mText[argAt + i] == u',') {
            stops[n++] = std::uint32_t(readInt(from, argAt + i - from));
            from = argAt + i + 1;
         }
      }
      mTabStops = stops;
      mTabCount = count;
      mNextTab = 0;
      return done(argAt + std::uint32_t(len));
   }
   return false;
}

// --- tokens and placing ----------------------------------------------------------------------

void Layout::emitText(std::uint32_t start, std::uint32_t length)
{
   // With no space between the margins the text is dropped instead of queued.
   if (!(mLeftMargin < mRightMargin))
      return;
   Atom* a = mLayoutMemory.make<Atom>();
   if (!a)
      return;
   // From here on the style is frozen for styleToChange, as this atom refers to it.
   mStyle->used = true;
   a->start = start;
   a->length = length;
   a->style = mStyle;
   a->url = mUrl;
   // Stored in the atom so that endLine can align mixed fonts without asking them again. The width
   // is left to split, which knows the gap.
   a->baseline = mStyle->font->font->getBaseline();
   a->descent = mStyle->font->font->getDescent();
   if (mPendingTail)
      mPendingTail->next = a;
   else
      mPending = a;
   mPendingTail = a;
}

// Moves atoms from the front of list into a gap room wide, starting at mX, and returns those that
// did not fit. Without clipping, a run is broken between words and its rest goes back to the front
// of the list. With clipping, text past the edge is cut and marked for "...". Atoms join the open
// line here; their y is set later by endLine.
Atom* Layout::split(Atom* list, float room, bool& placed, bool& dropped)
{
   float total = 0;
   Atom* lastWhole = nullptr;
   bool cutToNothing = false;
   Atom* placedHead = nullptr;
   Atom* placedTail = nullptr;
   const auto append = [&](Atom* a) {
      a->next = nullptr;
      if (placedTail)
         placedTail->next = a;
      else
         placedHead = a;
      placedTail = a;
   };
   while (list) {
      Atom* a = list;
      const Font* font = a->style->font;
      std::uint32_t pos = 0;
      bool inWord = false;
      if (mClip == 0) {
         pos = breakPos(font, a->start, a->length, room - total, true, inWord);
         if (pos == 0)
            break;
         const bool somethingPlaced = placedHead || mLineAtoms;
         // When the break does not follow a space and the line already has content, the whole run
         // waits for the next gap.
         if (pos < a->length && mText[a->start + pos - 1] != u' ' && somethingPlaced)
            break;
         if (inWord) {
            a->width = 0;
            pos = 0;
            if (!somethingPlaced) {
               // A word longer than a whole empty line is never cut: it goes with its run.
               list = nullptr;
               dropped = true;
               break;
            }
         } else {
            a->width = textWidth(font, a->start, pos);
         }
      } else {
         pos = breakPos(font, a->start, a->length, room - total, false, inWord);
         if (pos == 0) {
            // An atom past the clip edge stays in the line with no length, so its text does not
            // wrap to the next line.
            a->length = 0;
            a->width = 0;
            cutToNothing = true;
         } else if (pos >= a->length) {
            a->width = textWidth(font, a->start, a->length);
            lastWhole = a;
         } else {
            // The run does not fit whole, so it is measured again with space kept for the dots.
            // Its width then becomes all the room left, leaving nothing for later atoms.
            pos = breakPos(font, a->start, a->length, room - total - ellipsisWidth(font), false, inWord);
            if (pos == 0) {
               a->length = 0;
               a->width = 0;
               cutToNothing = true;
            } else {
               a->length = pos;
               a->width = room - total;
               a->clipped = true;
               // This atom already carries the dots; clearing lastWhole keeps the step after the
               // loop from adding them to an earlier one.
               lastWhole = nullptr;
            }
         }
      }
      // The next link must be read before append, which sets it to null.
      list = a->next;
      append(a);
      total += a->width;
      placed = true;
      // A run of 11 units broken at 6 keeps its first 6, and a copy with the same style and link
      // takes the other 5. The copy's length must be worked out before a->length is cut. If the
      // copy cannot be allocated, the tail is lost.
      if (mClip == 0 && pos < a->length) {
         Atom* rest = mLayoutMemory.make<Atom>();
         if (rest) {
            *rest = *a;
            rest->start = a->start + pos;
            rest->length = a->length - pos;
            rest->width = 0;
            rest->next = list;
            list = rest;
         }
         a->length = pos;
         break;
      }
      if (total > room)
         break;
   }
   // An atom was left without space even for dots, so the last one that fitted whole gives up some
   // of its end: 100 wide with dots of 12, it keeps what fits in 88. Its width stays, so nothing
   // after it shifts.
   if (cutToNothing && lastWhole) {
      const Font* font = lastWhole->style->font;
      bool inWord = false;
      lastWhole->length =
          breakPos(font, lastWhole->start, lastWhole->length, lastWhole->width - ellipsisWidth(font), false, inWord);
      lastWhole->clipped = true;
   }
   // Justification works within the gap, not the whole line: 60 of text centred in a gap of 100
   // starts 20 further right.
   if (total < room) {
      if (mJustify == kCenter)
         mX += (room - total) / 2;
      else if (mJustify == kRight)
         mX += room - total;
   }
   for (Atom* a = placedHead; a; a = a->next) {
      a->x = mX;
      mX += a->width;
   }
   if (placedHead) {
      if (mLineAtomsTail)
         mLineAtomsTail->next = placedHead;
      else
         mLineAtoms = placedHead;
      mLineAtomsTail = placedTail;
   }
   return list;
}

void Layout::placePending()
{
   // The members are emptied first, so the list now belongs to this call alone.
   Atom* list = mPending;
   mPending = mPendingTail = nullptr;
   if (!list)
      return;
   std::uint32_t emptyLines = 0;
   while (list) {
      bool placed = false, dropped = false;
      // Blockers are in ascending x, so this visits the line's gaps from left to right. With a
      // right margin of 400, the pen at 20 and a bitmap at 150 that is 64 wide, split gets 130 of
      // room, and what is left goes on at 214 with 186.
      for (Blocker* b = mBlockers; b && list; b = b->nextBlocker) {
         if (b->x + b->width <= mX && b->width > 0)
            continue;
         if (mX >= b->x && mX < b->x + b->width) {
            mX = b->x + b->width;
            continue;
         }
         float end = std::min(b->x, mRightMargin);
         if (mClip != 0)
            end = std::min(end, mClip);
         if (end <= mX)
            break;
         list = split(list, end - mX, placed, dropped);
         if (list)
            mX = b->x + b->width;
      }
      if (!list)
         break;
      if (!placed) {
         const float before = mY;
         endLine(mScan);
         // Beside bitmaps a line may stay empty; once only the sentinel is left (or the lines
         // stop moving down) the atoms get one more try and are then dropped.
         if (onlySentinel() || mY <= before)
            ++emptyLines;
         if (emptyLines >= 2)
            return;
         continue;
      }
      // Atoms remain, so this line is full. After the last atom the line is left open instead, and
      // later text continues at mX.
      endLine(mScan);
   }
}

// The position at only matters for a line without atoms; otherwise the line's text ends with its
// last atom.
void Layout::endLine(std::uint32_t at)
{
   mNextTab = 0;
   Line* line = mLayoutMemory.make<Line>();
   // mY stays put on this path, which is how the callers that compare it before and after know to
   // stop.
   if (!line)
      return;
   line->y = mY;
   // An empty line is as high as the current font.
   line->height = mStyle->font->font->getHeight();
   line->div = mDiv;
   line->start = mLineStart;
   line->length = at > mLineStart ? at - mLineStart : 0;
   mLineStart = std::max(mLineStart, at);
   mX = mLeftMargin;
   if (mLineAtoms) {
      float baseline = 0, descent = 0;
      const Atom* last = nullptr;
      for (const Atom* a = mLineAtoms; a; a = a->next) {
         baseline = std::max(baseline, a->baseline);
         descent = std::max(descent, a->descent);
         last = a;
      }
      // Atoms share one baseline: with baseline and descent of 12 and 3 beside 20 and 5, the line
      // is 25 high and the smaller atom sits 8 below its top.
      line->height = baseline + descent;
      const std::uint32_t end = last->start + last->length;
      line->length = end > line->start ? end - line->start : 0;
      mLineStart = end;
      for (Atom* a = mLineAtoms; a; a = a->next)
         a->y = mY + baseline - a->baseline;
   }
   line->atoms = mLineAtoms;
   mLineAtoms = mLineAtomsTail = nullptr;
   if (mLastLine)
      mLastLine->next = line;
   else
      mLines = line;
   mLastLine = line;

   mY += line->height + mSettings.lineSpacing;
   Blocker** link = &mBlockers;
   while (*link) {
      Blocker* b = *link;
      // Bitmaps that end above the new line no longer narrow it, but they stay on the draw list
      // through nextPlaced. The sentinel is kept whatever its position, as placePending needs it
      // for the last gap.
      if (b != &mSentinel && b->y + b->height <= mY)
         *link = b->nextBlocker;
      else
         link = &b->nextBlocker;
   }
   mMaxY = std::max(mMaxY, mY);
}

void Layout::endLinesUntilClear(std::uint32_t at)
{
   // Next to a bitmap 64 high that starts on this line, lines of 20 with a spacing of 2 end three
   // times, at 22, 44 and 66. With no bitmap in the way, not even the open line is ended.
   while (!onlySentinel()) {
      const float before = mY;
      endLine(at);
      if (mY <= before)
         return; // lines that do not move down never pass a bitmap
   }
}

// Takes the first gap right of the pen that is wide enough, moving down line by line until there
// is one. The pen itself does not move; placePending steps over the bitmap when it places the next
// text.
void Layout::emitBitmap(Bitmap* bitmap, std::uint32_t at, bool belowAll)
{
   const float width = float(bitmap->texture->bitmapWidth);
   const float height = float(bitmap->texture->bitmapHeight);
   if (!(mLeftMargin < mRightMargin) || width > mRightMargin - mLeftMargin)
      return;
   Blocker* block = mLayoutMemory.make<Blocker>();
   if (!block)
      return;
   block->width = width;
   block->height = height;
   block->bitmap = bitmap;
   if (mLastPlaced)
      mLastPlaced->nextPlaced = block;
   else
      mPlaced = block;
   mLastPlaced = block;
   if (belowAll)
      endLinesUntilClear(at);
   for (;;) {
      float edge = mX;
      for (Blocker** link = &mBlockers; *link; link = &(*link)->nextBlocker) {
         Blocker* b = *link;
         const float right = std::min(b->x, mRightMargin);
         const float gap = right - edge;
         if (gap >= width) {
            block->x = mJustify == kRight ? edge + (gap - width)
                       : mJustify == kCenter ? edge + (gap - width) / 2
                                             : edge;
            block->y = mY;
            // Linking it in front of b keeps the list in ascending x, on which the gap walks rely.
            block->nextBlocker = b;
            *link = block;
            mMaxY = std::max(mMaxY, mY + height);
            return;
         }
         edge = std::max(edge, b->x + b->width);
      }
      // Read before endLine changes the state: if a line without bitmaps, with the pen at the
      // margin, was too narrow, no later line offers more.
      const bool clear = onlySentinel() && mX == mLeftMargin;
      const float before = mY;
      endLine(at);
      if (clear || mY <= before) {
         block->width = block->height = 0; // it can never fit: drawn as nothing
         return;
      }
   }
}

// --- the reflow ------------------------------------------------------------------------------

bool Layout::reflow(const char16_t* text, std::uint32_t length, const Settings& settings)
{
   // Comes before everything else so that an early false return leaves an empty layout; a null
   // profile or text takes that path too.
   clear();
   mText = text;
   mLength = length;
   mSettings = settings;
   mScan = 0;
   const GuiControlProfile* profile = settings.profile;
   if (!profile || !text)
      return false;
   std::int32_t size = profile->mFontSize;
   if (profile->mFontScaled)
      size = std::int32_t(float(size) * settings.resolutionScale);
   Font* font = findFontUtf8(profile->mFontType ? profile->mFontType : "", size, std::uint32_t(profile->mFontStyle));
   mStyle = newStyle(nullptr);
   if (!font || !mStyle)
      return false;
   mStyle->font = font;
   mStyle->color = mStyle->shadowColor = profile->mFontColors[0];
   mStyle->linkColor = profile->mFontColors[4];
   mStyle->linkColorHL = profile->mFontColors[5];
   mStyle->strikeColor = ColorI(0, 0, 0, 0);

   const float width = settings.width;
   mLeftMargin = 0;
   mRightMargin = width;
   mJustify = profile->mJustify;
   mDiv = 0;
   mY = mX = mClip = 0;
   mLineStart = 0;
   // A zero-width blocker at the right edge ends the list, so each line has a last gap and the
   // list is not empty.
   mSentinel = Blocker{width, 0, 0, kSentinelHeight, nullptr, nullptr, nullptr};
   mBlockers = &mSentinel;

   while (mScan < mLength && mText[mScan]) {
      const char16_t c = mText[mScan];
      if (c == u'\n') {
         const std::uint32_t p = mScan++;
         placePending();
         // p is the newline's own index, so the newline is not part of the line's length.
         endLine(p);
         mDiv = 0;
         continue;
      }
      if (c == u'\t') {
         ++mScan;
         placePending();
         if (mTabCount) {
            if (mNextTab < mTabCount) {
               const float stop = float(mTabStops[mNextTab]);
               // A tab only moves the pen right. A stop already passed is still used up, and
               // beyond the last stop a tab does nothing until endLine starts the count again.
               if (stop > mX)
                  mX = stop;
            }
            ++mNextTab;
         }
         continue;
      }
      if (c == u'<' && scanTag(mScan))
         continue;
      // Starting one unit on guarantees progress and takes in the '<' of a tag that scanTag
      // refused.
      std::uint32_t end = mScan + 1;
      while (end < mLength && mText[end] && mText[end] != u'<' && mText[end] != u'\n' && mText[end] != u'\t')
         ++end;
      emitText(mScan, end - mScan);
      mScan = end;
   }
   placePending();
   // The last line is closed even when it is empty, so an empty text still yields one line.
   endLine(mScan);
   return true;
}

} // namespace MLText

#pragma once
// The layout of markup text: the tag language (fonts, styles, colours, shadows, strikes, links,
// bitmaps that text flows around, margins, clipping with "...", justification, tab stops, line
// tags) turned into lines of text atoms and placed bitmaps by one pass over the text.
//
// Records of one layout come from a chunk allocator emptied by the next reflow; font and bitmap
// records are shared between reflows in a second one, emptied by releaseResources. Markup is
// outside data: a malformed tag shows as text, and every loop is bounded by the text, so no
// reflow reads past the text or runs without end. Main thread only.

#include "core/chunkAllocator.h"
#include "dgl/texture/textureObject.h"
#include "math/mColor.h"

#include <cstddef>
#include <cstdint>

class GFont;
class GuiControlProfile;

namespace MLText {

struct Font {
   char* face; // own copy, zero-terminated UTF-8
   std::uint32_t faceLen;
   std::int32_t size;
   std::uint32_t style;
   GFont* font; // one reference held
   Font* next;
};

struct Bitmap {
   char* name;
   std::uint32_t nameLen;
   TextureRef texture; // destroyed by releaseResources
   Bitmap* next;
};

struct Style {
   ColorI color, shadowColor, linkColor, linkColorHL;
   float shadowX, shadowY;
   float strikeWidth;
   ColorI strikeColor;
   Font* font;
   bool used;
   Style* parent;
};

struct Blocker {
   float x, y, width, height;
   Blocker* nextBlocker; // ascending x
   Bitmap* bitmap;
   Blocker* nextPlaced; // the draw list
};

struct Url {
   bool pressed;
   std::uint32_t start, length; // of the target in the text
   bool gameLink;
};

struct Atom {
   std::uint32_t start, length;
   float x, y, width, baseline, descent;
   Style* style;
   bool clipped;
   Url* url;
   Atom* next;
};

struct Line {
   float y, height;
   std::int32_t div;
   std::uint32_t start, length;
   Atom* atoms;
   Line* next;
};

struct Tag {
   std::int32_t id;
   float y;
   Tag* next;
};

enum Justify : std::int32_t { kLeft = 0, kRight = 1, kCenter = 2 };

// What the reflow reads of its control.
struct Settings {
   const GuiControlProfile* profile = nullptr;
   float width = 0;
   float lineSpacing = 2;     // already times the resolution scale
   float resolutionScale = 1; // for scaled font sizes
};

// 0-9, A-Z and a-z as 0 to 35, else -1.
std::int32_t hexDigit(char16_t c);

class Layout {
public:
   static constexpr std::size_t kMaxTagLength = 1024;
   static constexpr float kSentinelHeight = 8388607.0f;

   Layout() = default;
   ~Layout() { releaseResources(); }
   Layout(const Layout&) = delete;
   Layout& operator=(const Layout&) = delete;

   // Rebuilds the layout of text (length units, zero-terminated). Answers false (and an empty
   // layout) when the profile's font cannot be had.
   bool reflow(const char16_t* text, std::uint32_t length, const Settings& settings);
   // Lets go of every font and bitmap and empties both allocators (the layout goes too).
   void releaseResources();
   void clear();

   const Line* getLines() const { return mLines; }
   Line* getLines() { return mLines; }
   const Blocker* getBitmaps() const { return mPlaced; }
   const Tag* getTags() const { return mTags; }
   const Tag* findTag(std::int32_t id) const;
   // Maximum y of the last reflow.
   float getMaxY() const { return mMaxY; }
   std::size_t getRecordBytes() const { return mLayoutMemory.getBytesUsed(); }

private:
   Style* newStyle(const Style* from);
   Style* styleToChange();
   Font* findFont(const char16_t* face, std::uint32_t faceLen, std::int32_t size, std::uint32_t style);
   Font* findFontUtf8(const char* face, std::int32_t size, std::uint32_t style);
   Bitmap* findBitmap(const char16_t* name, std::uint32_t nameLen);
   void addTag(std::int32_t id);

   bool scanTag(std::uint32_t at);
   // The argument from at up to want; its length, or -1 when the scan stops elsewhere or it is
   // empty.
   std::int32_t scanArg(std::uint32_t at, char16_t want) const;
   bool matches(std::uint32_t at, const char* prefix) const;
   std::int32_t readInt(std::uint32_t at, std::uint32_t length) const;
   bool readColor(std::uint32_t at, std::uint32_t length, ColorI& out) const;

   void emitText(std::uint32_t start, std::uint32_t length);
   void emitBitmap(Bitmap* bitmap, std::uint32_t at, bool belowAll);
   void placePending();
   Atom* split(Atom* list, float room, bool& placed, bool& dropped);
   void endLine(std::uint32_t at);
   void endLinesUntilClear(std::uint32_t at);
   bool onlySentinel() const { return mBlockers == &mSentinel; }
   float textWidth(const Font* font, std::uint32_t start, std::uint32_t length) const;
   std::uint32_t breakPos(const Font* font, std::uint32_t start, std::uint32_t length, float width, bool wrap,
                          bool& inWord) const;
   float ellipsisWidth(const Font* font) const;

   ChunkAllocator mLayoutMemory;
   ChunkAllocator mResourceMemory;
   Font* mFonts = nullptr;
   Bitmap* mBitmaps = nullptr;

   Line* mLines = nullptr;
   Line* mLastLine = nullptr;
   Blocker* mPlaced = nullptr;
   Blocker* mLastPlaced = nullptr;
   Tag* mTags = nullptr;
   float mMaxY = 0;

   // Reflow state.
   const char16_t* mText = nullptr;
   std::uint32_t mLength = 0;
   Settings mSettings;
   Style* mStyle = nullptr;
   float mLeftMargin = 0, mRightMargin = 0;
   std::int32_t mJustify = kLeft;
   std::int32_t mDiv = 0;
   float mY = 0, mX = 0, mClip = 0;
   Atom* mLineAtoms = nullptr;
   Atom* mLineAtomsTail = nullptr;
   Atom* mPending = nullptr;
   Atom* mPendingTail = nullptr;
   Blocker mSentinel{};
   Blocker* mBlockers = nullptr;
   std::uint32_t mScan = 0;
   Url* mUrl = nullptr;
   std::uint32_t mLineStart = 0;
   std::uint32_t* mTabStops = nullptr;
   std::uint32_t mTabCount = 0;
   std::uint32_t mNextTab = 0;
};

} // namespace MLText

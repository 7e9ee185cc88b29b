#pragma once
// GFont: the bitmap font. A font is a set of pre-rendered glyph sheets (textures of the
// texture manager) described by a ".fnt" text descriptor (fontDescriptor.h) kept in the
// archives under the folder named by "$fontPath". Fonts are resources: the ".fnt" type makes
// and reads them, the shared ResourceMgr caches them by file name, and create() adds the
// scaled copies it makes to the same dictionary so that the next identical request finds them.
//
// Lifetimes: pointers handed out by create() belong to the resource dictionary; a holder that
// keeps a font beyond the current call retains it. A font never changes after it is made,
// except the size list of a size-less font (filled once by findSizes) and the kind of the last
// break search. Main thread only.
//
// Failures: a bad descriptor fails its load with an error line naming the file and line; a
// missing face falls back to the scaled fallback face; with no fallback font either, create()
// answers null after the error "Failed to load fallback font.", and callers draw no text.

#include "console/stringTable.h"
#include "core/resourceDict.h"
#include "dgl/texture/textureObject.h"

#include <cstdint>
#include <string>
#include <vector>

class Stream;
struct FontDescriptor;

// One glyph: where its image lies on its sheet and how it sits on the line (pixels).
struct GlyphRecord {
   std::int16_t sheet = -1;     // page index; -1 for a glyph without image
   float x = 0, y = 0;          // texel position of the image on its sheet
   float width = 0, height = 0; // on screen; a scaled copy samples width x texelScale texels
   float xOffset = 0;           // from the pen to the image's left edge
   float ascent = 0;            // from the image's top edge up to the baseline
   float xAdvance = 0;          // pen advance
};

class GFont : public ResourceObj {
public:
   enum Style : std::uint32_t { kBold = 0x1, kItalic = 0x2 };
   // How the last getBreakPos ended.
   enum BreakKind : std::int32_t { kBreakFitted = 0, kBreakAfterSpace = 1, kBreakInWord = 2 };

   static constexpr const char* kFallbackFace = "Blambot Casual";
   static constexpr std::int32_t kFallbackSize = 24;
   // A listed size at most this far from the request is scaled; farther, the size-less font is.
   static constexpr std::int32_t kNearestSizeRange = 11;
   static constexpr std::int32_t kMinProbedSize = 8, kMaxProbedSize = 72;
   static constexpr std::uint32_t kCharCount = 65536;
   static constexpr std::size_t kFileNameCapacity = 256;
   static constexpr std::size_t kSheetNameCapacity = 512;

   GFont();
   ~GFont() override;

   // The font for a face, size and style (Algorithms of create in gFont.cpp): the exact
   // descriptor, else a scaled copy of the nearest size of the face, of its size-less font or
   // of the fallback face. The cache folder and charset are not used. Null when no font exists.
   static GFont* create(const char* face, std::int32_t size, std::uint32_t style, const char* cacheFolder = nullptr,
                        std::uint32_t charset = 0);
   // "folder/Face[ Bold][ Italic][ size].fnt" (no size text for size 0), cut to 255 characters.
   static std::string getFontFileName(const char* folder, const char* face, std::int32_t size, std::uint32_t style);
   // "folder/Face[ Bold][ Italic] size (charset).uft".
   static std::string getUnicodeFontFileName(const char* folder, const char* face, std::int32_t size,
                                             std::uint32_t style, std::uint32_t charset);

   // Reads a ".fnt" descriptor and loads its sheets from "$fontPath"; false (with an error
   // line) on a malformed descriptor or a missing sheet.
   bool readDescriptor(Stream& stream);
   // Fills the font from a parsed descriptor and its sheets (one per page, in page order).
   void initFromDescriptor(const FontDescriptor& descriptor, std::vector<TextureRef> sheets);
   // A new font (one reference, the caller's) sized to newSize, sharing this font's sheets.
   GFont* scaledCopy(std::int32_t newSize) const;
   // Fills the empty size list of this (size-less) font by probing the face's sized files.
   void findSizes();

   // The record of a character; a character without glyph gets the "_" glyph, or an empty
   // record in a font without "_".
   const GlyphRecord& getCharInfo(char16_t c) const;
   bool isValidChar(char16_t c) const { return mCharToGlyph[c] >= 0; }
   std::int32_t getCharWidth(char16_t c) const { return std::int32_t(getCharInfo(c).width); }

   // Widths in whole pixels of the first n characters (0 for null or empty text or n = 0).
   std::uint32_t getTextWidth(const char* text) const;
   std::uint32_t getTextWidthN(const char* text, std::uint32_t n) const;
   std::uint32_t getTextWidthN16(const char16_t* text, std::uint32_t n) const;
   // As the widths, plus the overhang of the last glyph past its advance.
   std::uint32_t getTextExtent(const char* text) const;
   std::uint32_t getTextExtentN(const char* text, std::uint32_t n) const;
   std::uint32_t getTextExtentN16(const char16_t* text, std::uint32_t n) const;
   // The number of the first n characters that fit in width pixels; with wordWrap a line that
   // does not fit ends after its last space. getLastBreakKind tells which way it ended.
   std::uint32_t getBreakPos(const char* text, std::uint32_t n, std::uint32_t width, bool wordWrap) const;
   BreakKind getLastBreakKind() const { return mLastBreakKind; }

   StringTableEntry getFaceName() const { return mFaceName; }
   std::int32_t getSize() const { return mSize; }
   std::uint32_t getStyle() const { return mStyle; }
   std::uint32_t getCharset() const { return mCharset; }
   float getHeight() const { return mHeight; }
   float getBaseline() const { return mBaseline; }
   float getAscent() const { return mAscent; }
   float getDescent() const { return mDescent; }
   float getTexelScale() const { return mTexelScale; }
   const std::vector<TextureRef>& getSheets() const { return mSheets; }
   const std::vector<std::int32_t>& getSizes() const { return mSizes; }
   const std::vector<GlyphRecord>& getGlyphs() const { return mGlyphs; }
   // The glyph index of a character, -1 for none.
   std::int32_t getGlyphIndex(char16_t c) const { return mCharToGlyph[c]; }

   // Operations nothing in the game calls (gFontTools.cpp).
   // Splits text into lines of at most lineWidth pixels: their byte starts and lengths.
   void wrapString(const char* text, std::uint32_t lineWidth, std::vector<std::uint32_t>& lineStarts,
                   std::vector<std::uint32_t>& lineLengths) const;
   // Prints the face, size, style, sheet count and mapped characters.
   void dumpInfo() const;
   // Writes every glyph image side by side into one Alpha PNG (whole or not at all).
   bool exportStrip(const char* fileName, std::uint32_t padding) const;
   // Reads such a strip back into new sheets "newfont_%d"; false when the file does not read.
   bool importStrip(const char* fileName, std::uint32_t padding);

private:
   std::vector<TextureRef> mSheets;
   StringTableEntry mFaceName = nullptr;
   std::int32_t mSize = 0;
   std::uint32_t mStyle = 0;
   std::uint32_t mCharset = 0;
   float mHeight = 0, mBaseline = 0, mAscent = 0, mDescent = 0;
   float mTexelScale = 1.0f;
   std::vector<std::int32_t> mSizes;
   std::vector<GlyphRecord> mGlyphs;
   std::vector<std::int32_t> mCharToGlyph;
   mutable BreakKind mLastBreakKind = kBreakFitted;
};

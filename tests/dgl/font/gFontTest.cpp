// Fonts: descriptors (and their faults), the ".fnt" resource type, font file names, create()
// with its nearest-size and fallback choices, scaled copies, measuring, break positions and
// the operations the game does not call.
#include "surfaceFixtures.h"

#include "support/tempFolder.h"

#include <cmath>

namespace {

using namespace surfacetest;
using bitmaptest::Bytes;

// A face file at a size whose glyph "A" is `aWidth` wide: tells the fonts apart.
std::pair<std::string, Bytes> faceFile(const std::string& file, const std::string& face, int size, int aWidth)
{
   // The name the file is stored under and the face and size written inside it are given
   // separately, so a size-less file can still state a size. The "_" glyph is there because its
   // record stands in for characters that have none.
   return {"fonts/" + file,
           bytesOf(descriptorText(face, size, {"sheet.png"},
                                  {{'A', 0, 0, aWidth, 10, 0, 2, aWidth + 1}, {'_', 0, 0, 6, 2, 0, 10, 7}}))};
}

// The sheet named by the descriptors from faceFile. A test that loads one of them has to put this
// file in its startFonts list too, or the load fails for want of a sheet.
std::pair<std::string, Bytes> sheetFile()
{
   return {"fonts/sheet.png", greyPng(64)};
}

std::pair<std::string, Bytes> fallbackFile()
{
   return faceFile("Blambot Casual 24.fnt", "Blambot Casual", 24, 12);
}

class FontTest : public gfxtest::GfxTest {
protected:
   void TearDown() override
   {
      // Fonts go first: their sheets hold texture handles, and the base class resets the table
      // those handles point into.
      stopFonts();
      GfxTest::TearDown();
   }
   TestSupport::ConsoleCapture mConsole;
};

TEST(FontDescriptor, ReadsEveryRecord)
{
   // Line ends are mixed on purpose: the first line ends in CR LF, the others in LF and the last
   // has none. Keys the parser has no use for, such as other=7, are skipped.
   const std::string text = "info face=\"Mire Sans\" size=14 bold=1 italic=1 other=7\r\n"
                            "common lineHeight=17 base=13 pages=2\n"
                            "page id=0 file=\"a_0.png\"\n"
                            "page id=1 file=\"a_1.png\"\n"
                            "chars count=2\n"
                            "char id=65 x=1 y=2 width=3 height=4 xoffset=-1 yoffset=5 xadvance=6 page=1 chnl=15\n"
                            "char id=65535 x=7 y=8 width=9 height=10 xoffset=11 yoffset=12 xadvance=13 page=0 chnl=0";
   FontDescriptor d;
   FontDescriptorError e;
   ASSERT_TRUE(parse(text, d, e)) << e.line << ": " << e.message;
   EXPECT_EQ(d.face, "Mire Sans");
   EXPECT_EQ(d.size, 14);
   EXPECT_TRUE(d.bold);
   EXPECT_TRUE(d.italic);
   EXPECT_EQ(d.lineHeight, 17);
   EXPECT_EQ(d.base, 13);
   EXPECT_EQ(d.pageFiles, (std::vector<std::string>{"a_0.png", "a_1.png"}));
   ASSERT_EQ(d.glyphs.size(), 2u);
   const FontDescriptor::Glyph& g = d.glyphs[0];
   EXPECT_EQ((std::vector<int>{g.id, g.x, g.y, g.width, g.height, g.xOffset, g.yOffset, g.xAdvance, g.page}),
             (std::vector<int>{65, 1, 2, 3, 4, -1, 5, 6, 1}));
   // 65535 is the highest id accepted; the next test has 65536 refused.
   EXPECT_EQ(d.glyphs[1].id, 65535);

   // A face name is kept to 127 characters; a count of 0 reads no glyph lines.
   ASSERT_TRUE(parse(
       "face=\"" + std::string(200, 'f') + "\" size=9 bold=0 italic=0\npages=0 lineHeight=1 base=1\ncount=0\n", d, e));
   EXPECT_EQ(d.face.size(), 127u);
   EXPECT_TRUE(d.glyphs.empty());
}

TEST(FontDescriptor, MalformedDescriptorsFailWithTheLine)
{
   const std::string head = "info face=\"F\" size=10 bold=0 italic=0\ncommon pages=1 lineHeight=12 base=9\n"
                            "page id=0 file=\"s.png\"\n";
   const auto glyph = [](const std::string& id, const std::string& page) {
      return "char id=" + id + " x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=" + page + " chnl=0\n";
   };
   struct Case {
      const char* what;
      std::string text;
      std::uint32_t line;
   };
   // The size 4294967297 is 2^32 + 1, which would pass as size 1 if it were cut to 32 bits, so it
   // has to be refused before narrowing. A page index must be below the page count: with one page,
   // 1 is already outside.
   const std::vector<Case> cases = {
       {"empty file", "", 0},
       {"face without quotes", "info face=F size=10 bold=0 italic=0\n", 1},
       {"missing italic", "info face=\"F\" size=10 bold=0\n", 1},
       {"size 0", "info face=\"F\" size=0 bold=0 italic=0\n", 1},
       {"negative size", "info face=\"F\" size=-3 bold=0 italic=0\n", 1},
       {"size without digits", "info face=\"F\" size=x bold=0 italic=0\n", 1},
       {"size past 32 bits", "info face=\"F\" size=4294967297 bold=0 italic=0\n", 1},
       {"negative pages", "info face=\"F\" size=10 bold=0 italic=0\npages=-1 lineHeight=1 base=1\n", 2},
       {"second page says id=0",
        "info face=\"F\" size=10 bold=0 italic=0\npages=2 lineHeight=1 base=1\n"
        "page id=0 file=\"a.png\"\npage id=0 file=\"b.png\"\n",
        4},
       {"page without file", "info face=\"F\" size=10 bold=0 italic=0\npages=1 lineHeight=1 base=1\npage id=0\n", 3},
       {"count above 65536", head + "count=65537\n", 4},
       {"negative count", head + "count=-1\n", 4},
       {"fewer glyph lines than the count", head + "count=2\n" + glyph("65", "0"), 5},
       {"glyph id above 65535", head + "count=1\n" + glyph("65536", "0"), 5},
       {"negative glyph id", head + "count=1\n" + glyph("-1", "0"), 5},
       {"page outside the sheets", head + "count=1\n" + glyph("65", "1"), 5},
       {"negative page", head + "count=1\n" + glyph("65", "-1"), 5},
       {"glyph without chnl",
        head + "count=1\nchar id=65 x=0 y=0 width=1 height=1 xoffset=0 yoffset=0 xadvance=1 page=0\n", 5},
       // Only 511 characters of a line are kept: keys beyond them are missing.
       {"keys past the line bound", "info face=\"F\"" + std::string(520, ' ') + "size=10 bold=0 italic=0\n", 1},
   };
   for (const Case& c : cases) {
      FontDescriptor d;
      FontDescriptorError e;
      EXPECT_FALSE(parse(c.text, d, e)) << c.what;
      EXPECT_EQ(e.line, c.line) << c.what << ": " << e.message;
      // Each failure needs a message as well as a line, since both go into the console error when
      // a font fails to load.
      EXPECT_FALSE(e.message.empty()) << c.what;
   }
   // A long line whose keys come first reads, and the rest of it does not become a line.
   FontDescriptor d;
   FontDescriptorError e;
   EXPECT_TRUE(
       parse("face=\"F\" size=10 bold=0 italic=0" + std::string(2000, 'x') + "\npages=0 lineHeight=1 base=1\ncount=0\n",
             d, e))
       << e.message;
}

TEST(FontFileNames, FaceStyleAndSize)
{
   struct Case {
      const char* face;
      std::int32_t size;
      std::uint32_t style;
      const char* name;
   };
   // Size 0 means no size in the name, which is how the size-less file of a face is found. Bold
   // comes before Italic when both are set.
   for (const Case c : {Case{"Arial", 14, GFont::kBold, "fonts/Arial Bold 14.fnt"},
                        {"Arial", 0, GFont::kBold, "fonts/Arial Bold.fnt"},
                        {"Arial", 14, GFont::kBold | GFont::kItalic, "fonts/Arial Bold Italic 14.fnt"},
                        {"Arial", 9, GFont::kItalic, "fonts/Arial Italic 9.fnt"},
                        {"Arial", 0, 0, "fonts/Arial.fnt"}})
      EXPECT_EQ(GFont::getFontFileName("fonts", c.face, c.size, c.style), c.name);
   // An overlong face gives a name cut to 255 characters, extension included, rather than a
   // failure.
   EXPECT_EQ(GFont::getFontFileName("fonts", std::string(400, 'a').c_str(), 10, 0).size(), 255u);
   EXPECT_EQ(GFont::getUnicodeFontFileName("cache", "Arial", 12, GFont::kBold, 0), "cache/Arial Bold 12 (ANSI).uft");
}

TEST_F(FontTest, ResourceTypeReadsDescriptorsAndTheirSheets)
{
   startFonts({fallbackFile(), sheetFile()});
   // load() returns the general resource type, so the cast also checks that the ".fnt" extension
   // led to a GFont.
   auto* font = dynamic_cast<GFont*>(ResourceMgr::getShared()->load("fonts/Blambot Casual 24.fnt"));
   ASSERT_NE(font, nullptr);
   EXPECT_STREQ(font->getFaceName(), "Blambot Casual");
   EXPECT_EQ(font->getSize(), 24);
   EXPECT_EQ(font->getHeight(), 16.0f);
   EXPECT_EQ(font->getBaseline(), 12.0f);
   EXPECT_EQ(font->getAscent(), 12.0f);
   // Line height 16 less base 12.
   EXPECT_EQ(font->getDescent(), 4.0f);
   EXPECT_EQ(font->getTexelScale(), 1.0f);
   ASSERT_EQ(font->getSheets().size(), 1u);
   // The sheet's file name is taken relative to the descriptor's folder, and the texture is named
   // without the extension.
   EXPECT_STREQ(font->getSheets()[0].getName(), "fonts/sheet");
   EXPECT_EQ(font->getSheets()[0].getBitmap()->getFormat(), GBitmap::Alpha); // 8-bit grey reads as Alpha
   const GlyphRecord& a = font->getCharInfo(u'A');
   EXPECT_EQ(a.ascent, 10.0f); // base 12 - yoffset 2
   EXPECT_EQ(a.width, 12.0f);
   // The sheet samples linearly without mip levels (filter 6).
   const GfxSlot* slot = gfxGetHandleTable().lookup(font->getSheets()[0].getHandle());
   ASSERT_NE(slot, nullptr);
   EXPECT_EQ(slot->filter, 6);
}

TEST_F(FontTest, BadDescriptorsFailOnceAndAreNotReadAgain)
{
   startFonts({{"fonts/Bad 10.fnt", bytesOf("info face=\"Bad\" size=10 bold=0 italic=0\npages=2 lineHeight=9 base=7\n"
                                            "page id=0 file=\"sheet.png\"\npage id=0 file=\"sheet.png\"\ncount=0\n")},
               {"fonts/NoSheet 10.fnt", bytesOf(descriptorText("NoSheet", 10, {"nothing.png"}, {}))},
               sheetFile()});
   EXPECT_EQ(ResourceMgr::getShared()->load("fonts/Bad 10.fnt"), nullptr);
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "GFont: 'fonts/Bad 10.fnt' line 4: page id 0 where 1 belongs"))
       << testing::PrintToString(mConsole.texts());
   // Cleared so that a second error from reading the file again would be noticed.
   mConsole.clear();
   EXPECT_EQ(ResourceMgr::getShared()->load("fonts/Bad 10.fnt"), nullptr);
   EXPECT_TRUE(mConsole.texts().empty()); // remembered as missing, not read again

   EXPECT_EQ(ResourceMgr::getShared()->load("fonts/NoSheet 10.fnt"), nullptr);
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "GFont: 'fonts/NoSheet 10.fnt': missing sheet 'fonts/nothing.png'"));
}

TEST_F(FontTest, CreateChoosesTheExactTheNearestOrTheSizelessFont)
{
   // Two faces with a size-less file each. "Tie" has sizes equally far from 20, and its size-less
   // file has an "A" just 1 wide, so picking that one by mistake would show in the width.
   startFonts({fallbackFile(), sheetFile(), faceFile("Face 12.fnt", "Face", 12, 6),
               faceFile("Face 30.fnt", "Face", 30, 15), faceFile("Face.fnt", "Face", 18, 9),
               faceFile("Tie 16.fnt", "Tie", 16, 8), faceFile("Tie 24.fnt", "Tie", 24, 12),
               faceFile("Tie.fnt", "Tie", 20, 1)});
   ResourceMgr& mgr = *ResourceMgr::getShared();

   GFont* exact = GFont::create("Face", 12, 0);
   ASSERT_NE(exact, nullptr);
   // An exact match is the loaded resource itself, not a copy of it.
   EXPECT_EQ(exact, mgr.find("fonts/Face 12.fnt"));

   struct Case {
      const char* face;
      std::int32_t size;
      float sourceWidth; // of "A" in the font that was scaled
      std::int32_t sourceSize;
   };
   for (const Case c : {Case{"Face", 20, 6, 12},       // 12 is 8 away: scaled
                        Case{"Face", 45, 9, 18},       // 30 is 15 away: the size-less font instead
                        Case{"Tie", 20, 8, 16},        // 16 and 24 tie: the smaller
                        Case{"Nobody", 16, 12, 24}}) { // no such face: the fallback
      GFont* font = GFont::create(c.face, c.size, 0);
      ASSERT_NE(font, nullptr) << c.face;
      // Scale from source to wanted size. For "Face" at 20 the source is 12, so r is 20 / 12, the
      // "A" grows from 6 to 10 and the texel scale is 12 / 20 = 0.6.
      const float r = float(c.size) / float(c.sourceSize);
      EXPECT_EQ(font->getSize(), c.size) << c.face;
      EXPECT_FLOAT_EQ(font->getCharInfo(u'A').width, c.sourceWidth * r) << c.face << " " << c.size;
      // The inverse of the scale, and the value that shows which size was picked: "Tie" at 20
      // gives 16 / 20 = 0.8, where the 24 would have given 1.2.
      EXPECT_FLOAT_EQ(font->getTexelScale(), 1.0f / r) << c.face;
      EXPECT_EQ(font->getPath(), GFont::getFontFileName("fonts", c.face, c.size, 0));
      // Added to the dictionary under the exact name: the next request finds it.
      EXPECT_EQ(GFont::create(c.face, c.size, 0), font) << c.face;
   }
   GFont* twenty = GFont::create("Face", 20, 0);
   EXPECT_FLOAT_EQ(twenty->getTexelScale(), 0.6f);
   // A copy made from the fallback keeps the fallback's face name, although its path carries the
   // name that was asked for.
   EXPECT_STREQ(GFont::create("Nobody", 16, 0)->getFaceName(), "Blambot Casual");
   // The size-less font lists the sizes that have files of their own. The copies at 20 and 45 made
   // above don't join the list, so scaled copies are not offered as sources here.
   EXPECT_EQ(mgr.find("fonts/Face.fnt") ? dynamic_cast<GFont*>(mgr.find("fonts/Face.fnt"))->getSizes()
                                        : std::vector<std::int32_t>{},
             (std::vector<std::int32_t>{12, 30}));
   // Falling back to another size or face is normal and must not be reported as an error.
   EXPECT_TRUE(mConsole.texts(Con::Error).empty()) << testing::PrintToString(mConsole.texts());
}

TEST_F(FontTest, ScaledCopiesScaleMetricsAndShareSheets)
{
   startFonts({fallbackFile(), sheetFile()});
   GFont* base = GFont::create("Blambot Casual", 24, 0);
   ASSERT_NE(base, nullptr);
   // Called directly, this hands the test a font it must release itself; create() is what adds
   // copies to the dictionary.
   GFont* half = base->scaledCopy(12);
   EXPECT_EQ(half->getHeight(), 8.0f);
   EXPECT_EQ(half->getBaseline(), 6.0f);
   EXPECT_EQ(half->getAscent(), 6.0f);
   EXPECT_EQ(half->getDescent(), 2.0f);
   EXPECT_EQ(half->getSheets()[0], base->getSheets()[0]);
   const GlyphRecord& a = half->getCharInfo(u'A');
   const GlyphRecord& b = base->getCharInfo(u'A');
   // Positions on the sheet stay in texels, because both fonts read the same texture. What is
   // scaled is the size and spacing on screen.
   EXPECT_EQ(a.x, b.x);
   EXPECT_EQ(a.sheet, b.sheet);
   EXPECT_EQ(a.width, b.width / 2);
   EXPECT_EQ(a.ascent, b.ascent / 2);
   EXPECT_EQ(a.xAdvance, b.xAdvance / 2);
   EXPECT_TRUE(half->getSizes().empty());
   RefCountedObj::release(half);
}

TEST_F(FontTest, DescriptorValuesAtTheEndsOfTheIntegersKeepTheirDifferences)
{
   // lineHeight - base overflowed for a damaged descriptor with values like these.
   startFonts({});
   // Written as a subtraction because 2147483648 doesn't fit an int, so the lowest int can't be
   // written as one negated int literal.
   const int lowest = -2147483647 - 1;
   GFont* f = fontFrom(descriptorText("Edge", 10, {"s.png"}, {{'A', 0, 0, 4, 8, 0, lowest, 5}}, lowest, 5));
   // Line height less base is -2147483648 - 5. Done in 32-bit integers that would leave the range,
   // so the expected value is worked out in double first; the sign check after it catches a
   // wrapped result.
   EXPECT_FLOAT_EQ(f->getDescent(), float(double(lowest) - 5.0));
   EXPECT_LT(f->getDescent(), 0.0f);
   // Base less yoffset, 5 + 2147483648, passes the upper end in the same way and has to stay
   // positive.
   EXPECT_FLOAT_EQ(f->getCharInfo(u'A').ascent, float(5.0 - double(lowest)));
   EXPECT_GT(f->getCharInfo(u'A').ascent, 0.0f);
   RefCountedObj::release(f);
}

TEST_F(FontTest, MissingFallbackIsAnErrorNotAnAbort)
{
   startFonts({sheetFile(), faceFile("Face 12.fnt", "Face", 12, 6)});
   EXPECT_NE(GFont::create("Face", 12, 0), nullptr);
   // The fallback is looked for even though the exact font exists, so the error appears although
   // create() succeeds.
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "Failed to load fallback font."));
   mConsole.clear();
   // With no file for the face and no fallback there is nothing to scale, and the caller gets
   // null.
   EXPECT_EQ(GFont::create("Nobody", 14, 0), nullptr);
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "Failed to load fallback font."));
   // Callers draw no text with no font.
   EXPECT_EQ(GSurface::drawText(nullptr, Point2F(5, 5), "text"), 0);
}

// Measuring on a small font: "a" advance 5, "b" advance 6 (width 8 in the wide variant).
class MeasureTest : public FontTest {
protected:
   void SetUp() override
   {
      FontTest::SetUp();
      // Starts with no files: these fonts are built straight from descriptor text by fontFrom.
      startFonts({});
   }
   static GFont* font(int bWidth, bool underscore = true, bool tabGlyph = false)
   {
      std::vector<GlyphLine> glyphs = {
          {'a', 0, 0, 4, 8, 0, 0, 5}, {'b', 0, 0, bWidth, 8, 0, 0, 6}, {' ', 0, 0, 0, 0, 0, 0, 2}};
      if (underscore)
         glyphs.push_back({'_', 0, 0, 7, 1, 0, 0, 9});
      if (tabGlyph)
         glyphs.push_back({'\t', 0, 0, 0, 0, 0, 0, 20});
      return fontFrom(descriptorText("M", 10, {"s.png"}, glyphs));
   }
};

TEST_F(MeasureTest, WidthsAndExtents)
{
   GFont* narrow = font(6);
   GFont* wide = font(8);
   EXPECT_EQ(narrow->getTextWidth("ab"), 12u);  // ceiling of 11 + 1
   EXPECT_EQ(narrow->getTextExtent("ab"), 12u); // b no wider than its advance
   EXPECT_EQ(wide->getTextExtent("ab"), 14u);   // b overhangs by 2
   // The overhang is that of the last character measured: two characters of "abab" are "ab", so 11
   // + 1 + 2.
   EXPECT_EQ(wide->getTextExtentN("abab", 2), 14u);
   // "aba" advances 5 + 6 + 5 = 16, plus 1.
   EXPECT_EQ(narrow->getTextWidthN("abab", 3), 17u);
   EXPECT_EQ(narrow->getTextWidth(nullptr), 0u);
   // Empty text is 0, without the 1 that is added to text with characters in it.
   EXPECT_EQ(narrow->getTextWidth(""), 0u);
   EXPECT_EQ(narrow->getTextWidthN("ab", 0), 0u);
   EXPECT_EQ(narrow->getTextExtent(nullptr), 0u);
   // Characters without glyph add nothing, even with "_" standing in for their records.
   EXPECT_EQ(narrow->getTextWidth("a?"), narrow->getTextWidth("a"));
   // The record returned for "?" is that of "_", 7 wide. Code that needs to know whether a
   // character really has a glyph must ask isValidChar instead of looking at the record.
   EXPECT_EQ(narrow->getCharInfo(u'?').width, 7.0f);
   EXPECT_FALSE(narrow->isValidChar(u'?'));
   EXPECT_EQ(narrow->getCharWidth(u'b'), 6);
   RefCountedObj::release(narrow);
   RefCountedObj::release(wide);
}

TEST_F(MeasureTest, TabsMeasureThreeSpacesUnlessTheyHaveAGlyph)
{
   GFont* plain = font(6);
   GFont* tabbed = font(6, true, true);
   EXPECT_EQ(plain->getTextWidth("a\t"), 12u);  // 5 + 3 x 2, + 1
   EXPECT_EQ(tabbed->getTextWidth("a\t"), 26u); // 5 + 20, + 1
   RefCountedObj::release(plain);
   RefCountedObj::release(tabbed);
}

TEST_F(MeasureTest, FontsWithoutUnderscoreGiveAnEmptyRecord)
{
   GFont* f = font(6, false);
   const GlyphRecord& r = f->getCharInfo(u'?');
   // Sheet -1 marks a record with no place on any sheet, so it must not be used as an index.
   EXPECT_EQ(r.sheet, -1);
   EXPECT_EQ(r.width, 0.0f);
   EXPECT_EQ(r.xAdvance, 0.0f);
   EXPECT_EQ(f->getCharWidth(u'?'), 0);
   EXPECT_EQ(f->getTextWidth("?a?"), 6u);
   // Characters without a glyph advance by 0, so both fit even into a width of 0.
   EXPECT_EQ(f->getBreakPos("??", 2, 0, false), 2u);
   RefCountedObj::release(f);
}

TEST_F(MeasureTest, InvalidUtf8MeasuresAsReplacementCharacters)
{
   GFont* f = font(6);
   // Neither a cut sequence at the end nor stray bytes are read past: they have no glyph.
   EXPECT_EQ(f->getTextWidth("ab\xE2\x82"), 12u);
   // The literal is split because a hex escape takes in as many hex digits as follow, and "b" is
   // one. The stray bytes add nothing: 5 + 6 + 1 is 12.
   EXPECT_EQ(f->getTextWidthN("a\xFF\xFE"
                              "b",
                              4),
             12u);
   // The position counts bytes, not characters: the two invalid bytes count towards the 4 though
   // they have no width.
   EXPECT_EQ(f->getBreakPos("a\xC0\xAF"
                            "b",
                            4, 100, true),
             4u);
   RefCountedObj::release(f);
}

TEST_F(MeasureTest, BreakPositionsAndTheirKinds)
{
   // Every glyph 10 wide and advancing 10; the space too.
   std::vector<GlyphLine> glyphs;
   // The distinct characters of "hello world". Tab is left out, so it measures as three spaces, 30
   // here.
   for (const char c : std::string("helowrd "))
      glyphs.push_back({c, 0, 0, 10, 8, 0, 0, 10});
   GFont* f = fontFrom(descriptorText("B", 10, {"s.png"}, glyphs));
   struct Case {
      const char* text;
      std::uint32_t width;
      bool wrap;
      std::uint32_t pos;
      GFont::BreakKind kind;
   };
   for (const Case c :
        {Case{"hello world", 70, true, 6, GFont::kBreakAfterSpace},
         Case{"hello world", 70, false, 7, GFont::kBreakInWord},
         Case{"hello world", 110, true, 11, GFont::kBreakFitted},
         Case{"hello world", 200, false, 11, GFont::kBreakFitted},
         // The space does not fit and still becomes the break point, included.
         Case{"hello world", 55, true, 6, GFont::kBreakAfterSpace}, Case{"hello", 0, true, 0, GFont::kBreakInWord},
         Case{"hello\tworld", 70, true, 6, GFont::kBreakAfterSpace}}) {
      // At width 70 "hello w" fits exactly. With wrap the break goes back to just after the space,
      // 6; without it the text is cut at 7. Width 110 takes all 11 characters, so an exact fit
      // counts and the extra 1 of getTextWidth isn't added. The tab would reach 80, past 70, and
      // still becomes the break point.
      EXPECT_EQ(f->getBreakPos(c.text, std::uint32_t(std::strlen(c.text)), c.width, c.wrap), c.pos)
          << c.text << " " << c.width << " " << c.wrap;
      // The kind belongs to the latest getBreakPos call, so it has to be read before the next one.
      EXPECT_EQ(f->getLastBreakKind(), c.kind) << c.text << " " << c.width << " " << c.wrap;
   }
   EXPECT_EQ(f->getBreakPos("hello", 0, 100, true), 0u);
   // The length bounds the text: the space after "hello" isn't looked at, and the five letters
   // fit.
   EXPECT_EQ(f->getBreakPos("hello world", 5, 200, true), 5u);
   RefCountedObj::release(f);
}

TEST_F(MeasureTest, WrapDumpAndStrips)
{
   std::vector<GlyphLine> glyphs;
   int x = 0;
   // Glyphs are 3 x 5 texels and 4 apart, leaving a free column between neighbours: "a" at x 0,
   // "b" at 4, "c" at 8. The space takes no pixels.
   for (const char c : std::string("abc _")) {
      glyphs.push_back({c, x, 0, c == ' ' ? 0 : 3, c == ' ' ? 0 : 5, 0, 0, 10});
      x += 4;
   }
   GFont* f = fontFrom(descriptorText("W", 10, {"s.png"}, glyphs, 16, 12, true));

   std::vector<std::uint32_t> starts, lengths;
   // Four characters of 10 fit into 45, so the first line breaks after the space and the second at
   // the newline. Starts and lengths are in characters of the input, and the lengths leave out the
   // space and the newline: "abc" at 0, "abc" at 4, "ab" at 8.
   f->wrapString("abc abc\nab", 45, starts, lengths);
   EXPECT_TRUE(mConsole.containsLine(Con::Error, "GFont::wrapString(): Not yet converted to be UTF-8 safe"));
   EXPECT_EQ(starts, (std::vector<std::uint32_t>{0, 4, 8}));
   EXPECT_EQ(lengths, (std::vector<std::uint32_t>{3, 3, 2}));

   mConsole.clear();
   // The range runs from the space, 0x20, to "c", 0x63; "_" at 0x5f lies between them.
   f->dumpInfo();
   EXPECT_EQ(mConsole.texts(),
             (std::vector<std::string>{"   'W' 10pt Bold", "      - 1 texture sheets, 5 mapped characters.",
                                       "      - Codepoints range from 0x20 to 0x63.",
                                       "      - Platform font is not present."}));

   // A strip written from the glyphs reads back onto new sheets with the same pixels.
   std::uint8_t* bits = f->getSheets()[0].getBitmap()->getBits();
   // Gives neighbouring texels different values, so a glyph copied from the wrong place would
   // show.
   for (int i = 0; i < 64 * 64; ++i)
      bits[i] = std::uint8_t(i * 7);
   // Kept as a value because importStrip replaces the sheets, after which bits must not be used.
   // The index is 64 + 4 + 2 = 70, and 70 x 7 = 490 is stored as 234.
   const std::uint8_t sampleB = bits[1 * 64 + 4 + 2]; // "b" at (4, 0), texel (2, 1)
   TestSupport::TempFolder folder;
   const std::string strip = (folder.path() / "strip.png").string();
   ASSERT_TRUE(f->exportStrip(strip.c_str(), 1));
   ASSERT_TRUE(f->importStrip(strip.c_str(), 1));
   ASSERT_EQ(f->getSheets().size(), 1u);
   EXPECT_STREQ(f->getSheets()[0].getName(), "newfont_0");
   const GlyphRecord& b = f->getCharInfo(u'b');
   const GBitmap* sheet = f->getSheets()[0].getBitmap();
   // Looks for the same texel, (2, 1) within "b", through the updated record and the new sheet's
   // width, as the import may have moved the glyph.
   EXPECT_EQ(sheet->getBits()[(std::uint32_t(b.y) + 1) * sheet->getWidth() + std::uint32_t(b.x) + 2], sampleB);

   EXPECT_FALSE(f->importStrip((folder.path() / "none.png").string().c_str(), 1));
   EXPECT_TRUE(mConsole.contains("GFont::importStrip - could not load file"));
   RefCountedObj::release(f);
}

} // namespace

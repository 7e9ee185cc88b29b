// GPalette: its record inside bitmap files and RIFF palette files.
#include "dgl/bitmap/gPalette.h"
#include "core/memStream.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// The channels follow different formulas, so swapped channels or shifted entries are noticed. Blue
// wraps at 256, and alpha is always odd and so never 0, which lets the RIFF test show that alpha
// is lost.
GPalette rainbow()
{
   GPalette p;
   for (int i = 0; i < GPalette::kColorCount; ++i)
      p.colors[i] = ColorI(std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 3), std::uint8_t(i | 1));
   return p;
}

std::vector<std::uint8_t> bytesOf(MemStream& s)
{
   return {s.data(), s.data() + s.getStreamSize()};
}

TEST(PaletteRecord, ReadsBackWhatWasWritten)
{
   const GPalette p = rainbow();
   MemStream out;
   ASSERT_TRUE(p.write(out));
   const std::vector<std::uint8_t> file = bytesOf(out);
   // 256 colours of 4 bytes make 1024; the remaining 8 bytes are the other fields of the record.
   ASSERT_EQ(file.size(), 1032u);
   EXPECT_EQ(file[0], 1); // version
   GPalette back;
   // A value other than the stored one is set first, so the 0 checked below must come from the
   // file.
   back.paletteType = 7;
   MemStream in(file.data(), std::uint32_t(file.size()));
   ASSERT_TRUE(back.read(in));
   EXPECT_EQ(back.colors, p.colors);
   EXPECT_EQ(back.paletteType, 0u);
   MemStream cut(file.data(), 1031);
   EXPECT_FALSE(back.read(cut));
}

// A 24-byte header and 256 entries of 4 bytes make 1048. The size at byte 4 leaves out the 8 bytes
// up to its own end, giving 1040; the size at byte 16 covers version, count and entries, 4 + 1024
// = 1028.
TEST(RiffPalette, Is1048BytesAndReadsBackWithAlphaZero)
{
   const GPalette p = rainbow();
   MemStream out;
   ASSERT_TRUE(p.writeMSPalette(out));
   const std::vector<std::uint8_t> file = bytesOf(out);
   ASSERT_EQ(file.size(), 1048u);
   EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
   EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "PAL data");
   EXPECT_EQ(file[4] | file[5] << 8, 1040);
   EXPECT_EQ(file[16] | file[17] << 8, 1028);
   EXPECT_EQ(file[20] | file[21] << 8, 0x300);
   EXPECT_EQ(file[22] | file[23] << 8, 256);
   EXPECT_EQ(file[24 + 4 * 9 + 3], 9); // flags hold the alpha byte

   GPalette back;
   MemStream in(file.data(), std::uint32_t(file.size()));
   ASSERT_TRUE(back.readMSPalette(in));
   for (int i = 0; i < GPalette::kColorCount; ++i) {
      const ColorI want(p.colors[i].red, p.colors[i].green, p.colors[i].blue, 0);
      ASSERT_EQ(back.colors[i], want) << i;
   }
}

TEST(RiffPalette, AcceptsABarePalHeaderAndRefusesOtherFiles)
{
   MemStream out;
   ASSERT_TRUE(rainbow().writeMSPalette(out));
   std::vector<std::uint8_t> file = bytesOf(out);
   // "PAL " first: two words, then two skipped, then the entries
   std::vector<std::uint8_t> bare(file.begin() + 8, file.end());
   GPalette b;
   MemStream in(bare.data(), std::uint32_t(bare.size()));
   EXPECT_TRUE(b.readMSPalette(in));
   // Entry 3 has red 3 only if the skipped header words were counted correctly.
   EXPECT_EQ(b.colors[3].red, 3);

   // A keep of 0 leaves the length alone. The cut case writes the R that is already there, so its
   // only damage is the length.
   const struct {
      const char* what;
      std::size_t at;
      char byte;
      std::size_t keep;
   } cases[] = {{"another form", 8, 'W', 0}, {"another file", 0, 'X', 0}, {"cut short", 0, 'R', 1000}};
   for (const auto& c : cases) {
      std::vector<std::uint8_t> bad = file;
      bad[c.at] = std::uint8_t(c.byte);
      if (c.keep)
         bad.resize(c.keep);
      // The palette starts out filled, so the test can tell that a failed read, even one that ends
      // among the entries, stores nothing.
      GPalette p = rainbow();
      MemStream s(bad.data(), std::uint32_t(bad.size()));
      EXPECT_FALSE(p.readMSPalette(s)) << c.what;
      EXPECT_EQ(p.colors, rainbow().colors) << c.what; // left as it was
   }
}

TEST(RiffPalette, FileFormsWriteWholeAndReadBack)
{
   TestSupport::TempFolder folder("mw_palette");
   // From here on the relative palette names resolve inside the temporary folder, as the size
   // check on the full path confirms.
   folder.useAsBaseFolders();
   ASSERT_TRUE(rainbow().writeMSPalette("pal/a.pal"));
   EXPECT_EQ(std::filesystem::file_size(folder / "pal/a.pal"), 1048u);
   GPalette back;
   ASSERT_TRUE(back.readMSPalette("pal/a.pal"));
   EXPECT_EQ(back.colors[5].blue, 15);
   EXPECT_FALSE(back.readMSPalette("pal/missing.pal"));
}

} // namespace

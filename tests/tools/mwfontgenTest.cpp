// The font generator and the sample's fonts: the same bytes on every run, packed into the same
// archive, which the build's sample archive holds; every descriptor reads and maps printable
// ASCII, "_" among it, on 8-bit grey sheets.
#include "core/archiveMgr.h"
#include "core/memStream.h"
#include "dgl/font/fontDescriptor.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

namespace fs = std::filesystem;
using TestSupport::TempFolder;

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes readBytes(const fs::path& path)
{
   // A file that cannot be opened gives an empty vector, not an error.
   std::ifstream f(path, std::ios::binary);
   return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

int run(const std::string& command)
{
   // The order of the redirections matters: stdout goes to /dev/null first, then stderr follows it
   // there. The result is the raw status of std::system, where exit code 1 reads as 256 on Linux,
   // so callers only tell zero from non-zero.
   return std::system((command + " >/dev/null 2>&1").c_str());
}

// Generates the sample's fonts into folder/fonts and packs folder; returns the archive.
fs::path generateAndPack(const TempFolder& temp, const std::string& name)
{
   const fs::path root = temp.path() / name;
   const std::string gen =
       "'" MW_BINARY_DIR "/mwfontgen' '" MW_SOURCE_DIR "/sample/fonts.txt' '" + (root / "fonts").string() + "'";
   EXPECT_EQ(run(gen), 0) << gen;
   // The archive lies beside root, not inside it, so it cannot end up among the files being
   // packed.
   const fs::path archive = temp.path() / (name + ".qxa");
   const std::string pack =
       "'" MW_BINARY_DIR "/mwpack' '" + archive.string() + "' --method zlib '" + root.string() + "'";
   EXPECT_EQ(run(pack), 0) << pack;
   return archive;
}

std::map<std::string, Bytes> filesOf(const fs::path& folder)
{
   // Keyed by bare file name, so sets from different folders can compare equal, and sorted, so the
   // order in which the directory is listed does not matter.
   std::map<std::string, Bytes> out;
   for (const auto& e : fs::directory_iterator(folder))
      out[e.path().filename().string()] = readBytes(e.path());
   return out;
}

TEST(MwFontGen, SameBytesOnEveryRunAndInTheSampleArchive)
{
   TempFolder temp;
   // The two runs use different folder names, so an output path leaking into a font or archive
   // would show up as a difference, too.
   const fs::path first = generateAndPack(temp, "one");
   const fs::path second = generateAndPack(temp, "two");
   const auto files = filesOf(temp.path() / "one" / "fonts");
   EXPECT_EQ(files, filesOf(temp.path() / "two" / "fonts"));
   EXPECT_EQ(readBytes(first), readBytes(second));
   // Two empty folders would also compare equal; these names prove that the runs produced the
   // fonts.
   for (const char* name : {"Blambot Casual 24.fnt", "DejaVu Sans 14.fnt", "DejaVu Sans 20.fnt", "DejaVu Sans.fnt"})
      EXPECT_EQ(files.count(name), 1u) << name;

   // The build packed the same files into the sample archive, under "$fontPath".
   const std::string sample = MW_BINARY_DIR "/game/data/sample.qxa";
   ArchiveMgr archives("fonts test");
   ASSERT_TRUE(archives.mount(sample.c_str(), true)) << sample;
   for (const auto& [name, bytes] : files) {
      const std::string path = "fonts/" + name;
      auto in = archives.OpenStream(path.c_str());
      ASSERT_NE(in, nullptr) << path;
      // The buffer takes its size from the archived entry, so a difference in length fails the
      // comparison below as well. Only generated files are looked up; further entries in the
      // archive go unnoticed.
      Bytes packed(in->getStreamSize());
      ASSERT_TRUE(in->read(packed.size(), packed.data())) << path;
      EXPECT_EQ(packed, bytes) << path;
   }
}

TEST(MwFontGen, DescriptorsMapPrintableAsciiOnGreySheets)
{
   TempFolder temp;
   const fs::path folder = temp.path() / "fonts";
   ASSERT_EQ(run("'" MW_BINARY_DIR "/mwfontgen' '" MW_SOURCE_DIR "/sample/fonts.txt' '" + folder.string() + "'"), 0);
   for (const char* name : {"Blambot Casual 24.fnt", "DejaVu Sans 14.fnt", "DejaVu Sans 20.fnt", "DejaVu Sans.fnt"}) {
      const Bytes text = readBytes(folder / name);
      MemStream in(text.data(), std::uint32_t(text.size()));
      FontDescriptor d;
      FontDescriptorError e;
      ASSERT_TRUE(parseFontDescriptor(in, d, e)) << name << ":" << e.line << ": " << e.message;
      std::set<int> ids;
      for (const FontDescriptor::Glyph& g : d.glyphs)
         ids.insert(g.id);
      // From space to "~", 95 characters; 0x7F is left out as a control code. The set holds an id
      // once however many glyphs carry it, so this checks presence, not uniqueness.
      for (int c = 0x20; c <= 0x7E; ++c)
         EXPECT_EQ(ids.count(c), 1u) << name << " lacks " << c;
      EXPECT_GT(d.lineHeight, d.base) << name;
      for (const std::string& page : d.pageFiles) {
         const Bytes png = readBytes(folder / page);
         // A PNG starts with an 8-byte signature, then the header chunk's length and type (4 bytes
         // each), then width and height (4 each): 8 + 8 + 8 = 24, so byte 24 is the bit depth and
         // byte 25 the colour type. The size check keeps both reads in bounds.
         ASSERT_GT(png.size(), 26u) << page;
         EXPECT_EQ(png[24], 8) << page << ": bit depth";
         EXPECT_EQ(png[25], PNG_COLOR_TYPE_GRAY) << page << ": colour type";
      }
   }
   // The size-less descriptor is drawn at its listed size.
   const Bytes sizeless = readBytes(folder / "DejaVu Sans.fnt");
   // The expected text is exactly 32 characters long; its closing space keeps a size such as 160
   // from matching.
   EXPECT_EQ(std::string(sizeless.begin(), sizeless.begin() + 32), "info face=\"DejaVu Sans\" size=16 ");
}

TEST(MwFontGen, BadListsFail)
{
   TempFolder temp;
   const fs::path list = temp.path() / "list.txt";
   const auto gen = [&](const std::string& text) {
      // The temporary stream closes at the end of this statement, so the list is completely
      // written before the tool reads it. Each call overwrites the previous list.
      std::ofstream(list) << text;
      return run("'" MW_BINARY_DIR "/mwfontgen' '" + list.string() + "' '" + (temp.path() / "out").string() + "'");
   };
   // The good list comes first, with a space in its face name, and shows that the command itself
   // works. Each list after it has one thing wrong: an unknown mode word, a font that does not
   // exist, size 0, no face name.
   EXPECT_EQ(gen("24 sized DejaVuSans.ttf Fine Face\n"), 0);
   EXPECT_NE(gen("24 squared DejaVuSans.ttf Face\n"), 0);
   EXPECT_NE(gen("24 sized NoSuchFont.ttf Face\n"), 0);
   EXPECT_NE(gen("0 sized DejaVuSans.ttf Face\n"), 0);
   EXPECT_NE(gen("24 sized DejaVuSans.ttf\n"), 0);
}

} // namespace

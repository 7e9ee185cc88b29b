/*
 * Runs the mwpack program through the shell and checks the archive it leaves by mounting it with
 * ArchiveMgr and reading the entries back. Source folders are built in a scratch folder for each
 * test, and the binary must already exist in MW_BINARY_DIR. The command's output is discarded, so
 * a run is judged by its exit status and by the files it leaves behind.
 */
#include "archiveTestSupport.h"

#include "core/archiveMgr.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

using namespace archivetest;

namespace {

void writeText(const std::string& path, const std::string& text)
{
   // An ofstream does not create missing folders, so the parents have to exist first or the text
   // would silently go nowhere.
   std::filesystem::create_directories(std::filesystem::path(path).parent_path());
   std::ofstream(path, std::ios::binary) << text;
}

int runPacker(const std::string& args)
{
   const std::string cmd = std::string(MW_BINARY_DIR) + "/mwpack " + args + " > /dev/null 2>&1";
   return std::system(cmd.c_str());
}

class PackerTest : public ::testing::TestWithParam<const char*> {};

TEST_P(PackerTest, PacksFoldersWithRelativeSlashPaths)
{
   TempFolder tmp;
   writeText(tmp / "one/art/deep/hero.png", "hero");
   writeText(tmp / "one/top.cs", "top");
   writeText(tmp / "two/top.cs", "overridden");
   writeText(tmp / "two/empty.txt", "");
   const std::string out = tmp / "out.qxa";
   // Folder order matters: top.cs is in both folders and the later one wins, so four source files
   // give three entries.
   ASSERT_EQ(runPacker(out + " --method " + GetParam() + " " + (tmp / "one") + " " + (tmp / "two")), 0);

   ArchiveMgr mgr;
   ASSERT_TRUE(mgr.mount(out.c_str(), false));
   EXPECT_EQ(mgr.getDictionary().getCount(), 3u);
   for (const auto& [path, text] : std::vector<std::pair<const char*, std::string>>{
            {"art/deep/hero.png", "hero"}, {"top.cs", "overridden"}, {"empty.txt", ""}}) {
      std::unique_ptr<Stream> s = mgr.OpenStream(path);
      ASSERT_TRUE(s) << path;
      const std::vector<std::uint8_t> bytes = readAll(*s);
      EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text) << path;
   }
   EXPECT_FALSE(std::filesystem::exists(out + ".tmp"));
}

INSTANTIATE_TEST_SUITE_P(Methods, PackerTest, ::testing::Values("stored", "zlib", "lzma"));

TEST(PackerTest, RefusesBadArgumentsAndKeepsTheOldArchive)
{
   TempFolder tmp;
   const std::string out = tmp / "keep.qxa";
   writeText(out, "old");
   // An unknown method, a missing source folder and no source folder at all must each give a
   // nonzero status.
   EXPECT_NE(runPacker(out + " --method bzip2 " + (tmp / "")), 0);
   EXPECT_NE(runPacker(out + " " + (tmp / "no-such-folder")), 0);
   EXPECT_NE(runPacker(out), 0);
   // Read only after all three refusals, so damage done by one of them shows here.
   std::ifstream in(out);
   std::string text;
   in >> text;
   EXPECT_EQ(text, "old");
}

} // namespace

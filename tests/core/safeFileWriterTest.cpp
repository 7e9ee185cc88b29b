/*
 * Runs SafeFileWriter against real folders on disk and checks that a target changes only through a
 * successful commit. The fixture points the user and work base folders into a temporary folder, so
 * relative names such as "saves/slot.sav" land below mUser, where the tests compare file contents
 * and count folder entries. Abandoned, refused and disk-limited writes must leave the old bytes
 * and no extra file behind. The last test plants leftover temporary files to pin down which of
 * them a new write may delete.
 */
#include "core/safeFileWriter.h"
#include "platformSDL/platformFolders.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class SafeFileWriterTest : public ::testing::Test {
protected:
   // The base folders must be redirected before a test opens a writer, since relative targets are
   // resolved against them. mUser repeats the "user" name given here, so the two have to change
   // together.
   void SetUp() override
   {
      mTemp.useAsBaseFolders("user", "work");
      mRoot = mTemp.path().string();
      mUser = mRoot + "/user";
   }
   std::string read(const std::string& path) const
   {
      std::ifstream in(path, std::ios::binary);
      return std::string(std::istreambuf_iterator<char>(in), {});
   }
   // Counts the direct entries of one folder, subfolders included, so a leftover temporary file
   // shows up as one too many.
   std::size_t filesIn(const std::string& folder) const
   {
      return std::size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
   }
   TestSupport::TempFolder mTemp{"mwSafe"};
   std::string mRoot, mUser;
};

TEST_F(SafeFileWriterTest, CommitReplacesTheFileWhole)
{
   ASSERT_TRUE(SafeFileWriter::writeWhole("saves/slot.sav", "old", 3));
   EXPECT_EQ(read(mUser + "/saves/slot.sav"), "old");

   SafeFileWriter out;
   ASSERT_TRUE(out.open("saves\\slot.sav"));
   EXPECT_EQ(out.getTargetPath(), mUser + "/saves/slot.sav");
   EXPECT_TRUE(out.writeLine("$Game::level = 3;"));
   EXPECT_EQ(read(mUser + "/saves/slot.sav"), "old") << "nothing changes before commit";
   EXPECT_TRUE(out.write(std::uint32_t(0)));
   // Moving back to 0 overwrites without cutting: "#" replaces the "$", and the 17-character line,
   // its CR LF and the four zero bytes stay, 23 bytes in all. Position 1000 lies past that end and
   // is refused.
   ASSERT_TRUE(out.setPosition(0));
   EXPECT_TRUE(out.writeText("#"));
   EXPECT_FALSE(out.setPosition(1000));
   ASSERT_TRUE(out.commit());
   EXPECT_EQ(read(mUser + "/saves/slot.sav"), std::string("#Game::level = 3;\r\n") + std::string(4, '\0'));
   EXPECT_EQ(filesIn(mUser + "/saves"), 1u) << "no temporary file left";
}

TEST_F(SafeFileWriterTest, AbandonedWriteKeepsTheOldFile)
{
   ASSERT_TRUE(SafeFileWriter::writeWhole("prefs.cs", "keep", 4));
   {
      SafeFileWriter out;
      ASSERT_TRUE(out.open("prefs.cs"));
      out.writeText("half a fi");
   }
   EXPECT_EQ(read(mUser + "/prefs.cs"), "keep");
   EXPECT_EQ(filesIn(mUser), 1u);
}

TEST_F(SafeFileWriterTest, FailedWriteKeepsTheOldFile)
{
   ASSERT_TRUE(SafeFileWriter::writeWhole("big.sav", "old", 3));
   // A file-size limit makes the disk refuse the bytes for real.
   std::signal(SIGXFSZ, SIG_IGN);
   rlimit saved{};
   getrlimit(RLIMIT_FSIZE, &saved);
   rlimit small = saved;
   // Only the soft limit is lowered, so the process may raise it again. SIGXFSZ has to be ignored
   // first, because its default action would kill the test instead of letting the write fail.
   small.rlim_cur = 4096;
   ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
   const std::string text(64 * 1024, 'x');
   const bool written = SafeFileWriter::writeWhole("big.sav", text.data(), text.size());
   // Restored before the checks, so that a limit of 4096 bytes cannot affect what the test run
   // itself writes.
   setrlimit(RLIMIT_FSIZE, &saved);
   std::signal(SIGXFSZ, SIG_DFL);
   EXPECT_FALSE(written);
   EXPECT_EQ(read(mUser + "/big.sav"), "old");
   EXPECT_EQ(filesIn(mUser), 1u);
}

TEST_F(SafeFileWriterTest, UnwritablePlacesFailCleanly)
{
   std::filesystem::create_directories(mUser);
   std::ofstream(mUser + "/blocker") << "file";
   SafeFileWriter out;
   EXPECT_FALSE(out.open("blocker/inner.sav"));
   EXPECT_FALSE(out.open("C:/x.sav"));
   EXPECT_FALSE(out.open(nullptr));
   EXPECT_FALSE(out.write(std::uint8_t(1)));
   EXPECT_FALSE(out.commit());
   std::filesystem::create_directories(mUser + "/folder.sav");
   EXPECT_FALSE(SafeFileWriter::writeWhole("folder.sav", "x", 1)) << "a folder is never replaced";
   EXPECT_TRUE(std::filesystem::is_directory(mUser + "/folder.sav"));
}

// A process id that no process holds: a child that has already been reaped.
pid_t endedProcessId()
{
   const pid_t child = fork();
   // The child leaves through _exit, which skips the exit handlers and stdio buffers copied from
   // the parent. Until waitpid reaps it, its id would still count as taken.
   if (child == 0)
      _exit(0);
   int status = 0;
   waitpid(child, &status, 0);
   return child;
}

TEST_F(SafeFileWriterTest, WritingATargetRemovesItsStaleTemporaryFiles)
{
   const std::string dead = std::to_string(endedProcessId());
   const std::string self = std::to_string(getpid());
   struct Leftover {
      std::string name;
      bool removed;
   };
   const Leftover leftovers[] = {
       {"slot.sav.new-" + dead + "-3", true},   // its writer was killed
       {"slot.sav.new-" + self + "-900", true}, // an earlier run with this process's id
       {"slot.sav.new-1-4", false},             // a live process may still be writing it
       {"other.sav.new-" + dead + "-1", false}, // another target's
       {"slot.sav.new-x-1", false},             // not a temporary name
       {"slot.sav.new-" + dead, false},
   };
   std::filesystem::create_directories(mUser + "/saves");
   for (const Leftover& l : leftovers)
      std::ofstream(mUser + "/saves/" + l.name) << "half";

   ASSERT_TRUE(SafeFileWriter::writeWhole("saves/slot.sav", "new", 3));
   EXPECT_EQ(read(mUser + "/saves/slot.sav"), "new");
   for (const Leftover& l : leftovers)
      EXPECT_EQ(std::filesystem::exists(mUser + "/saves/" + l.name), !l.removed) << l.name;

   // A write in progress keeps its own temporary file while another writer of the target runs.
   SafeFileWriter first;
   ASSERT_TRUE(first.open("saves/slot.sav"));
   ASSERT_TRUE(first.writeText("first"));
   ASSERT_TRUE(SafeFileWriter::writeWhole("saves/slot.sav", "second", 6));
   ASSERT_TRUE(first.commit());
   EXPECT_EQ(read(mUser + "/saves/slot.sav"), "first");
}

} // namespace

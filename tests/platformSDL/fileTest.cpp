/*
 * Checks how File turns a name into a path and how its status moves from call to call. Relative
 * names are looked for under the user folder and then the working folder, except that plain Write
 * stays with the user folder. Files are planted and checked with standard streams, so the results
 * do not rest on File alone. One File object is often reopened or read several times, so the order
 * of the calls in a test matters.
 */
#include "fileTestFolders.h"

#include "platformSDL/platformFile.h"

#include <cstring>

namespace {

using FileOpenTest = BaseFolderTest;

// The marker text keeps a file that cannot be opened apart from an empty one, which gives an empty
// string. Asking for exactly getSize() bytes avoids a short read.
std::string readAll(const char* path)
{
   File f;
   if (f.open(path, File::Read) != File::Ok)
      return "<missing>";
   std::string text(std::size_t(f.getSize()), '\0');
   f.read(text.size(), text.data());
   return text;
}

TEST_F(FileOpenTest, RelativeWriteCreatesFoldersUnderUserFolderAndReadFindsItFirst)
{
   // A copy already stands in the working folder, so the test can tell that the write went past it
   // and left it alone.
   writeText(mWork + "/a/b.txt", "work");
   File f;
   ASSERT_EQ(f.open("a/b.txt", File::Write), File::Ok);
   EXPECT_EQ(f.getOpenPath(), mUser + "/a/b.txt");
   ASSERT_EQ(f.write(4, "user"), File::Ok);
   f.close();
   EXPECT_TRUE(std::filesystem::is_directory(mUser + "/a"));
   EXPECT_EQ(readText(mUser + "/a/b.txt"), "user");
   EXPECT_EQ(readText(mWork + "/a/b.txt"), "work");
   EXPECT_EQ(readAll("a/b.txt"), "user");
   EXPECT_EQ(readAll("a\\b.txt"), "user");
}

TEST_F(FileOpenTest, ReadFallsBackToWorkingFolder)
{
   writeText(mWork + "/only.txt", "w");
   EXPECT_EQ(readAll("only.txt"), "w");
   EXPECT_EQ(readAll("absent.txt"), "<missing>");
   // Reading makes no folders.
   EXPECT_FALSE(std::filesystem::exists(mUser));
}

TEST_F(FileOpenTest, ReadWriteAndAppendFallBackToWorkingFolderButWriteDoesNot)
{
   writeText(mWork + "/rw.txt", "abc");
   // The user folder cannot be made: a plain file stands where it would go.
   writeText(mRoot + "/user", "blocker");
   File f;
   ASSERT_EQ(f.open("rw.txt", File::ReadWrite), File::Ok);
   EXPECT_EQ(f.getOpenPath(), mWork + "/rw.txt");
   EXPECT_TRUE(f.hasCapability(File::FileRead));
   EXPECT_TRUE(f.hasCapability(File::FileWrite));
   ASSERT_EQ(f.open("rw.txt", File::WriteAppend), File::Ok);
   EXPECT_EQ(f.getOpenPath(), mWork + "/rw.txt");
   // Write has no fallback, so it fails here. The text is still whole afterwards, because the two
   // earlier modes do not truncate.
   EXPECT_EQ(f.open("rw.txt", File::Write), File::Closed);
   EXPECT_EQ(readText(mWork + "/rw.txt"), "abc");
}

TEST_F(FileOpenTest, NoUserDirMakesWorkingFolderTheUserFolder)
{
   // The switch is matched without regard to letter case, and so is an argument that merely
   // contains .tmp, such as X.TMP.cs; nouserdir without its dash has no effect.
   for (const char* arg : {"-nouserdir", "-NoUserDir", "save.tmp", "X.TMP.cs"}) {
      const char* argv[] = {"mirewatch", "-usingtorsion", arg};
      Platform::setUserDirectoryArguments(3, argv);
      EXPECT_STREQ(Platform::getUserDataDirectory(), mWork.c_str()) << arg;
      // With both base folders the same, the path is listed once rather than twice.
      EXPECT_EQ(Platform::lookupCandidates("x.txt"), std::vector<std::string>{mWork + "/x.txt"}) << arg;
   }
   const char* plain[] = {"mirewatch", "-usingtorsion", "nouserdir"};
   Platform::setUserDirectoryArguments(3, plain);
   EXPECT_STREQ(Platform::getUserDataDirectory(), mUser.c_str());

   const char* argv[] = {"mirewatch", "-nouserdir"};
   Platform::setUserDirectoryArguments(2, argv);
   File f;
   ASSERT_EQ(f.open("n/x.txt", File::Write), File::Ok);
   EXPECT_EQ(f.getOpenPath(), mWork + "/n/x.txt");
}

TEST_F(FileOpenTest, AbsolutePathsAreUsedAsGivenAndDrivePathsNameNothing)
{
   const std::string abs = mRoot + "/abs/x.txt";
   File f;
   ASSERT_EQ(f.open(abs.c_str(), File::Write), File::Ok);
   EXPECT_EQ(f.getOpenPath(), abs);
   f.close();
   EXPECT_TRUE(std::filesystem::exists(abs));
   // A drive path is not treated as relative, which would make a folder named C: under the user
   // folder; the open just fails.
   EXPECT_EQ(f.open("C:/x.txt", File::Write), File::Closed);
   EXPECT_EQ(f.open("C:\\x.txt", File::Read), File::Closed);
   EXPECT_EQ(f.open("", File::Read), File::Closed);
   EXPECT_EQ(f.open(nullptr, File::Read), File::Closed);
   // Linux lets a folder be opened for reading and fails only at the read, so the open has to
   // check for it.
   EXPECT_EQ(f.open(mRoot.c_str(), File::Read), File::Closed) << "a folder is not a file";
}

using FileStatusTest = BaseFolderTest;

TEST_F(FileStatusTest, MissingFileIsClosedWithoutCapabilities)
{
   File f;
   EXPECT_EQ(f.getStatus(), File::Closed);
   EXPECT_EQ(f.open("missing.bin", File::Read), File::Closed);
   EXPECT_FALSE(f.isOpen());
   EXPECT_FALSE(f.hasCapability(File::FileRead));
   EXPECT_EQ(f.getSize(), 0u);
   EXPECT_EQ(f.getPosition(), 0u);
   char buf[4];
   // Starts at 99 so the test can see a failed read store 0.
   std::uint64_t got = 99;
   EXPECT_EQ(f.read(4, buf, &got), File::Closed);
   EXPECT_EQ(got, 0u);
   EXPECT_EQ(f.setPosition(0, true), File::Closed);
}

TEST_F(FileStatusTest, CapabilitiesFollowTheMode)
{
   writeText(mUser + "/c.bin", "x");
   struct Case {
      File::AccessMode mode;
      bool read, write;
   };
   for (const Case c : {Case{File::Read, true, false}, Case{File::Write, false, true},
                        Case{File::ReadWrite, true, true}, Case{File::WriteAppend, false, true}}) {
      File f;
      ASSERT_EQ(f.open("c.bin", c.mode), File::Ok) << c.mode;
      EXPECT_EQ(f.hasCapability(File::FileRead), c.read) << c.mode;
      EXPECT_EQ(f.hasCapability(File::FileWrite), c.write) << c.mode;
      EXPECT_EQ(f.close(), File::Closed);
      EXPECT_FALSE(f.hasCapability(File::FileRead));
   }
}

TEST_F(FileStatusTest, ShortReadIsEndOfStreamUntilSeekBack)
{
   writeText(mUser + "/forty.bin", std::string(40, 'z'));
   File f;
   ASSERT_EQ(f.open("forty.bin", File::Read), File::Ok);
   char buf[100];
   std::uint64_t got = 0;
   // Only 40 of the 100 bytes exist, so the read delivers 40 and reports EOS.
   EXPECT_EQ(f.read(100, buf, &got), File::EOS);
   EXPECT_EQ(got, 40u);
   EXPECT_EQ(f.read(0, buf, &got), File::EOS) << "a count of 0 changes nothing";
   EXPECT_EQ(f.setPosition(40, true), File::EOS) << "still at the end";
   EXPECT_EQ(f.setPosition(0, true), File::Ok);
   EXPECT_EQ(f.read(10, buf, &got), File::Ok);
   // The read of 10 left the position at 10, so 5 back gives 5.
   EXPECT_EQ(f.setPosition(-5, false), File::Ok);
   EXPECT_EQ(f.getPosition(), 5u);
}

TEST_F(FileStatusTest, FailedSeekAndWrongDirectionAreErrors)
{
   writeText(mUser + "/s.bin", "abc");
   File f;
   ASSERT_EQ(f.open("s.bin", File::Read), File::Ok);
   EXPECT_EQ(f.setPosition(-1, true), File::UnknownError);
   EXPECT_EQ(f.write(1, "x"), File::UnknownError) << "read-only file";
   // Opening another name on the same object clears the error left by the calls above.
   ASSERT_EQ(f.open("w.bin", File::Write), File::Ok);
   char c;
   EXPECT_EQ(f.read(1, &c), File::UnknownError) << "write-only file";
}

TEST_F(FileStatusTest, ReadWriteInterleavesAndSizeCountsPendingBytes)
{
   File f;
   ASSERT_EQ(f.open("rw.bin", File::Write), File::Ok);
   ASSERT_EQ(f.write(6, "abcdef"), File::Ok);
   EXPECT_EQ(f.getSize(), 6u);
   // Reopening must write out the six pending bytes first, or the reads below would not find them.
   ASSERT_EQ(f.open("rw.bin", File::ReadWrite), File::Ok);
   char two[2];
   // Reads ab, overwrites cd with XY, then reads ef: both directions share one position, and the
   // caller makes no seek in between.
   ASSERT_EQ(f.read(2, two), File::Ok);
   ASSERT_EQ(f.write(2, "XY"), File::Ok);
   ASSERT_EQ(f.read(2, two), File::Ok);
   EXPECT_EQ(std::string(two, 2), "ef");
   f.close();
   EXPECT_EQ(readText(mUser + "/rw.bin"), "abXYef");
}

TEST_F(FileStatusTest, AppendAddsAtTheEnd)
{
   for (const char* part : {"one", "two"}) {
      // Each pass relies on the destructor to write out and close the file, since close() is not
      // called.
      File f;
      ASSERT_EQ(f.open("log/app.txt", File::WriteAppend), File::Ok);
      ASSERT_EQ(f.write(std::strlen(part), part), File::Ok);
   }
   EXPECT_EQ(readText(mUser + "/log/app.txt"), "onetwo");
}

} // namespace

/*
 * Checks path text rules, file and folder queries, time conversion and directory walks. The first
 * tables work on strings alone; later tests build real files under the base folders and compare
 * what each function finds there. Queries, deletion and dumpPath look at both the user folder and
 * the working folder, while createPath builds under the user folder and hasSubdirectories looks
 * under the working folder. The time zone and the list of skipped folders are shared by the whole
 * process, so the fixtures that change them restore or clear them afterwards.
 */
#include "fileTestFolders.h"

#include "console/console.h"
#include "core/stringFunctions.h"
#include "platformSDL/platformPath.h"
#include "support/consoleCapture.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <ostream>

namespace {

// gtest prints a parameter through operator<<; without one it would show the raw bytes of the
// structure.
struct AbsoluteCase {
   const char* path;
   bool absolute;
   friend std::ostream& operator<<(std::ostream& os, const AbsoluteCase& c) { return os << '"' << c.path << '"'; }
};

class AbsolutePathTest : public ::testing::TestWithParam<AbsoluteCase> {};

TEST_P(AbsolutePathTest, Rule)
{
   EXPECT_EQ(Platform::isAbsolutePath(GetParam().path), GetParam().absolute) << GetParam().path;
}

// A slash of either kind at the start, or right after a colon in second place, makes a path
// absolute. C:x has no slash there and is relative; 1:/x passes because the first character need
// not be a letter.
INSTANTIATE_TEST_SUITE_P(Paths, AbsolutePathTest,
                         ::testing::Values(AbsoluteCase{"/x", true}, AbsoluteCase{"\\x", true},
                                           AbsoluteCase{"C:/x", true}, AbsoluteCase{"c:\\x", true},
                                           AbsoluteCase{"C:x", false}, AbsoluteCase{"C:", false},
                                           AbsoluteCase{"x/y", false}, AbsoluteCase{"", false},
                                           AbsoluteCase{"./x", false}, AbsoluteCase{"1:/x", true}));

struct NormalizeCase {
   const char* in;
   const char* out;
   friend std::ostream& operator<<(std::ostream& os, const NormalizeCase& c) { return os << '"' << c.in << '"'; }
};

class NormalizePathTest : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizePathTest, Rule)
{
   EXPECT_EQ(Platform::normalizePath(GetParam().in), GetParam().out) << GetParam().in;
}

// Backslashes become slashes, and one slash is taken off the end, so a// gives a/ and not a. The
// roots / and C:/ keep theirs, since without it they would no longer name a root.
INSTANTIATE_TEST_SUITE_P(Paths, NormalizePathTest,
                         ::testing::Values(NormalizeCase{"a\\b\\c", "a/b/c"}, NormalizeCase{"a/b/", "a/b"},
                                           NormalizeCase{"a//", "a/"}, NormalizeCase{"a\\", "a"},
                                           NormalizeCase{"/", "/"}, NormalizeCase{"\\", "/"},
                                           NormalizeCase{"C:\\", "C:/"}, NormalizeCase{"", ""},
                                           NormalizeCase{"/home/", "/home"}));

struct JoinCase {
   const char* base;
   const char* name;
   const char* out;
   friend std::ostream& operator<<(std::ostream& os, const JoinCase& c)
   {
      return os << '"' << c.base << "\" + \"" << c.name << '"';
   }
};

class JoinPathTest : public ::testing::TestWithParam<JoinCase> {};

TEST_P(JoinPathTest, Rule)
{
   EXPECT_EQ(Platform::joinPath(GetParam().base, GetParam().name), GetParam().out);
}

// One slash is put between the parts unless the base ends in one, and the result is normalized, so
// b/ loses its slash. An empty part adds no slash: an empty base with b must not become /b, an
// absolute path.
INSTANTIATE_TEST_SUITE_P(Paths, JoinPathTest,
                         ::testing::Values(JoinCase{"a", "b", "a/b"}, JoinCase{"a/", "b", "a/b"},
                                           JoinCase{"a\\", "b\\c", "a/b/c"}, JoinCase{"a", "b/", "a/b"},
                                           JoinCase{"", "b", "b"}, JoinCase{"/", "b", "/b"}, JoinCase{"a", "", "a"}));

TEST(FolderLimits, LongPathsStayWhole)
{
   const std::string deep(5000, 'd');
   // 5000 + 1 slash + 5000; a buffer of PATH_MAX, 4096 on Linux, would cut it.
   EXPECT_EQ(Platform::joinPath(deep, deep).size(), 10001u);
}

using FolderQueryTest = BaseFolderTest;

TEST_F(FolderQueryTest, QueriesLookInUserFolderThenWorkingFolder)
{
   // The sizes 5 and 1 show which copy answered: 5 means the user folder.
   writeText(mUser + "/both.txt", "12345");
   writeText(mWork + "/both.txt", "1");
   writeText(mWork + "/sub/work.txt", "123");
   EXPECT_TRUE(Platform::isRegularFile("both.txt"));
   EXPECT_TRUE(Platform::isRegularFile("sub/work.txt"));
   EXPECT_TRUE(Platform::isRegularFile("sub\\work.txt"));
   EXPECT_FALSE(Platform::isRegularFile("sub"));
   EXPECT_TRUE(Platform::isDirectory("sub"));
   EXPECT_FALSE(Platform::isDirectory("both.txt"));
   EXPECT_EQ(Platform::getFileSize("both.txt"), 5);
   EXPECT_EQ(Platform::getFileSize("sub/work.txt"), 3);
   EXPECT_EQ(Platform::getFileSize("sub"), -1);
   EXPECT_EQ(Platform::getFileSize("nothing"), -1);
   EXPECT_FALSE(Platform::isRegularFile(nullptr));

   // The 7 shows that a failed lookup leaves the output alone. Either pointer may be null when the
   // caller wants just one of the times.
   std::uint64_t created = 7, modified = 7;
   EXPECT_FALSE(Platform::getFileTimes("nothing", &created, &modified));
   EXPECT_EQ(created, 7u);
   ASSERT_TRUE(Platform::getFileTimes("both.txt", &created, nullptr));
   ASSERT_TRUE(Platform::getFileTimes("both.txt", nullptr, &modified));
   EXPECT_GT(modified, 0u);
}

TEST(FolderTimes, CompareHighWordFirst)
{
   EXPECT_EQ(Platform::compareFileTimes(1, 2), -1);
   EXPECT_EQ(Platform::compareFileTimes(2, 2), 0);
   // The low words alone would say the opposite: 0 is below 0xFFFFFFFF, but the high words are 1
   // and 0.
   EXPECT_EQ(Platform::compareFileTimes(0x100000000ull, 0xFFFFFFFFull), 1);
   EXPECT_EQ(Platform::compareFileTimes(0x1FFFFFFFFull, 0x200000000ull), -1);
}

// Runs the conversion in UTC so the expected fields do not depend on the machine's zone.
class FileTimeToLocalTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      // Copied, because setenv may invalidate the pointer from getenv. No value means TZ was
      // unset, and TearDown then removes it instead of setting an empty one.
      if (const char* tz = std::getenv("TZ"))
         mOldZone = tz;
      setenv("TZ", "UTC", 1);
      // Makes the C library read TZ again; the changed variable alone need not affect later
      // conversions.
      tzset();
   }
   void TearDown() override
   {
      if (mOldZone)
         setenv("TZ", mOldZone->c_str(), 1);
      else
         unsetenv("TZ");
      tzset();
   }
   std::optional<std::string> mOldZone;
};

TEST_F(FileTimeToLocalTest, FillsTheRecordOrLeavesItZeroed)
{
   struct Case {
      std::uint64_t time;
      int year, month, monthday, hour, min, sec, weekday, yearday;
   };
   // Fields count as in the C tm structure: years from 1900, months and days of the year from 0,
   // weekdays from Sunday as 0. 1700000000 is Tuesday 14 November 2023, 22:13:20, so year 123,
   // month 10, weekday 2 and day 304 + 13 = 317. 3000000000000 lies near the year 97,000.
   const Case cases[] = {
       {0, 70, 0, 1, 0, 0, 0, 4, 0},
       {1700000000, 123, 10, 14, 22, 13, 20, 2, 317},
       {951782400, 100, 1, 29, 0, 0, 0, 2, 59}, // a leap day
       {~0ull, 0, 0, 0, 0, 0, 0, 0, 0},         // beyond the C runtime's range
       {3000000000000ull, 0, 0, 0, 0, 0, 0, 0, 0}, // a year the record cannot hold
   };
   for (const Case& c : cases) {
      Platform::LocalTime t;
      // A leftover 99 would show that a failed conversion did not clear the record.
      t.sec = 99;
      Platform::fileTimeToLocalTime(c.time, t);
      EXPECT_EQ(int(t.year), c.year) << c.time;
      EXPECT_EQ(int(t.month), c.month) << c.time;
      EXPECT_EQ(int(t.monthday), c.monthday) << c.time;
      EXPECT_EQ(int(t.hour), c.hour) << c.time;
      EXPECT_EQ(int(t.min), c.min) << c.time;
      EXPECT_EQ(int(t.sec), c.sec) << c.time;
      EXPECT_EQ(int(t.weekday), c.weekday) << c.time;
      EXPECT_EQ(int(t.yearday), c.yearday) << c.time;
      EXPECT_FALSE(t.isdst);
      Platform::LocalTime other;
      Platform::fileTimeToLocal(c.time, other);
      EXPECT_EQ(other.monthday, t.monthday) << "both names convert alike";
   }
}

TEST_F(FolderQueryTest, CreatePathMakesEachMissingLevelUnderUserFolder)
{
   EXPECT_TRUE(Platform::createPath("x/y/z/file.txt"));
   EXPECT_TRUE(std::filesystem::is_directory(mUser + "/x/y/z"));
   EXPECT_FALSE(std::filesystem::exists(mUser + "/x/y/z/file.txt"));
   // The separator at the end makes q a folder to create, where a last part without one is taken
   // as a file name and left out. That x exists already is no error.
   EXPECT_TRUE(Platform::createPath("x\\q\\"));
   EXPECT_TRUE(std::filesystem::is_directory(mUser + "/x/q"));
   EXPECT_TRUE(Platform::createPath("flat.txt"));
   const std::string abs = mRoot + "/abs/one/f";
   EXPECT_TRUE(Platform::createPath(abs.c_str()));
   EXPECT_TRUE(std::filesystem::is_directory(mRoot + "/abs/one"));
   writeText(mUser + "/blocked", "file");
   EXPECT_FALSE(Platform::createPath("blocked/inner/f.txt"));
   EXPECT_FALSE(Platform::createPath("C:/x/f.txt"));
}

TEST_F(FolderQueryTest, FileDeleteTriesUserFolderThenWorkingFolder)
{
   writeText(mUser + "/d.txt", "u");
   writeText(mWork + "/d.txt", "w");
   // Each call removes one copy, so the working folder's file survives the first call and comes
   // back into view for reads.
   EXPECT_TRUE(Platform::fileDelete("d.txt"));
   EXPECT_FALSE(std::filesystem::exists(mUser + "/d.txt"));
   EXPECT_TRUE(Platform::fileDelete("d.txt"));
   EXPECT_FALSE(std::filesystem::exists(mWork + "/d.txt"));
   EXPECT_FALSE(Platform::fileDelete("d.txt"));
   std::filesystem::create_directories(mWork + "/dir");
   EXPECT_FALSE(Platform::fileDelete("dir"));
}

TEST(FolderWorking, SetCurrentDirectoryReportsAndRefuses)
{
   TestSupport::ConsoleCapture console;
   const std::string before = Platform::getCurrentDirectory();
   EXPECT_FALSE(Platform::setCurrentDirectory("/"));
   EXPECT_EQ(console.texts(Con::Error).size(), 1u);
   EXPECT_EQ(before, Platform::getCurrentDirectory());
   EXPECT_EQ(Platform::getCurrentDirectory(), Platform::normalizePath(std::filesystem::current_path().string()));
}

TEST(FolderWorking, ExecutablePathNamesThisProgram)
{
   const std::string exe = Platform::getExecutablePath();
   EXPECT_TRUE(Platform::isAbsolutePath(exe));
   EXPECT_NE(exe.find("test_platformSDL"), std::string::npos);
}

class FolderDumpTest : public BaseFolderTest {
protected:
   void SetUp() override
   {
      // Must come first: it sets mWork and mUser, which the paths below are built from.
      BaseFolderTest::SetUp();
      writeText(mWork + "/tree/top.txt", "1");
      writeText(mWork + "/tree/a/a1.txt", "22");
      writeText(mWork + "/tree/a/deep/d.txt", "333");
      writeText(mWork + "/tree/skipme/s.txt", "4");
      std::filesystem::create_directories(mWork + "/tree/b");
      writeText(mUser + "/tree/user.txt", "55555");
      // A link back up the tree must not loop the walk.
      std::filesystem::create_directory_symlink(mWork + "/tree", mWork + "/tree/a/loop");
      addSkippedDirectory("skipme");
   }
   void TearDown() override
   {
      // The skip list is not part of the fixture, so an entry left in it would hide folders from
      // later tests.
      clearSkippedDirectories();
      BaseFolderTest::TearDown();
   }
   // Sorted, since the file system returns entries in no fixed order.
   static std::vector<std::string> names(const std::vector<Platform::FileInfo>& list)
   {
      std::vector<std::string> out;
      for (const auto& info : list)
         out.push_back(info.fileName);
      std::sort(out.begin(), out.end());
      return out;
   }
};

TEST_F(FolderDumpTest, DumpPathListsFilesOfBothFoldersToTheDepth)
{
   std::vector<Platform::FileInfo> list;
   // Depth 0 stays in the named folder, 1 goes one level down and -1 has no limit. s.txt is
   // missing even without a limit because skipme is skipped.
   EXPECT_TRUE(Platform::dumpPath("tree", list, 0));
   EXPECT_EQ(names(list), (std::vector<std::string>{"top.txt", "user.txt"}));
   for (const auto& info : list)
      EXPECT_EQ(info.fullPath, info.fileName == "top.txt" ? mWork + "/tree" : mUser + "/tree");

   list.clear();
   Platform::dumpPath("tree", list, 1);
   EXPECT_EQ(names(list), (std::vector<std::string>{"a1.txt", "top.txt", "user.txt"}));

   list.clear();
   Platform::dumpPath("tree", list, -1);
   // Following a/loop would list top.txt a second time.
   EXPECT_EQ(names(list), (std::vector<std::string>{"a1.txt", "d.txt", "top.txt", "user.txt"}));
   const auto deep = std::find_if(list.begin(), list.end(), [](const auto& i) { return i.fileName == "d.txt"; });
   EXPECT_EQ(deep->fullPath, mWork + "/tree/a/deep");
   EXPECT_EQ(deep->fileSize, 3u);
}

TEST_F(FolderDumpTest, SameRelativeFileIsListedOnceForEachFolder)
{
   // Opening this name would find the user folder's copy alone; a dump does not let one copy hide
   // the other.
   writeText(mUser + "/tree/top.txt", "u");
   std::vector<Platform::FileInfo> list;
   Platform::dumpPath("tree", list, 0);
   EXPECT_EQ(std::count_if(list.begin(), list.end(), [](const auto& i) { return i.fileName == "top.txt"; }), 2);
}

TEST_F(FolderDumpTest, DumpDirectoriesNeverListsDotsOrExcludedFolders)
{
   std::vector<std::string> list;
   const std::string tree = mWork + "/tree";
   Platform::dumpDirectories(tree.c_str(), list, -1, true);
   std::sort(list.begin(), list.end());
   // With the last argument true the names are relative to the start folder, with false they are
   // full paths. The link a/loop is listed but not entered, so there is no a/loop/a.
   EXPECT_EQ(list, (std::vector<std::string>{"a", "a/deep", "a/loop", "b"}));

   list.clear();
   Platform::dumpDirectories(tree.c_str(), list, 0, false);
   std::sort(list.begin(), list.end());
   EXPECT_EQ(list, (std::vector<std::string>{tree + "/a", tree + "/b"}));

   list.clear();
   Platform::dumpDirectories("missing", list, -1, true);
   EXPECT_TRUE(list.empty());
}

TEST_F(FolderDumpTest, HasSubdirectoriesLooksUnderWorkingFolderOnly)
{
   EXPECT_TRUE(Platform::hasSubdirectories("tree"));
   EXPECT_FALSE(Platform::hasSubdirectories("tree/b"));
   // useronly has a subfolder, but under the user folder, where this query does not look.
   std::filesystem::create_directories(mUser + "/useronly/x");
   EXPECT_FALSE(Platform::hasSubdirectories("useronly"));
   EXPECT_TRUE(Platform::isExcludedDirectory("skipme"));
   EXPECT_FALSE(Platform::isRealSubdirectory(".."));
   EXPECT_TRUE(Platform::hasSubdirectories("tree/a"));
   // deep and loop are the two folder entries inside a; with both excluded nothing is left to
   // count.
   addSkippedDirectory("deep");
   addSkippedDirectory("loop");
   EXPECT_FALSE(Platform::hasSubdirectories("tree/a"));
}

} // namespace

// The directory file list through the console, on a temporary user data folder: filters,
// extensions, dated comments, the two sorts, a refused path and the selected files.
#include "../controls/controlsFixture.h"

#include "gui/editor/guiDirectoryFileListCtrl.h"

#include <ctime>
#include <fstream>
#include <utime.h>

namespace {

using namespace controlstest;

class FileListTest : public ControlsTest {
protected:
   void SetUp() override
   {
      mFolders.useAsBaseFolders("user", "work");
      std::filesystem::create_directories(mFolders.path() / "user/docs/sub");
      std::filesystem::create_directories(mFolders.path() / "work");
      startCanvas();
      eval("new GuiDirectoryFileListCtrl(L) { multipleSelections = true; };");
   }
   // A file of the docs folder modified at that local time.
   void file(const std::string& name, int year, int month, int day, int hour, int minute)
   {
      const std::string path = mFolders / ("user/docs/" + name);
      std::ofstream(path) << "x";
      std::tm local{};
      local.tm_year = year - 1900;
      local.tm_mon = month - 1;
      local.tm_mday = day;
      local.tm_hour = hour;
      local.tm_min = minute;
      local.tm_isdst = -1;
      const std::time_t t = std::mktime(&local);
      const utimbuf times{t, t};
      ASSERT_EQ(utime(path.c_str(), &times), 0);
   }
   static std::string rows()
   {
      auto* list = named<GuiDirectoryFileListCtrl>("L");
      std::string out;
      for (std::int32_t i = 0; i < list->getItemCount(); ++i) {
         const GuiListBoxCtrl::Item* item = list->getItem(i);
         out += (out.empty() ? "" : "|") + std::string(item->text);
         if (*item->comment)
            out += std::string("=") + item->comment;
      }
      return out;
   }
   static std::string text(const std::string& expression)
   {
      return Con::evaluate(("return " + expression + ";").c_str(), false, "test");
   }
   TestSupport::TempFolder mFolders;
};

TEST_F(FileListTest, DatesFiltersExtensionsAndSorts)
{
   file("a.txt", 2009, 2, 3, 9, 5);
   file("b.log", 2009, 2, 3, 0, 30);
   file("c.txt", 2011, 12, 25, 12, 15);
   file("archive.tar.gz", 2010, 6, 1, 11, 40);
   eval("L.showFileTimes = 1; L.sortMethod = \"AscendingFileTime\"; L.setPath(\"docs\", \"*.txt *.gz\");");
   // The folder never appears; the filter's two patterns both list.
   EXPECT_EQ(rows(), "a.txt=3 Feb '09, 9:05 AM|archive.tar.gz=1 Jun '10, 11:40 AM|c.txt=25 Dec '11, 12:15 PM");
   eval("L.sortMethod = \"DescendingFileTime\"; L.showFileTimes = 0; L.showExtensions = 0; L.setFilter(\"*\");");
   EXPECT_EQ(rows(), "c|archive.tar|a|b");
   eval("L.showFileTimes = 1; L.setFilter(\"b.*\");");
   EXPECT_EQ(rows(), "b=3 Feb '09, 12:30 AM");
}

TEST_F(FileListTest, ARefusedPathKeepsTheListAndSelectedFilesJoinInOrder)
{
   file("one.txt", 2012, 1, 1, 10, 0);
   file("two.txt", 2012, 1, 2, 10, 0);
   eval("L.sortMethod = \"AscendingFileTime\";");
   ASSERT_EQ(text("L.setPath(\"docs\", \"*.txt\")"), "1");
   EXPECT_EQ(text("L.setPath(\"nowhere\")"), "0");
   EXPECT_EQ(std::string(named<GuiDirectoryFileListCtrl>("L")->getPath()), "docs");
   EXPECT_EQ(rows(), "one.txt|two.txt");
   EXPECT_EQ(text("L.getSelectedFiles()"), "");
   // Long names need more than 64 bytes a row: the result is sized by the names.
   const std::string longName(90, 'n');
   file(longName + ".txt", 2012, 1, 3, 10, 0);
   eval("L.refresh(); L.setCurSel(0); L.setSelected(2, true);");
   EXPECT_EQ(text("L.getSelectedFiles()"), "one.txt " + longName + ".txt");
   EXPECT_EQ(text("L.getSelectedFile()"), "one.txt");

   // "/" names the user data folder itself.
   std::ofstream(mFolders / "user/top.txt") << "x";
   EXPECT_EQ(text("L.setPath(\"/\", \"*.txt\")"), "1");
   EXPECT_EQ(rows(), "top.txt");
}

} // namespace

#pragma once
// GuiDirectoryFileListCtrl: a list box of the files of one folder whose names match a
// wildcard filter (space- or tab-separated patterns), optionally without extensions, with
// each file's modification time as the row's comment ("3 Feb '09, 9:05 AM"), and sorted by
// that time. A relative folder is listed under the user data folder and then the working
// folder. Main thread only; an unknown folder leaves the list as it was.

#include "gui/controls/guiListBoxCtrl.h"

#include <cstdint>
#include <string>

class GuiDirectoryFileListCtrl : public GuiListBoxCtrl {
   typedef GuiListBoxCtrl Parent;

public:
   enum SortMethod : std::int32_t { NotSorted = 0, AscendingFileTime = 1, DescendingFileTime = 2 };

   DECLARE_CONOBJECT(GuiDirectoryFileListCtrl);
   static void initPersistFields();

   // False (nothing changed) for a missing path or one that is neither a folder nor holds
   // subfolders; a null or empty filter keeps the current one.
   bool setPathAndFilter(const char* path, const char* filter);
   void setFilter(const char* filter);
   // Lists the folder again.
   void refreshList();
   // The selected rows' texts in display order, one space apart; "" when none.
   std::string getSelectedFiles() const;
   // "" when none.
   const char* getSelectedFile() const;
   StringTableEntry getPath() const { return mPath; }

   // The comment for a local time: day, month, year − 2000, 12-hour clock, AM or PM.
   static std::string formatFileTime(std::uint64_t time);

   bool onWake() override;

private:
   bool mShowExtensions = true;
   bool mShowFileTimes = false;
   std::int32_t mSortMethod = NotSorted;
   StringTableEntry mPath = StringTable::empty();
   StringTableEntry mFilter = StringTable::empty();
};

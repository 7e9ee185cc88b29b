/*
 * Fills a list box with the regular files of a folder that pass a wildcard filter. Waking and the
 * path and filter commands store an interned path or filter and then call refreshList, which reads
 * the folder, filters, sorts and adds the rows. The display fields are read while the rows are
 * built, so a change to them shows at the next listing. The selection getters return the row
 * texts, which lack the extension when showExtensions is off.
 */
#include "gui/editor/guiDirectoryFileListCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "core/wildcardMatch.h"
#include "platformSDL/platformFolders.h"

#include <algorithm>
#include <cstdio>
#include <vector>

IMPLEMENT_CONOBJECT(GuiDirectoryFileListCtrl);

namespace {
const EnumTable::Value kSortMethods[] = {
   {GuiDirectoryFileListCtrl::NotSorted, "NotSorted"},
   {GuiDirectoryFileListCtrl::AscendingFileTime, "AscendingFileTime"},
   {GuiDirectoryFileListCtrl::DescendingFileTime, "DescendingFileTime"},
};
const EnumTable kSortMethodTable(kSortMethods);

constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
// Buffers for a path are one longer, for the terminating zero.
constexpr std::size_t kMaxPath = 511;
constexpr std::size_t kMaxFullName = 1023;
} // namespace

void GuiDirectoryFileListCtrl::initPersistFields()
{
   Parent::initPersistFields();
   addField("showExtensions", TypeBool, FieldOf(GuiDirectoryFileListCtrl, mShowExtensions));
   addField("showFileTimes", TypeBool, FieldOf(GuiDirectoryFileListCtrl, mShowFileTimes));
   addEnumField("sortMethod", FieldOf(GuiDirectoryFileListCtrl, mSortMethod), kSortMethodTable);
}

bool GuiDirectoryFileListCtrl::onWake()
{
   if (!Parent::onWake())
      return false;
   // Each wake asks for the base folders and "*.*" again, replacing a path or filter chosen
   // before. The result is ignored, so a failed listing does not stop the control from waking.
   setPathAndFilter("/", "*.*");
   return true;
}

std::string GuiDirectoryFileListCtrl::formatFileTime(std::uint64_t time)
{
   Platform::LocalTime local;
   Platform::fileTimeToLocal(time, local);
   // Hours 0 and 12 both show as 12, told apart by AM and PM; hour 15 shows as 3.
   const int hour12 = local.hour % 12 == 0 ? 12 : local.hour % 12;
   char text[64];
   // The year counts from 1900 and the month from 0: year 109 and month 1 print as "Feb '09".
   std::snprintf(text, sizeof text, "%d %s '%02d, %d:%02d %s", int(local.monthday), kMonths[local.month % 12],
                 int(local.year) + 1900 - 2000, hour12, int(local.min), local.hour < 12 ? "AM" : "PM");
   return text;
}

bool GuiDirectoryFileListCtrl::setPathAndFilter(const char* path, const char* filter)
{
   if (!path)
      return false;
   char expanded[kMaxPath + 1] = {};
   if (!Con::expandScriptPath(expanded, sizeof expanded, path))
      return false;
   std::string folder(expanded);
   if (!folder.empty() && folder.back() == '/')
      folder.pop_back();
   // "/" (empty once trimmed) names the base folders themselves, the wake's default.
   if (!folder.empty() && !Platform::isDirectory(folder.c_str()) && !Platform::hasSubdirectories(folder.c_str()))
      return false;
   // Both members are stored only after the checks above have passed, and before refreshList,
   // which reads them.
   mPath = StringTable::insert(folder.c_str(), true);
   if (filter && *filter)
      mFilter = StringTable::insert(filter, true);
   refreshList();
   return true;
}

void GuiDirectoryFileListCtrl::setFilter(const char* filter)
{
   // Unlike in setPathAndFilter, a null or empty filter replaces the current one here.
   mFilter = StringTable::insert(filter ? filter : "", true);
   refreshList();
}

void GuiDirectoryFileListCtrl::refreshList()
{
   std::vector<Platform::FileInfo> entries;
   if (*mPath) {
      Platform::dumpPath(mPath, entries, 0);
   } else {
      // The base folders themselves, user data first, as a relative folder is looked up.
      const std::string user = Platform::getUserDataDirectory(), work = Platform::getCurrentDirectory();
      Platform::dumpPath(user.c_str(), entries, 0);
      // When both base folders are the same one, a second pass would list its files twice.
      if (work != user)
         Platform::dumpPath(work.c_str(), entries, 0);
   }
   clearItems();
   struct Row {
      std::string text;
      std::uint64_t time;
   };
   // Rows are gathered before any is added, because sorting needs the raw times and the list box
   // is given only texts.
   std::vector<Row> rows;
   for (const Platform::FileInfo& entry : entries) {
      if (!wildcardMatchMulti(mFilter, entry.fileName))
         continue;
      std::string full = entry.fullPath + "/" + entry.fileName;
      if (full.size() > kMaxFullName)
         continue;
      std::uint64_t created = 0, modified = 0;
      // This drops subfolders, and also files whose times cannot be read, such as one deleted
      // since the folder was listed.
      if (!Platform::isRegularFile(full.c_str()) || !Platform::getFileTimes(full.c_str(), &created, &modified))
         continue;
      std::string text = entry.fileName;
      // Only the last extension goes: "level.old.mis" becomes "level.old". The filter was matched
      // against the full name before this.
      if (!mShowExtensions)
         if (const std::size_t dot = text.rfind('.'); dot != std::string::npos)
            text.erase(dot);
      rows.push_back(Row{std::move(text), modified});
   }
   if (mSortMethod == AscendingFileTime || mSortMethod == DescendingFileTime) {
      const bool newestFirst = mSortMethod == DescendingFileTime;
      // Files with equal times keep the order in which the folders gave them. Both comparisons are
      // strict, as the sort requires: equal times must yield false.
      std::stable_sort(rows.begin(), rows.end(), [newestFirst](const Row& a, const Row& b) {
         const int order = Platform::compareFileTimes(a.time, b.time);
         return newestFirst ? order > 0 : order < 0;
      });
   }
   for (const Row& row : rows) {
      const std::int32_t index = addItem(row.text.c_str());
      if (mShowFileTimes)
         setItemComment(index, formatFileTime(row.time).c_str());
   }
}

std::string GuiDirectoryFileListCtrl::getSelectedFiles() const
{
   // Sized by the texts themselves, however long the names.
   std::string out;
   for (const std::int32_t index : getSelectedItems())
      if (const Item* item = getItem(index))
         out += (out.empty() ? "" : " ") + std::string(item->text);
   return out;
}

const char* GuiDirectoryFileListCtrl::getSelectedFile() const
{
   const Item* item = getItem(getSelectedItem());
   return item ? item->text : "";
}

ConsoleMethod(GuiDirectoryFileListCtrl, setFilter, void, 3, 3, "")
{
   object->setFilter(argv[2]);
}

ConsoleMethod(GuiDirectoryFileListCtrl, setPath, bool, 3, 4, "")
{
   // Without a filter argument null is passed, which keeps the current filter.
   return object->setPathAndFilter(argv[2], argc > 3 ? argv[3] : nullptr);
}

ConsoleMethod(GuiDirectoryFileListCtrl, getSelectedFiles, const char*, 2, 2, "")
{
   // The joined text is a temporary that dies with this statement, so it is handed over through
   // Con::returnString instead of as a bare pointer.
   return Con::returnString(object->getSelectedFiles());
}

ConsoleMethod(GuiDirectoryFileListCtrl, getSelectedFile, const char*, 2, 2, "")
{
   return Con::returnString(object->getSelectedFile());
}

ConsoleMethod(GuiDirectoryFileListCtrl, refresh, void, 2, 2, "")
{
   object->refreshList();
}

// Script library functions for files and folders: queries over the archives and the loose
// files, folder walks, the resource searches, the file dialogs and resource purging. Path
// arguments are expanded relative to the running script first; a path that cannot be
// expanded prints an error naming the argument and gives the function's failure value.

#include "console/functions/consoleFunctions.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/script/stringEscape.h"
#include "core/archiveMgr.h"
#include "core/resourceFacade.h"
#include "core/resourceManager.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformFile.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/scriptFileGate.h"
#include "services/subsystems.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The file functions' shared expansion buffer size.
constexpr std::size_t kPathSize = 1024;

// The result of expanding one path argument. It carries its own buffer, so the text lives as long
// as the struct and each caller works on its own copy. When ok is false the text must not be used.
struct ExpandedPath {
   char text[kPathSize] = {};
   bool ok = false;
};

// Prints the error itself, naming the script function and the argument as it was given, so a
// caller only has to test ok and return its own failure value.
ExpandedPath expand(const char* function, const char* argument)
{
   ExpandedPath p;
   p.ok = Con::expandScriptPath(p.text, sizeof p.text, argument);
   if (!p.ok)
      Con::printError("%s: invalid path %s", function, argument);
   return p;
}

// The blank goes in front of a name once the text has something in it, so there is none at either
// end: "a" and "b" give "a b", and an empty list gives an empty string.
std::string joinNames(const std::vector<std::string>& names)
{
   std::string text;
   for (const std::string& n : names) {
      if (!text.empty())
         text += ' ';
      text += n;
   }
   return text;
}

// Positions of the two resource searches; only "a search is in progress" matters.
ResourceObj* gFindPosition = nullptr;
// Kept apart from the single-pattern position, so starting or counting one kind of search leaves
// the other kind's position alone.
ResourceObj* gFindMultiPosition = nullptr;

// An empty name fails at the first test, because its terminator is neither a letter nor an
// underscore. Colons pass after the first character, so "Space::func" is accepted. The casts
// matter: the character tests are undefined for negative char values.
bool isIdentifier(const char* name)
{
   if (!(std::isalpha(static_cast<unsigned char>(*name)) || *name == '_'))
      return false;
   for (const char* p = name; *p; ++p)
      if (!(std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == ':'))
         return false;
   return true;
}

// A callback is a function name or "<object id>.<method>" (an inspector row's "12.apply").
bool isCallbackName(const char* name)
{
   const char* p = name;
   while (std::isdigit(static_cast<unsigned char>(*p)))
      ++p;
   // For "12.apply" the digits are skipped, p stops at the dot and "apply" is checked, this time
   // without colons. "12" alone and ".apply" both fall through to the plain name test and fail
   // there on their first character.
   if (p != name && *p == '.')
      return isIdentifier(p + 1) && !std::strchr(p + 1, ':');
   return isIdentifier(name);
}

// Shows a file dialog and hands the chosen path to the callback (or gives it back).
const char* runFileDialog(int argc, const char** argv, bool save)
{
   const char* function = save ? "getSaveFilename" : "getLoadFilename";
   // The filter starts at the first "*." in the argument, so "Scripts|*.cs" gives "*.cs". It is
   // cut to 31 characters, and an argument without "*." gives an empty filter.
   const char* star = std::strstr(argv[1], "*.");
   const std::string filter = star ? std::string(star).substr(0, 31) : std::string();
   char chosen[kPathSize] = {};
   // Only the file name of the default is offered: "data/maps/a.mis" becomes "a.mis". The load
   // dialog accepts a fourth argument too but does not use it.
   if (save && argc == 4) {
      const char* slash = std::strrchr(argv[3], '/');
      std::snprintf(chosen, sizeof chosen, "%s", slash ? slash + 1 : argv[3]);
   }
   const bool picked = save ? Platform::chooseSaveFile(filter.c_str(), chosen, sizeof chosen)
                            : Platform::chooseLoadFile(filter.c_str(), chosen, sizeof chosen);
   // When nothing is picked the callback does not run, and the script gets an empty string.
   if (!picked)
      return "";
   std::string path(chosen);
   // This has to come before the working folder comparison, which is made with a forward slash at
   // the end of the folder.
   std::replace(path.begin(), path.end(), '\\', '/');
   if (!save) {
      // Paths inside the working folder become relative to it; a folder that merely shares
      // the working folder's name as a prefix is left alone.
      const std::string work = std::string(Platform::getCurrentDirectory()) + "/";
      // With "/game/" as the working folder, "/game/data/a.cs" becomes "data/a.cs", while
      // "/game2/a.cs" stays whole. A path shorter than the folder simply compares unequal.
      if (path.compare(0, work.size(), work) == 0)
         path.erase(0, work.size());
   }
   const char* callback = argv[2];
   // An empty callback asks for the path as the return value instead of a call.
   if (!*callback)
      return Con::returnString(path);
   // The callback is pasted into script text that is then evaluated, so anything other than a
   // plain name or an object method is refused. The chosen path is still returned, so the user's
   // choice is not lost.
   if (!isCallbackName(callback)) {
      Con::printError("%s: \"%s\" is not a function name.", function, callback);
      return Con::returnString(path);
   }
   // The path ends up inside a quoted script string, where a raw quote character would end the
   // string early. The function's return value is then whatever evaluating the callback gives.
   const std::string quoted = Con::expandEscape(path);
   return Con::evaluateFormatted("%s( \"%s\" );", callback, quoted.c_str());
}

} // namespace

//------------------------------------------------------------------------------ queries

ConsoleFunction(isFile, bool, 2, 2, "isFile(path) - true when an archive or a loose file holds the path.")
{
   const ExpandedPath p = expand("isFile", argv[1]);
   if (!p.ok)
      return false;
   const ArchiveMgr* archives = ArchiveMgr::getShared();
   // The archives are asked first, and the disk is only looked at when they lack the path or there
   // is no archive manager.
   return (archives && archives->hasFile(p.text)) || Platform::isRegularFile(p.text);
}

ConsoleFunction(getFileCRC, std::int32_t, 2, 2,
                "getFileCRC(path) - the recorded check value of a resource; -1 when none.")
{
   const ExpandedPath p = expand("getFileCRC", argv[1]);
   if (!p.ok)
      return -1;
   const ResourceObj* r = ResourceFacade::find(p.text);
   return r ? r->getCrc() : -1;
}

ConsoleFunction(fileSize, std::int32_t, 2, 2, "fileSize(path) - the size of a loose file; -1 when missing.")
{
   const ExpandedPath p = expand("fileSize", argv[1]);
   if (!p.ok)
      return -1;
   const std::int64_t size = Platform::getFileSize(p.text);
   // The script value is a signed 32-bit number, so larger sizes stop at 2147483647. A plain cast
   // would turn 3000000000 into -1294967296.
   return size > 0x7fffffff ? 0x7fffffff : std::int32_t(size);
}

ConsoleFunction(fileDelete, bool, 2, 2, "fileDelete(path) - deletes a loose file.")
{
   const ExpandedPath p = expand("fileDelete", argv[1]);
   // The order counts: the gate is asked about the expanded path, and the file is deleted only
   // after the gate has agreed.
   return p.ok && Platform::allowScriptFileChange("fileDelete", p.text, Platform::ScriptFileChange::Delete) &&
          Platform::fileDelete(p.text);
}

ConsoleFunction(createPath, bool, 2, 2, "createPath(path) - creates the folders of a path below the working folder.")
{
   const ExpandedPath p = expand("createPath", argv[1]);
   if (!p.ok)
      return false;
   const std::string full = std::string(Platform::getCurrentDirectory()) + "/" + p.text;
   return Platform::createPath(full.c_str());
}

ConsoleFunction(isWriteableFileName, bool, 2, 2, "isWriteableFileName(path) - true when the file could be written.")
{
   const ExpandedPath p = expand("isWriteableFileName", argv[1]);
   if (!p.ok)
      return false;
   std::string folder(p.text);
   const std::size_t slash = folder.rfind('/');
   if (slash != std::string::npos)
      folder.erase(slash);
   if (!Platform::isDirectory(folder.c_str()))
      return false;
   // A missing file counts as writeable once its folder is known to exist; nothing is created to
   // find out.
   if (!Platform::isRegularFile(p.text))
      return true;
   File f;
   // For an existing file, the answer comes from really opening it for reading and writing.
   return f.open(p.text, File::ReadWrite) == File::Ok;
}

ConsoleFunction(pathCopy, bool, 3, 4, "pathCopy(from, to, [noOverwrite]) - not available; always false.")
{
   Con::printError("pathCopy: Not implemented.");
   return false;
}

ConsoleFunction(expandFilename, const char*, 2, 2,
                "expandFilename(path) - the path expanded relative to the running script.")
{
   const ExpandedPath p = expand("expandFilename", argv[1]);
   return p.ok ? Con::returnString(p.text) : "";
}

//------------------------------------------------------------------------------ walks

ConsoleFunction(getDirectoryList, const char*, 2, 3,
                "getDirectoryList(path, [depth]) - the folders below the working folder's path, blank separated.")
{
   // The argument is joined to the working folder as given, without expansion relative to the
   // running script.
   std::string base = std::string(Platform::getCurrentDirectory()) + "/" + argv[1];
   if (base.size() > 511)
      base.resize(511);
   // The base holds at least the slash added above, so back() is valid here. After the cut to 511
   // this adds at most one character.
   if (base.back() != '/')
      base += '/';
   std::vector<std::string> names;
   // Without a depth argument 0 is passed, and text that is not a number also becomes 0.
   Platform::dumpDirectories(base.c_str(), names, argc == 3 ? std::atoi(argv[2]) : 0, true);
   return Con::returnString(joinNames(names));
}

ConsoleFunction(getFileList, const char*, 2, 2, "getFileList(path) - the files in the folder, blank separated.")
{
   const ExpandedPath p = expand("getFileList", argv[1]);
   if (!p.ok)
      return "";
   std::vector<Platform::FileInfo> files;
   Platform::dumpPath(p.text, files, 0);
   std::vector<std::string> names;
   names.reserve(files.size());
   // Only the file names are kept, so a script has to put the folder in front again before opening
   // one.
   for (const Platform::FileInfo& f : files)
      names.push_back(f.fileName);
   return Con::returnString(joinNames(names));
}

//------------------------------------------------------------------------------ resource searches

ConsoleFunction(findFirstFile, const char*, 2, 2, "findFirstFile(pattern) - the first resource path that matches.")
{
   const ExpandedPath p = expand("findFirstFile", argv[1]);
   if (!p.ok)
      return "";
   const char* path = nullptr;
   // A null position starts the search from the beginning. The result is kept for findNextFile,
   // which goes on from it.
   gFindPosition = ResourceFacade::findMatch(p.text, &path, nullptr);
   return gFindPosition && path ? Con::returnString(path) : "";
}

ConsoleFunction(findNextFile, const char*, 2, 2, "findNextFile(pattern) - the next resource path that matches.")
{
   const ExpandedPath p = expand("findNextFile", argv[1]);
   if (!p.ok)
      return "";
   const char* path = nullptr;
   // The pattern is not remembered between calls, so the script passes it each time. Once a search
   // has run out the position is null, and the next call starts over just as findFirstFile does.
   gFindPosition = ResourceFacade::findMatch(p.text, &path, gFindPosition);
   return gFindPosition && path ? Con::returnString(path) : "";
}

ConsoleFunction(getFileCount, std::int32_t, 2, 2, "getFileCount(pattern) - the number of resource paths that match.")
{
   std::int32_t count = 0;
   for (ResourceObj* r = ResourceFacade::findMatch(argv[1], nullptr, nullptr); r;
        r = ResourceFacade::findMatch(argv[1], nullptr, r))
      ++count;
   // Counting ends a search the script had in progress: the next findNextFile call starts from the
   // beginning. A loop over findNextFile must therefore not call getFileCount inside it.
   gFindPosition = nullptr;
   return count;
}

ConsoleFunction(findFirstFileMultiExpr, const char*, 2, 2,
                "findFirstFileMultiExpr(patterns) - the first resource path matching any pattern.")
{
   const ExpandedPath p = expand("findFirstFileMultiExpr", argv[1]);
   if (!p.ok)
      return "";
   const char* path = nullptr;
   gFindMultiPosition = ResourceFacade::findMatchMulti(p.text, &path, nullptr);
   return gFindMultiPosition && path ? Con::returnString(path) : "";
}

ConsoleFunction(findNextFileMultiExpr, const char*, 2, 2,
                "findNextFileMultiExpr(patterns) - the next resource path matching any pattern.")
{
   const ExpandedPath p = expand("findNextFileMultiExpr", argv[1]);
   if (!p.ok)
      return "";
   const char* path = nullptr;
   gFindMultiPosition = ResourceFacade::findMatchMulti(p.text, &path, gFindMultiPosition);
   return gFindMultiPosition && path ? Con::returnString(path) : "";
}

ConsoleFunction(getFileCountMultiExpr, std::int32_t, 2, 2,
                "getFileCountMultiExpr(patterns) - the number of resource paths matching any pattern.")
{
   std::int32_t count = 0;
   for (ResourceObj* r = ResourceFacade::findMatchMulti(argv[1], nullptr, nullptr); r;
        r = ResourceFacade::findMatchMulti(argv[1], nullptr, r))
      ++count;
   // As with getFileCount, a multi-pattern search in progress is ended by counting.
   gFindMultiPosition = nullptr;
   return count;
}

//------------------------------------------------------------------------------ dialogs

ConsoleFunction(getLoadFilename, const char*, 3, 4,
                "getLoadFilename(filter, callback) - asks for a file to open; calls callback with the path.")
{
   return runFileDialog(argc, argv, false);
}

ConsoleFunction(getSaveFilename, const char*, 3, 4,
                "getSaveFilename(filter, callback, [default]) - asks for a file to save; calls callback with the path.")
{
   return runFileDialog(argc, argv, true);
}

//------------------------------------------------------------------------------ resources

ConsoleFunction(FlagResourcesForPurge, void, 1, 1, "FlagResourcesForPurge() - marks the textures for purging.")
{
   // Only marks textures; dropping them is left to PurgeResources.
   Subsystems::current().rendering().flagTexturesForPurge();
}

ConsoleFunction(PurgeResources, void, 1, 1, "PurgeResources() - drops the resources and textures nobody holds.")
{
   // Two separate stores are purged, the resource manager's and then the rendering system's
   // textures, so one call does not cover the other.
   ResourceMgr::getShared()->purge();
   Subsystems::current().rendering().purgeTextures();
}

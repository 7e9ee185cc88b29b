// "exec" and "compile": running script files from their compiled form or their source.
//
// A script runs from "<name>.dso" ("<name>.edso" for editor scripts) when one is usable: in
// the archives, or loose and not older than its source (the archive file that holds it, else
// a loose source). Otherwise the source is read
// (archives first, then loose) and compiled into that file beside it in the user data
// folder, then the compiled file runs. Saved games, "prefs.cs" and every script while
// $Scripts::ignoreDSOs is set run straight from source and never leave a compiled file. When
// the compiled file cannot be written the source that was read runs instead, so a read-only
// user folder never stops the game. A compiled file that cannot be read is replaced from its
// source the same way. A script outside the user data folder runs from source: no compiled
// file is written beside it.
//
// Journaled runs (an exec given the journal flag and every exec nested inside it) also run
// from source. While the event journal records, each one writes its name, whether its source
// opened, and the text; while the journal plays back, the text comes from the journal instead
// of the disk, so a replay runs exactly the scripts the recorded session ran.
//
// Each loose compiled file has a record beside it ("<compiled>.src") of the source text it was
// made from; one whose source has changed since, by time or by content, is made again.

#include "console/bind/scriptConsole.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/script/codeBlock.h"
#include "console/stringTable.h"
#include "core/archiveMgr.h"
#include "core/fileStream.h"
#include "core/memStream.h"
#include "core/resourceFacade.h"
#include "core/safeFileWriter.h"
#include "platformSDL/eventSink.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/scriptFileGate.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> readAll(Stream& stream)
{
   std::vector<std::uint8_t> bytes(stream.getStreamSize() - stream.getPosition());
   if (!stream.read(bytes.size(), bytes.data()))
      bytes.clear();
   return bytes;
}

// The bytes of an archive entry; nothing when the archives lack it.
std::optional<std::vector<std::uint8_t>> readArchived(const char* path)
{
   Stream* s = ResourceFacade::openStream(path);
   if (!s)
      return std::nullopt;
   std::vector<std::uint8_t> bytes = readAll(*s);
   ResourceFacade::closeStream(s);
   return bytes;
}

std::optional<std::vector<std::uint8_t>> readLoose(const char* path)
{
   if (!Platform::isRegularFile(path))
      return std::nullopt;
   FileStream s;
   if (!s.open(path, File::Read))
      return std::nullopt;
   return readAll(s);
}

bool isEditorScript(const char* name)
{
   const char* dot = std::strchr(name, '.');
   return dot && (strcasecmp(dot, ".ed.cs") == 0 || strcasecmp(dot, ".ed.gui") == 0);
}

bool extensionIs(const char* name, const char* variable)
{
   const char* value = Con::getVariable(variable);
   const char* dot = std::strrchr(name, '.');
   return *value && dot && strcasecmp(dot + 1, value) == 0;
}

// Scripts whose compiled form must never be kept: player data and its preferences.
bool runsFromSourceOnly(const char* name)
{
   return extensionIs(name, "$KORUB::SaveGame::extension") || extensionIs(name, "$KORUB::SaveGame::ep2extension") ||
          std::strstr(name, "prefs.cs") != nullptr || Con::getBoolVariable("$Scripts::ignoreDSOs");
}

std::uint32_t versionOf(const std::vector<std::uint8_t>& bytes)
{
   if (bytes.size() < 4)
      return 0;
   return std::uint32_t(bytes[0]) | std::uint32_t(bytes[1]) << 8 | std::uint32_t(bytes[2]) << 16 |
          std::uint32_t(bytes[3]) << 24;
}

// When the source was last changed, looked up in the order the source is read: the time of
// the archive file holding it (so a compiled file left from before the archive was replaced
// does not run in place of the new source), else the loose source's own. False when neither
// is known.
bool sourceTimeOf(const char* sourceName, std::uint64_t& time)
{
   const std::string archive = ArchiveMgr::getShared()->getArchiveFileOf(sourceName);
   if (!archive.empty() && Platform::getFileTimes(archive.c_str(), nullptr, &time))
      return true;
   return Platform::getFileTimes(sourceName, nullptr, &time);
}

// What a loose compiled file was made from: "source SIZE HASH" (64-bit FNV-1a of the source
// text) in "<compiled>.src" beside it. The compiled format stays as it is; a compiled file
// whose record names other text is made again, so a user folder shared by two game folders
// never runs one folder's scripts in the other.
std::string sourceRecord(const std::vector<std::uint8_t>& text)
{
   std::uint64_t hash = 1469598103934665603ull;
   for (std::uint8_t b : text)
      hash = (hash ^ b) * 1099511628211ull;
   char line[64];
   std::snprintf(line, sizeof line, "source %zu %016llx\n", text.size(), static_cast<unsigned long long>(hash));
   return line;
}

std::string recordName(const char* compiledName)
{
   return std::string(compiledName) + ".src";
}

void writeSourceRecord(const char* compiledName, std::string_view text)
{
   const std::string record = sourceRecord(std::vector<std::uint8_t>(text.begin(), text.end()));
   SafeFileWriter out;
   if (!ResourceFacade::openFileForWrite(out, recordName(compiledName).c_str()) ||
       !out.write(record.size(), record.data()) || !out.commit())
      out.abandon(); // without its record the compiled file is only made again next time
}

// False when the loose compiled file's record names other source text than is there now. A
// compiled file without a record (made before records were kept) goes by its time alone.
bool madeFromCurrentSource(const char* compiledName, const char* sourceName)
{
   const std::optional<std::vector<std::uint8_t>> record = readLoose(recordName(compiledName).c_str());
   if (!record)
      return true;
   std::optional<std::vector<std::uint8_t>> source = readArchived(sourceName);
   if (!source)
      source = readLoose(sourceName);
   return !source || std::string(record->begin(), record->end()) == sourceRecord(*source);
}

// A compiled file of the expected version; nothing (with the old-file warning) otherwise.
std::optional<std::vector<std::uint8_t>> usableCompiled(const char* compiledName, const char* sourceName)
{
   std::optional<std::vector<std::uint8_t>> bytes = readArchived(compiledName);
   const bool loose = !bytes;
   if (!bytes) {
      std::uint64_t compiledTime = 0, sourceTime = 0;
      if (!Platform::getFileTimes(compiledName, nullptr, &compiledTime))
         return std::nullopt;
      if (sourceTimeOf(sourceName, sourceTime) && Platform::compareFileTimes(compiledTime, sourceTime) < 0)
         return std::nullopt;
      bytes = readLoose(compiledName);
      if (!bytes)
         return std::nullopt;
   }
   const std::uint32_t version = versionOf(*bytes);
   if (version != CodeBlock::kVersion) {
      Con::printTypedWarning(Con::Script, "exec: Found an old DSO (%s, ver %d < %d), ignoring", compiledName,
                             int(version), int(CodeBlock::kVersion));
      return std::nullopt;
   }
   if (loose && !madeFromCurrentSource(compiledName, sourceName))
      return std::nullopt;
   return bytes;
}

// Compiles text into a loose compiled file (relative paths in the user data folder), written
// whole or not at all. False when the text does not parse (errors printed) or the file cannot
// be written; parsed tells the two apart.
bool writeCompiled(const char* output, const char* scriptName, std::string_view text, bool& parsed)
{
   CodeBlock block;
   parsed = block.compileToMemory(scriptName, text);
   if (!parsed)
      return false;
   SafeFileWriter out;
   if (!ResourceFacade::openFileForWrite(out, output))
      return false;
   if (!out.write(CodeBlock::kVersion) || !block.write(out)) {
      out.abandon();
      return false;
   }
   if (!out.commit())
      return false;
   writeSourceRecord(output, text);
   return true;
}

bool runCompiled(const char* scriptName, std::vector<std::uint8_t>&& bytes, bool noCalls)
{
   MemStream stream(std::move(bytes));
   return ScriptConsole::execCompiled(scriptName, stream, noCalls);
}

// Compiles and runs source text in memory under the script's name; nothing is written.
void runSource(const char* scriptName, std::string_view text, bool noCalls)
{
   const CodeBlockRef block = CodeBlockRef::make();
   block->compileExec(scriptName, text, noCalls, ScriptConsole::vm());
}

// Nested exec calls, and the depth below which runs are journaled (see "exec").
int gExecDepth = 0;
int gJournalDepth = 1;

class ExecDepthScope {
public:
   ExecDepthScope() { ++gExecDepth; }
   ~ExecDepthScope() { --gExecDepth; }
   ExecDepthScope(const ExecDepthScope&) = delete;
   ExecDepthScope& operator=(const ExecDepthScope&) = delete;
};

bool journalPlaying()
{
   return Journal::isPlaying();
}

// Journal texts: a 32-bit length, then the bytes.
void journalWriteText(std::string_view text)
{
   Journal::writeInt(std::uint32_t(text.size()));
   Journal::writeBytes(text.size(), text.data());
}

// A length read from the journal is trusted only as far as the journal reaches.
bool journalReadText(std::string& out)
{
   std::uint32_t size = 0;
   if (!Journal::readInt(&size) || size > Journal::bytesLeft())
      return false;
   out.assign(size, '\0');
   return size == 0 || Journal::readBytes(size, out.data());
}

// A journaled run during playback: the recorded text of the script, run from memory.
bool execFromJournal(const char* name, bool noCalls)
{
   std::string recordedName, text;
   std::uint32_t opened = 0;
   if (!journalReadText(recordedName) || !Journal::readInt(&opened) || !opened ||
       !journalReadText(text)) {
      Con::printTypedError(Con::Script, "Journal script read (failed) for %s", name);
      return false;
   }
   Con::printMessage("Executing (journal-read) %s.", name);
   runSource(name, text, noCalls);
   return true;
}

} // namespace

ConsoleFunction(exec, bool, 2, 4, "exec(file, [noCalls], [journal]) - runs a script file.")
{
   const ExecDepthScope depth;
   bool journaled = gJournalDepth < gExecDepth;
   if (!journaled)
      gJournalDepth = gExecDepth + 1;
   if (argc >= 4 && Con::readBool(argv[3]) && !journaled) {
      journaled = true;
      gJournalDepth = gExecDepth;
   }
   const bool noCalls = argc >= 3 && Con::readBool(argv[2]);

   char expanded[1024];
   if (!Con::expandScriptPath(expanded, sizeof expanded, argv[1]) || !std::strchr(expanded, '.')) {
      Con::printTypedError(Con::Script, "exec: invalid script file name %s", argv[1]);
      return false;
   }
   const char* name = StringTable::insert(expanded);
   const bool editor = isEditorScript(name);
   const bool sourceOnly = journaled || runsFromSourceOnly(name);
   const std::string compiledName = std::string(name) + (editor ? ".edso" : ".dso");

   if (journaled && journalPlaying())
      return execFromJournal(name, noCalls);

   // A compiled file that cannot be read gives way to its source, which replaces it.
   bool compiledUnreadable = false;
   if (!sourceOnly)
      if (std::optional<std::vector<std::uint8_t>> compiled = usableCompiled(compiledName.c_str(), name)) {
         if (runCompiled(name, std::move(*compiled), noCalls))
            return true;
         compiledUnreadable = true;
      }

   // Journal writes do nothing unless the journal records.
   if (journaled)
      journalWriteText(name);
   std::optional<std::vector<std::uint8_t>> source = readArchived(name);
   if (!source)
      source = readLoose(name);
   if (journaled)
      Journal::writeInt(source ? 1 : 0);
   if (!source) {
      if (!compiledUnreadable) // its read error is printed already
         Con::printTypedError(Con::Script, "exec: Invalid script file %s", name);
      return false;
   }
   const std::string_view text(reinterpret_cast<const char*>(source->data()), source->size());
   if (journaled)
      journalWriteText(text);

   // A compiled file may not land outside the user data folder; the source runs instead.
   if (sourceOnly || !Platform::allowScriptFileChange("exec", compiledName.c_str())) {
      runSource(name, text, noCalls);
      return true;
   }
   bool parsed = false;
   if (writeCompiled(compiledName.c_str(), name, text, parsed))
      if (std::optional<std::vector<std::uint8_t>> compiled = readLoose(compiledName.c_str()))
         return runCompiled(name, std::move(*compiled), noCalls);
   // A script that does not parse runs in no form; its errors were printed once.
   if (!parsed)
      return false;
   Con::printTypedWarning(Con::Script, "exec: Missing %s", name);
   runSource(name, text, noCalls);
   return true;
}

ConsoleFunction(compile, bool, 2, 3,
                "compile(file, [output]) - compiles a script from the archives into a compiled file.")
{
   char name[1024];
   if (!Con::expandScriptPath(name, sizeof name, argv[1])) {
      Con::printTypedError(Con::Script, "compile: invalid script file %s.", argv[1]);
      return false;
   }
   std::string output;
   if (argc == 3) {
      char out[1024];
      if (!Con::expandScriptPath(out, sizeof out, argv[2])) {
         Con::printTypedError(Con::Script, "compile: invalid output file %s.", argv[2]);
         return false;
      }
      output = out;
   }
   else {
      output = std::string(name) + (isEditorScript(name) ? ".edso" : ".dso");
   }
   if (!Platform::allowScriptFileChange("compile", output.c_str()))
      return false;
   const std::optional<std::vector<std::uint8_t>> source = readArchived(name);
   if (!source) {
      Con::printTypedError(Con::Script, "compile: invalid script file %s.", name);
      return false;
   }
   Con::printMessage("Compiling %s...", name);
   bool parsed = false;
   return writeCompiled(output.c_str(), StringTable::insert(name),
                        std::string_view(reinterpret_cast<const char*>(source->data()), source->size()), parsed);
}

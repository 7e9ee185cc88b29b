// Writing objects as script text, and saving them between the object markers of a file.
#include "console/console.h"
#include "console/script/stringEscape.h"
#include "console/sim/simBase.h"
#include "console/sim/simFieldDictionary.h"
#include "core/safeFileWriter.h"
#include "platformSDL/platformFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

// Both markers are compared with whole lines, so a line with extra spaces does not count as one.
const char* const kBeginMarker = "//--- OBJECT WRITE BEGIN ---";
const char* const kEndMarker = "//--- OBJECT WRITE END ---";

void writeIndent(std::string& out, std::uint32_t indent)
{
   out.append(std::size_t(indent) * 3, ' ');
}

// File-name values below the saving file's folder are written relative to it.
std::string relativeFileName(const std::string& value)
{
   const char* docRoot = Con::getVariable("$DocRoot");
   const char* modRoot = Con::getVariable("$ModRoot");
   // With $DocRoot "game/ui/" and $ModRoot "game/", "game/ui/a.png" becomes "./a.png" and
   // "game/b.png" becomes "~/b.png". The folder is tried first because the shorter root would
   // match its files too. Empty roots are skipped, as an empty prefix matches every value.
   if (*docRoot && value.rfind(docRoot, 0) == 0)
      return "./" + value.substr(std::strlen(docRoot));
   if (*modRoot && value.rfind(modRoot, 0) == 0)
      return "~/" + value.substr(std::strlen(modRoot));
   return value;
}

void writeAssignment(std::string& out, std::uint32_t indent, const char* name, std::int64_t index,
                     const std::string& value)
{
   writeIndent(out, indent);
   out += name;
   // A negative index means the field is not an array, and no subscript is written.
   if (index >= 0)
      out += "[" + std::to_string(index) + "]";
   out += " = \"";
   out += Con::expandEscape(value);
   out += "\";\r\n";
}

// The old text of a loose file, split into lines without their line ends; empty when the
// file does not exist.
std::vector<std::string> readLines(const char* path)
{
   std::vector<std::string> lines;
   File file;
   if (file.open(path, File::Read) != File::Ok)
      return lines;
   std::string text(std::size_t(file.getSize()), '\0');
   std::uint64_t got = 0;
   file.read(text.size(), text.data(), &got);
   // Cut to the bytes actually read, so a short read leaves no trailing zero bytes in the last
   // line.
   text.resize(std::size_t(got));
   std::size_t start = 0;
   while (start < text.size()) {
      std::size_t end = text.find('\n', start);
      if (end == std::string::npos)
         end = text.size();
      std::size_t stop = end;
      // Accepts both "\r\n" and "\n". A last line without a line end is kept, while a final line
      // end adds no empty line.
      if (stop > start && text[stop - 1] == '\r')
         --stop;
      lines.emplace_back(text, start, stop - start);
      start = end + 1;
   }
   return lines;
}

} // namespace

void SimObject::writeFields(std::string& out, std::uint32_t indent)
{
   for (const AbstractClassRep::Field& f : getFieldList()) {
      if (!f.hasStorage())
         continue;
      for (std::uint32_t i = 0; i < f.elementCount; ++i) {
         // The storage address is always that of element 0; the index argument selects the
         // element.
         std::string value = f.filterRead(this, Con::getTypedData(f.type, f.storage(this, 0), i, f.enumTable, f.flagMask));
         // Decided on the full value, before a file name is shortened.
         if (!shouldWriteField(f.name, value.c_str()))
            continue;
         if (f.type == TypeFilename)
            value = relativeFileName(value);
         // A field of three elements is written with [0], [1] and [2], a single one without a
         // subscript.
         writeAssignment(out, indent, f.name, f.elementCount == 1 ? -1 : std::int64_t(i), value);
      }
   }
   if (!mCanSaveDynamicFields || !mFieldDictionary)
      return;
   for (const DynamicFieldDictionary::Entry* e : mFieldDictionary->entries()) {
      // A dynamic entry that shares its name with a class field is skipped, since the loop above
      // has already dealt with that field.
      if (findField(e->slotName) || !shouldWriteField(e->slotName, e->text().c_str()))
         continue;
      writeAssignment(out, indent + 1, e->slotName, -1, e->text());
   }
}

void SimObject::write(std::string& out, std::uint32_t indent, std::uint32_t flags)
{
   if ((flags & SelectedOnly) && !isSelected())
      return;
   writeIndent(out, indent);
   out += (flags & AsDataBlock) ? "datablock " : "new ";
   out += getClassName();
   out += "(";
   out += mDeclaredName ? mDeclaredName : "";
   out += ") {\r\n";
   writeFields(out, indent + 1);
   writeIndent(out, indent);
   out += "};\r\n";
}

void SimSet::write(std::string& out, std::uint32_t indent, std::uint32_t flags)
{
   if (flags & ChildrenOnly) {
      // The flag is dropped for the members, so only this set's own wrapper is left out; a member
      // that is itself a set writes its wrapper and contents.
      const std::uint32_t memberFlags = flags & ~ChildrenOnly;
      for (SimObject* member : mObjects)
         member->write(out, indent, memberFlags);
      return;
   }
   // An unselected set returns before reaching its members, so selected objects inside it are left
   // out as well.
   if ((flags & SelectedOnly) && !isSelected())
      return;
   writeIndent(out, indent);
   out += (flags & AsDataBlock) ? "datablock " : "new ";
   out += getClassName();
   out += "(";
   out += getName() ? getName() : "";
   out += ") {\r\n";
   writeFields(out, indent + 1);
   if (!mObjects.empty()) {
      out += "\r\n";
      for (SimObject* member : mObjects)
         member->write(out, indent + 1, flags);
   }
   writeIndent(out, indent);
   out += "};\r\n";
}

bool SimObject::saveToFile(const char* file, bool selectedOnly, bool childrenOnly, bool asDataBlock)
{
   if (!file || !*file) {
      Con::printError("%s::save - no file name given.", getClassName());
      return false;
   }
   // Read up front, because the text around the markers is carried over into the new file.
   const std::vector<std::string> old = readLines(file);

   const std::string path = file;
   const std::size_t lastSlash = path.rfind('/');
   const std::size_t firstSlash = path.find('/');
   // Both roots keep their trailing slash. For "game/ui/main.gui" they are "game/ui/" and "game/",
   // which relativeFileName uses while the fields are written.
   Con::setVariable("$DocRoot", lastSlash == std::string::npos ? "" : path.substr(0, lastSlash + 1).c_str());
   Con::setVariable("$ModRoot", firstSlash == std::string::npos ? "" : path.substr(0, firstSlash + 1).c_str());

   std::uint32_t flags = 0;
   if (selectedOnly)
      flags |= SelectedOnly;
   if (childrenOnly)
      flags |= ChildrenOnly;
   if (asDataBlock)
      flags |= AsDataBlock;

   std::string text;
   // Old lines up to the begin marker are kept. Without a marker the loop takes the whole old
   // file, and the new block is appended to it.
   std::size_t line = 0;
   while (line < old.size() && old[line] != kBeginMarker)
      text += old[line++] + "\r\n";
   text += kBeginMarker;
   text += "\r\n";
   write(text, 0, flags);
   text += kEndMarker;
   text += "\r\n";
   // Here line stands on the old begin marker. The old block is skipped through its end marker and
   // the rest is copied; with no end marker, the block is taken to run to the end of the file.
   if (line < old.size()) {
      while (line < old.size() && old[line] != kEndMarker)
         ++line;
      if (line < old.size())
         ++line;
      while (line < old.size())
         text += old[line++] + "\r\n";
   }

   const bool ok = SafeFileWriter::writeWhole(file, text.data(), text.size());
   // Cleared whether or not the write succeeded, so that writing objects outside a save leaves
   // file names in full.
   Con::setVariable("$DocRoot", "");
   Con::setVariable("$ModRoot", "");
   if (!ok)
      Con::printError("%s::save - could not write %s; the old file is kept.", getClassName(), file);
   return ok;
}

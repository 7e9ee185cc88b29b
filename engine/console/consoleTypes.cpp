/*
 * Keeps the registry of console value types and converts between a field's memory and script text.
 * A type object links itself into a list and takes the next id as it is constructed; lookup by
 * name walks that list, while lookup by id uses a table rebuilt from it whenever types have been
 * added. Setters receive the field's address and the argument texts, and getters return text that
 * may be interned, a literal or held in a return buffer. What a wrong argument count does to the
 * field differs from type to type.
 */
#include "console/consoleTypes.h"

#include "console/console.h"
#include "console/stringTable.h"
#include "services/scriptNumbers.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// constinit gives the list head and counter their values before any constructor runs at startup,
// so types defined in other source files can register in whatever order they are constructed.
constinit ConsoleBaseType* gTypeList = nullptr;
constinit std::int32_t gTypeCounter = 0;
std::vector<ConsoleBaseType*>* gTypeTable = nullptr;

// Ids start at 1, so the table has one slot more than there are types and slot 0 stays null: three
// types give four slots.
void buildTable()
{
   if (!gTypeTable)
      gTypeTable = new std::vector<ConsoleBaseType*>;
   gTypeTable->assign(std::size_t(gTypeCounter) + 1, nullptr);
   for (ConsoleBaseType* t = gTypeList; t; t = t->getNext())
      (*gTypeTable)[std::size_t(t->getTypeId())] = t;
}

} // namespace

// The new type goes to the front, so the list runs from newest to oldest. idVariable may be null;
// otherwise it receives the id by which callers name the type.
ConsoleBaseType::ConsoleBaseType(std::size_t size, std::int32_t* idVariable, const char* typeName)
    : mTypeId(++gTypeCounter), mTypeSize(size), mTypeName(typeName), mNext(gTypeList)
{
   gTypeList = this;
   if (idVariable)
      *idVariable = mTypeId;
}

ConsoleBaseType* ConsoleBaseType::getType(std::int32_t typeId)
{
   // A size that no longer matches the counter means types were registered after the last build.
   // With three types the table has four slots; a fourth type makes five necessary and triggers a
   // rebuild.
   if (!gTypeTable || gTypeTable->size() != std::size_t(gTypeCounter) + 1)
      buildTable();
   if (typeId <= 0 || typeId > gTypeCounter)
      return nullptr;
   return (*gTypeTable)[std::size_t(typeId)];
}

// Ignores case and walks from the newest type, so if two types share a name the one registered
// last is found.
ConsoleBaseType* ConsoleBaseType::getTypeByName(const char* typeName)
{
   if (!typeName)
      return nullptr;
   for (ConsoleBaseType* t = gTypeList; t; t = t->getNext())
      if (Con::equalsNoCase(t->getTypeName(), typeName))
         return t;
   return nullptr;
}

// Also the highest id in use, since ids are handed out from 1 without gaps.
std::int32_t ConsoleBaseType::getTypeCount()
{
   return gTypeCounter;
}

ConsoleBaseType* ConsoleBaseType::getListHead()
{
   return gTypeList;
}

// Builds the table ahead of the first getType call, which would otherwise do it on demand.
void ConsoleBaseType::initialize()
{
   buildTable();
}

namespace {

// Output beyond 255 characters is cut off by snprintf. Callers widen their values to int or double
// to match the format, because the arguments pass through C varargs unchecked.
char* formatReturn(const char* fmt, auto... values)
{
   char* buf = Con::getReturnBuffer(256);
   std::snprintf(buf, 256, fmt, values...);
   return buf;
}

// Reads blank-separated numbers from one text until one fails to read.
template <typename T> void readNumberList(const char* text, std::vector<T>& out)
{
   const char* p = text;
   while (*p) {
      char* end = nullptr;
      if constexpr (std::is_same_v<T, float>) {
         const float v = std::strtof(p, &end);
         // No progress means that no number starts here, which covers both trailing blanks and
         // other text. Without this break the loop would never end. "1 2 x 3" gives 1 and 2; read
         // as integers, "1.5 2" gives only 1, because ".5" stops it.
         if (end == p)
            break;
         out.push_back(v);
      }
      else {
         const long v = std::strtol(p, &end, 10);
         if (end == p)
            break;
         if constexpr (std::is_same_v<T, bool>)
            out.push_back(v != 0);
         else
            out.push_back(std::int32_t(v));
      }
      p = end;
   }
}

// One argument is taken as a whole list and several as one element each, so "1 2 3" and the three
// texts "1", "2", "3" give the same integers. The old contents are dropped first, so a call
// without arguments leaves the vector empty besides printing the message.
template <typename T> void setVector(void* dptr, int argc, const char** argv, const char* elementName)
{
   auto& vec = *static_cast<std::vector<T>*>(dptr);
   vec.clear();
   if (argc == 1) {
      readNumberList<T>(argv[0], vec);
   }
   else if (argc > 1) {
      for (int i = 0; i < argc; ++i) {
         if constexpr (std::is_same_v<T, float>)
            vec.push_back(float(std::atof(argv[i])));
         else if constexpr (std::is_same_v<T, bool>)
            vec.push_back(Con::readBool(argv[i]));
         else
            vec.push_back(ScriptNumbers::textToInt32(argv[i]));
      }
   }
   else {
      Con::printMessage("Vector<%s> must be set as { a, b, c, ... } or \"a b c ...\"", elementName);
   }
}

// Joins the elements with single blanks, the form setVector reads back from one text. Floats keep
// six significant digits, so 0.1234567 comes out as 0.123457; bools are written as 1 or 0.
template <typename T> const char* getVector(const void* dptr)
{
   const auto& vec = *static_cast<const std::vector<T>*>(dptr);
   std::string text;
   char item[32];
   for (std::size_t i = 0; i < vec.size(); ++i) {
      if constexpr (std::is_same_v<T, float>)
         std::snprintf(item, sizeof item, "%g", double(vec[i]));
      else
         std::snprintf(item, sizeof item, "%d", int(vec[i]));
      if (i)
         text += ' ';
      text += item;
   }
   return Con::returnString(text);
}

// One colour assignment: one text of up to four numbers, or three or four texts.
template <typename Channel> bool readColor(int argc, const char** argv, Channel (&out)[4], Channel defaultAlpha)
{
   if (argc != 1 && argc != 3 && argc != 4)
      return false;
   // Channels that the text does not supply keep these values: for a byte colour with default
   // alpha 255, "10 20" gives 10 20 0 255.
   Channel c[4] = {0, 0, 0, defaultAlpha};
   if (argc == 1) {
      if constexpr (std::is_same_v<Channel, float>) {
         std::sscanf(argv[0], "%g %g %g %g", &c[0], &c[1], &c[2], &c[3]);
      }
      else {
         // %d needs int targets, so the bytes are read through v first. The mask then keeps the
         // low eight bits: 300 becomes 44 and -1 becomes 255.
         int v[4] = {0, 0, 0, int(defaultAlpha)};
         std::sscanf(argv[0], "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]);
         for (int i = 0; i < 4; ++i)
            c[i] = Channel(v[i] & 0xff);
      }
   }
   else {
      for (int i = 0; i < argc; ++i) {
         if constexpr (std::is_same_v<Channel, float>)
            c[i] = float(std::atof(argv[i]));
         else
            c[i] = Channel(ScriptNumbers::textToInt32(argv[i]) & 0xff);
      }
   }
   // Written only once all channels are read, so a refused argument count leaves the caller's
   // colour as it was.
   std::memcpy(out, c, sizeof c);
   return true;
}

} // namespace

ConsoleType(TypeString, StringTableEntry, "string") ConsoleSetType(TypeString)
{
   if (argc == 1)
      *static_cast<StringTableEntry*>(dptr) = StringTable::insert(argv[0]);
   else
      Con::printMessage("(TypeString) Cannot set multiple args to a single string.");
}
ConsoleGetType(TypeString)
{
   // A field that was never set may hold null; it reads as empty text.
   const StringTableEntry s = *static_cast<const StringTableEntry*>(dptr);
   return s ? s : "";
}

ConsoleType(TypeCaseString, StringTableEntry, "caseString") ConsoleSetType(TypeCaseString)
{
   if (argc == 1)
      *static_cast<StringTableEntry*>(dptr) = StringTable::insert(argv[0], true);
   else
      Con::printMessage("(TypeCaseString) Cannot set multiple args to a single string.");
}
ConsoleGetType(TypeCaseString)
{
   const StringTableEntry s = *static_cast<const StringTableEntry*>(dptr);
   return s ? s : "";
}

// The file-name type expands script-relative paths when it stores and when it prepares.
std::int32_t TypeFilename = 0;
namespace {
struct ConsoleTypeFilename final : ConsoleBaseType {
   ConsoleTypeFilename() : ConsoleBaseType(sizeof(StringTableEntry), &TypeFilename, "TypeFilename") {}

   void setData(void* dptr, int argc, const char** argv, const EnumTable*, std::uint32_t) override
   {
      if (argc != 1) {
         Con::printMessage("(TypeFilename) Cannot set multiple args to a single filename.");
         return;
      }
      // The path is expanded on the stack and then interned, so the field never points into this
      // buffer. When expansion fails, the field keeps its former value.
      char path[1024];
      if (!Con::expandScriptPath(path, sizeof path, argv[0])) {
         Con::printWarning("(TypeFilename) illegal filename detected: %s", argv[0]);
         return;
      }
      *static_cast<StringTableEntry*>(dptr) = StringTable::insert(path);
   }

   const char* getData(const void* dptr, const EnumTable*, std::uint32_t) override
   {
      const StringTableEntry s = *static_cast<const StringTableEntry*>(dptr);
      return s ? s : "";
   }

   const char* getTypeClassName() const override { return "filename"; }

   // Callers must use the returned pointer and not assume the result is in buffer: a path that
   // cannot be expanded comes back as data itself.
   const char* prepData(const char* data, char* buffer, std::size_t bufferSize) override
   {
      if (!Con::expandScriptPath(buffer, bufferSize, data)) {
         Con::printWarning("(TypeFilename) illegal filename detected: %s", data);
         return data;
      }
      return buffer;
   }
};
ConsoleTypeFilename gConsoleTypeFilename;
} // namespace

ConsoleType(TypeS8, std::uint8_t, "char") ConsoleSetType(TypeS8)
{
   if (argc == 1)
      *static_cast<std::uint8_t*>(dptr) = std::uint8_t(ScriptNumbers::textToInt32(argv[0]));
   else
      Con::printMessage("(TypeU8) Cannot set multiple args to a single S32.");
}
ConsoleGetType(TypeS8)
{
   return formatReturn("%d", int(*static_cast<const std::uint8_t*>(dptr)));
}

ConsoleType(TypeS32, std::int32_t, "int") ConsoleSetType(TypeS32)
{
   if (argc == 1)
      *static_cast<std::int32_t*>(dptr) = ScriptNumbers::textToInt32(argv[0]);
   else
      Con::printMessage("(TypeS32) Cannot set multiple args to a single S32.");
}
ConsoleGetType(TypeS32)
{
   return formatReturn("%d", int(*static_cast<const std::int32_t*>(dptr)));
}

ConsoleType(TypeS32Vector, std::vector<std::int32_t>, "intList") ConsoleSetType(TypeS32Vector)
{
   setVector<std::int32_t>(dptr, argc, argv, "S32");
}
ConsoleGetType(TypeS32Vector)
{
   return getVector<std::int32_t>(dptr);
}

// atof gives 0 for text that does not start with a number, so such text stores 0 without a
// message.
ConsoleType(TypeF32, float, "float") ConsoleSetType(TypeF32)
{
   if (argc == 1)
      *static_cast<float*>(dptr) = float(std::atof(argv[0]));
   else
      Con::printMessage("(TypeF32) Cannot set multiple args to a single F32.");
}
ConsoleGetType(TypeF32)
{
   // %g keeps six significant digits, so large values lose detail: 1234567 reads as 1.23457e+06.
   return formatReturn("%g", double(*static_cast<const float*>(dptr)));
}

ConsoleType(TypeF32Vector, std::vector<float>, "floatList") ConsoleSetType(TypeF32Vector)
{
   setVector<float>(dptr, argc, argv, "F32");
}
ConsoleGetType(TypeF32Vector)
{
   return getVector<float>(dptr);
}

ConsoleType(TypeBool, bool, "bool") ConsoleSetType(TypeBool)
{
   if (argc == 1)
      *static_cast<bool*>(dptr) = Con::readBool(argv[0]);
   else
      Con::printMessage("(TypeBool) Cannot set multiple args to a single bool.");
}
ConsoleGetType(TypeBool)
{
   return *static_cast<const bool*>(dptr) ? "1" : "0";
}

ConsoleType(TypeBoolVector, std::vector<bool>, "boolList") ConsoleSetType(TypeBoolVector)
{
   setVector<bool>(dptr, argc, argv, "bool");
}
ConsoleGetType(TypeBoolVector)
{
   return getVector<bool>(dptr);
}

ConsoleType(TypeEnum, std::int32_t, "enumval") ConsoleSetType(TypeEnum)
{
   if (argc != 1)
      return;
   // Stored when there is no table or no label matches, so an unknown label overwrites the old
   // value with 0.
   std::int32_t value = 0;
   if (tbl) {
      for (std::size_t i = 0; i < tbl->count; ++i) {
         if (Con::equalsNoCase(tbl->values[i].label, argv[0])) {
            value = tbl->values[i].index;
            break;
         }
      }
   }
   *static_cast<std::int32_t*>(dptr) = value;
}
// When several labels share a value the first in the table is returned, so a label may read back
// as its synonym. A value outside the table, or a missing table, gives "".
ConsoleGetType(TypeEnum)
{
   const std::int32_t value = *static_cast<const std::int32_t*>(dptr);
   if (tbl)
      for (std::size_t i = 0; i < tbl->count; ++i)
         if (tbl->values[i].index == value)
            return tbl->values[i].label;
   return "";
}

ConsoleType(TypeFlag, std::int32_t, "flag") ConsoleSetType(TypeFlag)
{
   // The word is shared with other flags, so only the bits in flag may change. With word 5 and
   // flag 2, true gives 7, and false then gives 5 again.
   auto& word = *static_cast<std::uint32_t*>(dptr);
   bool set = true;
   if (argc == 1)
      set = Con::readBool(argv[0]);
   else
      Con::printMessage("flag must be true or false");
   if (set)
      word |= flag;
   else
      word &= ~flag;
}
ConsoleGetType(TypeFlag)
{
   // For a flag of several bits, one set bit is enough to read as "true".
   return (*static_cast<const std::uint32_t*>(dptr) & flag) ? "true" : "false";
}

ConsoleType(TypeColorF, float[4], "ColorF") ConsoleSetType(TypeColorF)
{
   if (!readColor<float>(argc, argv, *static_cast<float(*)[4]>(dptr), 1.0f))
      Con::printMessage("Color must be set as { r, g, b [,a] }");
}
ConsoleGetType(TypeColorF)
{
   const float* c = static_cast<const float*>(dptr);
   // The four numbers are separated by blanks, so the text can be given back to the setter as a
   // single argument.
   return formatReturn("%g %g %g %g", double(c[0]), double(c[1]), double(c[2]), double(c[3]));
}

ConsoleType(TypeColorI, std::uint8_t[4], "ColorI") ConsoleSetType(TypeColorI)
{
   if (!readColor<std::uint8_t>(argc, argv, *static_cast<std::uint8_t(*)[4]>(dptr), 255))
      Con::printMessage("Color must be set as { r, g, b [,a] }");
}
// The channels are widened to int so that they print as numbers from 0 to 255.
ConsoleGetType(TypeColorI)
{
   const std::uint8_t* c = static_cast<const std::uint8_t*>(dptr);
   return formatReturn("%d %d %d %d", int(c[0]), int(c[1]), int(c[2]), int(c[3]));
}

ConsoleType(TypeColorHSV, float[4], "ColorHSV") ConsoleSetType(TypeColorHSV)
{
   if (!readColor<float>(argc, argv, *static_cast<float(*)[4]>(dptr), 255.0f))
      Con::printMessage("Color must be set as { h, s, v [,a] }");
}
ConsoleGetType(TypeColorHSV)
{
   const float* c = static_cast<const float*>(dptr);
   return formatReturn("%g %g %g %g", double(c[0]), double(c[1]), double(c[2]), double(c[3]));
}

#pragma once
// CodeBlock: the compiled form of one script file or of one piece of evaluated text: string,
// float and name tables, the code words, the line table and the function table. Loaded blocks
// form one list, newest first, with at most one block per file name. A block lives while it is
// referenced: by the list's owner after reading, by every function it defined and by every
// running frame; it is destroyed when the last reference goes. Main-thread only.
//
// Failure behaviour: `read` validates everything (sizes, table indices, jump targets, slots,
// stack depths, the line table) and answers false with an error line naming the file; nothing
// of a refused file ever runs. `compile` answers false on a parse error or a failed write and
// never leaves a partial output file.

#include "console/script/opcodes.h"
#include "console/script/scriptHost.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class Stream;

namespace Script {
class ScriptVM;
struct GlobalArray;
}

class CodeBlock {
public:
   static constexpr std::uint32_t kVersion = 36;
   // The first word after the version: our own mark of the compiled form's layout. Files of an
   // earlier build carry kEarlierMark (an instruction set without the register instructions)
   // and are compiled again from their source, never read.
   static constexpr std::uint32_t kFormatMark = 0x3253574du;  // "MWS2"
   static constexpr std::uint32_t kEarlierMark = 0x4353574du; // "MWSC"

   struct LineEntry {
      std::uint32_t ip;
      std::uint32_t line;
   };
   struct CallSite {
      std::uint32_t nameSpace; // name index or kNoName
      std::uint32_t name;      // name index
   };
   struct FunctionInfo {
      std::uint32_t name, nameSpace, package; // name indices (kNoName: none)
      std::uint32_t entry, end;
      std::uint16_t numParams, numSlots;
      std::uint32_t maxStack;
      std::vector<std::uint32_t> slotNames; // name indices
   };
   // The region of code words one frame runs: the top level or one function.
   struct Region {
      std::uint32_t begin = 0, end = 0;
      std::uint16_t numSlots = 0;
      std::uint32_t maxStack = 0;
      std::vector<std::uint32_t> slotNames;
   };
   // Per call site, filled by the interpreter.
   struct SiteCache {
      std::uint64_t generation = ~0ull;
      Script::NamespaceRef ns = nullptr;
      Script::Callee callee;
      Script::Value nameText; // the called name as a value, for native callees
   };

   // Per global name, filled by the interpreter: the variable's storage and the table of its
   // indexed elements, each with the variables' generation it was found at.
   struct GlobalCache {
      std::uint32_t storageGeneration = ~0u;
      std::uint32_t arrayGeneration = ~0u;
      Script::Value* storage = nullptr;
      Script::GlobalArray* array = nullptr;
   };

   CodeBlock();
   ~CodeBlock();
   CodeBlock(const CodeBlock&) = delete;
   CodeBlock& operator=(const CodeBlock&) = delete;

   // Reads a compiled file positioned just after its version word; adds the block to the list.
   // False (with an error line naming the file) when the data is truncated or inconsistent.
   bool read(const char* fileName, Stream& stream);
   // Compiles script text and writes "version word + compiled form" to outputFile through a
   // temporary file. False on a parse error (printed) or when the file cannot be written.
   bool compile(const char* outputFile, const char* fileName, std::string_view script);
   // Compiles text in memory (fileName may be null: "<input>") and runs it. "" when it does
   // not parse.
   std::string compileExec(const char* fileName, std::string_view script, bool noCalls, Script::ScriptVM& vm);
   // Compiles text into this block without running it; false (error printed) on a parse error.
   bool compileToMemory(const char* fileName, std::string_view script);
   // Writes the compiled form (without the version word); false when the stream fails.
   bool write(Stream& stream) const;

   // Hold blocks through CodeBlockRef; these are its mechanism (and the interpreter frames').
   void incRefCount() { ++mRefCount; }
   // Destroys the block when the count reaches 0.
   void decRefCount();
   std::uint32_t getRefCount() const { return mRefCount; }

   // The newest block of that file name; null when none.
   static CodeBlock* findByName(const char* fileName);
   static CodeBlock* getCodeBlockList() { return smCodeBlockList; }
   void addToCodeList();
   void removeFromCodeList();

   // The source line of an instruction index (0 when the table is empty).
   std::uint32_t findLine(std::uint32_t ip) const;
   // "name (line)" or "<input> (line)", at most 255 characters; valid until the next call.
   const char* getFileLine(std::uint32_t ip) const;

   // Breakpoints.
   void calcBreakList();
   // False when the line has no code.
   bool setBreakpoint(std::uint32_t line);
   void clearBreakpoint(std::uint32_t line);
   void clearAllBreakpoints();
   // The first line with code at or after line; 0 when none.
   std::uint32_t findFirstBreakLine(std::uint32_t line) const;
   bool isBreakpoint(std::uint32_t ip) const { return !mBreakIps.empty() && mBreakIps.count(ip); }
   bool hasBreakpoints() const { return !mBreakIps.empty(); }

   const char* getFileName() const { return mName; }
   const char* getModPath() const { return mModPath; }
   CodeBlock* getNext() const { return mNext; }

   // Interpreter access.
   const std::vector<std::uint32_t>& code() const { return mCode; }
   Script::StrRep* stringRep(std::uint32_t i) const { return mStringReps[i]; }
   const std::string& stringText(std::uint32_t i) const { return mStrings[i]; }
   double floatValue(std::uint32_t i) const { return mFloats[i]; }
   Script::Name name(std::uint32_t i) const { return mNames[i]; }
   const std::vector<Script::Name>& names() const { return mNames; }
   const CallSite& callSite(std::uint32_t i) const { return mSites[i]; }
   SiteCache& siteCache(std::uint32_t i) const { return mSiteCache[i]; }
   GlobalCache& globalCache(std::uint32_t nameIndex) const { return mGlobalCache[nameIndex]; }
   // Per name, for the host's field lookups without an index (see ScriptHost::getPlainField).
   std::uint32_t& fieldHint(std::uint32_t nameIndex) const { return mFieldHints[nameIndex]; }
   const FunctionInfo& function(std::uint32_t i) const { return mFunctions[i]; }
   std::size_t functionCount() const { return mFunctions.size(); }
   const Region& topLevel() const { return mTop; }
   const Script::Name* slotNameTable(std::uint32_t functionIndex) const;
   const Script::Name* topSlotNames() const { return mTopSlotNameTable.data(); }
   // A shared definition of function i that holds a reference on this block.
   Script::ScriptFunctionPtr makeFunction(std::uint32_t i);
   // Fills a definition of function i from the tables (no reference taken).
   void describeFunction(std::uint32_t i, Script::ScriptFunctionDef& def);
   // The block's own definition of the function whose body starts at entry (it holds no
   // reference: whoever holds the entry keeps the block); null when no function starts there.
   const Script::ScriptFunctionDef* functionAt(std::uint32_t entry) const;

   // Compiler access: replaces the whole compiled form; false when it fails validation.
   struct Image {
      std::vector<std::string> strings;
      std::vector<double> floats;
      std::vector<std::string> names;
      std::vector<CallSite> sites;
      std::vector<FunctionInfo> functions;
      std::vector<std::uint32_t> code;
      std::vector<LineEntry> lines;
      Region top;
   };
   bool load(Image&& image, std::string& error);

private:
   void clearTables();

   static CodeBlock* smCodeBlockList;

   const char* mName = nullptr;
   const char* mModPath = "";
   std::uint32_t mRefCount = 0;
   CodeBlock* mNext = nullptr;
   bool mInList = false;

   std::vector<std::string> mStrings;
   std::vector<Script::StrRep*> mStringReps;
   std::vector<double> mFloats;
   std::vector<Script::Name> mNames;
   std::vector<CallSite> mSites;
   mutable std::vector<SiteCache> mSiteCache;
   mutable std::vector<GlobalCache> mGlobalCache; // by name index
   mutable std::vector<std::uint32_t> mFieldHints; // by name index
   std::vector<FunctionInfo> mFunctions;
   std::vector<std::vector<Script::Name>> mSlotNameTables;
   std::vector<Script::Name> mTopSlotNameTable;
   std::vector<std::unique_ptr<Script::ScriptFunctionDef>> mDefs; // by function index
   std::vector<std::uint32_t> mCode;
   std::vector<LineEntry> mLines;
   Region mTop;
   std::vector<std::uint32_t> mBreakLines;
   std::set<std::uint32_t> mBreakIps;
};

// CodeBlockRef: one holder of a code block (its reference count); the last holder going
// destroys the block. The way to keep a block alive; only the interpreter's frames count by
// hand, on their hot path, and a block's own functions point at it without holding it.
class CodeBlockRef {
public:
   CodeBlockRef() = default;
   explicit CodeBlockRef(CodeBlock* block) : mBlock(block)
   {
      if (mBlock)
         mBlock->incRefCount();
   }
   CodeBlockRef(const CodeBlockRef& other) : CodeBlockRef(other.mBlock) {}
   CodeBlockRef(CodeBlockRef&& other) noexcept : mBlock(other.mBlock) { other.mBlock = nullptr; }
   CodeBlockRef& operator=(CodeBlockRef other) noexcept
   {
      std::swap(mBlock, other.mBlock);
      return *this;
   }
   ~CodeBlockRef() { reset(); }

   // A new, empty block held by the result.
   static CodeBlockRef make() { return CodeBlockRef(new CodeBlock); }

   void reset()
   {
      CodeBlock* block = mBlock;
      mBlock = nullptr;
      if (block)
         block->decRefCount();
   }
   CodeBlock* get() const { return mBlock; }
   CodeBlock* operator->() const { return mBlock; }
   CodeBlock& operator*() const { return *mBlock; }
   explicit operator bool() const { return mBlock != nullptr; }

private:
   CodeBlock* mBlock = nullptr;
};

namespace Script {
// Checks one region of code: every instruction well formed, operands in range, jumps inside the
// region, and a consistent stack depth everywhere. Answers the deepest stack (or -1 with error).
long analyzeStack(const std::vector<std::uint32_t>& code, std::uint32_t begin, std::uint32_t end,
                  std::uint32_t numSlots, const CodeBlock::Image& tables, std::string& error);
} // namespace Script

/*
 * Turns script source or a compiled stream into a checked block of code and tables that the script
 * VM can execute. Source goes through a parser and compileProgram, a stream through read; both
 * fill an Image and end in load, which validates it with analyzeStack and only then moves it into
 * the block. write emits the tables in exactly the order read expects. Blocks can also stand in a
 * global list, searched by interned file name, and are reference counted so that function
 * definitions can keep them alive after they leave that list.
 */
#include "console/script/codeBlock.h"

#include "console/script/compiler.h"
#include "console/script/scriptVM.h"
#include "core/resourceFacade.h"
#include "core/safeFileWriter.h"
#include "core/stream.h"
#include "services/print.h"
#include "services/subsystems.h"

#include <algorithm>
#include <cstdio>

using namespace Script;

// Head of a list linked through mNext, newest block first. The list holds no references; the
// destructor unlinks a block that is still in it.
CodeBlock* CodeBlock::smCodeBlockList = nullptr;

namespace {

constexpr std::uint32_t kMagic = CodeBlock::kFormatMark;
// Upper bounds for counts and lengths taken from a stream, so a damaged number is refused before
// it drives a long loop or a large allocation.
constexpr std::uint32_t kMaxCount = 1u << 22;
constexpr std::uint32_t kMaxText = 1u << 24;

} // namespace

// Gives back the reference that makeFunction took. The definitions a block owns itself have
// holdsBlock cleared, because clearTables destroys them and must not change the count.
ScriptFunctionDef::~ScriptFunctionDef()
{
   if (block && holdsBlock)
      block->decRefCount();
}

CodeBlock::CodeBlock() = default;

CodeBlock::~CodeBlock()
{
   removeFromCodeList();
   clearTables();
}

// Empties what load fills, breakpoints included, but leaves the file name, the reference count and
// the list membership alone. The string reps are raw counted pointers, so they must be released
// before their vector is cleared; empty strings have a null entry.
void CodeBlock::clearTables()
{
   for (StrRep* r : mStringReps)
      if (r)
         StrRep::release(r);
   mStringReps.clear();
   mStrings.clear();
   mFloats.clear();
   mNames.clear();
   mSites.clear();
   mSiteCache.clear();
   mGlobalCache.clear();
   mFieldHints.clear();
   mFunctions.clear();
   mDefs.clear();
   mSlotNameTables.clear();
   mTopSlotNameTable.clear();
   mCode.clear();
   mLines.clear();
   mTop = Region{};
   mBreakLines.clear();
   mBreakIps.clear();
}

// The block may be deleted by this call, so the caller must not touch it afterwards. A count that
// is already 0 stays 0 and deletes nothing.
void CodeBlock::decRefCount()
{
   if (mRefCount > 0 && --mRefCount == 0)
      delete this;
}

CodeBlock* CodeBlock::findByName(const char* fileName)
{
   if (!fileName)
      return nullptr;
   // Block names are interned, so equal names are the same pointer and no text is compared. The
   // result is a borrowed pointer; no reference is added.
   Name n = findName(fileName);
   for (CodeBlock* b = smCodeBlockList; b; b = b->mNext)
      if (b->mName && n && b->mName == n)
         return b;
   return nullptr;
}

// mName must be set before this call, because the older block is found by it. Blocks without a
// name are linked too, but replace nothing.
void CodeBlock::addToCodeList()
{
   if (mInList)
      return;
   // One block per file name: the older one leaves the list (its functions may keep it alive).
   if (mName)
      if (CodeBlock* old = findByName(mName); old && old != this)
         old->removeFromCodeList();
   mNext = smCodeBlockList;
   smCodeBlockList = this;
   mInList = true;
}

void CodeBlock::removeFromCodeList()
{
   if (!mInList)
      return;
   // p points at the link that leads to a block, not at the block, so removing the head needs no
   // separate case.
   for (CodeBlock** p = &smCodeBlockList; *p; p = &(*p)->mNext)
      if (*p == this) {
         *p = mNext;
         break;
      }
   mNext = nullptr;
   mInList = false;
}

std::uint32_t CodeBlock::findLine(std::uint32_t ip) const
{
   if (mLines.empty())
      return 0;
   // Finds the last entry at or before ip. With entries at 0, 4 and 9, ip 6 stops at the entry for
   // 9 and the one before it, at 4, gives the line. An ip before the first entry gets the first
   // line, and an empty table gives 0.
   auto it = std::upper_bound(mLines.begin(), mLines.end(), ip,
                              [](std::uint32_t v, const LineEntry& e) { return v < e.ip; });
   if (it == mLines.begin())
      return mLines.front().line;
   return std::prev(it)->line;
}

const char* CodeBlock::getFileLine(std::uint32_t ip) const
{
   // The buffer is shared by all calls: the next call overwrites the text, so use or copy the
   // result before then. Longer names are cut to fit.
   static char buf[256];
   std::snprintf(buf, sizeof buf, "%s (%u)", mName ? mName : "<input>", findLine(ip));
   return buf;
}

// Lines need not rise with the code position and can occur more than once, so they are sorted and
// made unique for the binary search in findFirstBreakLine.
void CodeBlock::calcBreakList()
{
   mBreakLines.clear();
   for (const LineEntry& e : mLines)
      mBreakLines.push_back(e.line);
   std::sort(mBreakLines.begin(), mBreakLines.end());
   mBreakLines.erase(std::unique(mBreakLines.begin(), mBreakLines.end()), mBreakLines.end());
}

// One line can own several stretches of code, so each entry with that line gets a breakpoint.
// False means no code is recorded for the line.
bool CodeBlock::setBreakpoint(std::uint32_t line)
{
   bool any = false;
   for (const LineEntry& e : mLines)
      if (e.line == line) {
         mBreakIps.insert(e.ip);
         any = true;
      }
   return any;
}

void CodeBlock::clearBreakpoint(std::uint32_t line)
{
   for (const LineEntry& e : mLines)
      if (e.line == line)
         mBreakIps.erase(e.ip);
}

void CodeBlock::clearAllBreakpoints() { mBreakIps.clear(); }

std::uint32_t CodeBlock::findFirstBreakLine(std::uint32_t line) const
{
   auto it = std::lower_bound(mBreakLines.begin(), mBreakLines.end(), line);
   return it == mBreakLines.end() ? 0 : *it;
}

const Name* CodeBlock::slotNameTable(std::uint32_t i) const { return mSlotNameTables[i].data(); }

// Needs the exact entry position; one inside a function gives null. The binary search works
// because load refuses functions that are out of order, and mDefs has the same indexes as
// mFunctions.
const ScriptFunctionDef* CodeBlock::functionAt(std::uint32_t entry) const
{
   auto it = std::lower_bound(mFunctions.begin(), mFunctions.end(), entry,
                              [](const FunctionInfo& f, std::uint32_t e) { return f.entry < e; });
   if (it == mFunctions.end() || it->entry != entry)
      return nullptr;
   return mDefs[std::size_t(it - mFunctions.begin())].get();
}

// mNames and mSlotNameTables must be filled first. The definition points into the block's tables,
// so it is valid only as long as the block lives and is not loaded again.
void CodeBlock::describeFunction(std::uint32_t i, ScriptFunctionDef& def)
{
   const FunctionInfo& f = mFunctions[i];
   def.name = mNames[f.name];
   def.nameSpace = f.nameSpace == kNoName ? nullptr : mNames[f.nameSpace];
   def.package = f.package == kNoName ? nullptr : mNames[f.package];
   def.entry = f.entry;
   def.end = f.end;
   def.numParams = f.numParams;
   def.numSlots = f.numSlots;
   def.maxStack = f.maxStack;
   def.slotNames = mSlotNameTables[i].data();
   def.index = i;
   def.block = this;
}

ScriptFunctionPtr CodeBlock::makeFunction(std::uint32_t i)
{
   auto def = std::make_shared<ScriptFunctionDef>();
   describeFunction(i, *def);
   // This reference lets the definition outlive the block's place in the list; ~ScriptFunctionDef
   // releases it.
   incRefCount();
   return def;
}

namespace Script {

// Checks one region without running it and returns the stack size it needs, or -1 with error set.
// The first pass finds where instructions start; the second follows the possible paths from begin
// with an empty stack and tracks the depth. The result is the greatest depth seen plus 4. Code
// that no path reaches gets only the checks of the first pass.
long analyzeStack(const std::vector<std::uint32_t>& code, std::uint32_t begin, std::uint32_t end,
                  std::uint32_t numSlots, const CodeBlock::Image& t, std::string& error)
{
   if (begin >= end || end > code.size()) {
      error = "bad code region";
      return -1;
   }
   const std::uint32_t n = end - begin;
   std::vector<std::int32_t> depth(n, -1); // -1: not reached; at instruction starts only
   std::vector<std::uint8_t> isStart(n, 0);
   for (std::uint32_t ip = begin; ip < end;) {
      // The opcode must be known to be in range before it is used as an index into kOpInfo in the
      // second pass.
      const Op op = wordOp(code[ip]);
      if (op >= Op::Count) {
         error = "bad opcode at " + std::to_string(ip);
         return -1;
      }
      isStart[ip - begin] = 1;
      // A switch table's size depends on a count in its third word, so that is checked before the
      // length is taken. With 5 words left and a count of 3, only 2 words remain for targets and
      // the table is refused.
      if (op == Op::SwitchTable && (end - ip < 3 || code[ip + 2] > end - ip - 3 || code[ip + 2] > 1u << 16)) {
         error = "bad switch table at " + std::to_string(ip);
         return -1;
      }
      ip += instructionLength(&code[ip], end - ip);
      if (ip > end) {
         error = "truncated instruction";
         return -1;
      }
   }
   // Places still to be explored, each with the stack depth on arrival.
   std::vector<std::pair<std::uint32_t, std::int32_t>> work{{begin, 0}};
   long maxDepth = 0;
   // Accepts a jump only to the start of an instruction inside this region, never into an operand
   // word. The first arrival records the depth and queues the target; later arrivals must bring
   // the same depth. If one branch arrives with 1 value and another with 2, the code is refused,
   // as no single depth would hold from there on.
   auto reach = [&](std::uint32_t target, std::int32_t d) -> bool {
      if (target < begin || target >= end || !isStart[target - begin]) {
         error = "bad jump target " + std::to_string(target);
         return false;
      }
      std::int32_t& cur = depth[target - begin];
      if (cur == -1) {
         cur = d;
         work.push_back({target, d});
      } else if (cur != d) {
         error = "inconsistent stack depth at " + std::to_string(target);
         return false;
      }
      return true;
   };
   depth[0] = 0;
   while (!work.empty()) {
      auto [ip, d] = work.back();
      work.pop_back();
      // Follows straight-line code until it cannot fall through or meets code already explored.
      for (;;) {
         const std::uint32_t w = code[ip];
         const Op op = wordOp(w);
         const OpInfo& info = kOpInfo[std::size_t(op)];
         const std::uint32_t a = wordA(w);
         // What operand a means depends on the opcode, so it is checked against the size of the
         // table it indexes.
         switch (info.a) {
         case Operand::Float:
            if (a >= t.floats.size()) { error = "bad number index"; return -1; }
            break;
         case Operand::Str:
            if (a >= t.strings.size()) { error = "bad string index"; return -1; }
            break;
         case Operand::Slot:
            if (a >= numSlots) { error = "bad local slot"; return -1; }
            break;
         case Operand::Name:
            if (a >= t.names.size()) { error = "bad name index"; return -1; }
            break;
         case Operand::Site:
            if (a >= t.sites.size()) { error = "bad call site"; return -1; }
            break;
         case Operand::Function:
            if (a >= t.functions.size()) { error = "bad function index"; return -1; }
            break;
         default:
            break;
         }
         // Bit i of slotWords marks extra word i as a local slot: a mask of binary 10 means
         // code[ip + 2] is a slot and code[ip + 1] is not.
         for (std::uint32_t i = 0; i < info.extra; ++i)
            if ((info.slotWords >> i & 1) && code[ip + 1 + i] >= numSlots) {
               error = "bad local slot";
               return -1;
            }
         // These are the fixed counts of the opcode; the switch below corrects them where an
         // operand decides, such as a call that also pops its arguments.
         std::int32_t pops = info.pops, pushes = info.pushes;
         switch (op) {
         case Op::JmpIfLocalLt:
         case Op::JmpIfLocalLtNum:
         case Op::JmpIfLocalNotLtNum:
         case Op::StepLocalJmpIfLtNum:
         case Op::SetLocalFieldPop:
         case Op::AddLocalToLocal:
         case Op::GetLocalField:
         case Op::GetLocalFieldIdx:
         case Op::SetLocalFieldIdxPop:
            if (code[ip + 1] >= numSlots) { error = "bad local slot"; return -1; }
            break;
         case Op::IncLocal:
            if (code[ip + 2] > 2) { error = "bad increment mode"; return -1; }
            // Mode 0 leaves nothing on the stack, modes 1 and 2 leave one value.
            pushes = code[ip + 2] ? 1 : 0;
            break;
         case Op::CallFunc:
         case Op::CallParent:
         case Op::CallMethod:
            if (code[ip + 1] > std::uint32_t(kMaxCallArgs)) { error = "bad argument count"; return -1; }
            pops += std::int32_t(code[ip + 1]);
            break;
         case Op::JoinIndex:
            if (a == 0) { error = "bad index count"; return -1; }
            pops = std::int32_t(a);
            break;
         case Op::BeginObject:
            if (code[ip + 1] > std::uint32_t(kMaxCallArgs) || a > 3) { error = "bad object block"; return -1; }
            pops += std::int32_t(code[ip + 1]);
            break;
         default:
            break;
         }
         // A region may only pop what it pushed itself, since it starts at depth 0.
         if (d < pops) {
            error = "stack underflow at " + std::to_string(ip);
            return -1;
         }
         const std::int32_t nd = d - pops + pushes;
         if (nd > 1 << 16) {
            error = "stack too deep";
            return -1;
         }
         // Both sides count: going from 3 to 2 still needs room for 3.
         maxDepth = std::max<long>(maxDepth, std::max(d, nd));
         const std::uint32_t next = ip + instructionLength(&code[ip], end - ip);
         bool fallsThrough = true;
         if (info.kind == OpKind::CondJump && !reach(a, nd))
            return -1;
         // Control leaves through operand a or one of the listed targets, never to the next
         // instruction.
         if (info.kind == OpKind::Table) {
            if (!reach(a, nd))
               return -1;
            for (std::uint32_t i = 0; i < code[ip + 2]; ++i)
               if (!reach(code[ip + 3 + i], nd))
                  return -1;
            fallsThrough = false;
         }
         switch (op) {
         case Op::Jmp:
            if (!reach(a, nd)) return -1;
            fallsThrough = false;
            break;
         case Op::JmpIf:
         case Op::JmpIfNot:
         case Op::JmpIfLt:
         case Op::JmpIfLocalLt:
         case Op::JmpIfLocalLtNum:
         case Op::JmpIfLocalNotLtNum:
         case Op::StepLocalJmpIfLtNum:
            if (!reach(a, nd)) return -1;
            break;
         // The jump arrives with one value more than falling through does: if 2 values are left
         // for the next instruction, the target starts with 3. The same holds for AddObject.
         case Op::BeginObject:
            if (!reach(code[ip + 2], nd + 1)) return -1;
            break;
         case Op::AddObject:
            if (!reach(code[ip + 1], nd + 1)) return -1;
            break;
         case Op::Return:
         case Op::ReturnEmpty:
            fallsThrough = false;
            break;
         default:
            break;
         }
         if (!fallsThrough)
            break;
         if (next >= end) {
            error = "code runs off the end of its region";
            return -1;
         }
         // The next instruction follows the same rule as a jump target, but a first visit
         // continues in this loop instead of being queued.
         std::int32_t& cur = depth[next - begin];
         if (cur == -1)
            cur = nd;
         else if (cur != nd) {
            error = "inconsistent stack depth at " + std::to_string(next);
            return -1;
         } else
            break; // already explored from here
         ip = next;
         d = nd;
      }
   }
   return maxDepth + 4;
}

} // namespace Script

// On failure the block keeps its former contents, since nothing is moved out of the image until
// the checks have passed. On success the old tables and breakpoints are gone, and definitions
// previously handed out by functionAt are destroyed.
bool CodeBlock::load(Image&& img, std::string& error)
{
   // Every region must be valid before anything of it is kept.
   const auto checkNames = [&](const std::vector<std::uint32_t>& v) {
      for (std::uint32_t i : v)
         if (i >= img.names.size())
            return false;
      return true;
   };
   // kNoName is allowed for the namespace, but the function name itself is required.
   for (const CallSite& s : img.sites)
      if (s.name >= img.names.size() || (s.nameSpace != kNoName && s.nameSpace >= img.names.size())) {
         error = "bad call site";
         return false;
      }
   if (img.top.begin != 0 || img.top.numSlots != img.top.slotNames.size() || !checkNames(img.top.slotNames)) {
      error = "bad top-level region";
      return false;
   }
   long depth = analyzeStack(img.code, img.top.begin, img.top.end, img.top.numSlots, img, error);
   if (depth < 0)
      return false;
   img.top.maxStack = std::uint32_t(depth);
   // Functions must follow the top-level code in rising order without overlap, which functionAt
   // relies on. If the top level ends at 40, a function from 40 to 70 is accepted, and a next one
   // that starts at 60 is refused.
   std::uint32_t prevEnd = img.top.end;
   for (FunctionInfo& f : img.functions) {
      if (f.name >= img.names.size() || (f.nameSpace != kNoName && f.nameSpace >= img.names.size()) ||
          (f.package != kNoName && f.package >= img.names.size()) || f.numSlots != f.slotNames.size() ||
          f.numParams > f.numSlots || !checkNames(f.slotNames) || f.entry < prevEnd) {
         error = "bad function record";
         return false;
      }
      depth = analyzeStack(img.code, f.entry, f.end, f.numSlots, img, error);
      if (depth < 0)
         return false;
      f.maxStack = std::uint32_t(depth);
      prevEnd = f.end;
   }
   // findLine searches this table by halves, so positions may repeat but never go back.
   for (std::size_t i = 1; i < img.lines.size(); ++i)
      if (img.lines[i].ip < img.lines[i - 1].ip) {
         error = "line table out of order";
         return false;
      }
   for (const LineEntry& e : img.lines)
      if (e.ip > img.code.size()) {
         error = "line table points past the code";
         return false;
      }

   clearTables();
   mStrings = std::move(img.strings);
   // An empty string still takes an entry, a null one, so that the indexes match mStrings.
   for (const std::string& s : mStrings)
      mStringReps.push_back(s.empty() ? nullptr : StrRep::make(s));
   mFloats = std::move(img.floats);
   for (const std::string& n : img.names)
      mNames.push_back(intern(n));
   // The caches run parallel to the names and call sites and start out empty, because entries from
   // an earlier program would belong to other indexes.
   mGlobalCache.assign(mNames.size(), GlobalCache{});
   mFieldHints.assign(mNames.size(), 0);
   mSites = std::move(img.sites);
   mSiteCache.assign(mSites.size(), SiteCache{});
   mFunctions = std::move(img.functions);
   for (const FunctionInfo& f : mFunctions) {
      std::vector<Name> names;
      for (std::uint32_t i : f.slotNames)
         names.push_back(mNames[i]);
      mSlotNameTables.push_back(std::move(names));
   }
   // A separate loop after the tables are complete, because describeFunction takes pointers into
   // them.
   for (std::uint32_t i = 0; i < mFunctions.size(); ++i) {
      auto def = std::make_unique<ScriptFunctionDef>();
      describeFunction(i, *def);
      // The block owns this definition; a counted reference from it would keep the block alive
      // through itself.
      def->holdsBlock = false;
      mDefs.push_back(std::move(def));
   }
   mTop = std::move(img.top);
   for (std::uint32_t i : mTop.slotNames)
      mTopSlotNameTable.push_back(mNames[i]);
   mCode = std::move(img.code);
   mLines = std::move(img.lines);
   calcBreakList();
   return true;
}

namespace {

// Once one write fails, ok stays false and the remaining writes are skipped.
bool writeU32s(Stream& s, const std::vector<std::uint32_t>& v)
{
   bool ok = s.write(std::uint32_t(v.size()));
   for (std::uint32_t w : v)
      ok = ok && s.write(w);
   return ok;
}

bool readCount(Stream& s, std::uint32_t& n, std::uint32_t max)
{
   return s.read(&n) && n <= max;
}

bool readU32s(Stream& s, std::vector<std::uint32_t>& v, std::uint32_t max)
{
   std::uint32_t n = 0;
   if (!readCount(s, n, max))
      return false;
   v.clear();
   // The reservation is capped, so a false count cannot claim much memory in advance: with a count
   // of 1,000,000 and no data behind it, room for 4096 words is reserved and the first read fails.
   v.reserve(std::min<std::uint32_t>(n, 4096));
   for (std::uint32_t i = 0; i < n; ++i) {
      std::uint32_t w = 0;
      if (!s.read(&w))
         return false;
      v.push_back(w);
   }
   return true;
}

// Reads in pieces so that the text grows only as bytes arrive: 10000 bytes come as 4096, 4096 and
// 1808. After a failure out may hold a part of the text.
bool readText(Stream& s, std::string& out)
{
   std::uint32_t n = 0;
   if (!readCount(s, n, kMaxText))
      return false;
   out.clear();
   char buf[4096];
   while (n > 0) {
      const std::uint32_t k = std::min<std::uint32_t>(n, sizeof buf);
      if (!s.read(k, buf))
         return false;
      out.append(buf, k);
      n -= k;
   }
   return true;
}

bool writeText(Stream& s, const std::string& t) { return s.write(std::uint32_t(t.size())) && s.writeText(t); }

} // namespace

// Any change of order or width here must be made in read as well. Names are written as text
// because interned pointers mean nothing in another run. Stack sizes are left out, since load
// works them out again.
bool CodeBlock::write(Stream& s) const
{
   bool ok = s.write(kMagic);
   ok = ok && s.write(std::uint32_t(mStrings.size()));
   for (const std::string& t : mStrings)
      ok = ok && writeText(s, t);
   ok = ok && s.write(std::uint32_t(mFloats.size()));
   for (double f : mFloats)
      ok = ok && s.write(f);
   ok = ok && s.write(std::uint32_t(mNames.size()));
   for (Name n : mNames)
      ok = ok && writeText(s, n);
   ok = ok && s.write(std::uint32_t(mSites.size()));
   for (const CallSite& c : mSites)
      ok = ok && s.write(c.nameSpace) && s.write(c.name);
   ok = ok && s.write(std::uint32_t(mTop.end)) && writeU32s(s, mTop.slotNames);
   ok = ok && s.write(std::uint32_t(mFunctions.size()));
   for (const FunctionInfo& f : mFunctions)
      ok = ok && s.write(f.name) && s.write(f.nameSpace) && s.write(f.package) && s.write(f.entry) &&
           s.write(f.end) && s.write(std::uint32_t(f.numParams)) && writeU32s(s, f.slotNames);
   ok = ok && writeU32s(s, mCode);
   ok = ok && s.write(std::uint32_t(mLines.size()));
   for (const LineEntry& e : mLines)
      ok = ok && s.write(e.ip) && s.write(e.line);
   return ok;
}

// Everything goes into a local image first, so a stream that ends early leaves the block as it
// was. The stream must stand at the format mark.
bool CodeBlock::read(const char* fileName, Stream& s)
{
   if (fileName)
      Subsystems::current().devTools().recordFileAccess(fileName);
   const char* shownName = fileName ? fileName : "<input>";
   Image img;
   std::string error;
   // A detailed message from load wins over the general name of the table.
   auto fail = [&](const char* what) {
      Print::error("CodeBlock::read - %s is not a valid compiled script (%s).", shownName,
                   error.empty() ? what : error.c_str());
      return false;
   };
   std::uint32_t magic = 0, n = 0;
   if (!s.read(&magic) || magic != kMagic)
      return fail(magic == kEarlierMark ? "made by an earlier build: compile it again" : "bad header");
   if (!readCount(s, n, kMaxCount))
      return fail("string table");
   for (std::uint32_t i = 0; i < n; ++i) {
      std::string t;
      if (!readText(s, t))
         return fail("string table");
      img.strings.push_back(std::move(t));
   }
   if (!readCount(s, n, kMaxCount))
      return fail("number table");
   for (std::uint32_t i = 0; i < n; ++i) {
      double d = 0;
      if (!s.read(&d))
         return fail("number table");
      img.floats.push_back(d);
   }
   if (!readCount(s, n, kMaxCount))
      return fail("name table");
   for (std::uint32_t i = 0; i < n; ++i) {
      std::string t;
      if (!readText(s, t) || t.size() > 4096)
         return fail("name table");
      img.names.push_back(std::move(t));
   }
   if (!readCount(s, n, kMaxCount))
      return fail("call sites");
   for (std::uint32_t i = 0; i < n; ++i) {
      CallSite c{};
      if (!s.read(&c.nameSpace) || !s.read(&c.name))
         return fail("call sites");
      img.sites.push_back(c);
   }
   // At most 0xfff0 slots are accepted, so the count fits the 16 bits of numSlots.
   if (!s.read(&img.top.end) || !readU32s(s, img.top.slotNames, 0xfff0))
      return fail("top level");
   img.top.numSlots = std::uint16_t(img.top.slotNames.size());
   if (!readCount(s, n, kMaxCount))
      return fail("function table");
   for (std::uint32_t i = 0; i < n; ++i) {
      FunctionInfo f{};
      std::uint32_t params = 0;
      // params is tested as 32 bits before it is narrowed; otherwise 0x10001 would pass as 1
      // parameter.
      if (!s.read(&f.name) || !s.read(&f.nameSpace) || !s.read(&f.package) || !s.read(&f.entry) ||
          !s.read(&f.end) || !s.read(&params) || !readU32s(s, f.slotNames, 0xfff0) || params > 0xffff)
         return fail("function table");
      f.numParams = std::uint16_t(params);
      f.numSlots = std::uint16_t(f.slotNames.size());
      img.functions.push_back(std::move(f));
   }
   if (!readU32s(s, img.code, 1u << 24))
      return fail("code");
   if (!readCount(s, n, 1u << 24))
      return fail("line table");
   for (std::uint32_t i = 0; i < n; ++i) {
      LineEntry e{};
      if (!s.read(&e.ip) || !s.read(&e.line))
         return fail("line table");
      img.lines.push_back(e);
   }
   if (!load(std::move(img), error))
      return fail("code");
   // The name is set only after load has succeeded, and before addToCodeList, which uses it to
   // replace an older block of the same file.
   mName = fileName ? intern(fileName) : nullptr;
   if (mName) {
      // The mod path is the part before the first slash: "game/scripts/a" gives "game", and a name
      // without a slash gives an empty path.
      const char* slash = std::strchr(mName, '/');
      mModPath = slash ? intern(std::string_view(mName, std::size_t(slash - mName))) : "";
   }
   addToCodeList();
   return true;
}

// Prints its own errors and leaves the block's tables and name alone when it fails. Unlike read,
// it does not put the block into the list; compileExec does that itself.
bool CodeBlock::compileToMemory(const char* fileName, std::string_view script)
{
   const std::string_view file = fileName ? fileName : "";
   ParseResult parsed = findParser(file)(script, file);
   if (!parsed.ok) {
      Print::error("%s", parsed.error.c_str());
      return false;
   }
   Image img;
   std::string error;
   if (!compileProgram(parsed.statements, file, img, error)) {
      Print::error("%s", error.c_str());
      return false;
   }
   // The image comes straight from the compiler here, so a refusal is reported as an internal
   // error, not as a bad script.
   if (!load(std::move(img), error)) {
      Print::error("CodeBlock::compile - internal error in %s: %s", fileName ? fileName : "<input>", error.c_str());
      return false;
   }
   mName = fileName ? intern(fileName) : nullptr;
   if (mName) {
      const char* slash = std::strchr(mName, '/');
      mModPath = slash ? intern(std::string_view(mName, std::size_t(slash - mName))) : "";
   }
   return true;
}

// The block holds the new program from the first step on, even if the file then cannot be opened
// or written.
bool CodeBlock::compile(const char* outputFile, const char* fileName, std::string_view script)
{
   if (!compileToMemory(fileName, script))
      return false;
   // A loose file (relative paths in the user data folder) that appears whole or not at all.
   SafeFileWriter out;
   if (!outputFile || !ResourceFacade::openFileForWrite(out, outputFile)) {
      Print::error("CodeBlock::compile - unable to open %s for writing.", outputFile ? outputFile : "");
      return false;
   }
   // The version goes in front of the format mark. read begins at the mark, so a reader of this
   // file must take the version off first.
   if (!out.write(kVersion) || !write(out)) {
      out.abandon(); // the writer has printed what failed
      return false;
   }
   return out.commit();
}

// A failed compile gives an empty string, which a caller cannot tell from a script whose result is
// empty.
std::string CodeBlock::compileExec(const char* fileName, std::string_view script, bool noCalls, ScriptVM& vm)
{
   if (!compileToMemory(fileName, script))
      return std::string();
   // Listed before it runs, so that findByName can find the block during execution.
   if (fileName)
      addToCodeList();
   return vm.execute(*this, noCalls).toString();
}

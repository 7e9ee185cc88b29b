/*
 * Runs compiled script blocks: a loop in run() reads code words and works on one value stack
 * shared by all frames, reaching functions, globals and objects through the host. The public
 * entries put arguments at the stack top, push a frame and call run() with the frame depth to stop
 * at; script-to-script calls stay in the same loop, while native functions may enter it again,
 * nested above the saved top. The code relies on each slot above the stack top being empty and on
 * the top being saved before the host is called. Lookups of objects, functions and globals are
 * remembered together with a host counter and dropped once it moves. The instruction budget and
 * interrupts are checked at calls and backward jumps, and both end a run by unwinding its own
 * frames.
 */
#include "console/script/scriptVM.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#if defined(__GNUC__)
// Taking a label's address and jumping through it are GNU extensions; other compilers get the
// plain switch, where NEXT() becomes a continue of the loop.
#define MW_THREADED_DISPATCH 1
#else
#define MW_THREADED_DISPATCH 0
#endif

namespace Script {

namespace {

// Script runs going on in any interpreter, and an interrupt asked for while one does. Both
// are touched from signal handlers, so they must be lock-free.
std::atomic<int> gActiveRuns{0};
std::atomic<bool> gInterruptRequested{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

// Marks a call-site entry filled by a function lookup; no object's namespace has this address.
const char kFunctionLookupTag = 0;
// A call site's cache entry records what kind of lookup filled it in its namespace field. This
// address stands for a lookup by function name, so a method found at a shared site cannot be
// mistaken for a function or the other way round.
const NamespaceRef kFunctionLookup = &kFunctionLookupTag;

// The slot above the stack top is always empty (it holds no text), so a push makes its value
// right there with nothing to release first.
[[gnu::always_inline]] inline Value* pushNew(Value* sp, const Value& v)
{
   // Placement new runs no destructor on what was there, so using this on a slot that still holds
   // a text would never release that text. Code that lowers sp must therefore clear the slot it
   // leaves.
   new (sp) Value(v);
   return sp + 1;
}
[[gnu::always_inline]] inline Value* pushNew(Value* sp, double n)
{
   new (sp) Value(n);
   return sp + 1;
}

// The name of an array element, the base name followed by the index's text: made on the
// stack when it fits.
class ElementName {
public:
   // The text is a view into one of the object's own buffers. With base "pos" and index 12 it is
   // "pos12"; a base of 250 characters and a 7 digit index need 257 bytes, one more than the small
   // buffer holds, and go to the string instead.
   ElementName(Name base, const Value& index)
   {
      char ibuf[32];
      // For a number the view can lie in ibuf, which ends with this constructor, so the bytes are
      // copied out before returning.
      const std::string_view iv = index.view(ibuf);
      const std::size_t baseLen = std::strlen(base);
      if (baseLen + iv.size() <= sizeof mSmall) {
         std::memcpy(mSmall, base, baseLen);
         if (!iv.empty()) // an empty text's view has no storage
            std::memcpy(mSmall + baseLen, iv.data(), iv.size());
         mText = std::string_view(mSmall, baseLen + iv.size());
      } else {
         mBig.assign(base).append(iv);
         mText = mBig;
      }
   }
   // A copy's view would still point into the source object's buffer, so copying is ruled out.
   ElementName(const ElementName&) = delete;
   ElementName& operator=(const ElementName&) = delete;
   std::string_view text() const { return mText; }

private:
   char mSmall[256];
   std::string mBig;
   std::string_view mText;
};

// A number stored in the code as two words, low word first.
inline double inlineNumber(const std::uint32_t* words)
{
   // The words are only 4-byte aligned, so the double is put together from integers and copied
   // bytewise instead of being read through a cast pointer. For example 1.0 is stored as the words
   // 0 and 0x3FF00000.
   const std::uint64_t bits = std::uint64_t(words[0]) | (std::uint64_t(words[1]) << 32);
   double v;
   std::memcpy(&v, &bits, sizeof v);
   return v;
}

// Numbers of values: the common case (numbers already) inline, texts out of line. Two at once
// come back as a pair, so that no number waits in memory across the text case's call.
struct NumberPair {
   double x, y;
};
[[gnu::noinline]] NumberPair numbersOfSlow(const Value& a, const Value& b)
{
   // Braces fix the order of evaluation: a is converted before b.
   return {a.toNumber(), b.toNumber()};
}
[[gnu::always_inline]] inline NumberPair numbersOf(const Value& a, const Value& b)
{
   if (a.isNumber() && b.isNumber()) [[likely]]
      return {a.number(), b.number()};
   return numbersOfSlow(a, b);
}
[[gnu::noinline]] double numberOfSlow(const Value& v)
{
   return v.toNumber();
}
[[gnu::always_inline]] inline double numberOf(const Value& v)
{
   if (v.isNumber()) [[likely]]
      return v.number();
   return numberOfSlow(v);
}

inline std::int32_t toInt(double d)
{
   if (d >= -2147483648.0 && d < 2147483648.0)
      return std::int32_t(d);
   if (d >= 0 && d < 4294967296.0)
      return std::int32_t(std::uint32_t(d));
   if (std::isfinite(d) && std::fabs(d) < 9.2e18)
      return std::int32_t(std::uint32_t(std::int64_t(d)));
   return 0;
}
// The same 32 bits read as unsigned: -1 becomes 4294967295.
inline std::uint32_t toU32(double d) { return std::uint32_t(toInt(d)); }
// Remainder of the truncated operands with the sign of the left one: -7 and 3 give -1, 5.9 and 3
// give 2. A zero divisor gives 0, and so does INT_MIN by -1, whose quotient overflows and would be
// undefined in C++.
inline double modNumbers(double xd, double yd)
{
   const std::int32_t x = toInt(xd), y = toInt(yd);
   return (y == 0 || (y == -1 && x == INT_MIN)) ? 0.0 : double(x % y);
}

// Differing lengths settle the answer at once, and equal bytes skip the case folding. The casts
// matter because tolower is undefined for a negative char.
bool equalsNoCase(std::string_view a, std::string_view b)
{
   if (a.size() != b.size())
      return false;
   for (std::size_t i = 0; i < a.size(); ++i)
      if (a[i] != b[i] && std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
         return false;
   return true;
}

// Appends b (after sep, when not 0) to a; false, with a unchanged, when the result would be
// longer than kMaxTextLength.
bool concatInto(Value& a, const Value& b, char sep)
{
   // Numbers are measured and appended as their printed text, each in a buffer of its own. The
   // length is checked before a is touched, which is what lets callers report the failure with a
   // intact. "ab" with 3 and a space needs 2 + 1 + 1 = 4 bytes and becomes "ab 3".
   char buf[32], abuf[32];
   const std::string_view bv = b.view(buf);
   if (a.view(abuf).size() + bv.size() + (sep ? 1 : 0) > kMaxTextLength) [[unlikely]]
      return false;
   if (sep) {
      const char s[1] = {sep};
      a.append(std::string_view(s, 1));
   }
   a.append(bv);
   return true;
}

} // namespace

// The host calls this for its own messages; ip is the word offset that BeginObject stored in the
// description.
const char* ObjectDesc::fileLine() const
{
   return block ? block->getFileLine(ip) : "";
}

// When the host offers no counter, the object and globals pointers aim at a member of this object
// instead of being null. They can then be read without a test, and comparing the pointer with that
// member's address tells whether answers may be remembered at all. The function counter does stay
// null, in which case the host's generation() is called.
ScriptVM::ScriptVM(ScriptHost& host)
   : mHost(host), mStack(new Value[kStackValues]), mStackEnd(mStack.get() + kStackValues), mSp(mStack.get()),
     mObjectSlots(new ObjectSlot[kObjectSlots]), mBudgetLeft(INT64_MAX), mConFile(intern("Con::File")),
     mConRoot(intern("Con::Root")),
     mObjectGeneration(host.objectGeneration() ? host.objectGeneration() : &mNoObjectGeneration),
     mGlobalsGeneration(host.globalsGeneration() ? host.globalsGeneration() : &mNoGlobalsGeneration),
     mFunctionGeneration(host.generationCounter())
{
   // pushFrame refuses a frame once kMaxFrames are in use, so the vector never grows past this
   // reservation. That keeps the frame pointer in run() and the references in other methods valid
   // while a host call pushes and pops frames of its own.
   mFrames.reserve(kMaxFrames + 1);
}

// Frames still present are unwound as in a normal return, which empties their slots, destroys
// objects whose blocks were not finished and gives back block references. This can call the host,
// so the host must still exist here.
ScriptVM::~ScriptVM()
{
   while (!mFrames.empty()) {
      Value* sp = mSp;
      sp = popFrame(Value(), sp);
      mSp = sp;
   }
}

// Only leaves a flag behind. The run notices it at its next call or backward jump, so straight
// code in progress goes on until then. The flag belongs to the process, not to one interpreter:
// whichever one checks first takes it.
void ScriptVM::requestInterrupt() noexcept
{
   // With no script running there is nothing to end, and a request kept for later would end
   // the next script that starts (the shutdown's, say).
   if (gActiveRuns.load() > 0)
      gInterruptRequested.store(true);
}

// What is counted is calls and backward jumps, not single instructions. 0 means no limit and is
// held as INT64_MAX, and larger values are cut to that. A call during a run restarts the count at
// once; otherwise the outermost execute or callScript refills it from mBudget.
void ScriptVM::setInstructionBudget(std::uint64_t budget)
{
   mBudget = budget;
   mBudgetLeft = budget ? std::int64_t(std::min<std::uint64_t>(budget, INT64_MAX)) : INT64_MAX;
   mBudgetHit = false;
}

// Frames without a function are top-level code, such as a file executed from a method, and are
// passed over so that such code still sees the method's object. The search ends at the nearest
// function even when that one has no object, which gives a null ref.
ObjectRef ScriptVM::currentObject() const
{
   for (auto it = mFrames.rbegin(); it != mFrames.rend(); ++it)
      if (it->fn)
         return it->self;
   return {};
}

// Blocks without a file name are skipped, so code run from plain text reports the file of the code
// that ran it. Null when no frame has one.
const char* ScriptVM::currentFileName() const
{
   for (auto it = mFrames.rbegin(); it != mFrames.rend(); ++it)
      if (it->block->getFileName())
         return it->block->getFileName();
   return nullptr;
}

// Prints the message behind the file and line of the given code word. It does not end the run:
// callers decide whether to go on or jump to the abort path. Longer messages are cut at 1023
// characters, and the second buffer leaves room for the position in front.
void ScriptVM::error(const Frame& f, std::uint32_t ip, const char* fmt, ...)
{
   char msg[1024];
   va_list args;
   va_start(args, fmt);
   std::vsnprintf(msg, sizeof msg, fmt, args);
   va_end(args);
   char line[1400];
   std::snprintf(line, sizeof line, "%s: %s", f.block->getFileLine(ip), msg);
   mHost.printError(line);
}

// Turns the arguments already lying at base into the first locals of a new frame, without copying
// them. Exactly one of fn and region describes the code: a function, or a block's top level. False
// means that nothing was changed, so the caller still has to clear the arguments. On success the
// caller must set the stack top to base plus the slot count.
[[gnu::always_inline]] inline bool ScriptVM::pushFrame(const ScriptFunctionDef* fn, CodeBlock& block, const CodeBlock::Region* region,
                                Value* base, int argc, ObjectRef self)
{
   const std::uint32_t numSlots = fn ? fn->numSlots : region->numSlots;
   const std::uint32_t maxStack = fn ? fn->maxStack : region->maxStack;
   if (mFrames.size() >= kMaxFrames || base + numSlots + maxStack + 8 > mStackEnd) [[unlikely]]
      return false;
   // Extra arguments are dropped; missing ones and the other locals start empty.
   const std::uint32_t params = fn ? fn->numParams : 0;
   // With two parameters and four arguments, slots 2 and 3 are emptied. They become other locals
   // or free stack space, and both are expected to hold nothing at the start.
   for (int i = int(params); i < argc; ++i)
      base[i].clear();
   // A call within the same block needs no reference of its own: the caller's frame keeps
   // the block alive for longer than this frame lives.
   const bool holdsBlock = mFrames.empty() || mFrames.back().block != &block;
   // From here on back() is the new frame, which is why the comparison with the caller's block
   // comes first.
   Frame& f = mFrames.emplace_back();
   f.fn = fn;
   f.block = &block;
   f.code = block.code().data();
   f.ip = fn ? fn->entry : region->begin;
   f.base = base;
   f.numSlots = std::uint16_t(numSlots);
   f.slotNames = fn ? fn->slotNames : block.topSlotNames();
   f.self = self;
   // Objects under construction sit on one list shared by all frames. The length at entry marks
   // where this frame's own begin, so it can neither change nor abandon those of its callers.
   f.buildBase = std::uint32_t(mBuilding.size());
   f.holdsBlock = holdsBlock;
   if (holdsBlock)
      block.incRefCount();
   return true;
}

// Ends the top frame and leaves its result in the frame's first slot. That is where the caller had
// put the first argument, so a call with three arguments shrinks three slots to one. The result
// must not lie in the frame's own slots, since these are cleared before it is stored; the return
// value is the new stack top.
[[gnu::always_inline]] inline Value* ScriptVM::popFrame(Value&& result, Value* sp)
{
   Frame& f = mFrames.back();
   for (Value* v = f.base; v < sp; ++v)
      v->clear();
   sp = f.base;
   if (mBuilding.size() > f.buildBase) [[unlikely]]
      abandonObjects(f.buildBase);
   // The frame is destroyed by pop_back, so what is still needed from it is copied out first. The
   // block reference goes last because releasing it may free the block's code and names.
   CodeBlock* block = f.block;
   const bool holdsBlock = f.holdsBlock;
   mFrames.pop_back();
   new (sp++) Value(std::move(result)); // the frame's slots are empty now
   if (holdsBlock)
      block->decRefCount();
   return sp;
}

// Works from the newest object back to the oldest, so inner objects go before those around them. A
// registered object already belongs to the host and is just taken off the list.
void ScriptVM::abandonObjects(std::size_t keep)
{
   while (mBuilding.size() > keep) {
      if (!mBuilding.back().registered)
         mHost.destroyObject(mBuilding.back().obj);
      mBuilding.pop_back();
   }
}

// Starts from mSp, which the caller must have brought up to date. popFrame leaves an empty result
// for each frame and the following clear takes it off again, so the top ends exactly at the base
// of the lowest frame removed. Frames below stopDepth belong to outer runs and stay.
void ScriptVM::abortRun(std::size_t stopDepth)
{
   Value* sp = mSp;
   while (mFrames.size() > stopDepth) {
      sp = popFrame(Value(), sp);
      (--sp)->clear();
   }
   mSp = sp;
}

// Looks in three places in turn: the fixed slots, the locals made by name, and array elements kept
// by index. It never creates anything; null means that no local of that name exists yet.
Value* ScriptVM::existingLocal(Frame& f, std::string_view name)
{
   for (std::uint32_t i = 0; i < f.numSlots; ++i)
      if (sameLocalName(f.slotNames[i], name))
         return &f.base[i];
   if (!f.dyn)
      return nullptr;
   if (Value* v = f.dyn->find(name))
      return v;
   // An element made by index has no entry by name: its name is its array's base name
   // followed by the index as a whole number prints (two of them joined by "_").
   for (LocalArray& arr : f.dyn->arrays) {
      // For an array with base "pos", the name "pos12" leaves "12" and finds dense[12], while
      // "pos1_2" leaves "1_2" and is looked for among the pairs. A name no longer than the base
      // has no index part and cannot be an element.
      const Name base = f.block->name(arr.nameIndex);
      const std::size_t baseLen = std::strlen(base);
      if (name.size() <= baseLen || !sameLocalName(base, name.substr(0, baseLen)))
         continue;
      const std::string_view digits = name.substr(baseLen);
      if (!arr.pairs.empty())
         if (Value* v = pairElementNamed(arr, digits))
            return v;
      std::uint32_t k = 0;
      if (printedElementIndex(digits, k) && k < arr.dense.size() && arr.dense[k])
         return arr.dense[k];
   }
   return nullptr;
}

// Never answers null: an unknown name gets an entry, on reads too. The container for such locals
// is made on first need, so frames that use fixed slots alone do not pay for it.
Value* ScriptVM::dynamicLocal(Frame& f, std::string_view name)
{
   if (Value* v = existingLocal(f, name))
      return v;
   if (!f.dyn)
      f.dyn = std::make_unique<DynamicLocals>();
   return &f.dyn->add(name);
}

// Finds or makes the index table of one local array, identified by the position of its base name
// in the block. A short list of the first few arrays made is tried before the full search.
LocalArray& ScriptVM::localArray(Frame& f, std::uint32_t nameIndex)
{
   if (!f.dyn)
      f.dyn = std::make_unique<DynamicLocals>();
   for (std::uint32_t i = 0; i < f.dyn->quickCount; ++i)
      if (f.dyn->quickName[i] == nameIndex)
         return *f.dyn->quick[i];
   // A deque keeps references to its elements valid when more are added at the end. The quick list
   // and the callers hold such references, so a vector would not do here.
   std::deque<LocalArray>& arrays = f.dyn->arrays;
   auto arr = std::find_if(arrays.begin(), arrays.end(), [&](const LocalArray& x) { return x.nameIndex == nameIndex; });
   if (arr != arrays.end())
      return *arr;
   LocalArray& made = arrays.emplace_back();
   // For example, arrays "a" and "a1" meet in "a12", which is element 12 of one and element 2 of
   // the other. Once mayMeet is set, new elements are first looked up by their full name, so both
   // spellings reach the same value.
   made.nameIndex = nameIndex;
   // Elements of this array could be met by another name only through a slot named base +
   // digits, or another array whose base name is this one's with digits added or removed.
   const std::string_view base = f.block->name(nameIndex);
   for (std::uint32_t i = 0; i < f.numSlots && !made.mayMeet; ++i)
      made.mayMeet = extendsByDigits(f.slotNames[i], base);
   // The flag is set on both sides: an older array that stood alone until now has to start
   // checking names as well.
   for (LocalArray& other : arrays) {
      if (&other == &made)
         continue;
      const std::string_view otherBase = f.block->name(other.nameIndex);
      if (sameLocalName(otherBase.data(), base) || extendsByDigits(otherBase, base) || extendsByDigits(base, otherBase))
         made.mayMeet = other.mayMeet = true;
   }
   // The list is filled in order of creation and entries are not replaced; arrays made later are
   // found by the search above.
   if (f.dyn->quickCount < DynamicLocals::kQuick) {
      f.dyn->quickName[f.dyn->quickCount] = nameIndex;
      f.dyn->quick[f.dyn->quickCount++] = &made;
   }
   return made;
}

// Answers the element for two indices, making it when missing. Null means that the full name would
// exceed kMaxTextLength, and the interpreter then ends the run.
Value* ScriptVM::localPairElement(Frame& f, std::uint32_t nameIndex, const Value& i, const Value& j)
{
   // The element is the local named base + i's text + "_" + j's text. Two whole indices
   // within reach find it in its array's table of pairs, once found or made by that name.
   std::uint32_t wi = 0, wj = 0;
   LocalArray* arr = nullptr;
   std::uint64_t key = 0;
   if (wholeElementIndex(i, LocalArray::kMaxDense, wi) && wholeElementIndex(j, LocalArray::kMaxDense, wj)) {
      arr = &localArray(f, nameIndex);
      // The two indices share one 64-bit key, the first in the high half: 1 and 2 give 4294967298,
      // so 2 and 1 cannot collide with them.
      key = std::uint64_t(wi) << 32 | wj;
      if (auto it = arr->pairs.find(key); it != arr->pairs.end())
         return it->second;
   }
   char ibuf[32], jbuf[32];
   const std::string_view iv = i.view(ibuf), jv = j.view(jbuf);
   const Name base = f.block->name(nameIndex);
   if (std::strlen(base) + iv.size() + 1 + jv.size() > kMaxTextLength) [[unlikely]]
      return nullptr;
   std::string text(base);
   text.append(iv).append(1, '_').append(jv);
   // An index that is not a whole number within reach has no table entry, so the element is an
   // ordinary local by name.
   if (!arr)
      return dynamicLocal(f, text);
   // The same element may already exist under its name, for instance from a single index "1_2". It
   // is then linked into the table instead of being made a second time.
   Value* v = existingLocal(f, text);
   if (!v)
      v = &arr->owned.make();
   // This turns off the shortcut for new elements in localElementSlow: pair 1, 2 of array "a" and
   // element 2 of an array "a1_" are both named "a1_2". localArray has already made dyn at this
   // point.
   f.dyn->hasPairs = true;
   arr->pairs.emplace(key, v);
   return v;
}

// Never null. The table entry is just a pointer to the value, which may live in a fixed slot, in
// the locals by name or in the array's own storage, so later uses of the index need no name.
Value* ScriptVM::localElementSlow(Frame& f, std::uint32_t nameIndex, const Value& index)
{
   // The element is the local named base + the index's text. A whole index within reach of
   // the array's table is remembered there, and an element new by that index is kept by the
   // array without an entry by name (existingLocal finds it by its name all the same).
   LocalArray* arr = nullptr;
   std::uint32_t k = 0;
   // Starting from an empty table, index 5 makes it 6 long. Index 100 is then too far out, since
   // the reach is 64, and is found by name. If the table later grows that far, the lookup by name
   // below finds that value and links it.
   if (wholeElementIndex(index, LocalArray::kMaxDense, k)) {
      arr = &localArray(f, nameIndex);
      // Far indices of a small table keep being found by name: a frame's table grows only as
      // the elements in use fill it.
      if (!reachElementIndex(arr->dense, k, LocalArray::kMaxDense))
         arr = nullptr;
      else if (arr->dense[k])
         return arr->dense[k];
      // No other local can have the element's name: it is new, and needs no name.
      else if (!arr->mayMeet && f.dyn->digitNamed() == 0 && !f.dyn->hasPairs)
         return arr->dense[k] = &arr->owned.make();
   }
   const ElementName name(f.block->name(nameIndex), index);
   const std::string_view text = name.text();
   if (!arr)
      return dynamicLocal(f, text);
   // One name must lead to one value, so a local that exists under this name is used before a new
   // one is made.
   Value* v = existingLocal(f, text);
   if (!v)
      v = &arr->owned.make();
   return arr->dense[k] = v;
}

// Works on the innermost frame, which may be top-level code and not a function. Without a frame
// the answer is empty; with one, asking for an unknown name creates it.
Value ScriptVM::getLocalVariable(std::string_view name)
{
   if (mFrames.empty())
      return Value();
   return *dynamicLocal(mFrames.back(), name);
}

void ScriptVM::setLocalVariable(std::string_view name, const Value& v)
{
   if (!mFrames.empty())
      *dynamicLocal(mFrames.back(), name) = v;
}

// True also while top-level code runs on behalf of a function further down the stack.
bool ScriptVM::inFunction() const
{
   for (const Frame& f : mFrames)
      if (f.fn)
         return true;
   return false;
}

// Unlike setLocalVariable this passes over top-level frames, so code executed from inside a
// function can set that function's locals. False when no function is running, and then nothing is
// stored.
bool ScriptVM::setFunctionLocal(std::string_view name, const Value& v)
{
   for (auto it = mFrames.rbegin(); it != mFrames.rend(); ++it) {
      if (it->fn) {
         *dynamicLocal(*it, name) = v;
         return true;
      }
   }
   return false;
}

// Produces lines such as "Entering Foo::bar(1, 2)". For a method the first value shown is the
// object.
void ScriptVM::traceEnter(const ScriptFunctionDef& fn, int argc, const Value* argv)
{
   std::string line = "Entering ";
   if (fn.nameSpace)
      line += std::string(fn.nameSpace) + "::";
   line += fn.name;
   line += "(";
   for (int i = 0; i < argc; ++i) {
      if (i)
         line += ", ";
      line += argv[i].toString();
   }
   line += ")";
   mHost.printMessage(line.c_str());
}

void ScriptVM::traceLeave(const ScriptFunctionDef& fn, const Value& result)
{
   std::string line = "Leaving ";
   if (fn.nameSpace)
      line += std::string(fn.nameSpace) + "::";
   line += fn.name;
   line += "() - return " + result.toString();
   mHost.printMessage(line.c_str());
}

// Runs a block's top-level code in a frame of its own above the current stack top. It may be
// called from a native function in the middle of another run. With noCalls set, call instructions
// drop their arguments and give an empty value. The refusals and an ended run give an empty result
// as well.
Value ScriptVM::execute(CodeBlock& block, bool noCalls)
{
   // Each nested run uses native stack, because it passes through run() and the host again. This
   // limit is separate from the one on script frames.
   if (mNesting >= kMaxNesting) {
      mHost.printError("Script nesting too deep; execution refused.");
      return Value();
   }
   // Only the outermost entry starts afresh. A nested run goes on with what is left of the budget
   // and keeps an interrupt already seen, so scripts cannot gain time by nesting.
   if (mNesting == 0) {
      mBudgetLeft = mBudget ? std::int64_t(std::min<std::uint64_t>(mBudget, INT64_MAX)) : INT64_MAX;
      mBudgetHit = false;
      mInterrupted = false;
   }
   // The two globals name the file being run. They are saved here and put back after the run, so
   // that after a nested file the outer one sees its own values again. A block without a file name
   // leaves them as they are.
   const Value oldFile = mHost.getGlobal(mConFile), oldRoot = mHost.getGlobal(mConRoot);
   if (block.getFileName()) {
      mHost.setGlobal(mConFile, Value(std::string_view(block.getFileName())));
      mHost.setGlobal(mConRoot, Value(std::string_view(block.getModPath())));
   }
   const std::size_t depth = mFrames.size();
   Value* base = mSp;
   const bool oldNoCalls = mNoCalls;
   mNoCalls = noCalls;
   Value result;
   const CodeBlockRef hold(&block); // the block may be replaced while it runs
   if (!pushFrame(nullptr, block, &block.topLevel(), base, 0, {}))
      mHost.printError("Script stack exhausted; execution refused.");
   else {
      // The block's locals take the first slots; working values start above them.
      mSp = base + block.topLevel().numSlots;
      result = run(depth);
   }
   mNoCalls = oldNoCalls;
   if (block.getFileName()) {
      mHost.setGlobal(mConFile, oldFile);
      mHost.setGlobal(mConRoot, oldRoot);
   }
   return result;
}

// Calls a script function from native code and runs it to its end. The arguments are copied onto
// the stack, so the caller's array is not changed. A method's argv must already start with the
// object's id, as callMethod arranges; self is handed over separately.
Value ScriptVM::callScript(const ScriptFunctionDef& fn, int argc, const Value* argv, ObjectRef self)
{
   if (mNesting >= kMaxNesting) {
      mHost.printError("Script nesting too deep; call refused.");
      return Value();
   }
   if (mNesting == 0) {
      mBudgetLeft = mBudget ? std::int64_t(std::min<std::uint64_t>(mBudget, INT64_MAX)) : INT64_MAX;
      mBudgetHit = false;
      mInterrupted = false;
   }
   const std::size_t depth = mFrames.size();
   Value* base = mSp;
   // Checked before the copy and with argc included, since pushFrame neither counts surplus
   // arguments nor sees them before they are on the stack.
   if (base + argc + fn.numSlots + fn.maxStack + 8 > mStackEnd) {
      mHost.printError("Script stack exhausted; call refused.");
      return Value();
   }
   for (int i = 0; i < argc; ++i)
      base[i] = argv[i];
   // With the space already checked, this fails when the frames are used up. The arguments are
   // still ours then and have to be emptied, as slots above the top must hold nothing.
   if (!pushFrame(&fn, *fn.block, nullptr, base, argc, self)) {
      for (int i = 0; i < argc; ++i)
         base[i].clear();
      mHost.printError("Script stack exhausted; call refused.");
      return Value();
   }
   if (mTrace)
      traceEnter(fn, argc, base);
   mSp = base + fn.numSlots;
   // Parameters that got no argument, and the other locals, start out empty.
   for (Value* v = base + argc; v < mSp; ++v)
      v->clear();
   return run(depth);
}

// A null nameSpace is the global one. An unknown function gives an empty value and a warning such
// as "Foo::bar: Unknown command."
Value ScriptVM::callFunction(Name nameSpace, Name name, int argc, const Value* argv)
{
   const Callee c = mHost.findFunction(nameSpace, name);
   if (c.script)
      return callScript(*c.script, argc, argv);
   if (c.native)
      return mHost.callNative(c.native, {}, Value(std::string_view(name)), argc, argv);
   std::string line = std::string(nameSpace ? nameSpace : "") + (nameSpace ? "::" : "") + name + ": Unknown command.";
   mHost.printWarning(line.c_str());
   return Value();
}

// Stays silent where callFunction warns: a null object, one without a namespace or an unknown
// method just gives an empty value, which suits optional callbacks.
Value ScriptVM::callMethod(ObjectRef obj, Name name, int argc, const Value* argv)
{
   NamespaceRef ns = obj ? mHost.objectNamespace(obj) : nullptr;
   if (!ns)
      return Value();
   const Callee c = mHost.findMethod(ns, name);
   if (!c)
      return Value();
   // The object's id goes in front, so two arguments reach the method as three.
   std::vector<Value> full(std::size_t(argc) + 1);
   full[0] = Value(double(mHost.objectId(obj)));
   for (int i = 0; i < argc; ++i)
      full[std::size_t(i) + 1] = argv[i];
   if (c.script)
      return callScript(*c.script, argc + 1, full.data(), obj);
   return mHost.callNative(c.native, obj, Value(std::string_view(name)), argc + 1, full.data());
}

// Asks the host and remembers the answer, null answers included, for as long as the object counter
// stays the same. Numbers have a single entry of their own; short texts share a small table.
ObjectRef ScriptVM::findObjectSlow(const Value& key)
{
   if (mObjectGeneration == &mNoObjectGeneration)
      return mHost.findObject(key);
   // Read before the lookup and compared after it: if the counter moved in between, the answer may
   // already be out of date and is not kept.
   const std::uint64_t gen = *mObjectGeneration;
   if (key.isNumber()) {
      const ObjectRef obj = mHost.findObject(key);
      if (*mObjectGeneration == gen) {
         mLastId.generation = gen;
         mLastId.id = key.number();
         mLastId.obj = obj;
      }
      return obj;
   }
   // Long texts name no object worth remembering, and stay unshared.
   const StrRep* r = key.rep();
   if (!r || r->len > 64)
      return mHost.findObject(key);
   // Each byte is mixed in by xor and multiply, and the top six bits of a last multiply choose a
   // slot from 0 to 63. Two texts that land on the same slot simply replace each other.
   std::uint64_t h = 1469598103934665603ull;
   for (std::uint32_t i = 0; i < r->len; ++i)
      h = (h ^ std::uint8_t(r->data[i])) * 1099511628211ull;
   const std::size_t at = std::size_t((h * 0x9E3779B97F4A7C15ull) >> 58);
   ObjectSlot& slot = mObjectSlots[at];
   mLastTextSlot = at;
   // The kind must agree too, so equal bytes held by another kind of value do not count as the
   // same key. The pointer is compared first, as a cheap way to recognise the very same text.
   if (slot.generation == gen && slot.key.kind() == key.kind()) {
      if (slot.key.rep() == r ||
          (slot.key.rep() && slot.key.rep()->len == r->len && std::memcmp(slot.key.rep()->data, r->data, r->len) == 0)) {
         slot.key = key; // the same text again is then found without comparing
         return slot.obj;
      }
   }
   const ObjectRef obj = mHost.findObject(key);
   if (*mObjectGeneration == gen) {
      slot.generation = gen;
      slot.key = key;
      slot.obj = obj;
   }
   return obj;
}

// The fast check did not find usable storage, so the host is asked and its answer kept in the
// block's cache for this name. Null sends the caller to getGlobal or setGlobal.
Value* ScriptVM::globalStorageSlow(const Frame& f, std::uint32_t nameIndex, bool create)
{
   Value* s = mHost.globalStorage(f.block->name(nameIndex), create);
   if (s && mGlobalsGeneration != &mNoGlobalsGeneration) {
      CodeBlock::GlobalCache& c = f.block->globalCache(nameIndex);
      c.storage = s;
      // Taken after the host call, because making the variable may itself have moved the counter,
      // and an older value would make the entry useless at once.
      c.storageGeneration = *mGlobalsGeneration;
   }
   return s;
}

namespace {

// Text that spells a whole number in 0..2^32-1 the way the number itself prints.
bool isCanonicalIndex(const Value& index, std::uint32_t& out)
{
   // Accepts "0" and "12" but not "", "07", "-1" or "1.0", as those name other elements than the
   // number would. Ten digits always fit in 64 bits, so the sum cannot overflow, and "4294967296"
   // is then turned away by the range check.
   char buf[32];
   const std::string_view text = index.view(buf);
   if (text.empty() || text.size() > 10 || (text.size() > 1 && text[0] == '0'))
      return false;
   std::uint64_t n = 0;
   for (const char c : text) {
      if (c < '0' || c > '9')
         return false;
      n = n * 10 + std::uint64_t(c - '0');
   }
   if (n > 0xFFFFFFFFull)
      return false;
   out = std::uint32_t(n);
   return true;
}

} // namespace

// Finds the storage of $base[index]. When the result is null, a non-null fullName tells the caller
// to use getGlobal or setGlobal with that name. With both null the element does not exist, which
// happens only when create is false. The caller must pass fullName in as null, since it is left
// alone when the host finds the element by index.
Value* ScriptVM::elementStorage(const Frame& f, std::uint32_t nameIndex, const Value& index, bool create, Name& fullName)
{
   // The element's name is made only to find the variable the first time; an element that
   // does not exist is looked up without interning its name.
   const Name base = f.block->name(nameIndex);
   Value* s = nullptr;
   if (mGlobalsGeneration != &mNoGlobalsGeneration) {
      if (index.isNumber()) {
         const double d = index.number();
         if (d >= 0 && d < 4294967296.0 && double(std::uint32_t(d)) == d)
            s = mHost.globalElementStorage(base, std::uint32_t(d), create);
      } else if (std::uint32_t k = 0; isCanonicalIndex(index, k)) {
         // "1" spells the same element as 1 (a callback's argument arrives as text).
         s = mHost.globalElementStorage(base, k, create);
      }
   }
   if (!s) {
      const ElementName name(base, index);
      const std::string_view text = name.text();
      fullName = create ? intern(text) : mHost.existingGlobal(text);
      if (!fullName)
         return nullptr;
      s = mHost.globalStorage(fullName, create);
   }
   // Only whole number indices below the limit are remembered in the table; a text index comes
   // through here again each time.
   if (!s || mGlobalsGeneration == &mNoGlobalsGeneration || !index.isNumber())
      return s;
   const double d = index.number();
   if (!(d >= 0 && d < double(GlobalArray::kMaxDense)) || double(std::size_t(d)) != d)
      return s;
   // The tables hold pointers that are good for one value of the counter, so all of them are
   // dropped together when it moves. Cached array pointers in code blocks carry the same counter
   // value and are thereby recognised as stale.
   if (mArraysGeneration != *mGlobalsGeneration) {
      mArrays.clear();
      mArraysGeneration = *mGlobalsGeneration;
   }
   CodeBlock::GlobalCache& c = f.block->globalCache(nameIndex);
   if (!c.array || c.arrayGeneration != mArraysGeneration) {
      c.array = &mArrays[base];
      c.arrayGeneration = mArraysGeneration;
   }
   GlobalArray& arr = *c.array;
   const std::size_t k = std::size_t(d);
   // Grows by doubling, or straight to the index when that is farther: from 8 entries, index 8
   // leads to 16 and index 100 to 101. As k is below kMaxDense, the table cannot exceed that size.
   if (arr.dense.size() <= k)
      arr.dense.resize(std::max(k + 1, std::min(arr.dense.size() * 2, GlobalArray::kMaxDense)));
   arr.dense[k] = s;
   return s;
}

// The rare half of the SPEND check, entered when the count has run out or an interrupt is waiting.
// True means that the run has to end.
bool ScriptVM::budgetSpent(const Frame& f, std::uint32_t ip)
{
   // Once interrupted, every later check (in runs nested deeper, too) ends its run.
   if (mInterrupted || gInterruptRequested.exchange(false)) {
      // The message comes once, although outer runs pass through here later as they end in turn.
      if (!mInterrupted) {
         mInterrupted = true;
         error(f, ip, "script interrupted; run ended");
      }
      // Leaves the count at zero, so the next check in an outer run comes back here instead of
      // passing.
      mBudgetLeft = 0;
      return true;
   }
   // Without a limit the count has merely run down from its huge start value; it is refilled and
   // the run goes on.
   if (mBudget == 0) {
      mBudgetLeft = INT64_MAX;
      return false;
   }
   if (!mBudgetHit) {
      mBudgetHit = true;
      error(f, ip, "script instruction budget exhausted; run ended");
   }
   return true;
}

// Executes the top frame, and whatever script functions it calls, until the frame at index
// stopDepth returns. That frame must already be pushed and mSp set above its locals. Afterwards
// the stack is back at the frame's base, whether the run ended normally or was aborted; an aborted
// run gives an empty value.
Value ScriptVM::run(std::size_t stopDepth)
{
   // Only an interpreter's outermost run counts as active; the matching decrement is at the single
   // exit at the end.
   if (mNesting++ == 0)
      gActiveRuns.fetch_add(1);
   Frame* f = &mFrames.back();
   const std::uint32_t* ip = f->code + f->ip;
   Value* locals = f->base;
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
   // The register is one that called functions preserve, so the stack top survives host calls
   // without being saved and loaded around them.
   register Value* sp asm("r12") = mSp;
#else
   Value* sp = mSp;
#endif
   // Only ip, sp, locals and f stay in registers; the code and block are read from the frame
   // where needed, which keeps the register allocator from spilling the hot ones.
   Value result;

// Needed before host calls: the host may start a nested run, which begins at mSp and would
// otherwise overwrite live values.
#define SYNC() (mSp = sp, f->ip = std::uint32_t(ip - f->code))
// To be used after a frame was pushed or popped, since the three cached pointers still describe
// the previous one.
#define RELOAD()                  \
   do {                           \
      f = &mFrames.back();        \
      ip = f->code + f->ip;          \
      locals = f->base;           \
   } while (0)
// Jumps to a word of the code; going back costs budget like any loop pass.
#define JUMP(target)                                \
   do {                                             \
      const std::uint32_t* to_ = f->code + (target); \
      if (to_ <= ip)                                \
         SPEND();                                   \
      ip = to_;                                     \
   } while (0)
// A relaxed load is enough, as the flag carries no other data and a slightly later look does no
// harm. The order of the tests keeps the count going down at each check.
#define SPEND()                                     \
   do {                                             \
      if ((--mBudgetLeft <= 0 || gInterruptRequested.load(std::memory_order_relaxed)) && \
          budgetSpent(*f, std::uint32_t(ip - f->code)))                                  \
         goto aborted;                              \
   } while (0)


#if MW_THREADED_DISPATCH
   // Each instruction jumps straight to the next one's code: one indirect branch per
   // instruction site predicts far better than the switch's single shared one.
   // All 256 byte values have a target (bad code for those no instruction has), so the
   // dispatch needs no range check.
   static const std::array<const void*, 256> kTargets = ({
      std::array<const void*, 256> t;
      t.fill(&&badCode);
      const void* const known[] = {
#define MW_OP_TARGET(name, extra, a, pops, pushes) &&op_##name,
         MW_SCRIPT_OPCODES(MW_OP_TARGET)
#undef MW_OP_TARGET
#define MW_REG_OP_TARGET(name, extra, a, pops, pushes, slots, kind) &&op_##name,
         MW_SCRIPT_REG_OPCODES(MW_REG_OP_TARGET)
#undef MW_REG_OP_TARGET
#define MW_OP_TARGET(name, extra, a, pops, pushes) &&op_##name,
         MW_SCRIPT_LATER_OPCODES(MW_OP_TARGET)
#undef MW_OP_TARGET
      };
      static_assert(std::size(known) == std::size_t(Op::Count));
      std::copy(std::begin(known), std::end(known), t.begin());
      t;
   });
// Operand A is read again in each instruction's code, so that nothing but ip crosses a
// dispatch: a register held across every jump is one the hot values cannot have.
#define OP_LABEL(name) \
   op_##name:          \
   a = *ip >> 8;
// The label of an instruction that shares the code of the one after it.
#define OP_ALSO(name) op_##name:
#define NEXT()                    \
   do {                           \
      w = *ip;                    \
      goto* kTargets[w & 0xff];   \
   } while (0)
#else
#define OP_LABEL(name)
#define OP_ALSO(name)
#define NEXT() continue
#endif

   std::uint32_t w, a;
   for (;;) {
      // The low byte of a word is the instruction and the upper 24 bits are operand A; further
      // operands follow as whole words. This is how the first instruction is reached; with
      // threaded dispatch the later ones come through NEXT().
      w = *ip;
      a = w >> 8;
#if MW_THREADED_DISPATCH
      goto* kTargets[w & 0xff];
#endif
      switch (Op(w & 0xff)) {
      case Op::Nop: OP_LABEL(Nop)
         ++ip;
         NEXT();
      // The word is shifted as a signed number, so operand A keeps its sign: values from -8388608
      // to 8388607 fit.
      case Op::PushInt: OP_LABEL(PushInt)
         sp = pushNew(sp, double(std::int32_t(*ip) >> 8));
         ++ip;
         NEXT();
      case Op::PushFloat: OP_LABEL(PushFloat)
         sp = pushNew(sp, f->block->floatValue(a));
         ++ip;
         NEXT();
      case Op::PushStr: OP_LABEL(PushStr)
         new (sp++) Value(Value::share(f->block->stringRep(a)));
         ++ip;
         NEXT();
      case Op::PushTag: OP_LABEL(PushTag)
         SYNC();
         *sp++ = mHost.tagString(f->block->stringText(a));
         ++ip;
         NEXT();
      case Op::PushEmpty: OP_LABEL(PushEmpty)
         (sp++)->clear();
         ++ip;
         NEXT();
      case Op::Pop: OP_LABEL(Pop)
         (--sp)->clear();
         ++ip;
         NEXT();
      case Op::Dup: OP_LABEL(Dup)
         *sp = sp[-1];
         ++sp;
         ++ip;
         NEXT();
      case Op::Dup2: OP_LABEL(Dup2)
         sp[0] = sp[-2];
         sp[1] = sp[-1];
         sp += 2;
         ++ip;
         NEXT();
      case Op::LoadLocal: OP_LABEL(LoadLocal)
         sp = pushNew(sp, locals[a]);
         ++ip;
         NEXT();
      // The value stays on the stack as the result of the assignment; StoreLocalPop is the form
      // for when nobody uses it.
      case Op::StoreLocal: OP_LABEL(StoreLocal)
         locals[a] = sp[-1];
         ++ip;
         NEXT();
      case Op::StoreLocalPop: OP_LABEL(StoreLocalPop)
         locals[a] = std::move(*--sp);
         sp->clear();
         ++ip;
         NEXT();
      // ip[1] is the signed step and ip[2] says what to push: 0 nothing, 1 the value before,
      // otherwise the value after. A local of 5 with step -1 and mode 1 becomes 4 and pushes 5.
      case Op::IncLocal: OP_LABEL(IncLocal) {
         Value& v = locals[a];
         const double old = numberOf(v);
         const double now = old + double(std::int32_t(ip[1]));
         v.setNumber(now);
         if (ip[2])
            (sp++)->setNumber(ip[2] == 1 ? old : now);
         ip += 3;
         NEXT();
      }
      // Appends to the local in place, without first copying its text to the stack. ip[1] is the
      // separator character, 0 for none.
      case Op::ConcatLocal: OP_LABEL(ConcatLocal) {
         if (!concatInto(locals[a], sp[-1], char(ip[1])))
            goto tooLong;
         (--sp)->clear();
         ip += 2;
         NEXT();
      }
      case Op::AddToLocal: OP_LABEL(AddToLocal) {
         Value& v = locals[a];
         const NumberPair n = numbersOf(v, sp[-1]);
         v.setNumber(n.x + n.y);
         (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::JmpIfLocalLt: OP_LABEL(JmpIfLocalLt) {
         const NumberPair n = numbersOf(locals[ip[1]], sp[-1]);
         const bool t = n.x < n.y;
         (--sp)->clear();
         if (t) {
            JUMP(a);
         } else
            ip += 2;
         NEXT();
      }
      case Op::AddLocalToLocal: OP_LABEL(AddLocalToLocal) {
         Value& v = locals[a];
         const NumberPair n = numbersOf(v, locals[ip[1]]);
         v.setNumber(n.x + n.y);
         ip += 2;
         NEXT();
      }
      case Op::JmpIfLocalLtNum: OP_LABEL(JmpIfLocalLtNum) {
         if (numberOf(locals[ip[1]]) < inlineNumber(ip + 2)) {
            JUMP(a);
         } else
            ip += 4;
         NEXT();
      }
      // Written as "not less" and not as "greater or equal", because the two differ for NaN: here
      // a NaN takes the jump.
      case Op::JmpIfLocalNotLtNum: OP_LABEL(JmpIfLocalNotLtNum) {
         if (!(numberOf(locals[ip[1]]) < inlineNumber(ip + 2))) {
            JUMP(a);
         } else
            ip += 4;
         NEXT();
      }
      // Step, test and jump of a counting loop in one instruction. With step 1 and bound 10, a
      // local of 8 becomes 9 and jumps back, while 9 becomes 10 and falls through past the five
      // words. The local keeps its new value either way.
      case Op::StepLocalJmpIfLtNum: OP_LABEL(StepLocalJmpIfLtNum) {
         Value& v = locals[ip[1]];
         const double now = numberOf(v) + double(std::int32_t(ip[2]));
         v.setNumber(now);
         if (now < inlineNumber(ip + 3)) {
            SPEND();
            ip = f->code + a;
         } else
            ip += 5;
         NEXT();
      }
      case Op::LoadLocalAddNum: OP_LABEL(LoadLocalAddNum) {
         const double n = numberOf(locals[a]);
         (sp++)->setNumber(n + inlineNumber(ip + 1));
         ip += 3;
         NEXT();
      }
      case Op::LoadLocalDyn: OP_LABEL(LoadLocalDyn) {
         char buf[32];
         Value* v = dynamicLocal(*f, sp[-1].view(buf));
         sp[-1] = *v;
         ++ip;
         NEXT();
      }
      // The stack holds the name below the value; afterwards the value alone remains, as the
      // result of the assignment.
      case Op::StoreLocalDyn: OP_LABEL(StoreLocalDyn) {
         char buf[32];
         Value* v = dynamicLocal(*f, sp[-2].view(buf));
         *v = sp[-1];
         sp[-2] = std::move(sp[-1]);
         (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::LoadLocalIdx: OP_LABEL(LoadLocalIdx) {
         const Value* v = localElement(*f, a, sp[-1]);
         sp[-1] = *v;
         ++ip;
         NEXT();
      }
      case Op::StoreLocalIdx: OP_LABEL(StoreLocalIdx) {
         *localElement(*f, a, sp[-2]) = sp[-1];
         sp[-2] = std::move(sp[-1]);
         (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::LoadLocalIdx2: OP_LABEL(LoadLocalIdx2) {
         const Value* v = localPairElement(*f, a, sp[-2], sp[-1]);
         if (!v) [[unlikely]]
            goto tooLong;
         (--sp)->clear();
         sp[-1] = *v;
         ++ip;
         NEXT();
      }
      // Three values, first index, second index and value, shrink to the value. The element
      // pointer stays good while the stack is changed, as elements do not live among the working
      // values.
      case Op::StoreLocalIdx2: OP_LABEL(StoreLocalIdx2) {
         Value* v = localPairElement(*f, a, sp[-3], sp[-2]);
         if (!v) [[unlikely]]
            goto tooLong;
         *v = sp[-1];
         sp[-3] = std::move(sp[-1]);
         (--sp)->clear();
         (--sp)->clear();
         ++ip;
         NEXT();
      }
      // The direct path reads the variable's storage. Otherwise the host is asked, and the warning
      // is given only if the text is empty, the host wants warnings and the variable really does
      // not exist, so one set to "" stays quiet.
      case Op::LoadGlobal: OP_LABEL(LoadGlobal) {
         if (const Value* g = globalStorage(*f, a, false)) [[likely]] {
            sp = pushNew(sp, *g);
            ++ip;
            NEXT();
         }
         SYNC();
         const Name n = f->block->name(a);
         *sp = mHost.getGlobal(n);
         if (sp->isEmptyText() && mHost.warnUndefinedVariables() && !mHost.hasGlobal(n))
            error(*f, std::uint32_t(ip - f->code), "Variable referenced before assignment: $%s", n);
         ++sp;
         ++ip;
         NEXT();
      }
      case Op::StoreGlobal: OP_LABEL(StoreGlobal)
         if (Value* g = globalStorage(*f, a, true)) [[likely]]
            storePrinted(*g, sp[-1]);
         else {
            SYNC();
            mHost.setGlobal(f->block->name(a), sp[-1]);
         }
         ++ip;
         NEXT();
      case Op::LoadGlobalIdx: OP_LABEL(LoadGlobalIdx) {
         if (const Value* g = cachedElement(*f, a, sp[-1])) [[likely]] {
            sp[-1] = *g;
            ++ip;
            NEXT();
         }
         // The inner scope ends the copied value's life before NEXT(), whose jump would run no
         // destructor. A missing element reads as empty and is not created.
         SYNC();
         {
            Name full = nullptr;
            const Value* g = elementStorage(*f, a, sp[-1], false, full);
            Value v = g ? *g : full ? mHost.getGlobal(full) : Value();
            sp[-1] = std::move(v);
         }
         ++ip;
         NEXT();
      }
      case Op::StoreGlobalIdx: OP_LABEL(StoreGlobalIdx) {
         Value* g = cachedElement(*f, a, sp[-2]);
         if (!g) [[unlikely]] {
            SYNC();
            Name full = nullptr;
            g = elementStorage(*f, a, sp[-2], true, full);
            // When creating, elementStorage has always made the name if it finds no storage, so
            // full is not null here.
            if (!g)
               mHost.setGlobal(full, sp[-1]);
         }
         if (g)
            storePrinted(*g, sp[-1]);
         sp[-2] = std::move(sp[-1]);
         (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::LoadGlobalDyn: OP_LABEL(LoadGlobalDyn) {
         SYNC();
         char buf[32];
         const Name n = intern(sp[-1].view(buf));
         sp[-1] = mHost.getGlobal(n);
         ++ip;
         NEXT();
      }
      case Op::StoreGlobalDyn: OP_LABEL(StoreGlobalDyn) {
         SYNC();
         char buf[32];
         mHost.setGlobal(intern(sp[-2].view(buf)), sp[-1]);
         sp[-2] = std::move(sp[-1]);
         (--sp)->clear();
         ++ip;
         NEXT();
      }

// Both operands are taken out as numbers before the stack changes; x is the left one, pushed
// first. The result overwrites the left operand's slot.
#define NUM_BINOP(expr)                                \
   {                                                   \
      const NumberPair n = numbersOf(sp[-2], sp[-1]);  \
      const double x = n.x, y = n.y;                   \
      (--sp)->clear();                                 \
      sp[-1].setNumber(expr);                          \
      ++ip;                                            \
      NEXT();                                           \
   }
      case Op::Add: OP_LABEL(Add) NUM_BINOP(x + y)
      case Op::Sub: OP_LABEL(Sub) NUM_BINOP(x - y)
      case Op::Mul: OP_LABEL(Mul) NUM_BINOP(x * y)
      case Op::Div: OP_LABEL(Div) NUM_BINOP(x / y)
      case Op::Mod: OP_LABEL(Mod) {
         // Operands are cut to 32-bit whole numbers first, with the same two exceptions as in
         // modNumbers.
         const std::int32_t x = toInt(sp[-2].toNumber()), y = toInt(sp[-1].toNumber());
         (--sp)->clear();
         sp[-1].setNumber((y == 0 || (y == -1 && x == INT_MIN)) ? 0.0 : double(x % y));
         ++ip;
         NEXT();
      }
      // Bit operations work on 32 unsigned bits, so results are never negative: -1 and 255 give
      // 255, and inverting 0 gives 4294967295. Shift counts use their low five bits, which makes 1
      // shifted left by 33 equal 2 and avoids a shift by the full width, undefined in C++.
      case Op::BitAnd: OP_LABEL(BitAnd) NUM_BINOP(double(toU32(x) & toU32(y)))
      case Op::BitOr: OP_LABEL(BitOr) NUM_BINOP(double(toU32(x) | toU32(y)))
      case Op::BitXor: OP_LABEL(BitXor) NUM_BINOP(double(toU32(x) ^ toU32(y)))
      case Op::Shl: OP_LABEL(Shl) NUM_BINOP(double(std::uint32_t(toU32(x) << (toU32(y) & 31))))
      case Op::Shr: OP_LABEL(Shr) NUM_BINOP(double(toU32(x) >> (toU32(y) & 31)))
      case Op::Lt: OP_LABEL(Lt) NUM_BINOP(x < y ? 1.0 : 0.0)
      case Op::Le: OP_LABEL(Le) NUM_BINOP(x <= y ? 1.0 : 0.0)
      case Op::Gt: OP_LABEL(Gt) NUM_BINOP(x > y ? 1.0 : 0.0)
      case Op::Ge: OP_LABEL(Ge) NUM_BINOP(x >= y ? 1.0 : 0.0)
      case Op::Eq: OP_LABEL(Eq) NUM_BINOP(x == y ? 1.0 : 0.0)
      case Op::Ne: OP_LABEL(Ne) NUM_BINOP(x != y ? 1.0 : 0.0)
#undef NUM_BINOP
      case Op::StrEq: OP_ALSO(StrEq)
      case Op::StrNe: OP_LABEL(StrNe) {
         // Both instructions compare the printed texts, so the number 1 equals the text "1". Each
         // side needs its own buffer as both may be numbers; the opcode is read again to tell the
         // two apart.
         char b1[32], b2[32];
         bool eq = equalsNoCase(sp[-2].view(b1), sp[-1].view(b2));
         if (Op(*ip & 0xff) == Op::StrNe)
            eq = !eq;
         (--sp)->clear();
         sp[-1].setNumber(eq ? 1.0 : 0.0);
         ++ip;
         NEXT();
      }
      case Op::Concat: OP_ALSO(Concat)
      case Op::ConcatSpc: OP_ALSO(ConcatSpc)
      case Op::ConcatTab: OP_ALSO(ConcatTab)
      case Op::ConcatNl: OP_LABEL(ConcatNl) {
         // Indexed by the distance from Concat, so these four instructions must keep consecutive
         // numbers in the order of their separators.
         static constexpr char kSep[] = {0, ' ', '\t', '\n'};
         if (!concatInto(sp[-2], sp[-1], kSep[(*ip & 0xff) - std::uint32_t(Op::Concat)]))
            goto tooLong;
         (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::Neg: OP_LABEL(Neg)
         sp[-1].setNumber(-sp[-1].toNumber());
         ++ip;
         NEXT();
      case Op::Not: OP_LABEL(Not)
         sp[-1].setNumber(sp[-1].toBool() ? 0.0 : 1.0);
         ++ip;
         NEXT();
      case Op::BitNot: OP_LABEL(BitNot)
         sp[-1].setNumber(double(~toU32(sp[-1].toNumber())));
         ++ip;
         NEXT();
      case Op::Jmp: OP_LABEL(Jmp)
         JUMP(a);
         NEXT();
      case Op::JmpIf: OP_ALSO(JmpIf)
      case Op::JmpIfNot: OP_LABEL(JmpIfNot) {
         const bool t = sp[-1].toBool();
         (--sp)->clear();
         if (t == (Op(*ip & 0xff) == Op::JmpIf)) {
            JUMP(a);
         } else
            ++ip;
         NEXT();
      }
      case Op::JmpIfLt: OP_LABEL(JmpIfLt) {
         const NumberPair n = numbersOf(sp[-2], sp[-1]);
         const bool t = n.x < n.y;
         (--sp)->clear();
         (--sp)->clear();
         if (t) {
            JUMP(a);
         } else
            ++ip;
         NEXT();
      }
      case Op::CallFunc: OP_ALSO(CallFunc)
      case Op::CallParent: OP_ALSO(CallParent)
      case Op::CallMethod: OP_LABEL(CallMethod) {
         SPEND();
         const Op op = Op(*ip & 0xff);
         // ip[1] does not count the object of a method call, which lies below the other arguments
         // and becomes the first one.
         const int argc = int(ip[1]) + (op == Op::CallMethod ? 1 : 0);
         Value* args = sp - argc;
         const CodeBlock::CallSite& site = f->block->callSite(a);
         const Name name = f->block->name(site.name);
         Callee callee;
         ObjectRef self;
         SYNC();
         // The call leaves one empty slot as its value, as the code after it expects. With no
         // arguments that is the free slot above the top, which is empty already.
         if (mNoCalls) {
            for (Value* v = args; v < sp; ++v)
               v->clear();
            sp = args + 1;
            ip += 2;
            NEXT();
         }
         if (op == Op::CallFunc) {
            // The site keeps its last answer with the generation it was found under. Empty answers
            // are kept as well, so a missing function is not searched for again until the
            // generation changes, though the error is printed each time.
            CodeBlock::SiteCache& c = f->block->siteCache(a);
            const std::uint64_t gen = functionGeneration();
            // A method call of the same name may share the site: its entry holds a method.
            if (c.generation == gen && c.ns == kFunctionLookup)
               callee = c.callee;
            else {
               callee = mHost.findFunction(site.nameSpace == kNoName ? nullptr : f->block->name(site.nameSpace), name);
               c.generation = gen;
               c.ns = kFunctionLookup;
               c.callee = callee;
            }
            if (!callee) {
               if (site.nameSpace == kNoName)
                  error(*f, std::uint32_t(ip - f->code), "Unable to find function %s", name);
               else
                  error(*f, std::uint32_t(ip - f->code), "Unable to find function %s::%s", f->block->name(site.nameSpace),
                        name);
            }
         } else if (op == Op::CallParent) {
            // Resolved from the function now running, and not cached. The parent gets the current
            // object, not one taken from the arguments.
            if (f->fn)
               callee = mHost.findParent(*f->fn);
            self = f->self;
            if (!callee)
               error(*f, std::uint32_t(ip - f->code), "Unable to find parent function of %s", name);
         } else {
            self = findObject(args[0]);
            if (!self) {
               char buf[32];
               const std::string key(args[0].view(buf));
               error(*f, std::uint32_t(ip - f->code), "Unable to find object: '%s' attempting to call function '%s'",
                     key.c_str(), name);
            } else {
               const NamespaceRef ns = mHost.objectNamespace(self);
               // The entry is valid for one namespace and one generation, so different objects
               // sharing a namespace also share the hit.
               CodeBlock::SiteCache& c = f->block->siteCache(a);
               const std::uint64_t gen = functionGeneration();
               if (c.generation == gen && c.ns == ns)
                  callee = c.callee;
               else {
                  callee = ns ? mHost.findMethod(ns, name) : Callee{};
                  c.generation = gen;
                  c.ns = ns;
                  c.callee = callee;
               }
               // Scripts see the object's id as the first argument however it was addressed: a
               // call on the name "player" whose id is 1204 passes 1204. A text gives the key -1,
               // which fails the test and is replaced; a whole number in range already is the id.
               if (!callee)
                  error(*f, std::uint32_t(ip - f->code), "Unknown method %s on object %u", name, mHost.objectId(self));
               else if (const double key = args[0].isNumber() ? args[0].number() : -1;
                        !(key >= 0 && key <= 4294967295.0 && double(std::uint32_t(key)) == key))
                  args[0].setNumber(double(mHost.objectId(self))); // a whole number found the object of that id
            }
         }
         // Moved past the call before anything runs, so the callee returns to the next
         // instruction. Errors reported after this point subtract the two words again.
         ip += 2;
         if (!callee) {
            for (Value* v = args; v < sp; ++v)
               v->clear();
            sp = args + 1;
            NEXT();
         }
         if (callee.script) {
            f->ip = std::uint32_t(ip - f->code);
            const ScriptFunctionDef& fn = *callee.script;
            // The arguments on the caller's stack become the callee's first locals. There is no
            // recursion of run(): the loop just goes on in the new frame.
            if (!pushFrame(&fn, *fn.block, nullptr, args, argc, self)) {
               error(*f, std::uint32_t(ip - f->code) - 2, "script stack overflow calling %s; run ended", name);
               mSp = sp;
               goto aborted;
            }
            if (mTrace) {
               SYNC();
               traceEnter(fn, argc, args);
            }
            RELOAD();
            sp = locals + fn.numSlots; // extra arguments were cleared by pushFrame
            NEXT();
         }
         // The name as a value is made on the first native call from this site and reused
         // afterwards.
         CodeBlock::SiteCache& sc = f->block->siteCache(a);
         if (sc.nameText.isEmptyText())
            sc.nameText = Value(std::string_view(name));
         // Values with destructors live in inner scopes: the next instruction is reached by a
         // jump that runs none.
         {
            Value r = mHost.callNative(callee.native, self, sc.nameText, argc, args);
            for (Value* v = args; v < sp; ++v)
               v->clear();
            sp = args;
            new (sp++) Value(std::move(r));
         }
         // The native may have run scripts that used up the budget or were interrupted. This run
         // then ends right away and does not wait for its next check.
         if ((mBudgetHit && mBudget) || mInterrupted)
            goto aborted;
         NEXT();
      }
      // A missing object is not an error here: the read gives an empty value. With an index the
      // stack holds object and index, and both are replaced by the result.
      case Op::GetField: OP_ALSO(GetField)
      case Op::GetFieldIdx: OP_LABEL(GetFieldIdx) {
         SYNC();
         const bool idx = Op(*ip & 0xff) == Op::GetFieldIdx;
         Value* objv = idx ? sp - 2 : sp - 1;
         const ObjectRef obj = findObject(*objv);
         if (!idx) {
            // Made in place, as in GetLocalField: the object's key is no longer needed.
            objv->clear();
            if (obj)
               new (objv) Value(mHost.getPlainField(obj, f->block->name(a), f->block->fieldHint(a)));
         } else {
            Value r;
            if (obj)
               r = mHost.getFieldElement(obj, f->block->name(a), sp[-1]);
            (--sp)->clear();
            sp[-1] = std::move(r);
         }
         ++ip;
         NEXT();
      }
      // When the object is missing the store is dropped without a message, yet the value still
      // becomes the expression's result. Object, index and value shrink to the value in the
      // object's slot.
      case Op::SetField: OP_ALSO(SetField)
      case Op::SetFieldIdx: OP_LABEL(SetFieldIdx) {
         SYNC();
         const bool idx = Op(*ip & 0xff) == Op::SetFieldIdx;
         Value* objv = idx ? sp - 3 : sp - 2;
         const ObjectRef obj = findObject(*objv);
         if (obj) {
            if (idx)
               mHost.setFieldElement(obj, f->block->name(a), sp[-2], sp[-1]);
            else
               mHost.setPlainField(obj, f->block->name(a), sp[-1], f->block->fieldHint(a));
         }
         *objv = std::move(sp[-1]);
         while (sp > objv + 1)
            (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::GetLocalField: OP_LABEL(GetLocalField) {
         SYNC();
         const ObjectRef obj = findObject(locals[ip[1]]);
         if (obj) {
            // The slot above the stack is empty, so the value is made right in it; whatever
            // the host runs meanwhile keeps above it.
            mSp = sp + 1;
            new (sp) Value(mHost.getPlainField(obj, f->block->name(a), f->block->fieldHint(a)));
         }
         // Without an object the slot was not written, so raising the top pushes an empty value.
         ++sp;
         ip += 2;
         NEXT();
      }
      case Op::GetLocalFieldIdx: OP_LABEL(GetLocalFieldIdx) {
         SYNC();
         const ObjectRef obj = findObject(locals[ip[1]]);
         {
            Value r; // in a scope of its own, as the next instruction's jump runs no destructor
            if (obj)
               r = mHost.getFieldElement(obj, f->block->name(a), sp[-1]);
            sp[-1] = std::move(r);
         }
         ip += 2;
         NEXT();
      }
      case Op::SetLocalFieldIdxPop: OP_LABEL(SetLocalFieldIdxPop) {
         SYNC();
         const ObjectRef obj = findObject(locals[ip[1]]);
         if (obj)
            mHost.setFieldElement(obj, f->block->name(a), sp[-2], sp[-1]);
         (--sp)->clear();
         (--sp)->clear();
         ip += 2;
         NEXT();
      }
      case Op::SetFieldPop: OP_LABEL(SetFieldPop) {
         SYNC();
         const ObjectRef obj = findObject(sp[-2]);
         if (obj)
            mHost.setPlainField(obj, f->block->name(a), sp[-1], f->block->fieldHint(a));
         (--sp)->clear();
         (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::SetLocalFieldPop: OP_LABEL(SetLocalFieldPop) {
         SYNC();
         const ObjectRef obj = findObject(locals[ip[1]]);
         if (obj)
            mHost.setPlainField(obj, f->block->name(a), sp[-1], f->block->fieldHint(a));
         (--sp)->clear();
         ip += 2;
         NEXT();
      }
      case Op::AddNum: OP_LABEL(AddNum) {
         sp[-1].setNumber(numberOf(sp[-1]) + inlineNumber(ip + 1));
         ip += 3;
         NEXT();
      }
      // Joins the top a values into the lowest of them with "_" between: 1, "b" and 3 become
      // "1_b_3". A single index is left as it is, so a number stays a number.
      case Op::JoinIndex: OP_LABEL(JoinIndex) {
         Value* first = sp - a;
         for (Value* v = first + 1; v < sp; ++v)
            if (!concatInto(*first, *v, '_'))
               goto tooLong;
         if (a == 1 && first->isNumber()) {
            // keep it a value, not the number's text form: names are built from the view anyway
         }
         while (sp > first + 1)
            (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::Return: OP_ALSO(Return)
      case Op::ReturnEmpty: OP_LABEL(ReturnEmpty) {
         {
            Value r;
            if (Op(*ip & 0xff) == Op::Return) {
               // A moved number stays behind: the slot is cleared, as every slot above sp must be.
               r = std::move(*--sp);
               sp->clear();
            }
            const ScriptFunctionDef* fn = f->fn;
            if (mTrace && fn) {
               SYNC();
               traceLeave(*fn, r);
            }
            // Frames below stopDepth belong to outer runs. With stopDepth 2, the return that finds
            // three frames is the one this run was started for; deeper returns go back to the
            // calling script.
            if (mFrames.size() - 1 == stopDepth) {
               // The result leaves through the C++ return value, so an empty one is pushed and
               // taken off, which puts the top back at the base.
               sp = popFrame(Value(), sp);
               (--sp)->clear();
               mSp = sp;
               result = std::move(r);
               goto done;
            }
            // r was taken off the stack beforehand because popFrame clears the slots in which it
            // lay.
            sp = popFrame(std::move(r), sp);
         }
         RELOAD();
         NEXT();
      }
      case Op::DefineFunction: OP_LABEL(DefineFunction)
         SYNC();
         // A function becomes known to the host when this instruction is reached, not when the
         // block is loaded.
         mHost.defineFunction(f->block->makeFunction(a));
         ++ip;
         NEXT();
      // The stack holds class name, object name and copy source, then argc extra arguments; with
      // two of these, five values are consumed. ip[2] is where to go on when no object can be
      // made.
      case Op::BeginObject: OP_LABEL(BeginObject) {
         SYNC();
         const int argc = int(ip[1]);
         Value* items = sp - 3 - argc;
         char b1[32], b2[32], b3[32];
         const std::string_view cls = items[0].view(b1);
         ObjectDesc d;
         // Blocks in a loop use the same class text again and again, so the last one is recognised
         // by its pointer. Keeping a copy of the value holds on to the text, so its address cannot
         // come to mean another one.
         if (!items[0].rep() || items[0].rep() != mLastClassText.rep()) {
            mLastClassName = intern(cls);
            mLastClassText = items[0].rep() ? items[0] : Value();
         }
         d.className = mLastClassName;
         d.name = items[1].view(b2);
         d.copySource = items[2].view(b3);
         d.isDatablock = (a & 1) != 0;
         d.argc = argc;
         d.argv = items + 3;
         d.block = f->block;
         d.ip = std::uint32_t(ip - f->code);
         ObjectRef obj;
         if (cls.empty())
            error(*f, std::uint32_t(ip - f->code), "object block without a class name");
         else
            obj = mHost.createObject(d);
         // The description holds views into these values, so they may only be cleared once the
         // host is done with it.
         for (Value* v = items; v < sp; ++v)
            v->clear();
         sp = items;
         // A failed block has the value 0, and the jump skips the code that would fill in and
         // register the object.
         if (!obj) {
            (sp++)->setNumber(0);
            JUMP(ip[2]);
            NEXT();
         }
         // The object waits on this list, unregistered, while its fields are set. If the run ends
         // meanwhile, popFrame has it destroyed.
         mBuilding.push_back({obj, false, (a & 1) != 0, (a & 2) != 0});
         ip += 3;
         NEXT();
      }
      case Op::SetPendingField: OP_ALSO(SetPendingField)
      case Op::SetPendingFieldIdx: OP_LABEL(SetPendingFieldIdx) {
         SYNC();
         const bool idx = Op(*ip & 0xff) == Op::SetPendingFieldIdx;
         // The list must hold an object begun by this frame and not yet registered; otherwise a
         // field could be written to an object of a caller.
         if (mBuilding.size() <= f->buildBase || mBuilding.back().registered)
            goto badCode;
         char buf[32];
         mHost.setField(mBuilding.back().obj, f->block->name(a), idx ? sp[-2].view(buf) : std::string_view(), sp[-1]);
         (--sp)->clear();
         if (idx)
            (--sp)->clear();
         ++ip;
         NEXT();
      }
      case Op::AddObject: OP_LABEL(AddObject) {
         SYNC();
         if (mBuilding.size() <= f->buildBase || mBuilding.back().registered)
            goto badCode;
         Building& b = mBuilding.back();
         ObjectRef parent;
         // The enclosing object is the one just below on the list, and it counts as parent only if
         // this frame began it too. Otherwise the parent stays null and the host picks its default
         // group.
         if (b.member && mBuilding.size() >= 2 + f->buildBase)
            parent = mBuilding[mBuilding.size() - 2].obj;
         const ObjectRef obj = b.obj;
         const bool ok = mHost.registerObject(obj, parent, b.datablock);
         // The host has already destroyed the object on failure, so it is taken off the list
         // without destroyObject. The block's value is 0 and the rest of it is skipped.
         if (!ok) {
            mBuilding.pop_back();
            (sp++)->setNumber(0);
            JUMP(ip[1]);
            NEXT();
         }
         // The entry is fetched again instead of using b, since registering may run scripts that
         // build objects on the same list.
         mBuilding.back().registered = true;
         ip += 2;
         NEXT();
      }
      // Reached after the inner objects are done, so the block's own object is on top again. It
      // must be registered by now, and its id becomes the value of the block.
      case Op::EndObject: OP_LABEL(EndObject) {
         SYNC();
         if (mBuilding.size() <= f->buildBase || !mBuilding.back().registered)
            goto badCode;
         const ObjectRef obj = mBuilding.back().obj;
         mBuilding.pop_back();
         (sp++)->setNumber(double(mHost.objectId(obj)));
         ++ip;
         NEXT();
      }

// Arithmetic on locals that bypasses the stack, with the destination in operand A. LL takes two
// locals, LK a local and a number, KL a number and a local; a number occupies two words, which
// makes the latter forms four words long instead of three. Operands are read out before the store,
// so the destination may be one of them.
#define REG_ARITH(name, expr)                                              \
   case Op::name##LL: OP_LABEL(name##LL) {                                \
      const NumberPair n = numbersOf(locals[ip[1]], locals[ip[2]]);       \
      const double x = n.x, y = n.y;                                      \
      locals[a].setNumber(expr);                                          \
      ip += 3;                                                            \
      NEXT();                                                             \
   }                                                                      \
   case Op::name##LK: OP_LABEL(name##LK) {                                \
      const double x = numberOf(locals[ip[1]]), y = inlineNumber(ip + 2); \
      locals[a].setNumber(expr);                                          \
      ip += 4;                                                            \
      NEXT();                                                             \
   }                                                                      \
   case Op::name##KL: OP_LABEL(name##KL) {                                \
      const double x = inlineNumber(ip + 1), y = numberOf(locals[ip[3]]); \
      locals[a].setNumber(expr);                                          \
      ip += 4;                                                            \
      NEXT();                                                             \
   }
      REG_ARITH(Add, x + y)
      REG_ARITH(Sub, x - y)
      REG_ARITH(Mul, x * y)
      REG_ARITH(Div, x / y)
      REG_ARITH(Mod, modNumbers(x, y))
      REG_ARITH(BitAnd, double(toU32(x) & toU32(y)))
      REG_ARITH(BitOr, double(toU32(x) | toU32(y)))
      REG_ARITH(BitXor, double(toU32(x) ^ toU32(y)))
      REG_ARITH(Shl, double(std::uint32_t(toU32(x) << (toU32(y) & 31))))
      REG_ARITH(Shr, double(toU32(x) >> (toU32(y) & 31)))
      REG_ARITH(Lt, x < y ? 1.0 : 0.0)
      REG_ARITH(Le, x <= y ? 1.0 : 0.0)
      REG_ARITH(Gt, x > y ? 1.0 : 0.0)
      REG_ARITH(Ge, x >= y ? 1.0 : 0.0)
      REG_ARITH(Eq, x == y ? 1.0 : 0.0)
      REG_ARITH(Ne, x != y ? 1.0 : 0.0)
#undef REG_ARITH

#define REG_CMPJUMP(name, cmp)                                                    \
   case Op::JmpIf##name##LL: OP_LABEL(JmpIf##name##LL) {                         \
      const NumberPair n = numbersOf(locals[ip[1]], locals[ip[2]]);              \
      if (n.x cmp n.y) {                                                         \
         JUMP(a);                                                                \
      } else                                                                     \
         ip += 3;                                                                \
      NEXT();                                                                    \
   }                                                                             \
   case Op::JmpIf##name##LK: OP_LABEL(JmpIf##name##LK) {                         \
      if (numberOf(locals[ip[1]]) cmp inlineNumber(ip + 2)) {                    \
         JUMP(a);                                                                \
      } else                                                                     \
         ip += 4;                                                                \
      NEXT();                                                                    \
   }                                                                             \
   case Op::JmpNot##name##LL: OP_LABEL(JmpNot##name##LL) {                       \
      const NumberPair n = numbersOf(locals[ip[1]], locals[ip[2]]);              \
      if (!(n.x cmp n.y)) {                                                      \
         JUMP(a);                                                                \
      } else                                                                     \
         ip += 3;                                                                \
      NEXT();                                                                    \
   }                                                                             \
   case Op::JmpNot##name##LK: OP_LABEL(JmpNot##name##LK) {                       \
      if (!(numberOf(locals[ip[1]]) cmp inlineNumber(ip + 2))) {                 \
         JUMP(a);                                                                \
      } else                                                                     \
         ip += 4;                                                                \
      NEXT();                                                                    \
   }
      REG_CMPJUMP(Lt, <)
      REG_CMPJUMP(Le, <=)
      REG_CMPJUMP(Gt, >)
      REG_CMPJUMP(Ge, >=)
      REG_CMPJUMP(Eq, ==)
      REG_CMPJUMP(Ne, !=)
#undef REG_CMPJUMP

// The loop's jump is always back, so it spends budget.
#define REG_STEP(name, cmp)                                                     \
   case Op::Step##name##LK: OP_LABEL(Step##name##LK) {                         \
      Value& v = locals[ip[1]];                                                \
      const double now = numberOf(v) + inlineNumber(ip + 2);                   \
      v.setNumber(now);                                                        \
      if (now cmp inlineNumber(ip + 4)) {                                      \
         SPEND();                                                              \
         ip = f->code + a;                                                     \
      } else                                                                   \
         ip += 6;                                                              \
      NEXT();                                                                  \
   }                                                                           \
   case Op::Step##name##LL: OP_LABEL(Step##name##LL) {                         \
      Value& v = locals[ip[1]];                                                \
      v.setNumber(numberOf(v) + inlineNumber(ip + 2));                         \
      if (v.number() cmp numberOf(locals[ip[4]])) {                            \
         SPEND();                                                              \
         ip = f->code + a;                                                     \
      } else                                                                   \
         ip += 5;                                                              \
      NEXT();                                                                  \
   }                                                                           \
   case Op::Step##name##S: OP_LABEL(Step##name##S) {                           \
      const double bound = numberOf(sp[-1]);                                   \
      (--sp)->clear();                                                         \
      Value& v = locals[ip[1]];                                                \
      const double now = numberOf(v) + inlineNumber(ip + 2);                   \
      v.setNumber(now);                                                        \
      if (now cmp bound) {                                                     \
         SPEND();                                                              \
         ip = f->code + a;                                                     \
      } else                                                                   \
         ip += 4;                                                              \
      NEXT();                                                                  \
   }
      REG_STEP(Lt, <)
      REG_STEP(Le, <=)
      REG_STEP(Gt, >)
      REG_STEP(Ge, >=)
#undef REG_STEP

      case Op::SwitchTable: OP_LABEL(SwitchTable) {
         // ip[1] is the lowest case, ip[2] the number of entries, and the targets follow. With
         // lowest case 5 and three entries, 7 gives 2 and takes ip[5]; 8, 6.5 or a NaN fail the
         // test and go to operand A, the default.
         const double rel = numberOf(sp[-1]) - double(std::int32_t(ip[1]));
         (--sp)->clear();
         std::uint32_t to = a;
         if (rel >= 0 && rel < double(ip[2]) && double(std::uint32_t(rel)) == rel)
            to = ip[3 + std::uint32_t(rel)];
         JUMP(to);
         NEXT();
      }
      default:
         goto badCode;
      }
   }

tooLong:
   // A text that keeps growing (doubled in a loop, say) ends the run before memory runs out.
   SYNC();
   error(*f, std::uint32_t(ip - f->code), "text longer than %zu bytes; run ended", kMaxTextLength);
   goto aborted;

badCode:
   // Compiled code never gets here; a doctored file can.
   SYNC();
   // Continues into the abort path below.
   error(*f, std::uint32_t(ip - f->code), "bad instruction; run ended");

aborted:
   mSp = sp;
   // Unwinds only the frames of this run. An outer run gets the empty result and stops at its own
   // check if the cause was the budget or an interrupt.
   abortRun(stopDepth);
   result = Value();
done:
   // fetch_sub gives the count before the decrement, so 1 means that no interpreter is running a
   // script any more.
   if (--mNesting == 0 && gActiveRuns.fetch_sub(1) == 1)
      gInterruptRequested.store(false); // too late for this run: nothing is left to end
   return result;
#undef SYNC
#undef RELOAD
#undef SPEND
#undef JUMP
#undef OP_LABEL
#undef OP_ALSO
#undef NEXT
}

} // namespace Script

/*
 * Turns the syntax tree of a script into a CodeBlock image. compileProgram runs one Compiler over
 * the statements: top-level code comes first, function declarations are queued on the way, and
 * their bodies follow as regions with slots of their own. Numeric work on plain locals and number
 * literals is compiled to register instructions that name slots directly; other expressions go
 * over the value stack. Forward jumps are emitted with target 0 and patched once the target is
 * known, so a jump that fail does not cut short must reach patch or a loop's lists. Errors are
 * thrown from any depth and end in compileProgram.
 */
#include "console/script/compiler.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include <cmath>
#include <unordered_map>

namespace Script {
namespace {

// Thrown by fail and caught in compileProgram, which lets the emitting methods go without error
// results.
struct CompileError {
   std::string msg;
};

// Compiles one program. Name, string and call-site indices are shared by the whole image, while
// slots and open loops belong to the region being compiled. It keeps a reference to the image, a
// view of the file name and pointers to function nodes, so all of these must outlive it.
class Compiler {
public:
   Compiler(CodeBlock::Image& img, std::string_view file) : mImg(img), mFile(file.empty() ? "<input>" : file) {}

   // Function and Package nodes are handled here only: deeper in the tree they fall through
   // statement into expr, which refuses them as "statement used as a value".
   void program(const std::vector<NodePtr>& stmts)
   {
      beginRegion();
      for (const NodePtr& s : stmts) {
         if (s->kind == NodeKind::Function)
            defineFunction(*s, std::string());
         else if (s->kind == NodeKind::Package) {
            for (const NodePtr& f : s->list)
               defineFunction(*f, s->name);
         } else
            statement(*s);
      }
      emit(Op::ReturnEmpty);
      // The top level's slot tables must be copied before the function bodies are compiled, as
      // beginRegion clears them for each body.
      mImg.top.begin = 0;
      mImg.top.end = std::uint32_t(mImg.code.size());
      mImg.top.numSlots = std::uint16_t(mSlots.size());
      mImg.top.slotNames = mSlotNames;
      // Function bodies go after the top level.
      for (Pending& p : mPending)
         functionBody(p);
   }

private:
   // An open loop or switch. breaks and continues hold the positions of Jmp words still waiting
   // for their target; isSwitch marks an entry that a break may leave but a continue must look
   // past.
   struct Loop {
      std::vector<std::uint32_t> breaks, continues;
      bool isSwitch;
   };
   // A declared function whose body is still to be compiled. It keeps an index, not a pointer, as
   // the function table may move while later declarations are added.
   struct Pending {
      const Node* fn;
      std::uint32_t index;
   };

   // Builds texts such as "a.cs Line: 12 - too many names." The final period is added here, so
   // callers pass msg without one.
   [[noreturn]] void fail(int line, const std::string& msg)
   {
      throw CompileError{std::string(mFile) + " Line: " + std::to_string(line) + " - " + msg + "."};
   }

   // The reference is good only until the next emit or word, which may move the code vector.
   std::uint32_t& code(std::uint32_t at) { return mImg.code[at]; }
   std::uint32_t here() const { return std::uint32_t(mImg.code.size()); }
   // Appends an instruction and answers its position, which callers keep for patch. The operand
   // has 24 bits and jump targets are operands too, so a script whose code nears 2^24 words is
   // refused instead of having its targets cut off.
   std::uint32_t emit(Op op, std::uint32_t a = 0)
   {
      if (mImg.code.size() >= (1u << 24) - 8)
         fail(mLine, "script too large");
      mImg.code.push_back(makeWord(op, a & 0xffffffu));
      return here() - 1;
   }
   void word(std::uint32_t w) { mImg.code.push_back(w); }
   // Keeps the low 8 bits, the opcode, and puts the target in the upper 24. It suits jump words
   // only: the raw target words of switch tables and object blocks are written without the shift.
   void patch(std::uint32_t at, std::uint32_t target) { code(at) = (code(at) & 0xffu) | (target << 8); }

   // Starts a line table entry at the current position. Two entries never share a position: when
   // nothing was emitted since the last mark, the later line replaces the earlier one. A line
   // equal to the last entry's adds nothing, so an entry covers the code up to the next entry.
   void markLine(int line)
   {
      mLine = line;
      if (!mImg.lines.empty() && mImg.lines.back().ip == here()) {
         mImg.lines.back().line = std::uint32_t(line);
         return;
      }
      if (mImg.lines.empty() || mImg.lines.back().line != std::uint32_t(line))
         mImg.lines.push_back({here(), std::uint32_t(line)});
   }

   // Looks names up by their interned form, so texts that intern to the same Name share one index.
   std::uint32_t nameIndex(std::string_view text)
   {
      Name n = intern(text);
      auto it = mNameIdx.find(n);
      if (it != mNameIdx.end())
         return it->second;
      // The highest index given out is kNoName - 1, since kNoName itself means "no name" in call
      // sites and function infos.
      if (mImg.names.size() >= kNoName)
         fail(mLine, "too many names");
      mImg.names.emplace_back(n);
      return mNameIdx[n] = std::uint32_t(mImg.names.size() - 1);
   }
   std::uint32_t stringIndex(const std::string& text)
   {
      auto it = mStrIdx.find(text);
      if (it != mStrIdx.end())
         return it->second;
      if (mImg.strings.size() >= kNoName)
         fail(mLine, "too many strings");
      mImg.strings.push_back(text);
      return mStrIdx[text] = std::uint32_t(mImg.strings.size() - 1);
   }
   // Function calls and method calls of one name get sites of their own, as each site
   // remembers what its last call found.
   std::uint32_t siteIndex(const std::string& ns, const std::string& name, bool isMethod = false)
   {
      const std::uint32_t nsi = ns.empty() ? kNoName : nameIndex(ns);
      const std::uint32_t ni = nameIndex(name);
      // The key packs the method flag into bit 63, the namespace index above bit 32 and the name
      // index into the low 32 bits. Thus foo() and %obj.foo() get two sites although both store
      // the same pair of indices.
      const std::uint64_t key = (std::uint64_t(isMethod) << 63) | (std::uint64_t(nsi) << 32) | ni;
      auto it = mSiteIdx.find(key);
      if (it != mSiteIdx.end())
         return it->second;
      mImg.sites.push_back({nsi, ni});
      return mSiteIdx[key] = std::uint32_t(mImg.sites.size() - 1);
   }

   // Slot numbers start again at 0 for each region. Names, strings and sites stay, as they belong
   // to the whole image.
   void beginRegion()
   {
      mSlots.clear();
      mSlotNames.clear();
      mLoops.clear();
   }
   // Answers the local's slot, giving it the next free number on first use. mSlotNames grows in
   // step, so entry s is the name of slot s. Hidden temporaries and registers come through here
   // too and count towards the region's numSlots.
   std::uint32_t slotFor(const std::string& name)
   {
      Name n = intern(name);
      auto it = mSlots.find(n);
      if (it != mSlots.end())
         return it->second;
      // numSlots is stored in 16 bits, so the count is stopped below 65536.
      if (mSlots.size() >= 0xfff0)
         fail(mLine, "too many local variables");
      const std::uint32_t s = std::uint32_t(mSlots.size());
      mSlots[n] = s;
      mSlotNames.push_back(nameIndex(name));
      return s;
   }
   // Each call gives a new slot (" tmp0", " tmp1", ...), so a switch nested in another switch's
   // case cannot overwrite the outer subject.
   std::uint32_t tempSlot()
   {
      return slotFor(" tmp" + std::to_string(mTempCount++)); // a blank keeps it out of scripts' reach
   }

   // Adds the table entry and an instruction that defines the function at this point of the top
   // level, in order with the statements around it. entry, end, the slots and the parameter count
   // stay 0 until functionBody fills them in.
   void defineFunction(const Node& fn, const std::string& package)
   {
      markLine(fn.line);
      CodeBlock::FunctionInfo info{};
      info.name = nameIndex(fn.name);
      info.nameSpace = fn.ns.empty() ? kNoName : nameIndex(fn.ns);
      info.package = package.empty() ? kNoName : nameIndex(package);
      if (fn.list.size() > kMaxCallArgs)
         fail(fn.line, "too many parameters");
      mImg.functions.push_back(std::move(info));
      const std::uint32_t idx = std::uint32_t(mImg.functions.size() - 1);
      emit(Op::DefineFunction, idx);
      mPending.push_back({&fn, idx});
   }

   // Compiles one queued body as a region of its own. The parameters are given their slots before
   // any statement is compiled, so they hold slots 0 to numParams - 1 in declaration order, and
   // other locals follow.
   void functionBody(const Pending& p)
   {
      beginRegion();
      mTempCount = 0;
      const Node& fn = *p.fn;
      for (const NodePtr& param : fn.list) {
         Name n = intern(param->name);
         // For (%a, %a) slotFor would answer slot 0 twice, leaving two parameters with one slot
         // and breaking the rule that parameter i lives in slot i.
         if (mSlots.count(n))
            fail(fn.line, "duplicate parameter %" + param->name);
         slotFor(param->name);
      }
      const std::uint32_t entry = here();
      markLine(fn.line);
      for (const NodePtr& s : fn.list2)
         statement(*s);
      // Ends a body that runs off its last statement. It is emitted even after an explicit return,
      // so the region never ends without a return instruction.
      emit(Op::ReturnEmpty);
      // numSlots is read only now, as the statements above may have added locals, temporaries and
      // registers.
      CodeBlock::FunctionInfo& info = mImg.functions[p.index];
      info.entry = entry;
      info.end = here();
      info.numParams = std::uint16_t(fn.list.size());
      info.numSlots = std::uint16_t(mSlots.size());
      info.slotNames = mSlotNames;
   }

   // ---- statements ----

   void statement(const Node& n)
   {
      switch (n.kind) {
      case NodeKind::Block:
         for (const NodePtr& s : n.list)
            statement(*s);
         break;
      case NodeKind::ExprStmt:
         markLine(n.line);
         expr(*n.a, false);
         break;
      // newObject always leaves the object's id on the stack. As a statement nobody takes it, and
      // without the Pop the stack would be one deeper after each pass of a loop.
      case NodeKind::NewObject:
         markLine(n.line);
         newObject(n, false);
         emit(Op::Pop);
         break;
      // With an else the code is: jump if false to E, then-part, jump to X, E: else-part, X.
      // Without one the false jump goes straight past the then-part.
      case NodeKind::If: {
         markLine(n.line);
         const std::uint32_t jElse = condJump(*n.a, false);
         statement(*n.b);
         if (n.c) {
            const std::uint32_t jEnd = emit(Op::Jmp);
            patch(jElse, here());
            statement(*n.c);
            patch(jEnd, here());
         } else
            patch(jElse, here());
         break;
      }
      case NodeKind::While: {
         markLine(n.line);
         // Test at the bottom: one jump per pass.
         const std::uint32_t jTest = emit(Op::Jmp);
         const std::uint32_t top = here();
         mLoops.push_back({{}, {}, false});
         statement(*n.b);
         // continue lands on the test and break just after it. The line is marked again because
         // the test's code follows the body, whose last statement may be on another line.
         const std::uint32_t test = here();
         markLine(n.line);
         condJumpTo(*n.a, true, top);
         patch(jTest, test);
         closeLoop(test, here());
         break;
      }
      case NodeKind::For: {
         markLine(n.line);
         // The first clause runs once, before either loop form, and its value is dropped.
         if (n.a)
            expr(*n.a, false);
         // For `for (%i = 0; %i < 10; %i++)` the code is: %i = 0; leave if not %i < 10; top: body;
         // one instruction that adds 1, compares with 10 and jumps to top. The bound is named by
         // slot or loaded again on each pass, so the body may change a variable bound.
         if (CountingFor cf; countingFor(n, cf)) {
            // The step and the test are one instruction, the test made first on entry too.
            const std::uint32_t jExit = condJump(*n.b, false);
            const std::uint32_t top = here();
            mLoops.push_back({{}, {}, false});
            statement(*n.d);
            const std::uint32_t step = here();
            markLine(n.line);
            const int cmp = compareIndex(n.b->op);
            if (cf.bound->kind == NodeKind::Global) {
               // The global's load cannot change the local, so it may come before the step.
               emit(Op::LoadGlobal, nameIndex(cf.bound->name));
               // The step opcodes lie in groups of three per comparison: bound on the stack, bound
               // a number, bound a local. cmp picks the group and countingFor has limited it to
               // the four ordering tests. The opcode order must match this arithmetic, and so must
               // the order of the words that follow.
               emit(Op(int(Op::StepLtS) + 3 * cmp), top);
               word(slotFor(cf.local->name));
               numberWords(cf.step);
            } else if (cf.bound->kind == NodeKind::Number) {
               emit(Op(int(Op::StepLtLK) + 3 * cmp), top);
               word(slotFor(cf.local->name));
               numberWords(cf.step);
               numberWords(cf.bound->num);
            } else {
               emit(Op(int(Op::StepLtLL) + 3 * cmp), top);
               word(slotFor(cf.local->name));
               numberWords(cf.step);
               word(slotFor(cf.bound->name));
            }
            patch(jExit, here());
            // continue goes to step, which lies before the global's load, so a fresh bound is on
            // the stack when the step instruction runs.
            closeLoop(step, here());
            break;
         }
         // The general form enters at the test and places it after the step. Without a step,
         // continue lands directly on the test; without a test, a plain jump closes the loop, and
         // only a break or return leaves it.
         const std::uint32_t jTest = emit(Op::Jmp);
         const std::uint32_t top = here();
         mLoops.push_back({{}, {}, false});
         statement(*n.d);
         const std::uint32_t step = here();
         if (n.c) {
            markLine(n.line);
            expr(*n.c, false);
         }
         const std::uint32_t test = here();
         patch(jTest, test);
         if (n.b)
            condJumpTo(*n.b, true, top);
         else
            emit(Op::Jmp, top);
         closeLoop(step, here());
         break;
      }
      case NodeKind::Switch:
         switchStmt(n);
         break;
      case NodeKind::Break:
      case NodeKind::Continue: {
         markLine(n.line);
         const bool isBreak = n.kind == NodeKind::Break;
         // Searches from the innermost entry outwards. break takes the first one found; continue
         // skips switches, so inside a switch in a loop it goes to the loop.
         Loop* target = nullptr;
         for (auto it = mLoops.rbegin(); it != mLoops.rend(); ++it)
            if (isBreak || !it->isSwitch) {
               target = &*it;
               break;
            }
         if (!target)
            fail(n.line, isBreak ? "'break' outside of a loop or switch" : "'continue' outside of a loop");
         (isBreak ? target->breaks : target->continues).push_back(emit(Op::Jmp));
         break;
      }
      case NodeKind::Return:
         markLine(n.line);
         if (n.a) {
            expr(*n.a, true);
            emit(Op::Return);
         } else
            emit(Op::ReturnEmpty);
         break;
      default:
         markLine(n.line);
         expr(n, false);
         break;
      }
   }

   // Resolves the waiting jumps of the innermost loop and removes its entry. Call it after the
   // loop's last instruction, so that breakTarget lies behind the whole loop.
   void closeLoop(std::uint32_t continueTarget, std::uint32_t breakTarget)
   {
      Loop l = std::move(mLoops.back());
      mLoops.pop_back();
      for (std::uint32_t j : l.breaks)
         patch(j, breakTarget);
      for (std::uint32_t j : l.continues)
         patch(j, continueTarget);
   }

   // The range of a numeric switch whose cases are all whole number literals, dense enough for
   // a jump table; false otherwise.
   static bool switchTableRange(const Node& n, std::int64_t& lo, std::int64_t& hi)
   {
      // The flag marks a switch that compares as strings, for which a table of numbers cannot
      // serve.
      if (n.flag)
         return false;
      std::size_t values = 0;
      lo = INT32_MAX;
      hi = INT32_MIN;
      for (const NodePtr& c : n.list)
         for (const NodePtr& v : c->list) {
            // A fraction, a case that is not a literal or a number beyond a billion either way
            // rules the table out. The limit also keeps the casts exact and lets lo fit the signed
            // 32-bit word that holds it.
            if (v->kind != NodeKind::Number || v->num != std::trunc(v->num) || v->num < -1e9 || v->num > 1e9)
               return false;
            lo = std::min(lo, std::int64_t(v->num));
            hi = std::max(hi, std::int64_t(v->num));
            ++values;
         }
      // Fewer cases compare in turn: a compare-and-jump per case is cheaper than an indirect
      // jump whose target changes from one pass to the next, which processors mispredict.
      return values >= kMinTableCases && hi - lo < 1024 && std::size_t(hi - lo + 1) <= 3 * values;
   }
   static constexpr std::size_t kMinTableCases = 16;

   // switch := a jump table for dense whole-number cases, else a chain of compares against the
   // subject kept in a temporary slot.
   void switchStmt(const Node& n)
   {
      markLine(n.line);
      if (std::int64_t lo, hi; switchTableRange(n, lo, hi)) {
         // The table instruction takes the subject off the stack, so case bodies start at the
         // depth the statement began with, and break, continue or return can leave them without
         // cleaning up.
         expr(*n.a, true);
         // Layout from here: the instruction with the default target, the lowest value, the number
         // of entries, then one raw code position per value. With lo = 5, the value 7 uses word
         // table + 3 + 2.
         const std::uint32_t table = emit(Op::SwitchTable);
         word(std::uint32_t(std::int32_t(lo)));
         word(std::uint32_t(hi - lo + 1));
         for (std::int64_t v = lo; v <= hi; ++v)
            word(0);
         std::vector<bool> taken(std::size_t(hi - lo + 1), false);
         mLoops.push_back({{}, {}, true});
         std::vector<std::uint32_t> ends;
         for (const NodePtr& c : n.list) {
            for (const NodePtr& v : c->list) {
               const std::size_t at = std::size_t(std::int64_t(v->num) - lo);
               if (!taken[at]) { // the first case of a value wins, as in the chain
                  taken[at] = true;
                  code(table + 3 + std::uint32_t(at)) = here();
               }
            }
            for (const NodePtr& s : c->list2)
               statement(*s);
            // A case never falls into the next one: its body ends with a jump to the end of the
            // switch.
            ends.push_back(emit(Op::Jmp));
         }
         // The default body starts here, or the switch ends here if there is none. Values outside
         // the table come here through the instruction's own target, and gaps inside the table
         // through their entries below.
         patch(table, here());
         for (std::size_t at = 0; at < taken.size(); ++at)
            if (!taken[at])
               code(table + 3 + std::uint32_t(at)) = here();
         if (n.b)
            statement(*n.b);
         for (std::uint32_t j : ends)
            patch(j, here());
         closeSwitch();
         return;
      }
      // The subject is computed once and kept in a slot, not on the stack, so leaving a case body
      // early leaves no value behind. An " r" register would not do, as the case bodies use those
      // again.
      const std::uint32_t tmp = tempSlot();
      if (!isRegLeaf(*n.a) && isRegExpr(*n.a))
         regInto(*n.a, tmp, 0);
      else {
         expr(*n.a, true);
         emit(Op::StoreLocalPop, tmp);
      }
      mLoops.push_back({{}, {}, true});
      std::vector<std::uint32_t> ends;
      for (std::size_t ci = 0; ci < n.list.size(); ++ci) {
         const Node& c = *n.list[ci];
         // Every value but the last jumps to the body when it matches; the last jumps past it
         // when it does not.
         std::vector<std::uint32_t> toBody;
         std::uint32_t jNext = 0;
         for (std::size_t vi = 0; vi < c.list.size(); ++vi) {
            const Node& v = *c.list[vi];
            const bool last = vi + 1 == c.list.size();
            std::uint32_t j;
            // For three values 1, 2 and 3 this gives: equal to 1, go to body; equal to 2, go to
            // body; not equal to 3, go to the next case; body. The constant form needs neither the
            // stack nor a separate compare. Other values are evaluated in turn, and only until one
            // matches.
            if (!n.flag && v.kind == NodeKind::Number) {
               j = emit(last ? Op::JmpNotEqLK : Op::JmpIfEqLK);
               word(tmp);
               numberWords(v.num);
            } else {
               emit(Op::LoadLocal, tmp);
               expr(v, true);
               emit(n.flag ? Op::StrEq : Op::Eq);
               j = emit(last ? Op::JmpIfNot : Op::JmpIf);
            }
            if (last)
               jNext = j;
            else
               toBody.push_back(j);
         }
         // A case without values can never match, so its body is jumped over unconditionally.
         if (c.list.empty())
            jNext = emit(Op::Jmp);
         for (std::uint32_t j : toBody)
            patch(j, here());
         for (const NodePtr& s : c.list2)
            statement(*s);
         // The last case without a default ends where the switch does.
         if (ci + 1 < n.list.size() || n.b)
            ends.push_back(emit(Op::Jmp));
         patch(jNext, here());
      }
      if (n.b)
         statement(*n.b);
      for (std::uint32_t j : ends)
         patch(j, here());
      closeSwitch();
   }

   // Ends a switch's loop entry: breaks go here, continues to the enclosing loop.
   void closeSwitch()
   {
      Loop l = std::move(mLoops.back());
      mLoops.pop_back();
      for (std::uint32_t j : l.breaks)
         patch(j, here());
      // continue inside a switch belongs to an enclosing loop
      if (!l.continues.empty()) {
         for (auto it = mLoops.rbegin(); it != mLoops.rend(); ++it)
            if (!it->isSwitch) {
               it->continues.insert(it->continues.end(), l.continues.begin(), l.continues.end());
               break;
            }
      }
   }

   // Two words holding a double, low word first.
   void numberWords(double v)
   {
      // The split is made on the bits, so the words do not depend on the machine's byte order: 1.0
      // gives 0 and then 0x3ff00000.
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      word(std::uint32_t(bits));
      word(std::uint32_t(bits >> 32));
   }

   // ---- register instructions ----
   // Locals and number constants are operands of their own; expressions of them compute into
   // hidden registers (slots named with a blank), one instruction per operation.
   static constexpr int kMaxRegDepth = 24;
   // An operand of a register instruction: the number k when isConst, else the slot. The field not
   // in use is 0.
   struct RegOperand {
      bool isConst;
      std::uint32_t slot;
      double k;
   };
   // Index of a numeric operator among the register instructions' (Add .. Ne); -1 for others.
   static int arithIndex(Tok t)
   {
      // The result is used to compute opcodes, so the operators from Add to Ne must stay in the
      // same order as the register instructions built on them. Compound tokens count too: += gives
      // the index of +.
      const Op op = binaryOp(t);
      return op >= Op::Add && op <= Op::Ne ? int(op) - int(Op::Add) : -1;
   }
   static int compareIndex(Tok t)
   {
      const Op op = binaryOp(t);
      return op >= Op::Lt && op <= Op::Ne ? int(op) - int(Op::Lt) : -1;
   }
   // Turns a comparison around for exchanged sides: 5 < %x becomes %x > 5. Equality and inequality
   // read the same both ways and come back unchanged.
   static Tok swappedCompare(Tok t)
   {
      switch (t) {
      case Tok::Lt: return Tok::Gt;
      case Tok::Le: return Tok::Ge;
      case Tok::Gt: return Tok::Lt;
      case Tok::Ge: return Tok::Le;
      default: return t;
      }
   }
   static bool isRegLeaf(const Node& n)
   {
      return (n.kind == NodeKind::Local && n.list.empty()) || n.kind == NodeKind::Number;
   }
   // True when n is a local, a number, or numeric operators over them (not over two numbers).
   static bool isRegExpr(const Node& n, int depth = 0)
   {
      if (isRegLeaf(n))
         return true;
      // The depth limit bounds both this recursion and the number of registers; deeper trees go
      // over the stack instead. Two literals, as in 2 * 3, are refused because the register
      // instructions have forms for slot-slot, slot-number and number-slot only.
      if (depth >= kMaxRegDepth || n.kind != NodeKind::Binary || arithIndex(n.op) < 0 ||
          (n.a->kind == NodeKind::Number && n.b->kind == NodeKind::Number))
         return false;
      return isRegExpr(*n.a, depth + 1) && isRegExpr(*n.b, depth + 1);
   }
   // The sides start at depth 1, as the comparison is itself a level. At least one side must not
   // be a literal, or regCompareJump would be left with a number where it needs a slot.
   static bool isRegCompare(const Node& c)
   {
      return c.kind == NodeKind::Binary && compareIndex(c.op) >= 0 && isRegExpr(*c.a, 1) && isRegExpr(*c.b, 1) &&
             !(c.a->kind == NodeKind::Number && c.b->kind == NodeKind::Number);
   }
   // One slot per level (" r0", " r1", ...), shared by all expressions of the region. This works
   // because a register is needed only within one register expression, and such an expression
   // contains no call or assignment that could run other code in between.
   std::uint32_t regTemp(int level) { return slotFor(" r" + std::to_string(level)); }
   // The operand holding n's value: n itself, or the register of that level computed from it.
   RegOperand regOperand(const Node& n, int level)
   {
      if (n.kind == NodeKind::Number)
         return {true, 0, n.num};
      if (n.kind == NodeKind::Local)
         return {false, slotFor(n.name), 0};
      // The result goes to this level's register, and the parts are computed from the next level
      // up, so they cannot overwrite a result that is still needed.
      const std::uint32_t t = regTemp(level);
      regInto(n, t, level + 1);
      return {false, t, 0};
   }
   // dst = x op y; registers from level on are free.
   void regOp(int index, std::uint32_t dst, const RegOperand& x, const RegOperand& y)
   {
      // Selects slot-slot (0), slot-number (1) or number-slot (2) within the operator's group of
      // three. A number takes two words and a slot one, so the length of the instruction depends
      // on the form.
      const int form = x.isConst ? 2 : y.isConst ? 1 : 0;
      emit(Op(int(Op::AddLL) + 3 * index + form), dst);
      if (x.isConst)
         numberWords(x.k);
      else
         word(x.slot);
      if (y.isConst)
         numberWords(y.k);
      else
         word(y.slot);
   }
   // Computes the operator expression n into the slot dst; registers from level on are free.
   void regInto(const Node& n, std::uint32_t dst, int level)
   {
      // The second operand starts one level higher, as the first may be waiting in this level's
      // register. (%a + %b) * (%c - %d) at level 0 gives r0 = %a + %b, r1 = %c - %d, dst = r0 *
      // r1. Only the last instruction writes dst, so %x = (%a + 1) * %x still reads the old %x.
      const RegOperand x = regOperand(*n.a, level);
      const RegOperand y = regOperand(*n.b, level + 1);
      regOp(arithIndex(n.op), dst, x, y);
   }
   // A jump taken when the register comparison c is `when`.
   std::uint32_t regCompareJump(const Node& c, bool when)
   {
      RegOperand x = regOperand(*c.a, 0);
      RegOperand y = regOperand(*c.b, 1);
      Tok op = c.op;
      // The jumps have no form with the number first. Both operands are already computed here, so
      // exchanging them does not change the order of evaluation.
      if (x.isConst) {
         std::swap(x, y);
         op = swappedCompare(op);
      }
      // Four opcodes per comparison: jump if true with slot or number, then jump if false with
      // slot or number. %x < 5 with when false is offset 0 + 2 + 1 = 3. The negative forms are
      // instructions of their own since "not less" and "greater or equal" differ for NaN.
      const std::uint32_t j =
         emit(Op(int(Op::JmpIfLtLL) + 4 * compareIndex(op) + (when ? 0 : 2) + (y.isConst ? 1 : 0)));
      word(x.slot);
      if (y.isConst)
         numberWords(y.k);
      else
         word(y.slot);
      return j;
   }

   // A counting `for`: its test is a local against a number, a local or a global with <, <=, >
   // or >=, and its step adds a number to that local.
   struct CountingFor {
      const Node* local;
      const Node* bound;
      double step;
   };
   static bool countingFor(const Node& n, CountingFor& out)
   {
      // Indices above 3 are the equality tests, for which there is no step instruction.
      if (!n.b || !n.c || n.b->kind != NodeKind::Binary || compareIndex(n.b->op) < 0 || compareIndex(n.b->op) > 3)
         return false;
      const Node& test = *n.b;
      if (test.a->kind != NodeKind::Local || !test.a->list.empty())
         return false;
      const Node& bound = *test.b;
      if (!(bound.kind == NodeKind::Number || ((bound.kind == NodeKind::Local || bound.kind == NodeKind::Global) &&
                                               bound.list.empty())))
         return false;
      const Name i = intern(test.a->name);
      const Node& step = *n.c;
      // The step must change the very local the test reads, and as a plain local: %i[0] or another
      // variable sends the loop to the general form.
      const auto isI = [i](const Node& k) { return k.kind == NodeKind::Local && k.list.empty() && intern(k.name) == i; };
      // Accepted steps are %i++ and %i--, %i += 2 and %i -= 2, and %i = %i + 2 and %i = %i - 2. A
      // subtraction becomes a negative step, so the last of these gives -2. The number must be a
      // literal on the right; %i = 2 + %i is not recognised.
      if (step.kind == NodeKind::IncDec && isI(*step.a))
         out.step = step.num;
      else if (step.kind == NodeKind::Assign && isI(*step.a) &&
               (step.op == Tok::PlusAssign || step.op == Tok::MinusAssign) && step.b->kind == NodeKind::Number)
         out.step = step.op == Tok::PlusAssign ? step.b->num : -step.b->num;
      else if (step.kind == NodeKind::Assign && step.op == Tok::Assign && isI(*step.a) &&
               step.b->kind == NodeKind::Binary && (step.b->op == Tok::Plus || step.b->op == Tok::Minus) &&
               isI(*step.b->a) && step.b->b->kind == NodeKind::Number)
         out.step = step.b->op == Tok::Plus ? step.b->b->num : -step.b->b->num;
      else
         return false;
      out.local = test.a.get();
      out.bound = &bound;
      return true;
   }

   // Emits a conditional jump taken when the condition is `when`; answers the jump to patch.
   std::uint32_t condJump(const Node& c, bool when)
   {
      // A leading ! costs no instruction: it turns the sense of the jump around, and !!%a comes
      // back to the original sense.
      if (c.kind == NodeKind::Unary && c.op == Tok::Not)
         return condJump(*c.a, !when);
      if (isRegCompare(c))
         return regCompareJump(c, when);
      // The jump takes the condition's value off the stack, so both ways on from here have the
      // same depth.
      expr(c, true);
      return emit(when ? Op::JmpIf : Op::JmpIfNot);
   }
   void condJumpTo(const Node& c, bool when, std::uint32_t target)
   {
      // At the foot of a loop, a test such as %i < getCount() becomes one compare-and-jump instead
      // of a compare and a jump. Comparisons that fit the registers are left to condJump.
      if (when && c.kind == NodeKind::Binary && c.op == Tok::Lt && !isRegCompare(c)) {
         expr(*c.a, true);
         expr(*c.b, true);
         emit(Op::JmpIfLt, target);
         return;
      }
      // Serves jumps backwards, whose target is already known when they are emitted.
      patch(condJump(c, when), target);
   }

   // ---- expressions ----

   // True when pred holds for n or a node below it. The walk keeps its own list, as long
   // chains make trees as deep as they are long.
   template <class Pred>
   static bool anyNode(const Node& n, Pred pred)
   {
      std::vector<const Node*> todo{&n};
      while (!todo.empty()) {
         const Node& k = *todo.back();
         todo.pop_back();
         if (pred(k))
            return true;
         for (const NodePtr* c : {&k.a, &k.b, &k.c, &k.d})
            if (*c)
               todo.push_back(c->get());
         for (const auto* l : {&k.list, &k.list2})
            for (const NodePtr& c : *l)
               todo.push_back(c.get());
      }
      return false;
   }

   static bool hasDynamicLocal(const Node& n, Name local)
   {
      // A part that names the target would see the text appended so far: in %x = %x @ "a" @ %x the
      // last %x must still be the old text. Indexed locals count as well, as their names are put
      // together at run time.
      return anyNode(n, [local](const Node& k) {
         return k.kind == NodeKind::Local && (!k.list.empty() || intern(k.name) == local);
      });
   }

   // `%local.field` or `%local.field[index]` with indices that leave locals alone: the object
   // can be read from its slot after the indices.
   static bool isLocalObjectField(const Node& n)
   {
      if (n.a->kind != NodeKind::Local || !n.a->list.empty())
         return false;
      for (const NodePtr& i : n.list)
         if (!leavesLocalsAlone(*i))
            return false;
      return true;
   }

   // True when evaluating n cannot assign any local: no calls (evaluated text shares the
   // caller's locals), no assignments, no object blocks, no locals named at run time.
   static bool leavesLocalsAlone(const Node& n)
   {
      return !anyNode(n, [](const Node& k) {
         switch (k.kind) {
         case NodeKind::Call:
         case NodeKind::ParentCall:
         case NodeKind::MethodCall:
         case NodeKind::Assign:
         case NodeKind::IncDec:
         case NodeKind::NewObject:
            return true;
         case NodeKind::Local:
            return !k.list.empty();
         default:
            return false;
         }
      });
   }

   // The separator goes into ConcatLocal's second word, with 0 for none. 0xff is never emitted; it
   // only says that the token does not join text.
   static std::uint8_t concatSep(Tok op)
   {
      switch (op) {
      case Tok::At: return 0;
      case Tok::KwSpc: return ' ';
      case Tok::KwTab: return '\t';
      case Tok::KwNl: return '\n';
      default: return 0xff;
      }
   }

   // `%x = %x @ a SPC b ...` appends in place instead of copying the text.
   bool tryConcatInPlace(const Node& target, const Node& value, bool want)
   {
      if (target.kind != NodeKind::Local || !target.list.empty())
         return false;
      // Joins group to the left, so the walk goes down the left operands and collects the links
      // from last to first. For %x @ "a" SPC %b the list is [SPC, @] and the walk ends at %x.
      std::vector<const Node*> spine;
      const Node* cur = &value;
      while (cur->kind == NodeKind::Binary && concatSep(cur->op) != 0xff) {
         spine.push_back(cur);
         cur = cur->a.get();
      }
      if (spine.empty() || cur->kind != NodeKind::Local || !cur->list.empty())
         return false;
      const Name local = intern(target.name);
      if (intern(cur->name) != local)
         return false;
      // All the tests come before the first instruction is emitted, so answering false leaves the
      // caller free to compile the assignment the usual way.
      for (const Node* s : spine)
         if (hasDynamicLocal(*s->b, local))
            return false;
      const std::uint32_t slot = slotFor(target.name);
      // Taken backwards the links are in source order again: push "a", append it; push %b, append
      // a blank and it.
      for (auto it = spine.rbegin(); it != spine.rend(); ++it) {
         expr(*(*it)->b, true);
         emit(Op::ConcatLocal, slot);
         word(concatSep((*it)->op));
      }
      if (want)
         emit(Op::LoadLocal, slot);
      return true;
   }

   void pushNumber(double v, bool isInt)
   {
      // Whole numbers from -8388608 to 8388607 fit the 24-bit operand as two's complement: -1 is
      // stored as 0xffffff. 8388608 already goes to the number table.
      if (isInt && v == std::trunc(v) && v >= -(1 << 23) && v < (1 << 23)) {
         emit(Op::PushInt, std::uint32_t(std::int32_t(v)) & 0xffffffu);
         return;
      }
      // Equal numbers share a table entry, but -0.0 and 0.0 compare equal and are told apart by
      // their sign bit.
      for (std::size_t i = 0; i < mImg.floats.size(); ++i)
         if (mImg.floats[i] == v && std::signbit(mImg.floats[i]) == std::signbit(v)) {
            emit(Op::PushFloat, std::uint32_t(i));
            return;
         }
      if (mImg.floats.size() >= kNoName)
         fail(mLine, "too many numbers");
      mImg.floats.push_back(v);
      emit(Op::PushFloat, std::uint32_t(mImg.floats.size() - 1));
   }

   // Pushes the joined index text ("1_2" for [1, 2]).
   void indexText(const std::vector<NodePtr>& idx)
   {
      // A single index is left as it is, without a join, so the instructions that follow find
      // exactly one value for the index either way.
      for (const NodePtr& e : idx)
         expr(*e, true);
      if (idx.size() > 1) {
         if (idx.size() > 0xffff)
            fail(mLine, "too many indices");
         emit(Op::JoinIndex, std::uint32_t(idx.size()));
      }
   }
   // Pushes a variable's full name for an indexed variable: base name then the index text.
   void dynamicName(const Node& var)
   {
      // %a[1, 2, 3] pushes "a" and "1_2_3" and joins them to "a1_2_3", the name looked up at run
      // time.
      emit(Op::PushStr, stringIndex(var.name));
      indexText(var.list);
      emit(Op::Concat);
   }

   // Loads the value of an lvalue, leaving what the matching store needs under it
   // (nothing, [name], [obj] or [obj index]).
   enum class Target { Slot, LocalIdx, LocalIdx2, LocalDyn, Global, GlobalIdx, GlobalDyn, Field, FieldIdx };
   // Evaluates the indices or the object and leaves them on the stack, so that loading and storing
   // use the same ones: %a[f()] *= 2 calls f once. The answer must be handed on to loadPrepared
   // and storePrepared, which rely on that stack layout.
   Target prepareTarget(const Node& t)
   {
      switch (t.kind) {
      case NodeKind::Local:
         if (t.list.empty())
            return Target::Slot;
         if (t.list.size() == 1) {
            expr(*t.list[0], true);
            return Target::LocalIdx;
         }
         if (t.list.size() == 2) {
            expr(*t.list[0], true);
            expr(*t.list[1], true);
            return Target::LocalIdx2;
         }
         dynamicName(t);
         return Target::LocalDyn;
      case NodeKind::Global:
         if (t.list.empty())
            return Target::Global;
         if (t.list.size() == 1) {
            expr(*t.list[0], true);
            return Target::GlobalIdx;
         }
         dynamicName(t);
         return Target::GlobalDyn;
      // Anything that is neither a local nor a global is taken for a field and must have its
      // object in a.
      default:
         expr(*t.a, true);
         if (t.list.empty())
            return Target::Field;
         indexText(t.list);
         return Target::FieldIdx;
      }
   }
   // Used by compound assignments. The duplicated operands are consumed by the load, and the
   // originals stay below the value for the store.
   void loadPrepared(const Node& t, Target k)
   {
      switch (k) {
      case Target::Slot: emit(Op::LoadLocal, slotFor(t.name)); break;
      case Target::LocalIdx: emit(Op::Dup); emit(Op::LoadLocalIdx, nameIndex(t.name)); break;
      case Target::LocalIdx2: emit(Op::Dup2); emit(Op::LoadLocalIdx2, nameIndex(t.name)); break;
      case Target::LocalDyn: emit(Op::Dup); emit(Op::LoadLocalDyn); break;
      case Target::Global: emit(Op::LoadGlobal, nameIndex(t.name)); break;
      case Target::GlobalIdx: emit(Op::Dup); emit(Op::LoadGlobalIdx, nameIndex(t.name)); break;
      case Target::GlobalDyn: emit(Op::Dup); emit(Op::LoadGlobalDyn); break;
      case Target::Field: emit(Op::Dup); emit(Op::GetField, nameIndex(t.name)); break;
      case Target::FieldIdx: emit(Op::Dup2); emit(Op::GetFieldIdx, nameIndex(t.name)); break;
      }
   }
   // Stores the value on top; leaves the value when want, else nothing.
   void storePrepared(const Node& t, Target k, bool want)
   {
      // A store takes its operands and leaves the value, which the Pop at the end removes when it
      // is not wanted. Plain locals and unindexed fields have store instructions that drop it
      // themselves, so those cases return early.
      switch (k) {
      case Target::Slot: emit(want ? Op::StoreLocal : Op::StoreLocalPop, slotFor(t.name)); return;
      case Target::LocalIdx: emit(Op::StoreLocalIdx, nameIndex(t.name)); break;
      case Target::LocalIdx2: emit(Op::StoreLocalIdx2, nameIndex(t.name)); break;
      case Target::LocalDyn: emit(Op::StoreLocalDyn); break;
      case Target::Global: emit(Op::StoreGlobal, nameIndex(t.name)); break;
      case Target::GlobalIdx: emit(Op::StoreGlobalIdx, nameIndex(t.name)); break;
      case Target::GlobalDyn: emit(Op::StoreGlobalDyn); break;
      case Target::Field:
         if (!want) {
            emit(Op::SetFieldPop, nameIndex(t.name));
            return;
         }
         emit(Op::SetField, nameIndex(t.name));
         break;
      case Target::FieldIdx: emit(Op::SetFieldIdx, nameIndex(t.name)); break;
      }
      if (!want)
         emit(Op::Pop);
   }

   // The plain and the compound token of an operator give the same instruction, which lets += and
   // + share code. Tokens that are no binary operator give Nop.
   static Op binaryOp(Tok t)
   {
      switch (t) {
      case Tok::Plus: case Tok::PlusAssign: return Op::Add;
      case Tok::Minus: case Tok::MinusAssign: return Op::Sub;
      case Tok::Star: case Tok::StarAssign: return Op::Mul;
      case Tok::Slash: case Tok::SlashAssign: return Op::Div;
      case Tok::Percent: case Tok::PercentAssign: return Op::Mod;
      case Tok::Amp: case Tok::AndAssign: return Op::BitAnd;
      case Tok::Pipe: case Tok::OrAssign: return Op::BitOr;
      case Tok::Caret: case Tok::XorAssign: return Op::BitXor;
      case Tok::Shl: case Tok::ShlAssign: return Op::Shl;
      case Tok::Shr: case Tok::ShrAssign: return Op::Shr;
      case Tok::Lt: return Op::Lt;
      case Tok::Le: return Op::Le;
      case Tok::Gt: return Op::Gt;
      case Tok::Ge: return Op::Ge;
      case Tok::Eq: return Op::Eq;
      case Tok::Ne: return Op::Ne;
      case Tok::StrEq: return Op::StrEq;
      case Tok::StrNe: return Op::StrNe;
      case Tok::At: return Op::Concat;
      case Tok::KwSpc: return Op::ConcatSpc;
      case Tok::KwTab: return Op::ConcatTab;
      case Tok::KwNl: return Op::ConcatNl;
      default: return Op::Nop;
      }
   }

   // Arguments are pushed from left to right. The caller emits the call afterwards, with the
   // number of arguments in the next word.
   void args(const std::vector<NodePtr>& a, int line)
   {
      if (a.size() > kMaxCallArgs)
         fail(line, "too many arguments");
      for (const NodePtr& e : a)
         expr(*e, true);
   }

   // Such a sum has an instruction of its own, so expr, chainOperand and the Binary case in expr
   // must all agree on this test. n must be a Binary node.
   static bool isLocalPlusConstant(const Node& n)
   {
      return (n.op == Tok::Plus || n.op == Tok::Minus) && n.a->kind == NodeKind::Local && n.a->list.empty() &&
             n.b->kind == NodeKind::Number;
   }
   // True when condJump on c compiles c's value and tests it.
   static bool testsValue(const Node& c)
   {
      return !(c.kind == NodeKind::Unary && c.op == Tok::Not) && !isRegCompare(c);
   }
   // The operand of n compiled first, with nothing emitted before it, when n is a link of a
   // chain (a + b + c, a && b && c, a.f.g().h); null otherwise. Chains are compiled in a loop
   // from the innermost link out, so a long one cannot exhaust the compiler's stack.
   static const Node* chainOperand(const Node& n)
   {
      // A null answer for a Binary, Field or logic node means that expr's own switch compiles it,
      // and the cases there assume just the forms turned away here. Change both sides together.
      switch (n.kind) {
      case NodeKind::Binary:
         return isLocalPlusConstant(n) ? nullptr : n.a.get();
      case NodeKind::Field:
         return isLocalObjectField(n) ? nullptr : n.a.get();
      case NodeKind::MethodCall:
      case NodeKind::Unary:
         return n.a.get();
      case NodeKind::LogicAnd:
      case NodeKind::LogicOr:
         return testsValue(*n.a) ? n.a.get() : nullptr;
      default:
         return nullptr;
      }
   }
   // The rest of a chain link, with the value of its chain operand on the stack.
   void chainLink(const Node& n)
   {
      // Links are reached from the loop in expr, not through expr itself, so the line for error
      // messages is set here.
      if (n.line)
         mLine = n.line;
      switch (n.kind) {
      case NodeKind::Binary:
         // A literal on the right travels inside the instruction: $a - 3 loads $a and adds -3.
         if ((n.op == Tok::Plus || n.op == Tok::Minus) && n.b->kind == NodeKind::Number) {
            emit(Op::AddNum);
            numberWords(n.op == Tok::Plus ? n.b->num : -n.b->num);
            return;
         }
         expr(*n.b, true);
         emit(binaryOp(n.op));
         return;
      case NodeKind::Field:
         if (n.list.empty())
            emit(Op::GetField, nameIndex(n.name));
         else {
            indexText(n.list);
            emit(Op::GetFieldIdx, nameIndex(n.name));
         }
         return;
      case NodeKind::MethodCall:
         // The object is already on the stack below the arguments and is not included in the
         // count.
         args(n.list, n.line);
         emit(Op::CallMethod, siteIndex(std::string(), n.name, true));
         word(std::uint32_t(n.list.size()));
         return;
      case NodeKind::Unary:
         emit(n.op == Tok::Minus ? Op::Neg : n.op == Tok::Not ? Op::Not : Op::BitNot);
         return;
      default: { // LogicAnd, LogicOr
         const bool isAnd = n.kind == NodeKind::LogicAnd;
         const std::uint32_t j1 = emit(isAnd ? Op::JmpIfNot : Op::JmpIf);
         logicTail(n, j1);
         return;
      }
      }
   }
   // `a && b` / `a || b` after the jump on a: the jump on b and the 0 or 1 they give.
   void logicTail(const Node& n, std::uint32_t j1)
   {
      // For a && b: a false goes to F, b false goes to F, push 1, jump to X, F: push 0, X. For ||
      // the jumps are taken on true and the two numbers are exchanged. The result is thus 0 or 1,
      // not an operand's value, and b is skipped when a decides.
      const bool isAnd = n.kind == NodeKind::LogicAnd;
      const std::uint32_t j2 = condJump(*n.b, !isAnd);
      emit(Op::PushInt, isAnd ? 1 : 0);
      const std::uint32_t jEnd = emit(Op::Jmp);
      patch(j1, here());
      patch(j2, here());
      emit(Op::PushInt, isAnd ? 0 : 1);
      patch(jEnd, here());
   }

   // Compiles an expression; leaves its value on the stack when want.
   void expr(const Node& n, bool want)
   {
      if (n.line)
         mLine = n.line;
      if (want && n.kind == NodeKind::Binary && !isLocalPlusConstant(n) && !isRegLeaf(n) && isRegExpr(n)) {
         // %a * 2 as an argument gives r0 = %a * 2 and then a load of r0. Once the value is on the
         // stack the register is free for the next argument.
         const std::uint32_t t = regTemp(0);
         regInto(n, t, 1);
         emit(Op::LoadLocal, t);
         return;
      }
      if (const Node* first = chainOperand(n)) {
         std::vector<const Node*> links; // the links between n and the chain's start; mostly none
         // For a + b + c + d the walk collects (a + b + c) and (a + b) and stops at a. Then a is
         // compiled, and the links add b, c and finally d. The call of expr for the start goes no
         // deeper along the chain, since the walk ended where chainOperand answered null.
         for (const Node* next; (next = chainOperand(*first)) != nullptr; first = next)
            links.push_back(first);
         expr(*first, true);
         for (auto it = links.rbegin(); it != links.rend(); ++it)
            chainLink(**it);
         chainLink(n);
         // The value is dropped only after the whole chain has run, so a call in a statement of
         // its own still takes effect.
         if (!want)
            emit(Op::Pop);
         return;
      }
      switch (n.kind) {
      case NodeKind::Number:
         pushNumber(n.num, n.flag);
         break;
      case NodeKind::String:
      case NodeKind::Bareword:
         if (n.name.empty())
            emit(Op::PushEmpty);
         else
            emit(Op::PushStr, stringIndex(n.name));
         break;
      case NodeKind::Tagged:
         emit(Op::PushTag, stringIndex(n.name));
         break;
      case NodeKind::Local:
         if (n.list.empty())
            emit(Op::LoadLocal, slotFor(n.name));
         else if (n.list.size() == 1) {
            expr(*n.list[0], true);
            emit(Op::LoadLocalIdx, nameIndex(n.name));
         } else if (n.list.size() == 2) {
            // Two indices on a local have their own instruction, without building a text first.
            // Globals with two or more indices go by the joined name.
            expr(*n.list[0], true);
            expr(*n.list[1], true);
            emit(Op::LoadLocalIdx2, nameIndex(n.name));
         } else {
            dynamicName(n);
            emit(Op::LoadLocalDyn);
         }
         break;
      case NodeKind::Global:
         if (n.list.empty())
            emit(Op::LoadGlobal, nameIndex(n.name));
         else if (n.list.size() == 1) {
            expr(*n.list[0], true);
            emit(Op::LoadGlobalIdx, nameIndex(n.name));
         } else {
            dynamicName(n);
            emit(Op::LoadGlobalDyn);
         }
         break;
      case NodeKind::Field: // `%local.field` and `%local.field[index]`; the other forms are chain links
         if (n.list.empty())
            emit(Op::GetLocalField, nameIndex(n.name));
         else {
            indexText(n.list);
            emit(Op::GetLocalFieldIdx, nameIndex(n.name));
         }
         word(slotFor(n.a->name));
         break;
      case NodeKind::Call:
         args(n.list, n.line);
         emit(Op::CallFunc, siteIndex(n.ns, n.name));
         word(std::uint32_t(n.list.size()));
         break;
      case NodeKind::ParentCall:
         args(n.list, n.line);
         emit(Op::CallParent, siteIndex(std::string(), n.name));
         word(std::uint32_t(n.list.size()));
         break;
      case NodeKind::Binary: // `%local + c` or `%local - c`; the other forms are chain links
         // x - c is exactly x + (-c)
         emit(Op::LoadLocalAddNum, slotFor(n.a->name));
         numberWords(n.op == Tok::Plus ? n.b->num : -n.b->num);
         break;
      case NodeKind::LogicAnd: // a first operand that jumps without its value
      case NodeKind::LogicOr:
         logicTail(n, condJump(*n.a, n.kind != NodeKind::LogicAnd));
         break;
      case NodeKind::Ternary: {
         // The condition is gone from the stack when either branch begins, and each branch pushes
         // one value, so both reach the end at the same depth.
         const std::uint32_t jElse = condJump(*n.a, false);
         expr(*n.b, true);
         const std::uint32_t jEnd = emit(Op::Jmp);
         patch(jElse, here());
         expr(*n.c, true);
         patch(jEnd, here());
         break;
      }
      case NodeKind::Assign: {
         const Node& t = *n.a;
         const bool toSlot = t.kind == NodeKind::Local && t.list.empty();
         // %x = %a * %b is computed straight into the slot of %x, without the stack. A bare local
         // or number needs no operator and takes the ordinary store further down.
         if (toSlot && n.op == Tok::Assign && !isRegLeaf(*n.b) && isRegExpr(*n.b)) {
            regInto(*n.b, slotFor(t.name), 0);
            if (want)
               emit(Op::LoadLocal, slotFor(t.name));
            return;
         }
         // %x += %y * 2 gives r0 = %y * 2 and then %x = %x + r0; %x -= 3 is a single instruction.
         // The right side's code comes out first, as regOperand runs while the arguments of regOp
         // are prepared.
         if (toSlot && n.op != Tok::Assign && arithIndex(n.op) >= 0 && isRegExpr(*n.b, 1)) {
            const std::uint32_t slot = slotFor(t.name);
            regOp(arithIndex(n.op), slot, RegOperand{false, slot, 0}, regOperand(*n.b, 0));
            if (want)
               emit(Op::LoadLocal, slot);
            return;
         }
         if (n.op == Tok::Assign) {
            if (tryConcatInPlace(t, *n.b, want))
               return;
            if (!want && t.kind == NodeKind::Field && t.list.empty() && t.a->kind == NodeKind::Local &&
                t.a->list.empty() && leavesLocalsAlone(*n.b)) {
               // `%obj.field = value;` reads %obj after the value: the same object, as nothing
               // in the value can assign a local.
               expr(*n.b, true);
               emit(Op::SetLocalFieldPop, nameIndex(t.name));
               word(slotFor(t.a->name));
               return;
            }
            if (!want && t.kind == NodeKind::Field && !t.list.empty() && isLocalObjectField(t) &&
                leavesLocalsAlone(*n.b)) {
               // The object is read from its slot by the final instruction, after the indices and
               // the value. That gives the same object because both were checked to leave locals
               // alone.
               indexText(t.list);
               expr(*n.b, true);
               emit(Op::SetLocalFieldIdxPop, nameIndex(t.name));
               word(slotFor(t.a->name));
               return;
            }
            // In the general order the target's indices or object are evaluated before the value.
            const Target k = prepareTarget(t);
            expr(*n.b, true);
            storePrepared(t, k, want);
            return;
         }
         if (n.op == Tok::PlusAssign && t.kind == NodeKind::Local && t.list.empty() && n.b->kind == NodeKind::Local &&
             n.b->list.empty()) {
            emit(Op::AddLocalToLocal, slotFor(t.name));
            word(slotFor(n.b->name));
            if (want)
               emit(Op::LoadLocal, slotFor(t.name));
            return;
         }
         if (n.op == Tok::PlusAssign && t.kind == NodeKind::Local && t.list.empty()) {
            expr(*n.b, true);
            emit(Op::AddToLocal, slotFor(t.name));
            if (want)
               emit(Op::LoadLocal, slotFor(t.name));
            return;
         }
         // $n *= 2 becomes: load $n, push 2, multiply, store $n, drop the value. The old value is
         // on the stack before the right side is evaluated.
         const Target k = prepareTarget(t);
         loadPrepared(t, k);
         expr(*n.b, true);
         emit(binaryOp(n.op));
         storePrepared(t, k, want);
         return;
      }
      case NodeKind::IncDec: {
         const Node& t = *n.a;
         const int delta = int(n.num);
         if (t.kind == NodeKind::Local && t.list.empty()) {
            // The second word is the change and the third says what to leave: 0 nothing, 1 the old
            // value (%x++), 2 the new value (++%x). n.flag marks the prefix form.
            emit(Op::IncLocal, slotFor(t.name));
            word(std::uint32_t(delta));
            word(want ? (n.flag ? 2u : 1u) : 0u);
            return;
         }
         const Target k = prepareTarget(t);
         loadPrepared(t, k);
         emit(Op::PushInt, std::uint32_t(delta) & 0xffffffu);
         emit(Op::Add);
         storePrepared(t, k, want);
         // The store leaves the new value, and %x++ style needs the old one: with 5 in the
         // variable, 6 is stored and 6 - 1 = 5 remains.
         if (want && !n.flag) {
            emit(Op::PushInt, std::uint32_t(delta) & 0xffffffu);
            emit(Op::Sub);
         }
         return;
      }
      case NodeKind::NewObject:
         newObject(n, false);
         break;
      default:
         fail(n.line, "statement used as a value");
      }
      // Reached only by the cases that left one value whatever want was. Those that deal with want
      // themselves have returned, as a second Pop would take a value belonging to someone else.
      if (!want)
         emit(Op::Pop);
   }

   // Leaves the new object's id (0 on failure).
   void newObject(const Node& n, bool isMember)
   {
      // Three values are pushed first, with an empty one for each of n.b and n.c that is absent,
      // so the instruction finds the same layout under the arguments every time.
      mLine = n.line;
      if (n.a)
         expr(*n.a, true);
      else
         emit(Op::PushStr, stringIndex(n.name));
      if (n.b)
         expr(*n.b, true);
      else
         emit(Op::PushEmpty);
      if (n.c)
         expr(*n.c, true);
      else
         emit(Op::PushEmpty);
      args(n.list, n.line);
      // Bit 0 of the operand carries n.flag and bit 1 says that the object stands inside another
      // one. The words after it are the argument count and a code position filled in at the end.
      const std::uint32_t begin = emit(Op::BeginObject, (n.flag ? 1u : 0u) | (isMember ? 2u : 0u));
      word(std::uint32_t(n.list.size()));
      word(0);
      // Children wait until the fields are set and the object is added. In { new B(); x = 1; } x
      // is therefore set before B is created, although it is written later.
      std::vector<const Node*> children;
      for (const NodePtr& m : n.list2) {
         if (m->kind == NodeKind::FieldInit) {
            mLine = m->line;
            if (m->list.empty()) {
               expr(*m->a, true);
               emit(Op::SetPendingField, nameIndex(m->name));
            } else {
               indexText(m->list);
               expr(*m->a, true);
               emit(Op::SetPendingFieldIdx, nameIndex(m->name));
            }
         } else
            children.push_back(m.get());
      }
      const std::uint32_t add = emit(Op::AddObject);
      word(0);
      for (const Node* c : children) {
         markLine(c->line);
         newObject(*c, true);
         // A child leaves its id like any other new object; it is dropped so that the stack is
         // level again for the next child and for EndObject.
         emit(Op::Pop);
      }
      emit(Op::EndObject);
      // Both instructions get the position just past EndObject, which is known only now that all
      // children are compiled. These are whole words, not operands, so patch must not be used on
      // them.
      mImg.code[begin + 2] = here();
      mImg.code[add + 1] = here();
   }

   CodeBlock::Image& mImg;
   std::string_view mFile;
   // The line for errors found in helpers that have no node at hand, such as a full table.
   int mLine = 0;
   std::unordered_map<Name, std::uint32_t> mNameIdx;
   std::unordered_map<std::string, std::uint32_t> mStrIdx;
   std::unordered_map<std::uint64_t, std::uint32_t> mSiteIdx;
   std::unordered_map<Name, std::uint32_t> mSlots;
   std::vector<std::uint32_t> mSlotNames;
   std::vector<Loop> mLoops;
   std::vector<Pending> mPending;
   // Counts the temporaries of the current region; the top level starts from this initial 0 and
   // functionBody sets it back for each function.
   int mTempCount = 0;
};

} // namespace

// The tree and the file name must stay alive during the call only. The old content of out is
// dropped first, and error is written only on failure. An empty fileName shows as "<input>" in
// messages.
bool compileProgram(const std::vector<NodePtr>& statements, std::string_view fileName, CodeBlock::Image& out,
                    std::string& error)
{
   out = CodeBlock::Image{};
   try {
      Compiler c(out, fileName);
      c.program(statements);
   } catch (const CompileError& e) {
      error = e.msg;
      // A failed compile leaves an empty image, never a half-built one with unpatched jumps.
      out = CodeBlock::Image{};
      return false;
   }
   return true;
}

} // namespace Script

#include "console/script/compiler.h"

#include <cstring>

#include <cmath>
#include <unordered_map>

namespace Script {
namespace {

struct CompileError {
   std::string msg;
};

class Compiler {
public:
   Compiler(CodeBlock::Image& img, std::string_view file) : mImg(img), mFile(file.empty() ? "<input>" : file) {}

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
      mImg.top.begin = 0;
      mImg.top.end = std::uint32_t(mImg.code.size());
      mImg.top.numSlots = std::uint16_t(mSlots.size());
      mImg.top.slotNames = mSlotNames;
      // Function bodies go after the top level.
      for (Pending& p : mPending)
         functionBody(p);
   }

private:
   struct Loop {
      std::vector<std::uint32_t> breaks, continues;
      bool isSwitch;
   };
   struct Pending {
      const Node* fn;
      std::uint32_t index;
   };

   [[noreturn]] void fail(int line, const std::string& msg)
   {
      throw CompileError{std::string(mFile) + " Line: " + std::to_string(line) + " - " + msg + "."};
   }

   std::uint32_t& code(std::uint32_t at) { return mImg.code[at]; }
   std::uint32_t here() const { return std::uint32_t(mImg.code.size()); }
   std::uint32_t emit(Op op, std::uint32_t a = 0)
   {
      if (mImg.code.size() >= (1u << 24) - 8)
         fail(mLine, "script too large");
      mImg.code.push_back(makeWord(op, a & 0xffffffu));
      return here() - 1;
   }
   void word(std::uint32_t w) { mImg.code.push_back(w); }
   void patch(std::uint32_t at, std::uint32_t target) { code(at) = (code(at) & 0xffu) | (target << 8); }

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

   std::uint32_t nameIndex(std::string_view text)
   {
      Name n = intern(text);
      auto it = mNameIdx.find(n);
      if (it != mNameIdx.end())
         return it->second;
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
      const std::uint64_t key = (std::uint64_t(isMethod) << 63) | (std::uint64_t(nsi) << 32) | ni;
      auto it = mSiteIdx.find(key);
      if (it != mSiteIdx.end())
         return it->second;
      mImg.sites.push_back({nsi, ni});
      return mSiteIdx[key] = std::uint32_t(mImg.sites.size() - 1);
   }

   void beginRegion()
   {
      mSlots.clear();
      mSlotNames.clear();
      mLoops.clear();
   }
   std::uint32_t slotFor(const std::string& name)
   {
      Name n = intern(name);
      auto it = mSlots.find(n);
      if (it != mSlots.end())
         return it->second;
      if (mSlots.size() >= 0xfff0)
         fail(mLine, "too many local variables");
      const std::uint32_t s = std::uint32_t(mSlots.size());
      mSlots[n] = s;
      mSlotNames.push_back(nameIndex(name));
      return s;
   }
   std::uint32_t tempSlot()
   {
      return slotFor(" tmp" + std::to_string(mTempCount++)); // a blank keeps it out of scripts' reach
   }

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

   void functionBody(const Pending& p)
   {
      beginRegion();
      mTempCount = 0;
      const Node& fn = *p.fn;
      for (const NodePtr& param : fn.list) {
         Name n = intern(param->name);
         if (mSlots.count(n))
            fail(fn.line, "duplicate parameter %" + param->name);
         slotFor(param->name);
      }
      const std::uint32_t entry = here();
      markLine(fn.line);
      for (const NodePtr& s : fn.list2)
         statement(*s);
      emit(Op::ReturnEmpty);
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
      case NodeKind::NewObject:
         markLine(n.line);
         newObject(n, false);
         emit(Op::Pop);
         break;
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
         const std::uint32_t test = here();
         markLine(n.line);
         condJumpTo(*n.a, true, top);
         patch(jTest, test);
         closeLoop(test, here());
         break;
      }
      case NodeKind::For: {
         markLine(n.line);
         if (n.a)
            expr(*n.a, false);
         if (countingLoop(n)) {
            // for (...; %i < N; %i++): the step and the test are one instruction, tested first
            // on entry.
            const std::uint32_t jExit = condJump(*n.b, false);
            const std::uint32_t top = here();
            mLoops.push_back({{}, {}, false});
            statement(*n.d);
            const std::uint32_t step = here();
            markLine(n.line);
            emit(Op::StepLocalJmpIfLtNum, top);
            word(slotFor(n.c->a->name));
            word(std::uint32_t(int(n.c->num)));
            numberWords(n.b->b->num);
            patch(jExit, here());
            closeLoop(step, here());
            break;
         }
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

   void closeLoop(std::uint32_t continueTarget, std::uint32_t breakTarget)
   {
      Loop l = std::move(mLoops.back());
      mLoops.pop_back();
      for (std::uint32_t j : l.breaks)
         patch(j, breakTarget);
      for (std::uint32_t j : l.continues)
         patch(j, continueTarget);
   }

   // switch := a chain of compares against the subject kept in a temporary slot.
   void switchStmt(const Node& n)
   {
      markLine(n.line);
      const std::uint32_t tmp = tempSlot();
      expr(*n.a, true);
      emit(Op::StoreLocalPop, tmp);
      mLoops.push_back({{}, {}, true});
      std::vector<std::uint32_t> ends;
      for (const NodePtr& c : n.list) {
         std::vector<std::uint32_t> toBody;
         for (const NodePtr& v : c->list) {
            emit(Op::LoadLocal, tmp);
            expr(*v, true);
            emit(n.flag ? Op::StrEq : Op::Eq);
            toBody.push_back(emit(Op::JmpIf));
         }
         const std::uint32_t jNext = emit(Op::Jmp);
         for (std::uint32_t j : toBody)
            patch(j, here());
         for (const NodePtr& s : c->list2)
            statement(*s);
         ends.push_back(emit(Op::Jmp));
         patch(jNext, here());
      }
      if (n.b)
         statement(*n.b);
      for (std::uint32_t j : ends)
         patch(j, here());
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
      std::uint64_t bits;
      std::memcpy(&bits, &v, sizeof bits);
      word(std::uint32_t(bits));
      word(std::uint32_t(bits >> 32));
   }

   // A local below a constant as the test and that local stepped as the only step.
   static bool isLocalBelowConstant(const Node& c)
   {
      return c.kind == NodeKind::Binary && c.op == Tok::Lt && c.a->kind == NodeKind::Local && c.a->list.empty() &&
             c.b->kind == NodeKind::Number;
   }
   static bool countingLoop(const Node& n)
   {
      return n.b && n.c && isLocalBelowConstant(*n.b) && n.c->kind == NodeKind::IncDec &&
             n.c->a->kind == NodeKind::Local && n.c->a->list.empty() && n.c->a->name == n.b->a->name;
   }

   // Emits a conditional jump taken when the condition is `when`; answers the jump to patch.
   std::uint32_t condJump(const Node& c, bool when)
   {
      if (c.kind == NodeKind::Unary && c.op == Tok::Not)
         return condJump(*c.a, !when);
      if (c.kind == NodeKind::Binary && c.op == Tok::Lt && c.a->kind == NodeKind::Local && c.a->list.empty() &&
          c.b->kind == NodeKind::Number) {
         const std::uint32_t j = emit(when ? Op::JmpIfLocalLtNum : Op::JmpIfLocalNotLtNum);
         word(slotFor(c.a->name));
         numberWords(c.b->num);
         return j;
      }
      expr(c, true);
      return emit(when ? Op::JmpIf : Op::JmpIfNot);
   }
   void condJumpTo(const Node& c, bool when, std::uint32_t target)
   {
      if (when && c.kind == NodeKind::Binary && c.op == Tok::Lt && c.a->kind == NodeKind::Local && c.a->list.empty() &&
          c.b->kind == NodeKind::Number) {
         std::uint64_t bits;
         const double limit = c.b->num;
         std::memcpy(&bits, &limit, sizeof bits);
         emit(Op::JmpIfLocalLtNum, target);
         word(slotFor(c.a->name));
         word(std::uint32_t(bits));
         word(std::uint32_t(bits >> 32));
         return;
      }
      if (when && c.kind == NodeKind::Binary && c.op == Tok::Lt && c.a->kind == NodeKind::Local && c.a->list.empty() &&
          (c.b->kind == NodeKind::Number || (c.b->kind == NodeKind::Local && c.b->list.empty()))) {
         expr(*c.b, true);
         emit(Op::JmpIfLocalLt, target);
         word(slotFor(c.a->name));
         return;
      }
      if (when && c.kind == NodeKind::Binary && c.op == Tok::Lt) {
         expr(*c.a, true);
         expr(*c.b, true);
         emit(Op::JmpIfLt, target);
         return;
      }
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
      return anyNode(n, [local](const Node& k) {
         return k.kind == NodeKind::Local && (!k.list.empty() || intern(k.name) == local);
      });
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
      for (const Node* s : spine)
         if (hasDynamicLocal(*s->b, local))
            return false;
      const std::uint32_t slot = slotFor(target.name);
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
      if (isInt && v == std::trunc(v) && v >= -(1 << 23) && v < (1 << 23)) {
         emit(Op::PushInt, std::uint32_t(std::int32_t(v)) & 0xffffffu);
         return;
      }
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
      emit(Op::PushStr, stringIndex(var.name));
      indexText(var.list);
      emit(Op::Concat);
   }

   // Loads the value of an lvalue, leaving what the matching store needs under it
   // (nothing, [name], [obj] or [obj index]).
   enum class Target { Slot, LocalDyn, Global, GlobalDyn, Field, FieldIdx };
   Target prepareTarget(const Node& t)
   {
      switch (t.kind) {
      case NodeKind::Local:
         if (t.list.empty())
            return Target::Slot;
         dynamicName(t);
         return Target::LocalDyn;
      case NodeKind::Global:
         if (t.list.empty())
            return Target::Global;
         dynamicName(t);
         return Target::GlobalDyn;
      default:
         expr(*t.a, true);
         if (t.list.empty())
            return Target::Field;
         indexText(t.list);
         return Target::FieldIdx;
      }
   }
   void loadPrepared(const Node& t, Target k)
   {
      switch (k) {
      case Target::Slot: emit(Op::LoadLocal, slotFor(t.name)); break;
      case Target::LocalDyn: emit(Op::Dup); emit(Op::LoadLocalDyn); break;
      case Target::Global: emit(Op::LoadGlobal, nameIndex(t.name)); break;
      case Target::GlobalDyn: emit(Op::Dup); emit(Op::LoadGlobalDyn); break;
      case Target::Field: emit(Op::Dup); emit(Op::GetField, nameIndex(t.name)); break;
      case Target::FieldIdx: emit(Op::Dup2); emit(Op::GetFieldIdx, nameIndex(t.name)); break;
      }
   }
   // Stores the value on top; leaves the value when want, else nothing.
   void storePrepared(const Node& t, Target k, bool want)
   {
      switch (k) {
      case Target::Slot: emit(want ? Op::StoreLocal : Op::StoreLocalPop, slotFor(t.name)); return;
      case Target::LocalDyn: emit(Op::StoreLocalDyn); break;
      case Target::Global: emit(Op::StoreGlobal, nameIndex(t.name)); break;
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

   void args(const std::vector<NodePtr>& a, int line)
   {
      if (a.size() > kMaxCallArgs)
         fail(line, "too many arguments");
      for (const NodePtr& e : a)
         expr(*e, true);
   }

   static bool isLocalPlusConstant(const Node& n)
   {
      return (n.op == Tok::Plus || n.op == Tok::Minus) && n.a->kind == NodeKind::Local && n.a->list.empty() &&
             n.b->kind == NodeKind::Number;
   }
   // True when condJump on c compiles c's value and tests it.
   static bool testsValue(const Node& c)
   {
      return !(c.kind == NodeKind::Unary && c.op == Tok::Not) &&
             !(c.kind == NodeKind::Binary && c.op == Tok::Lt && c.a->kind == NodeKind::Local && c.a->list.empty() &&
               c.b->kind == NodeKind::Number);
   }
   // The operand of n compiled first, with nothing emitted before it, when n is a link of a
   // chain (a + b + c, a && b && c, a.f.g().h); null otherwise. Chains are compiled in a loop
   // from the innermost link out, so a long one cannot exhaust the compiler's stack.
   static const Node* chainOperand(const Node& n)
   {
      switch (n.kind) {
      case NodeKind::Binary:
         return isLocalPlusConstant(n) ? nullptr : n.a.get();
      case NodeKind::Field:
         return n.list.empty() && n.a->kind == NodeKind::Local && n.a->list.empty() ? nullptr : n.a.get();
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
      if (n.line)
         mLine = n.line;
      switch (n.kind) {
      case NodeKind::Binary:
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
      if (const Node* first = chainOperand(n)) {
         std::vector<const Node*> links; // the links between n and the chain's start; mostly none
         for (const Node* next; (next = chainOperand(*first)) != nullptr; first = next)
            links.push_back(first);
         expr(*first, true);
         for (auto it = links.rbegin(); it != links.rend(); ++it)
            chainLink(**it);
         chainLink(n);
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
         else {
            dynamicName(n);
            emit(Op::LoadLocalDyn);
         }
         break;
      case NodeKind::Global:
         if (n.list.empty())
            emit(Op::LoadGlobal, nameIndex(n.name));
         else {
            dynamicName(n);
            emit(Op::LoadGlobalDyn);
         }
         break;
      case NodeKind::Field: // `%local.field`; the other forms are chain links
         emit(Op::GetLocalField, nameIndex(n.name));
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
      if (!want)
         emit(Op::Pop);
   }

   // Leaves the new object's id (0 on failure).
   void newObject(const Node& n, bool isMember)
   {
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
      const std::uint32_t begin = emit(Op::BeginObject, (n.flag ? 1u : 0u) | (isMember ? 2u : 0u));
      word(std::uint32_t(n.list.size()));
      word(0);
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
         emit(Op::Pop);
      }
      emit(Op::EndObject);
      mImg.code[begin + 2] = here();
      mImg.code[add + 1] = here();
   }

   CodeBlock::Image& mImg;
   std::string_view mFile;
   int mLine = 0;
   std::unordered_map<Name, std::uint32_t> mNameIdx;
   std::unordered_map<std::string, std::uint32_t> mStrIdx;
   std::unordered_map<std::uint64_t, std::uint32_t> mSiteIdx;
   std::unordered_map<Name, std::uint32_t> mSlots;
   std::vector<std::uint32_t> mSlotNames;
   std::vector<Loop> mLoops;
   std::vector<Pending> mPending;
   int mTempCount = 0;
};

} // namespace

bool compileProgram(const std::vector<NodePtr>& statements, std::string_view fileName, CodeBlock::Image& out,
                    std::string& error)
{
   out = CodeBlock::Image{};
   try {
      Compiler c(out, fileName);
      c.program(statements);
   } catch (const CompileError& e) {
      error = e.msg;
      out = CodeBlock::Image{};
      return false;
   }
   return true;
}

} // namespace Script

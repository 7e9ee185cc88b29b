#pragma once
// The compiled form's instruction set. Each instruction is one 32-bit word (opcode in the low
// 8 bits, operand A in the high 24) followed by kOpInfo[op].extra more words. Jump targets are
// absolute word indices. Stack effects are listed in kOpInfo; the few that depend on an
// operand are worked out by analyzeStack.

#include <cstddef>
#include <cstdint>
#include <iterator>

namespace Script {

// Every instruction: name, extra words, operand A, fixed pops and pushes.
#define MW_SCRIPT_OPCODES(X) \
   X(Nop, 0, None, 0, 0) \
   X(PushInt, 0, Int, 0, 1)                  /* A = signed 24-bit value */ \
   X(PushFloat, 0, Float, 0, 1)              /* A = float table index */ \
   X(PushStr, 0, Str, 0, 1)                  /* A = string table index */ \
   X(PushTag, 0, Str, 0, 1)                  /* A = string table index */ \
   X(PushEmpty, 0, None, 0, 1) \
   X(Pop, 0, None, 1, 0) \
   X(Dup, 0, None, 1, 2) \
   X(Dup2, 0, None, 2, 4) \
   X(LoadLocal, 0, Slot, 0, 1)               /* A = slot */ \
   X(StoreLocal, 0, Slot, 1, 1)              /* A = slot; keeps the value */ \
   X(StoreLocalPop, 0, Slot, 1, 0)           /* A = slot */ \
   X(IncLocal, 2, Slot, 0, 0)                /* A = slot, w1 = delta (int32), w2 = 0 nothing / 1 old value / 2 new value */ \
   X(ConcatLocal, 1, Slot, 1, 0)             /* A = slot, w1 = separator byte (0 none); appends the popped value */ \
   X(AddToLocal, 0, Slot, 1, 0)              /* A = slot; adds the popped number */ \
   X(JmpIfLocalLt, 1, Target, 1, 0)          /* A = target, w1 = slot; pops b, jumps when the slot's number < b */ \
   X(LoadLocalDyn, 0, None, 1, 1)            /* [name] -> [value] */ \
   X(StoreLocalDyn, 0, None, 2, 1)           /* [name value] -> [value] */ \
   X(LoadGlobal, 0, Name, 0, 1)              /* A = name */ \
   X(StoreGlobal, 0, Name, 1, 1)             /* A = name; keeps the value */ \
   X(LoadGlobalDyn, 0, None, 1, 1)           /* [name] -> [value] */ \
   X(StoreGlobalDyn, 0, None, 2, 1)          /* [name value] -> [value] */ \
   X(Add, 0, None, 2, 1) \
   X(Sub, 0, None, 2, 1) \
   X(Mul, 0, None, 2, 1) \
   X(Div, 0, None, 2, 1) \
   X(Mod, 0, None, 2, 1) \
   X(BitAnd, 0, None, 2, 1) \
   X(BitOr, 0, None, 2, 1) \
   X(BitXor, 0, None, 2, 1) \
   X(Shl, 0, None, 2, 1) \
   X(Shr, 0, None, 2, 1) \
   X(Lt, 0, None, 2, 1) \
   X(Le, 0, None, 2, 1) \
   X(Gt, 0, None, 2, 1) \
   X(Ge, 0, None, 2, 1) \
   X(Eq, 0, None, 2, 1) \
   X(Ne, 0, None, 2, 1) \
   X(StrEq, 0, None, 2, 1) \
   X(StrNe, 0, None, 2, 1) \
   X(Concat, 0, None, 2, 1) \
   X(ConcatSpc, 0, None, 2, 1) \
   X(ConcatTab, 0, None, 2, 1) \
   X(ConcatNl, 0, None, 2, 1) \
   X(Neg, 0, None, 1, 1) \
   X(Not, 0, None, 1, 1) \
   X(BitNot, 0, None, 1, 1) \
   X(Jmp, 0, Target, 0, 0)                   /* A = target */ \
   X(JmpIf, 0, Target, 1, 0)                 /* A = target; pops */ \
   X(JmpIfNot, 0, Target, 1, 0)              /* A = target; pops */ \
   X(JmpIfLt, 0, Target, 2, 0)               /* A = target; [a b] popped, jumps when a < b (numbers) */ \
   X(CallFunc, 1, Site, 0, 1)                /* A = call site, w1 = argc; [args] -> [result] */ \
   X(CallMethod, 1, Site, 1, 1)              /* A = call site, w1 = argc; [object args] -> [result] */ \
   X(CallParent, 1, Site, 0, 1)              /* A = call site, w1 = argc */ \
   X(GetField, 0, Name, 1, 1)                /* A = name; [obj] -> [value] */ \
   X(GetFieldIdx, 0, Name, 2, 1)             /* A = name; [obj index] -> [value] */ \
   X(SetField, 0, Name, 2, 1)                /* A = name; [obj value] -> [value] */ \
   X(SetFieldIdx, 0, Name, 3, 1)             /* A = name; [obj index value] -> [value] */ \
   X(JoinIndex, 0, Small, 0, 1)              /* A = count; joins that many values with "_" */ \
   X(Return, 0, None, 1, 0)                  /* [value] */ \
   X(ReturnEmpty, 0, None, 0, 0) \
   X(DefineFunction, 0, Function, 0, 0)      /* A = function table index */ \
   X(BeginObject, 2, Small, 3, 0)            /* A = flags (1 datablock, 2 member of the enclosing block), w1 = argc, w2 = fail target; [class name copy args] -> [] */ \
   X(SetPendingField, 0, Name, 1, 0)         /* A = name; [value] -> [] */ \
   X(SetPendingFieldIdx, 0, Name, 2, 0)      /* A = name; [index value] -> [] */ \
   X(AddObject, 1, None, 0, 0)               /* w1 = fail target */ \
   X(EndObject, 0, None, 0, 1)               /* [] -> [id] */ \
   X(AddLocalToLocal, 1, Slot, 0, 0)         /* A = slot, w1 = source slot; slot += source (numbers) */ \
   X(JmpIfLocalLtNum, 3, Target, 0, 0)       /* A = target, w1 = slot, w2 w3 = the low and high words of a double; jumps when the slot's number < that constant */ \
   X(JmpIfLocalNotLtNum, 3, Target, 0, 0)    /* as JmpIfLocalLtNum, but jumps when the slot's number is not < the constant */ \
   X(LoadLocalAddNum, 2, Slot, 0, 1)         /* A = slot, w1 w2 = the low and high words of a double; [] -> [slot's number + it] */ \
   X(GetLocalField, 1, Name, 0, 1)           /* A = name, w1 = slot holding the object; [] -> [value] */ \
   X(SetFieldPop, 0, Name, 2, 0)             /* A = name; [obj value] -> [] */ \
   X(StepLocalJmpIfLtNum, 4, Target, 0, 0)   /* A = target, w1 = slot, w2 = delta (int32), w3 w4 = a double; adds delta to the slot, jumps while it is < that constant */ \
   X(SetLocalFieldPop, 1, Name, 1, 0)        /* A = name, w1 = slot holding the object; [value] -> [] */ \
   X(AddNum, 2, None, 1, 1)                  /* w1 w2 = the low and high words of a double; [x] -> [x + it] */ \
   X(LoadGlobalIdx, 0, Name, 1, 1)           /* A = base name; [index] -> [value of the global named base + the index's text] */ \
   X(StoreGlobalIdx, 0, Name, 2, 1)          /* A = base name; [index value] -> [value] */

// Register instructions: operands are locals (L, a slot word) or number constants (K, two
// words holding a double, low word first), read in the order of the name's letters.
//   <op>LL/LK/KL       A = destination slot; dst = a op b (numbers; comparisons give 0 or 1)
//   JmpIf<cmp>LL/LK    A = target; jumps when a cmp b
//   JmpNot<cmp>LL/LK   A = target; jumps when not (a cmp b)
//   Step<cmp>LK/LL/S   A = target; w1 = slot, w2 w3 = the step (a double); adds the step to the
//                      slot, jumps back while slot cmp bound (K, L, or S: popped from the stack)
//   SwitchTable        A = no-match target, w1 = the lowest case (int32), w2 = n, then n
//                      targets; pops a value and jumps by its number
#define MW_REG_ARITH(X, name) \
   X(name##LL, 2, Slot, 0, 0, 0x3, Plain) \
   X(name##LK, 3, Slot, 0, 0, 0x1, Plain) \
   X(name##KL, 3, Slot, 0, 0, 0x4, Plain)
#define MW_REG_CMPJUMP(X, name) \
   X(JmpIf##name##LL, 2, Target, 0, 0, 0x3, CondJump) \
   X(JmpIf##name##LK, 3, Target, 0, 0, 0x1, CondJump) \
   X(JmpNot##name##LL, 2, Target, 0, 0, 0x3, CondJump) \
   X(JmpNot##name##LK, 3, Target, 0, 0, 0x1, CondJump)
#define MW_REG_STEP(X, name) \
   X(Step##name##LK, 5, Target, 0, 0, 0x1, CondJump) \
   X(Step##name##LL, 4, Target, 0, 0, 0x9, CondJump) \
   X(Step##name##S, 3, Target, 1, 0, 0x1, CondJump)
#define MW_SCRIPT_REG_OPCODES(X) \
   MW_REG_ARITH(X, Add) MW_REG_ARITH(X, Sub) MW_REG_ARITH(X, Mul) MW_REG_ARITH(X, Div) MW_REG_ARITH(X, Mod) \
   MW_REG_ARITH(X, BitAnd) MW_REG_ARITH(X, BitOr) MW_REG_ARITH(X, BitXor) MW_REG_ARITH(X, Shl) MW_REG_ARITH(X, Shr) \
   MW_REG_ARITH(X, Lt) MW_REG_ARITH(X, Le) MW_REG_ARITH(X, Gt) MW_REG_ARITH(X, Ge) MW_REG_ARITH(X, Eq) MW_REG_ARITH(X, Ne) \
   MW_REG_CMPJUMP(X, Lt) MW_REG_CMPJUMP(X, Le) MW_REG_CMPJUMP(X, Gt) MW_REG_CMPJUMP(X, Ge) MW_REG_CMPJUMP(X, Eq) \
   MW_REG_CMPJUMP(X, Ne) \
   MW_REG_STEP(X, Lt) MW_REG_STEP(X, Le) MW_REG_STEP(X, Gt) MW_REG_STEP(X, Ge) \
   X(SwitchTable, 2, Target, 1, 0, 0x0, Table)

// Instructions added after the register ones, so that no earlier number moves.
#define MW_SCRIPT_LATER_OPCODES(X) \
   X(LoadLocalIdx, 0, Name, 1, 1)            /* A = base name; [index] -> [value of the local named base + the index's text] */ \
   X(StoreLocalIdx, 0, Name, 2, 1)           /* A = base name; [index value] -> [value] */ \
   X(LoadLocalIdx2, 0, Name, 2, 1)           /* A = base name; [i j] -> [value of the local named base + i's text + "_" + j's text] */ \
   X(StoreLocalIdx2, 0, Name, 3, 1)          /* A = base name; [i j value] -> [value] */ \
   X(GetLocalFieldIdx, 1, Name, 1, 1)        /* A = name, w1 = slot holding the object; [index] -> [value] */ \
   X(SetLocalFieldIdxPop, 1, Name, 2, 0)     /* A = name, w1 = slot holding the object; [index value] -> [] */

enum class Op : std::uint8_t {
#define MW_OP_ENUM(name, extra, a, pops, pushes) name,
   MW_SCRIPT_OPCODES(MW_OP_ENUM)
#undef MW_OP_ENUM
#define MW_REG_OP_ENUM(name, extra, a, pops, pushes, slots, kind) name,
   MW_SCRIPT_REG_OPCODES(MW_REG_OP_ENUM)
#undef MW_REG_OP_ENUM
#define MW_OP_ENUM(name, extra, a, pops, pushes) name,
   MW_SCRIPT_LATER_OPCODES(MW_OP_ENUM)
#undef MW_OP_ENUM
   Count
};
static_assert(std::size_t(Op::Count) <= 256);

enum class Operand : std::uint8_t { None, Int, Float, Str, Slot, Name, Target, Site, Function, Small };

// How an instruction may leave its place, beyond falling through (the register ones; the
// others are told by name).
enum class OpKind : std::uint8_t { Plain, CondJump, Table };

struct OpInfo {
   const char* name;
   std::uint8_t extra; // words after the first
   Operand a;
   std::int8_t pops, pushes; // fixed part of the stack effect
   std::uint8_t slotWords;   // bit i: extra word i + 1 is a local slot
   OpKind kind;
};

inline constexpr OpInfo kOpInfo[] = {
#define MW_OP_INFO(name, extra, a, pops, pushes) {#name, extra, Operand::a, pops, pushes, 0, OpKind::Plain},
   MW_SCRIPT_OPCODES(MW_OP_INFO)
#undef MW_OP_INFO
#define MW_REG_OP_INFO(name, extra, a, pops, pushes, slots, kind) \
   {#name, extra, Operand::a, pops, pushes, slots, OpKind::kind},
   MW_SCRIPT_REG_OPCODES(MW_REG_OP_INFO)
#undef MW_REG_OP_INFO
#define MW_OP_INFO(name, extra, a, pops, pushes) {#name, extra, Operand::a, pops, pushes, 0, OpKind::Plain},
   MW_SCRIPT_LATER_OPCODES(MW_OP_INFO)
#undef MW_OP_INFO
};
static_assert(std::size(kOpInfo) == std::size_t(Op::Count));

constexpr std::uint32_t kNoName = 0xffffffu;
constexpr int kMaxCallArgs = 255;

// Words of the instruction at code[0] (the switch table's are counted from its own words).
inline std::uint32_t instructionLength(const std::uint32_t* code, std::size_t wordsLeft)
{
   const Op op = Op(code[0] & 0xff);
   if (op == Op::SwitchTable && wordsLeft >= 3)
      return 3 + code[2];
   return 1 + kOpInfo[std::size_t(op) < std::size_t(Op::Count) ? std::size_t(op) : 0].extra;
}

inline std::uint32_t makeWord(Op op, std::uint32_t a = 0) { return std::uint32_t(op) | (a << 8); }
inline Op wordOp(std::uint32_t w) { return Op(w & 0xff); }
inline std::uint32_t wordA(std::uint32_t w) { return w >> 8; }
inline std::int32_t wordSignedA(std::uint32_t w) { return std::int32_t(w) >> 8; }

} // namespace Script

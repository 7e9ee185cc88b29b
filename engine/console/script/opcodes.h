#pragma once
// The compiled form's instruction set. Each instruction is one 32-bit word (opcode in the low
// 8 bits, operand A in the high 24) followed by kOpInfo[op].extra more words. Jump targets are
// absolute word indices. Stack effects are listed in kOpInfo; the few that depend on an
// operand are worked out by analyzeStack.

#include <cstdint>
#include <iterator>

namespace Script {

enum class Op : std::uint8_t {
   Nop,
   PushInt,    // A = signed 24-bit value
   PushFloat,  // A = float table index
   PushStr,    // A = string table index
   PushTag,    // A = string table index
   PushEmpty,
   Pop,
   Dup,
   Dup2,
   LoadLocal,      // A = slot
   StoreLocal,     // A = slot; keeps the value
   StoreLocalPop,  // A = slot
   IncLocal,       // A = slot, w1 = delta (int32), w2 = 0 nothing / 1 old value / 2 new value
   ConcatLocal,    // A = slot, w1 = separator byte (0 none); appends the popped value
   AddToLocal,     // A = slot; adds the popped number
   JmpIfLocalLt,   // A = target, w1 = slot; pops b, jumps when the slot's number < b
   LoadLocalDyn,   // [name] -> [value]
   StoreLocalDyn,  // [name value] -> [value]
   LoadGlobal,     // A = name
   StoreGlobal,    // A = name; keeps the value
   LoadGlobalDyn,  // [name] -> [value]
   StoreGlobalDyn, // [name value] -> [value]
   Add, Sub, Mul, Div, Mod,
   BitAnd, BitOr, BitXor, Shl, Shr,
   Lt, Le, Gt, Ge, Eq, Ne, StrEq, StrNe,
   Concat, ConcatSpc, ConcatTab, ConcatNl,
   Neg, Not, BitNot,
   Jmp,        // A = target
   JmpIf,      // A = target; pops
   JmpIfNot,   // A = target; pops
   JmpIfLt,    // A = target; [a b] popped, jumps when a < b (numbers)
   CallFunc,   // A = call site, w1 = argc; [args] -> [result]
   CallMethod, // A = call site, w1 = argc; [object args] -> [result]
   CallParent, // A = call site, w1 = argc
   GetField,     // A = name; [obj] -> [value]
   GetFieldIdx,  // A = name; [obj index] -> [value]
   SetField,     // A = name; [obj value] -> [value]
   SetFieldIdx,  // A = name; [obj index value] -> [value]
   JoinIndex,    // A = count; joins that many values with "_"
   Return,       // [value]
   ReturnEmpty,
   DefineFunction, // A = function table index
   BeginObject,    // A = flags (1 datablock, 2 member of the enclosing block), w1 = argc, w2 = fail target
                   // [class name copy args] -> []
   SetPendingField,    // A = name; [value] -> []
   SetPendingFieldIdx, // A = name; [index value] -> []
   AddObject,          // w1 = fail target
   EndObject,          // [] -> [id]
   AddLocalToLocal,    // A = slot, w1 = source slot; slot += source (numbers)
   JmpIfLocalLtNum,    // A = target, w1 = slot, w2 w3 = the low and high words of a double;
                       // jumps when the slot's number < that constant
   JmpIfLocalNotLtNum, // as JmpIfLocalLtNum, but jumps when the slot's number is not < the constant
   LoadLocalAddNum,    // A = slot, w1 w2 = the low and high words of a double; [] -> [slot's number + it]
   GetLocalField,      // A = name, w1 = slot holding the object; [] -> [value]
   SetFieldPop,        // A = name; [obj value] -> []
   Count
};

enum class Operand : std::uint8_t { None, Int, Float, Str, Slot, Name, Target, Site, Function, Small };

struct OpInfo {
   const char* name;
   std::uint8_t extra; // words after the first
   Operand a;
   std::int8_t pops, pushes; // fixed part of the stack effect
};

inline constexpr OpInfo kOpInfo[] = {
   {"Nop", 0, Operand::None, 0, 0},
   {"PushInt", 0, Operand::Int, 0, 1},
   {"PushFloat", 0, Operand::Float, 0, 1},
   {"PushStr", 0, Operand::Str, 0, 1},
   {"PushTag", 0, Operand::Str, 0, 1},
   {"PushEmpty", 0, Operand::None, 0, 1},
   {"Pop", 0, Operand::None, 1, 0},
   {"Dup", 0, Operand::None, 1, 2},
   {"Dup2", 0, Operand::None, 2, 4},
   {"LoadLocal", 0, Operand::Slot, 0, 1},
   {"StoreLocal", 0, Operand::Slot, 1, 1},
   {"StoreLocalPop", 0, Operand::Slot, 1, 0},
   {"IncLocal", 2, Operand::Slot, 0, 0},
   {"ConcatLocal", 1, Operand::Slot, 1, 0},
   {"AddToLocal", 0, Operand::Slot, 1, 0},
   {"JmpIfLocalLt", 1, Operand::Target, 1, 0},
   {"LoadLocalDyn", 0, Operand::None, 1, 1},
   {"StoreLocalDyn", 0, Operand::None, 2, 1},
   {"LoadGlobal", 0, Operand::Name, 0, 1},
   {"StoreGlobal", 0, Operand::Name, 1, 1},
   {"LoadGlobalDyn", 0, Operand::None, 1, 1},
   {"StoreGlobalDyn", 0, Operand::None, 2, 1},
   {"Add", 0, Operand::None, 2, 1},
   {"Sub", 0, Operand::None, 2, 1},
   {"Mul", 0, Operand::None, 2, 1},
   {"Div", 0, Operand::None, 2, 1},
   {"Mod", 0, Operand::None, 2, 1},
   {"BitAnd", 0, Operand::None, 2, 1},
   {"BitOr", 0, Operand::None, 2, 1},
   {"BitXor", 0, Operand::None, 2, 1},
   {"Shl", 0, Operand::None, 2, 1},
   {"Shr", 0, Operand::None, 2, 1},
   {"Lt", 0, Operand::None, 2, 1},
   {"Le", 0, Operand::None, 2, 1},
   {"Gt", 0, Operand::None, 2, 1},
   {"Ge", 0, Operand::None, 2, 1},
   {"Eq", 0, Operand::None, 2, 1},
   {"Ne", 0, Operand::None, 2, 1},
   {"StrEq", 0, Operand::None, 2, 1},
   {"StrNe", 0, Operand::None, 2, 1},
   {"Concat", 0, Operand::None, 2, 1},
   {"ConcatSpc", 0, Operand::None, 2, 1},
   {"ConcatTab", 0, Operand::None, 2, 1},
   {"ConcatNl", 0, Operand::None, 2, 1},
   {"Neg", 0, Operand::None, 1, 1},
   {"Not", 0, Operand::None, 1, 1},
   {"BitNot", 0, Operand::None, 1, 1},
   {"Jmp", 0, Operand::Target, 0, 0},
   {"JmpIf", 0, Operand::Target, 1, 0},
   {"JmpIfNot", 0, Operand::Target, 1, 0},
   {"JmpIfLt", 0, Operand::Target, 2, 0},
   {"CallFunc", 1, Operand::Site, 0, 1},
   {"CallMethod", 1, Operand::Site, 1, 1},
   {"CallParent", 1, Operand::Site, 0, 1},
   {"GetField", 0, Operand::Name, 1, 1},
   {"GetFieldIdx", 0, Operand::Name, 2, 1},
   {"SetField", 0, Operand::Name, 2, 1},
   {"SetFieldIdx", 0, Operand::Name, 3, 1},
   {"JoinIndex", 0, Operand::Small, 0, 1},
   {"Return", 0, Operand::None, 1, 0},
   {"ReturnEmpty", 0, Operand::None, 0, 0},
   {"DefineFunction", 0, Operand::Function, 0, 0},
   {"BeginObject", 2, Operand::Small, 3, 0},
   {"SetPendingField", 0, Operand::Name, 1, 0},
   {"SetPendingFieldIdx", 0, Operand::Name, 2, 0},
   {"AddObject", 1, Operand::None, 0, 0},
   {"EndObject", 0, Operand::None, 0, 1},
   {"AddLocalToLocal", 1, Operand::Slot, 0, 0},
   {"JmpIfLocalLtNum", 3, Operand::Target, 0, 0},
   {"JmpIfLocalNotLtNum", 3, Operand::Target, 0, 0},
   {"LoadLocalAddNum", 2, Operand::Slot, 0, 1},
   {"GetLocalField", 1, Operand::Name, 0, 1},
   {"SetFieldPop", 0, Operand::Name, 2, 0},
};
static_assert(std::size(kOpInfo) == std::size_t(Op::Count));

constexpr std::uint32_t kNoName = 0xffffffu;
constexpr int kMaxCallArgs = 255;

inline std::uint32_t makeWord(Op op, std::uint32_t a = 0) { return std::uint32_t(op) | (a << 8); }
inline Op wordOp(std::uint32_t w) { return Op(w & 0xff); }
inline std::uint32_t wordA(std::uint32_t w) { return w >> 8; }
inline std::int32_t wordSignedA(std::uint32_t w) { return std::int32_t(w) >> 8; }

} // namespace Script

// The ActionScript 1 and 2 engine: a stack machine over DoAction and button action blocks.

#include "console/console.h"
#include "swf/swfPlayer.h"

#include <cmath>
#include <cstring>

namespace gameswf {

namespace kit_internal {
// Declared by hand instead of through a header, so these signatures must stay the same as the
// definitions; a change on one side alone shows up only when linking.
void call_fscommand(movie_interface* movie, const char* command, const char* args);
void call_hide_mouse();
void call_show_mouse();
void log_message(bool error, const char* message);
} // namespace kit_internal

namespace {

// Gives names to actions run_block has no case for; its default branch puts the name in the
// warning. Once an action gets a case there, its entry here is no longer reached.
const char* action_name(int code)
{
   switch (code) {
   case 0x8E: return "DefineFunction2";
   case 0x94: return "With";
   case 0x8B: return "SetTarget";
   case 0x20: return "SetTarget2";
   case 0x22: return "GetProperty";
   case 0x23: return "SetProperty";
   case 0x24: return "CloneSprite";
   case 0x25: return "RemoveSprite";
   case 0x40: return "NewObject";
   case 0x42: return "InitArray";
   case 0x43: return "InitObject";
   case 0x53: return "NewMethod";
   case 0x55: return "Enumerate";
   case 0x8F: return "Try";
   case 0x2A: return "Throw";
   default: return "unknown";
   }
}

// Treats dots, slashes and colons as the same separator and drops empty pieces, so "/a/b:x" gives
// a, b, x. A text made only of separators gives an empty list, which both path methods check for
// before they take the first or last piece.
std::vector<std::string> split_path(const std::string& path)
{
   std::vector<std::string> parts;
   std::string cur;
   for (char c : path) {
      if (c == '.' || c == '/' || c == ':') {
         if (!cur.empty())
            parts.push_back(cur);
         cur.clear();
      } else {
         cur += c;
      }
   }
   // The last piece has no separator behind it to store it, so it is added here.
   if (!cur.empty())
      parts.push_back(cur);
   return parts;
}

} // namespace

// A null clip becomes an undefined value, not an object. Paths rely on this: get_member answers
// undefined for such an owner, so a chain through a missing parent ends quietly.
as_value movie_root::clip_value(sprite_instance* clip) const
{
   if (!clip)
      return {};
   return as_value::from_object(clip->object());
}

namespace {

// A member of an object or clip: variables first, then child clips and clip properties.
as_value get_member(movie_root& root, const as_value& owner, const std::string& name)
{
   if (owner.type != as_value::OBJECT || !owner.object)
      return {};
   as_object& o = *owner.object;
   // Script variables come first, so a variable called "_name" or one named like a child clip
   // hides the clip's own entry. The lookup uses find because operator[] would create the variable
   // just by reading it.
   const auto it = o.members.find(name);
   if (it != o.members.end())
      return it->second;
   if (sprite_instance* clip = o.clip) {
      if (sprite_instance* child = clip->find_child(name))
         return root.clip_value(child);
      // Scripts count frames from 1 while current_frame() counts from 0, so the first frame reads
      // as 1.
      if (name == "_currentframe")
         return as_value::from_number(clip->current_frame() + 1);
      // Both names report the full frame count, so a preloader waiting for the loaded frames to
      // reach the total goes on at once.
      if (name == "_totalframes" || name == "_framesloaded")
         return as_value::from_number(clip->frame_count());
      if (name == "_name")
         return as_value::from_string(clip->name());
      if (name == "_parent")
         return root.clip_value(clip->parent());
   }
   return {};
}

} // namespace

// Resolves the first piece on its own, trying locals, then the reserved names, then the target
// clip, and walks the remaining pieces with get_member. For "_root.a" the head gives the root clip
// and i becomes 1, so the loop reads only "a". A path with no pieces gives undefined.
as_value movie_root::get_path_value(sprite_instance* target, const std::string& path,
                                    std::map<std::string, as_value>* locals)
{
   const std::vector<std::string> parts = split_path(path);
   if (parts.empty())
      return {};
   as_value cur;
   std::size_t i = 0;
   const std::string& head = parts[0];
   if (locals && parts.size() >= 1) {
      const auto it = locals->find(head);
      if (it != locals->end()) {
         cur = it->second;
         i = 1;
      }
   }
   // i still at 0 means no local matched; each branch that uses up the head sets it to 1.
   if (i == 0) {
      if (head == "_root" || head == "_level0") {
         cur = clip_value(m_root.get());
         i = 1;
      } else if (head == "this") {
         cur = clip_value(target);
         i = 1;
      } else if (head == "_parent" && target) {
         cur = clip_value(target->parent());
         i = 1;
      } else if (head == "Mouse" && target && !target->object()->members.count("Mouse")) {
         // The built-in Mouse object is only a fallback: a variable "Mouse" on the target clip
         // wins, because the condition then fails and the head is read as an ordinary member.
         cur = as_value::from_object(m_mouse);
         i = 1;
      } else {
         // i stays 0 here on purpose: cur is the clip the search starts from, and the loop below
         // still has to look up the head in it.
         cur = clip_value(target);
      }
   }
   for (; i < parts.size(); ++i)
      cur = get_member(*this, cur, parts[i]);
   return cur;
}

// Splits off the last piece as the name to write and reads the rest as the owner's path. "a.b.x"
// reads "a.b" through get_path_value, then sets x on the result. Missing owners are not created;
// the write is dropped.
void movie_root::set_path_value(sprite_instance* target, const std::string& path, const as_value& v,
                                std::map<std::string, as_value>* locals)
{
   std::vector<std::string> parts = split_path(path);
   if (parts.empty())
      return;
   const std::string last = parts.back();
   parts.pop_back();
   if (parts.empty()) {
      // A plain name changes a local only if that local already exists. Otherwise it lands on the
      // clip, so a variable set inside a function without being declared there outlives the call.
      if (locals && locals->count(last)) {
         (*locals)[last] = v;
         return;
      }
      if (target)
         target->object()->members[last] = v;
      return;
   }
   // The pieces are joined again with dots whatever the separators were, so the owner of "/a/b:x"
   // is read as "a.b".
   std::string ownerPath;
   for (const std::string& p : parts)
      ownerPath += (ownerPath.empty() ? "" : ".") + p;
   const as_value owner = get_path_value(target, ownerPath, locals);
   // Objects of another builtin kind take no members from scripts; SetMember in run_block keeps
   // the same rule.
   if (owner.type == as_value::OBJECT && owner.object && owner.object->builtin == as_object::PLAIN)
      owner.object->members[last] = v;
}

// Runs a script function as a nested run_block with fresh locals, and returns what that block
// returns. Anything that is not a function with code gives undefined, so callers can push the
// result unchecked.
as_value movie_root::call_function(const as_value& fn, const std::vector<as_value>& args, sprite_instance* target,
                                   int depth)
{
   if (fn.type != as_value::FUNCTION || !fn.function || !fn.function->code)
      return {};
   // Each script call nests native calls of run_block, so endless recursion could use up the
   // native stack long before the action budget ends it. This limit stops it first.
   if (depth >= max_call_depth) {
      m_def->warn_once("call depth", "calls nest deeper than " + std::to_string(max_call_depth) + "; the call is skipped");
      return {};
   }
   const as_function& f = *fn.function;
   // The function runs on the clip it was defined on while that clip still exists, and on the
   // caller's clip otherwise. Holding home as a local keeps the clip's script object alive for the
   // whole call.
   auto home = f.target.lock();
   sprite_instance* where = home && home->clip ? home->clip : target;
   std::map<std::string, as_value> locals;
   // Missing arguments become undefined and surplus ones are dropped: a function of (a, b) called
   // with one value gets that value in a and undefined in b.
   for (std::size_t i = 0; i < f.params.size(); ++i)
      locals[f.params[i]] = i < args.size() ? args[i] : as_value();
   locals["arguments"] = as_value();
   return run_block(where, f.code, f.start, f.length, &locals, f.pool, depth + 1);
}

// Interprets length bytes of code from start and returns the value of a Return action, or
// undefined when the block ends in another way. Stack, registers and pool belong to this one run,
// while the action budget is shared with nested calls. locals is null outside functions, and
// declared variables then go to the target clip.
as_value movie_root::run_block(sprite_instance* target, const std::shared_ptr<const std::vector<std::uint8_t>>& code,
                               std::size_t start, std::size_t length, std::map<std::string, as_value>* locals,
                               std::vector<std::string> pool, int depth)
{
   // Written as a subtraction because start + length could wrap around and pass; the first test
   // makes sure the subtraction itself cannot go below zero.
   if (!code || start > code->size() || length > code->size() - start)
      return {};
   const std::uint8_t* base = code->data() + start;
   const int ver = version();
   std::vector<as_value> stack;
   as_value registers[4];
   // Popping an empty stack gives undefined instead of failing, so a block with too few values
   // keeps running and the cases below need no depth checks of their own.
   auto pop = [&]() {
      if (stack.empty())
         return as_value();
      as_value v = std::move(stack.back());
      stack.pop_back();
      return v;
   };
   // A text of 5000 bytes costs 4 extra actions and one below 1024 bytes costs none. The charge
   // may take the budget below zero; the loop head notices at the next action.
   auto push = [&](as_value v) {
      // Long texts cost their copies: one action per KB, so a script moving megabytes
      // meets the budget as soon as one looping quickly does.
      if (v.type == as_value::STRING)
         m_budget -= int(v.text.size() >> 10);
      // On a full stack the value is silently dropped, so code after a push must not assume the
      // stack has grown.
      if (stack.size() < max_stack)
         stack.push_back(std::move(v));
   };
   auto num = [&](const as_value& v) { return v.to_number(ver); };
   // Texts that would pass the limit keep their left part.
   auto concat = [&](const std::string& a, const std::string& b) {
      if (a.size() + b.size() <= limits::max_text_bytes)
         return a + b;
      m_def->warn_once("long text", "a text grew past " + std::to_string(limits::max_text_bytes) + " bytes; cut");
      std::string r = a.substr(0, limits::max_text_bytes);
      // r holds at most the limit, so the remaining room cannot wrap below zero. If a is 3 bytes
      // short of the limit and b has 10 bytes, the result is all of a and the first 3 bytes of b.
      r += b.substr(0, limits::max_text_bytes - r.size());
      return r;
   };
   auto clip_of = [&]() -> sprite_instance* { return target; };
   // The value on top of the stack becomes args[0], so the script has to push its last argument
   // first. The count comes from the script and is cut to the stack's size, which keeps a huge
   // number from filling the list with undefined values.
   auto pop_args = [&](std::size_t count) {
      std::vector<as_value> args;
      count = std::min<std::size_t>(count, stack.size());
      for (std::size_t i = 0; i < count; ++i)
         args.push_back(pop());
      return args;
   };

   std::size_t pc = 0;
   // pc counts from the start of the block and never passes length: payloads, function bodies and
   // jump targets are checked before it moves. The unsigned length - pc tests below depend on
   // that.
   while (pc < length) {
      // The budget is a member, so loops and nested calls all draw on the same amount. Once it is
      // spent, the calling blocks stop at their next action as well, and the flag keeps the
      // warning to one line.
      if (--m_budget < 0) {
         if (!m_budget_warned) {
            m_budget_warned = true;
            Con::printWarning("SWF: %s: more than %d actions in one advance; the rest are skipped",
                              m_def->name().c_str(), action_budget);
         }
         return {};
      }
      // An earlier action may have taken the target clip away, which shows as a script object
      // without a clip. The test comes before each action because a frame change or a call can
      // cause this in the middle of a block.
      if (target && !target->object()->clip)
         return {};
      const std::uint8_t op = base[pc++];
      std::size_t len = 0;
      const std::uint8_t* d = nullptr;
      // Codes with the top bit set carry a 16-bit little-endian payload length and then the
      // payload; for the others d stays null and len 0. pc moves past the payload before the
      // action runs, so jumps and function bodies count from the next action.
      if (op & 0x80) {
         if (length - pc < 2)
            return {};
         len = std::size_t(base[pc]) | (std::size_t(base[pc + 1]) << 8);
         pc += 2;
         if (len > length - pc)
            return {};
         d = base + pc;
         pc += len;
      }
      // A payload too short for the value reads as 0 instead of running into the next action.
      auto u16at = [&](std::size_t i) { return i + 1 < len ? int(d[i]) | (int(d[i + 1]) << 8) : 0; };
      // Reads up to the zero byte or the end of the payload and steps i past the terminator.
      // Without a terminator i ends at len + 1, so callers must test i < len before they read or
      // subtract again.
      auto cstr_at = [&](std::size_t& i) {
         std::string s;
         while (i < len && d[i])
            s += char(d[i++]);
         ++i;
         return s;
      };
      switch (op) {
      case 0x00:
         return {};
      case 0x04: // NextFrame
         if (sprite_instance* c = clip_of())
            c->goto_frame(c->current_frame() + 1, false);
         break;
      case 0x05: // PrevFrame
         if (sprite_instance* c = clip_of())
            c->goto_frame(c->current_frame() - 1, false);
         break;
      case 0x06: // Play
         if (target)
            target->set_state(PLAY);
         break;
      case 0x07: // Stop
         if (target)
            target->set_state(STOP);
         break;
      case 0x08: // ToggleQuality
         break;
      case 0x09: // StopSounds
         if (sound_handler* sh = get_sound_handler())
            sh->stop_all_sounds();
         break;
      case 0x81: // GotoFrame
         // The stored frame number already counts from 0, so nothing is subtracted here, unlike
         // the script-supplied numbers in GotoFrame2.
         if (target)
            target->goto_frame(u16at(0), false);
         break;
      case 0x8C: { // GoToLabel
         std::size_t i = 0;
         const std::string label = cstr_at(i);
         if (target) {
            const auto it = target->frames().labels.find(label);
            if (it != target->frames().labels.end())
               target->goto_frame(it->second, false);
         }
         break;
      }
      case 0x9F: { // GotoFrame2
         // Flag bit 0 chooses play or stop, and bit 1 says that a bias follows in the next two
         // bytes. The frame comes from the stack, either as a label or as a number counted from 1:
         // number 5 with bias 10 gives index 5 - 1 + 10 = 14.
         const int flags = len > 0 ? d[0] : 0;
         int bias = (flags & 2) ? u16at(1) : 0;
         const as_value frame = pop();
         if (!target)
            break;
         // A negative index means no frame was found; then neither the position nor the play state
         // changes.
         int to = -1;
         if (frame.type == as_value::STRING) {
            const auto it = target->frames().labels.find(frame.text);
            double n = 0;
            if (it != target->frames().labels.end())
               to = it->second;
            else if (flashStringToNumber(frame.text.c_str(), n) && std::isfinite(n))
               to = int(n) - 1 + bias;
         } else {
            const double n = num(frame);
            if (std::isfinite(n) && std::fabs(n) < 1e9)
               to = int(n) - 1 + bias;
         }
         if (to >= 0) {
            target->goto_frame(to, false);
            target->set_state((flags & 1) ? PLAY : STOP);
         }
         break;
      }
      case 0x83: { // GetURL
         std::size_t i = 0;
         const std::string url = cstr_at(i);
         const std::string window = cstr_at(i);
         // Only addresses with this 10-character prefix do anything, and other URLs are ignored.
         // The text after the prefix is the command and the window field carries its arguments.
         if (url.compare(0, 10, "FSCommand:") == 0)
            kit_internal::call_fscommand(this, url.c_str() + 10, window.c_str());
         break;
      }
      case 0x9A: { // GetURL2
         const std::string window = pop().to_string(ver);
         const std::string url = pop().to_string(ver);
         if (url.compare(0, 10, "FSCommand:") == 0)
            kit_internal::call_fscommand(this, url.c_str() + 10, window.c_str());
         break;
      }
      case 0x96: { // Push
         // One Push can carry several values packed one after another, each a type byte followed
         // by its data. A value cut short by the end of the payload ends the whole block.
         std::size_t i = 0;
         while (i < len) {
            const int type = d[i++];
            as_value v;
            switch (type) {
            case 0:
               v = as_value::from_string(cstr_at(i));
               break;
            case 1: {
               if (len - i < 4)
                  return {};
               float f;
               // The bytes are put together by shifts, so neither alignment nor the host's byte
               // order matters. 00 00 80 3F gives 0x3F800000, which is 1.0.
               std::uint32_t u = std::uint32_t(d[i]) | (std::uint32_t(d[i + 1]) << 8) | (std::uint32_t(d[i + 2]) << 16) |
                                 (std::uint32_t(d[i + 3]) << 24);
               std::memcpy(&f, &u, 4);
               v = as_value::from_number(f);
               i += 4;
               break;
            }
            case 2:
               v = as_value::null_value();
               break;
            case 3:
               break;
            case 4:
               if (i >= len)
                  return {};
               v = d[i] < 4 ? registers[d[i]] : as_value();
               ++i;
               break;
            case 5:
               if (i >= len)
                  return {};
               v = as_value::from_bool(d[i++] != 0);
               break;
            case 6: {
               if (len - i < 8)
                  return {};
               // A double is stored with its high half first, though each half is little-endian.
               // 1.0 is therefore 00 00 F0 3F 00 00 00 00, and reading all eight bytes as one
               // little-endian number would give the wrong value.
               std::uint64_t hi = std::uint32_t(d[i]) | (std::uint32_t(d[i + 1]) << 8) | (std::uint32_t(d[i + 2]) << 16) |
                                  (std::uint32_t(d[i + 3]) << 24);
               std::uint64_t lo = std::uint32_t(d[i + 4]) | (std::uint32_t(d[i + 5]) << 8) |
                                  (std::uint32_t(d[i + 6]) << 16) | (std::uint32_t(d[i + 7]) << 24);
               const std::uint64_t u = (hi << 32) | lo;
               double x;
               std::memcpy(&x, &u, 8);
               v = as_value::from_number(x);
               i += 8;
               break;
            }
            case 7: {
               if (len - i < 4)
                  return {};
               const std::int32_t n = std::int32_t(std::uint32_t(d[i]) | (std::uint32_t(d[i + 1]) << 8) |
                                                   (std::uint32_t(d[i + 2]) << 16) | (std::uint32_t(d[i + 3]) << 24));
               v = as_value::from_number(n);
               i += 4;
               break;
            }
            case 8:
            case 9: {
               std::size_t index = 0;
               if (type == 8) {
                  if (i >= len)
                     return {};
                  index = d[i++];
               } else {
                  if (len - i < 2)
                     return {};
                  index = std::size_t(d[i]) | (std::size_t(d[i + 1]) << 8);
                  i += 2;
               }
               if (index < pool.size())
                  v = as_value::from_string(pool[index]);
               break;
            }
            default:
               // The size of an unknown type's data is not known, so the values behind it cannot
               // be found and the block has to stop.
               m_def->warn_once("push type", "Push of value type " + std::to_string(type) + " not supported; block ends");
               return {};
            }
            push(std::move(v));
         }
         break;
      }
      case 0x17: // Pop
         pop();
         break;
      case 0x4C: // PushDuplicate
         // push takes its value by copy, so the source stays valid even if the stack's storage
         // moves as it grows.
         if (!stack.empty())
            push(stack.back());
         break;
      case 0x4D: // StackSwap
         if (stack.size() >= 2)
            std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
         break;
      // Replaces the pool for the rest of this block only. Functions already defined keep the copy
      // they took, so their indexes still mean the same texts.
      case 0x88: { // ConstantPool
         const int count = u16at(0);
         std::size_t i = 2;
         pool.clear();
         for (int k = 0; k < count && i < len; ++k)
            pool.push_back(cstr_at(i));
         break;
      }
      case 0x87: { // StoreRegister
         // The value is copied and stays on the stack; scripts that no longer need it pop it
         // themselves.
         if (len > 0 && d[0] < 4 && !stack.empty())
            registers[d[0]] = stack.back();
         break;
      }
      case 0x1C: { // GetVariable
         const std::string name = pop().to_string(ver);
         push(get_path_value(target, name, locals));
         break;
      }
      case 0x1D: { // SetVariable
         const as_value v = pop();
         const std::string name = pop().to_string(ver);
         set_path_value(target, name, v, locals);
         break;
      }
      case 0x3C: { // DefineLocal
         const as_value v = pop();
         const std::string name = pop().to_string(ver);
         if (locals)
            (*locals)[name] = v;
         else if (target)
            target->object()->members[name] = v;
         break;
      }
      case 0x41: { // DefineLocal2
         const std::string name = pop().to_string(ver);
         // operator[] adds the name as undefined only when it is missing, so declaring a variable
         // a second time keeps its value.
         if (locals)
            (*locals)[name];
         else if (target)
            target->object()->members[name];
         break;
      }
      case 0x4E: { // GetMember
         const std::string name = pop().to_string(ver);
         const as_value owner = pop();
         push(get_member(*this, owner, name));
         break;
      }
      case 0x4F: { // SetMember
         const as_value v = pop();
         const std::string name = pop().to_string(ver);
         const as_value owner = pop();
         if (owner.type == as_value::OBJECT && owner.object && owner.object->builtin == as_object::PLAIN)
            owner.object->members[name] = v;
         break;
      }
      case 0x3A: { // Delete
         const std::string name = pop().to_string(ver);
         const as_value owner = pop();
         bool erased = false;
         // Only script variables can be deleted. Child clips and clip properties are not in
         // members, so the result for them is false.
         if (owner.type == as_value::OBJECT && owner.object)
            erased = owner.object->members.erase(name) > 0;
         push(as_value::from_bool(erased));
         break;
      }
      case 0x3B: { // Delete2
         const std::string name = pop().to_string(ver);
         bool erased = false;
         if (locals && locals->erase(name))
            erased = true;
         else if (target)
            erased = target->object()->members.erase(name) > 0;
         push(as_value::from_bool(erased));
         break;
      }
      case 0x0A: // Add
      case 0x0B: // Subtract
      case 0x0C: // Multiply
      case 0x0D: // Divide
      case 0x3F: { // Modulo
         // The right operand is on top and is popped first: pushing 7, then 2, then Subtract gives
         // 5. Modulo takes the sign of the left side, so -7 by 3 gives -1. Division by zero is NaN
         // before version 5 and follows floating-point rules after that.
         const double b = num(pop());
         const double a = num(pop());
         double r = 0;
         if (op == 0x0A)
            r = a + b;
         else if (op == 0x0B)
            r = a - b;
         else if (op == 0x0C)
            r = a * b;
         else if (op == 0x0D)
            r = b == 0 && ver < 5 ? std::nan("") : a / b;
         else
            r = std::fmod(a, b);
         push(as_value::from_number(r));
         break;
      }
      case 0x47: { // Add2
         const as_value b = pop();
         const as_value a = pop();
         // One text operand is enough to join instead of add: "1" and 2 give "12" here, while the
         // older Add turns both into numbers and gives 3.
         if (a.type == as_value::STRING || b.type == as_value::STRING)
            push(as_value::from_string(concat(a.to_string(ver), b.to_string(ver))));
         else
            push(as_value::from_number(num(a) + num(b)));
         break;
      }
      case 0x50: // Increment
         push(as_value::from_number(num(pop()) + 1));
         break;
      case 0x51: // Decrement
         push(as_value::from_number(num(pop()) - 1));
         break;
      case 0x0E: { // Equals
         const double b = num(pop());
         const double a = num(pop());
         // Movies before version 5 get the number 1 or 0 as the result in place of a boolean.
         push(ver >= 5 ? as_value::from_bool(a == b) : as_value::from_number(a == b));
         break;
      }
      case 0x0F: { // Less
         const double b = num(pop());
         const double a = num(pop());
         push(ver >= 5 ? as_value::from_bool(a < b) : as_value::from_number(a < b));
         break;
      }
      case 0x48: // Less2
      case 0x67: { // Greater
         const as_value b = pop();
         const as_value a = pop();
         // Greater is Less2 with the sides swapped: a > b is worked out as b < a. Two texts
         // compare by bytes, so "10" is less than "9", while "10" against the number 9 compares as
         // numbers and is not. NaN on either side gives undefined.
         const as_value& l = op == 0x48 ? a : b;
         const as_value& r = op == 0x48 ? b : a;
         if (l.type == as_value::STRING && r.type == as_value::STRING) {
            push(as_value::from_bool(l.text < r.text));
         } else {
            const double x = num(l), y = num(r);
            if (std::isnan(x) || std::isnan(y))
               push(as_value());
            else
               push(as_value::from_bool(x < y));
         }
         break;
      }
      case 0x49: // Equals2
      case 0x66: { // StrictEquals
         const as_value b = pop();
         const as_value a = pop();
         bool eq;
         // Values of one type compare directly, objects and functions by identity, and there both
         // actions agree. They differ only for mixed types: StrictEquals is then false, while
         // Equals2 lets undefined equal null and compares pairs such as "1" and 1 as numbers.
         if (a.type == b.type) {
            switch (a.type) {
            case as_value::UNDEFINED:
            case as_value::NULL_VALUE: eq = true; break;
            case as_value::BOOLEAN: eq = a.boolean == b.boolean; break;
            case as_value::NUMBER: eq = a.number == b.number; break;
            case as_value::STRING: eq = a.text == b.text; break;
            case as_value::OBJECT: eq = a.object == b.object; break;
            default: eq = a.function == b.function; break;
            }
         } else if (op == 0x66) {
            eq = false;
         } else if ((a.type == as_value::UNDEFINED || a.type == as_value::NULL_VALUE) &&
                    (b.type == as_value::UNDEFINED || b.type == as_value::NULL_VALUE)) {
            eq = true;
         } else if (a.type == as_value::OBJECT || b.type == as_value::OBJECT || a.type == as_value::UNDEFINED ||
                    b.type == as_value::UNDEFINED || a.type == as_value::NULL_VALUE || b.type == as_value::NULL_VALUE) {
            eq = false;
         } else {
            eq = num(a) == num(b);
         }
         push(as_value::from_bool(eq));
         break;
      }
      case 0x10: { // And
         // Both operands are popped in statements of their own. Inside a && b the second pop could
         // be skipped, which would leave a value behind on the stack.
         const bool b = pop().to_bool(ver);
         const bool a = pop().to_bool(ver);
         push(as_value::from_bool(a && b));
         break;
      }
      case 0x11: { // Or
         const bool b = pop().to_bool(ver);
         const bool a = pop().to_bool(ver);
         push(as_value::from_bool(a || b));
         break;
      }
      case 0x12: // Not
         push(as_value::from_bool(!pop().to_bool(ver)));
         break;
      case 0x60: // BitAnd
      case 0x61: // BitOr
      case 0x62: // BitXor
      case 0x63: // BitLShift
      case 0x64: // BitRShift
      case 0x65: { // BitURShift
         // Wraps into 32 bits: 4294967297 becomes 1 and 3000000000 becomes -1294967296. fmod comes
         // first because converting a double too large for the 64-bit integer would be undefined;
         // NaN and infinity give 0.
         auto toInt = [&](double v) -> std::int32_t {
            if (!std::isfinite(v))
               return 0;
            return std::int32_t(std::uint32_t(std::int64_t(std::fmod(std::trunc(v), 4294967296.0))));
         };
         const std::int32_t b = toInt(num(pop()));
         const std::int32_t a = toInt(num(pop()));
         double r = 0;
         switch (op) {
         case 0x60: r = a & b; break;
         case 0x61: r = a | b; break;
         case 0x62: r = a ^ b; break;
         // Shift counts use their low five bits, so a shift by 33 moves by 1. The left shift is
         // done unsigned so that a sign bit cannot overflow. BitRShift keeps the sign, -8 by 1
         // giving -4, while BitURShift fills with zeros, -1 by 28 giving 15.
         case 0x63: r = std::int32_t(std::uint32_t(a) << (b & 31)); break;
         case 0x64: r = a >> (b & 31); break;
         default: r = double(std::uint32_t(a) >> (b & 31)); break;
         }
         push(as_value::from_number(r));
         break;
      }
      case 0x13: { // StringEquals
         const std::string b = pop().to_string(ver);
         const std::string a = pop().to_string(ver);
         push(ver >= 5 ? as_value::from_bool(a == b) : as_value::from_number(a == b));
         break;
      }
      case 0x29: { // StringLess
         const std::string b = pop().to_string(ver);
         const std::string a = pop().to_string(ver);
         push(as_value::from_bool(a < b));
         break;
      }
      case 0x14: // StringLength
         push(as_value::from_number(double(pop().to_string(ver).size())));
         break;
      case 0x21: { // StringAdd
         const std::string b = pop().to_string(ver);
         const std::string a = pop().to_string(ver);
         push(as_value::from_string(concat(a, b)));
         break;
      }
      case 0x15: { // StringExtract (string, index 1-based, count)
         const double count = num(pop());
         const double index = num(pop());
         const std::string s = pop().to_string(ver);
         std::string r;
         if (std::isfinite(index) && std::isfinite(count)) {
            // "hello" with index 2 and count 3 starts at offset 1 and gives "ell". An index below
            // 1 starts at the first character, and a negative count takes the rest. Both are held
            // within 1e9 before the conversion because long has only 32 bits on some platforms.
            const long from = std::max(0L, long(std::max(-1e9, std::min(index, 1e9))) - 1);
            const long n = count < 0 ? long(s.size()) : long(std::min(count, 1e9));
            if (from < long(s.size()))
               r = s.substr(std::size_t(from), std::size_t(std::max(0L, n)));
         }
         push(as_value::from_string(r));
         break;
      }
      case 0x18: { // ToInteger
         const double v = num(pop());
         // Cuts toward zero, so -2.7 gives -2; NaN and infinity become 0.
         push(as_value::from_number(std::isfinite(v) ? std::trunc(v) : 0));
         break;
      }
      case 0x4A: // ToNumber
         push(as_value::from_number(num(pop())));
         break;
      case 0x4B: // ToString
         push(as_value::from_string(pop().to_string(ver)));
         break;
      case 0x44: { // TypeOf
         const as_value v = pop();
         const char* t = "undefined";
         switch (v.type) {
         case as_value::NULL_VALUE: t = "null"; break;
         case as_value::BOOLEAN: t = "boolean"; break;
         case as_value::NUMBER: t = "number"; break;
         case as_value::STRING: t = "string"; break;
         // A clip's script object counts as "movieclip" only while it still has its clip;
         // afterwards it is a plain "object".
         case as_value::OBJECT: t = v.object && v.object->clip ? "movieclip" : "object"; break;
         case as_value::FUNCTION: t = "function"; break;
         default: break;
         }
         push(as_value::from_string(t));
         break;
      }
      case 0x26: { // Trace
         const std::string text = pop().to_string(ver);
         kit_internal::log_message(false, text.c_str());
         break;
      }
      case 0x99: { // Jump
         // The signed offset counts from the action after this one. With pc at 15 after the jump,
         // an offset of -15 returns to the start of the block. A target equal to length is valid
         // and simply ends the loop.
         const std::int16_t off = std::int16_t(u16at(0));
         const long to = long(pc) + off;
         if (to < 0 || to > long(length))
            return {};
         pc = std::size_t(to);
         break;
      }
      case 0x9D: { // If
         const std::int16_t off = std::int16_t(u16at(0));
         // The condition is popped whether or not the jump is taken, so both ways leave the stack
         // at the same depth.
         if (pop().to_bool(ver)) {
            const long to = long(pc) + off;
            if (to < 0 || to > long(length))
               return {};
            pc = std::size_t(to);
         }
         break;
      }
      // The payload holds the name, the parameter names and the length of the body, and the body
      // itself follows the payload in the same block. Nothing in it runs now; the function only
      // records where it lies and shares ownership of the bytes.
      case 0x9B: { // DefineFunction
         std::size_t i = 0;
         const std::string name = cstr_at(i);
         const int params = (i + 1 < len) ? int(d[i]) | (int(d[i + 1]) << 8) : 0;
         i += 2;
         auto fn = std::make_shared<as_function>();
         for (int k = 0; k < params && i < len; ++k)
            fn->params.push_back(cstr_at(i));
         const std::size_t bodyLen = (i + 1 < len) ? std::size_t(d[i]) | (std::size_t(d[i + 1]) << 8) : 0;
         if (bodyLen > length - pc)
            return {};
         fn->code = code;
         // pc is relative to this block, but the function needs an offset into the whole code: in
         // a block starting at 100, pc 40 gives 140. Without start, functions defined inside other
         // functions would run the wrong bytes.
         fn->start = start + pc;
         fn->length = bodyLen;
         fn->pool = pool;
         // The function holds its clip only weakly, since call_function has to lock it. A function
         // stored on its own clip would otherwise form a cycle that keeps both alive.
         if (target)
            fn->target = target->object();
         // Steps over the body, which would otherwise run as part of this block at the moment of
         // definition.
         pc += bodyLen;
         as_value v;
         v.type = as_value::FUNCTION;
         v.function = fn;
         // Only a function without a name is left on the stack; a named one is stored as a local
         // or on the clip and pushes nothing.
         if (name.empty())
            push(v);
         else if (locals)
            (*locals)[name] = v;
         else if (target)
            target->object()->members[name] = v;
         break;
      }
      case 0x3D: { // CallFunction
         const std::string name = pop().to_string(ver);
         const double n = num(pop());
         // The count is a script number: NaN, infinity and negative values mean no arguments, and
         // the cap of 1e6 keeps the conversion in range before pop_args cuts it to what the stack
         // holds.
         const auto args = pop_args(std::isfinite(n) && n > 0 ? std::size_t(std::min(n, 1e6)) : 0);
         const as_value fn = get_path_value(target, name, locals);
         if (fn.type == as_value::FUNCTION) {
            push(call_function(fn, args, target, depth));
         } else {
            m_def->warn_once("function " + name, "call of \"" + name + "\", which is not a function; undefined");
            push(as_value());
         }
         break;
      }
      // From the top the stack holds the method name, the owner, the argument count and the
      // arguments. The Mouse object is handled first, an empty method name calls the owner itself
      // as a function, and otherwise a member function comes before the clip's built-in methods.
      case 0x52: { // CallMethod
         const std::string method = pop().to_string(ver);
         const as_value owner = pop();
         const double n = num(pop());
         const auto args = pop_args(std::isfinite(n) && n > 0 ? std::size_t(std::min(n, 1e6)) : 0);
         as_value result;
         if (owner.type == as_value::OBJECT && owner.object && owner.object->builtin == as_object::MOUSE) {
            if (method == "hide")
               kit_internal::call_hide_mouse();
            else if (method == "show")
               kit_internal::call_show_mouse();
         } else if (method.empty()) {
            result = call_function(owner, args, target, depth);
         } else {
            const as_value fn = get_member(*this, owner, method);
            sprite_instance* clip = owner.type == as_value::OBJECT && owner.object ? owner.object->clip : nullptr;
            if (fn.type == as_value::FUNCTION) {
               // The clip passed here matters only if the function's own defining clip is gone,
               // because call_function prefers that one.
               result = call_function(fn, args, clip ? clip : target, depth);
            } else if (clip) {
               if (method == "play")
                  clip->set_state(PLAY);
               else if (method == "stop")
                  clip->set_state(STOP);
               else if (method == "nextFrame")
                  clip->goto_frame(clip->current_frame() + 1, false);
               else if (method == "prevFrame")
                  clip->goto_frame(clip->current_frame() - 1, false);
               else if ((method == "gotoAndPlay" || method == "gotoAndStop") && !args.empty()) {
                  // A text is tried as a label first and then as a number, so "7" goes to index 6
                  // unless a label has that name. Frame 0 or an argument that fits neither leaves
                  // to negative, and the clip stays as it is.
                  int to = -1;
                  if (args[0].type == as_value::STRING) {
                     const auto it = clip->frames().labels.find(args[0].text);
                     if (it != clip->frames().labels.end())
                        to = it->second;
                  }
                  if (to < 0) {
                     const double f = num(args[0]);
                     if (std::isfinite(f) && std::fabs(f) < 1e9)
                        to = int(f) - 1;
                  }
                  if (to >= 0) {
                     clip->goto_frame(to, false);
                     clip->set_state(method == "gotoAndPlay" ? PLAY : STOP);
                  }
               }
            }
         }
         // One result is pushed on every path, undefined for an unknown method, so the Pop a
         // script places after a call takes away the right value.
         push(result);
         break;
      }
      case 0x3E: // Return
         return pop();
      default:
         // An unknown action's effect on the stack is unknown too, so going on would feed wrong
         // values to the actions behind it. The warning's key holds the code, so each unsupported
         // action is reported separately.
         m_def->warn_once("action " + std::to_string(op), std::string("action ") + action_name(op) + " (0x" +
                                                               [op] {
                                                                  char b[8];
                                                                  std::snprintf(b, sizeof b, "%02X", op);
                                                                  return std::string(b);
                                                               }() + ") not supported; its block ends");
         return {};
      }
   }
   return {};
}

} // namespace gameswf

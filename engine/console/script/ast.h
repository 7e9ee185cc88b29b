#pragma once
// The syntax tree the parser builds and the compiler walks. One node type; what each child
// slot holds depends on the kind (listed beside it). Owned by the parse result.

#include "console/script/lexer.h"

#include <memory>
#include <string>
#include <vector>

namespace Script {

enum class NodeKind : std::uint8_t {
   // expressions
   Number,      // num, flag = integer literal
   String,      // name = text
   Tagged,      // name = text
   Bareword,    // name = text (a bare name is its own text)
   Local,       // name, list = array index expressions
   Global,      // name, list = array index expressions
   Field,       // a = object, name, list = array index expressions
   Call,        // ns (may be empty), name, list = arguments
   ParentCall,  // name, list = arguments
   MethodCall,  // a = object, name, list = arguments
   Unary,       // op, a
   Binary,      // op, a, b
   LogicAnd,    // a, b
   LogicOr,     // a, b
   Ternary,     // a ? b : c
   Assign,      // op (Assign or a compound), a = target, b = value
   IncDec,      // num = +1/-1, flag = prefix, a = target
   NewObject,   // name = class (empty: a = class expression), b = name, c = copy source,
                // list = extra arguments, list2 = members (FieldInit and NewObject), flag = datablock
   FieldInit,   // name, list = array index expressions, a = value
   // statements
   Block,       // list
   If,          // a = condition, b = then, c = else
   While,       // a = condition, b = body
   For,         // a = init, b = condition, c = step, d = body (any but d may be null)
   Switch,      // flag = text compare, a = subject, list = Case nodes, b = default block
   Case,        // list = values, list2 = body
   Break,
   Continue,
   Return,      // a = value or null
   ExprStmt,    // a
   Function,    // ns, name, list = parameters (Local), list2 = body
   Package,     // name, list = functions
};

struct Node;
using NodePtr = std::unique_ptr<Node>;

struct Node {
   NodeKind kind;
   int line = 0;
   Tok op = Tok::End;
   std::string name;
   std::string ns;
   double num = 0;
   bool flag = false;
   NodePtr a, b, c, d;
   std::vector<NodePtr> list, list2;

   Node(NodeKind k, int ln) : kind(k), line(ln) {}
   Node(const Node&) = delete;
   Node& operator=(const Node&) = delete;
   // Long chains (a + b + c ..., a.f.g().h ...) make trees as deep as they are long: the
   // children are taken apart in a loop, so freeing a tree never recurses per level.
   ~Node()
   {
      if (!a && !b && !c && !d && list.empty() && list2.empty())
         return;
      std::vector<NodePtr> pending;
      releaseChildren(pending);
      while (!pending.empty()) {
         NodePtr n = std::move(pending.back());
         pending.pop_back();
         n->releaseChildren(pending);
      }
   }

private:
   void releaseChildren(std::vector<NodePtr>& out)
   {
      for (NodePtr* k : {&a, &b, &c, &d})
         if (*k)
            out.push_back(std::move(*k));
      for (std::vector<NodePtr>* l : {&list, &list2}) {
         for (NodePtr& k : *l)
            if (k)
               out.push_back(std::move(k));
         l->clear();
      }
   }
};

} // namespace Script

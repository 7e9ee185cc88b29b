/*
 * Turns script text into a syntax tree by recursive descent, using binding powers for the binary
 * operators, and picks a parse function for a file by its extension. The parser pulls tokens from
 * the lexer one at a time, holding the current token and at most one token of lookahead. Parse
 * methods start with the first token of their construct current and leave the token after it
 * current. A syntax error is thrown from any depth and caught only in run(), so the caller gets
 * either the whole tree or a message with a line number. The extension table is one shared object,
 * created on first use with the built-in parser already in it.
 */
#include "console/script/parser.h"

#include <cctype>
#include <cstdio>
#include <vector>

namespace Script {
namespace {

// Binary operators: left and right binding power; left < right makes an operator left-associative.
struct Bind {
   Tok tok;
   // The parse loop takes an operator only if left is at least the current minimum, then parses
   // the right operand with right as the new minimum.
   std::uint8_t left, right;
};
// Higher numbers bind tighter. The string joins (16) sit below the arithmetic operators (20 and
// up), so "n" @ 1 + 2 groups as "n" @ (1 + 2), while comparisons (12 and 14) are looser than both.
constexpr Bind kBind[] = {
   {Tok::OrOr, 2, 3},  {Tok::AndAnd, 4, 5}, {Tok::Pipe, 6, 7},   {Tok::Caret, 8, 9},   {Tok::Amp, 10, 11},
   {Tok::Eq, 12, 13},  {Tok::Ne, 12, 13},   {Tok::StrEq, 12, 13}, {Tok::StrNe, 12, 13}, {Tok::Lt, 14, 15},
   {Tok::Le, 14, 15},  {Tok::Gt, 14, 15},   {Tok::Ge, 14, 15},   {Tok::At, 16, 17},    {Tok::KwSpc, 16, 17},
   {Tok::KwTab, 16, 17}, {Tok::KwNl, 16, 17}, {Tok::Shl, 18, 19}, {Tok::Shr, 18, 19},  {Tok::Plus, 20, 21},
   {Tok::Minus, 20, 21}, {Tok::Star, 22, 23}, {Tok::Slash, 22, 23}, {Tok::Percent, 22, 23},
};
// Lies below the lowest left power in kBind, which is 2. Calling parseBinary with this plus one
// therefore accepts every binary operator but leaves '?', ':' and assignments for the caller.
constexpr int kTernaryPower = 1;

// A null result means the token is not a binary operator, which is how parseBinary learns that an
// expression has ended.
const Bind* findBind(Tok t)
{
   for (const Bind& b : kBind)
      if (b.tok == t)
         return &b;
   return nullptr;
}

bool isAssignOp(Tok t)
{
   switch (t) {
   case Tok::Assign: case Tok::PlusAssign: case Tok::MinusAssign: case Tok::StarAssign:
   case Tok::SlashAssign: case Tok::PercentAssign: case Tok::AndAssign: case Tok::OrAssign:
   case Tok::XorAssign: case Tok::ShlAssign: case Tok::ShrAssign:
      return true;
   default:
      return false;
   }
}

// Relies on the order of the Tok enum: all keywords must stay in one run from KwFunction to KwNl,
// or expectName will refuse some of them or accept other tokens.
bool isKeyword(Tok t) { return t >= Tok::KwFunction && t <= Tok::KwNl; }

// Carries no data, because fail() stores the message and line in the Parser before throwing.
struct ParseError {};

class Parser {
public:
   Parser(std::string_view text, std::string_view fileName) : mLex(text), mFile(fileName.empty() ? "<input>" : fileName)
   {
   }

   // Nothing before the first advance() may look at mTok, since that call loads the first token.
   ParseResult run()
   {
      ParseResult r;
      try {
         advance();
         while (mTok.kind != Tok::End)
            r.statements.push_back(parseTopLevel());
         r.ok = true;
      } catch (const ParseError&) {
         // Statements parsed before the error are dropped, so a caller cannot run the first half
         // of a broken script.
         r.statements.clear();
         r.error = mError;
         r.errorLine = mErrorLine;
      }
      return r;
   }

private:
   // Bounds the recursion, so that deeply nested input ends in a syntax error instead of
   // exhausting the stack. The count is of guarded calls, not source levels: one pair of
   // parentheses costs four (parseExpr, parseBinary, parseUnary, parsePrimary), while one nested
   // block costs one.
   struct DepthGuard {
      Parser& p;
      explicit DepthGuard(Parser& parser) : p(parser)
      {
         if (++p.mDepth > kMaxDepth)
            p.fail("nesting too deep");
      }
      // Runs during exception unwinding as well as on a normal return, so the count matches the
      // guards still alive.
      ~DepthGuard() { --p.mDepth; }
   };

   // Never returns, which lets callers go on without a check and lets switch cases end in it. The
   // line reported is that of the current token, so call it before moving past the offending one.
   [[noreturn]] void fail(const std::string& msg)
   {
      if (mError.empty()) {
         mErrorLine = mTok.line;
         mError = std::string(mFile) + " Line: " + std::to_string(mTok.line) + " - Syntax error: " + msg + ".";
      }
      throw ParseError{};
   }

   void advance()
   {
      // A token already read by peek() must be used first, or it would be lost and the tokens
      // would come out of order.
      if (mHasPeek) {
         mTok = std::move(mPeek);
         mHasPeek = false;
      } else
         mTok = mLex.next();
      // For an error token the text holds the lexer's message, so lexical faults are reported
      // through the same path as syntax errors.
      if (mTok.kind == Tok::Error)
         fail(mTok.text);
   }
   // Looks one token past mTok without consuming it. Repeated calls return the same token until
   // advance() takes it.
   const Token& peek()
   {
      if (!mHasPeek) {
         mPeek = mLex.next();
         mHasPeek = true;
         if (mPeek.kind == Tok::Error) {
            // fail() reports mTok's line, so the line of the bad token is copied there first; it
            // may be further down than the current one.
            mTok.line = mPeek.line;
            fail(mPeek.text);
         }
      }
      return mPeek;
   }
   // Consumes the token only on a match, so it serves for optional parts and for the comma loops.
   bool accept(Tok t)
   {
      if (mTok.kind != t)
         return false;
      advance();
      return true;
   }
   // The what text replaces the token's own name in the message where more than one token would
   // have been valid.
   void expect(Tok t, const char* what = nullptr)
   {
      if (mTok.kind != t)
         fail(std::string("expected ") + (what ? what : tokenName(t)) + " before " + tokenName(mTok.kind));
      advance();
   }
   // Keywords are accepted too, so a field, method or function may be called by a reserved word.
   std::string expectName()
   {
      if (mTok.kind != Tok::Ident && !isKeyword(mTok.kind))
         fail(std::string("expected a name before ") + tokenName(mTok.kind));
      // The text is copied before advance() overwrites mTok.
      std::string s = mTok.text;
      advance();
      return s;
   }
   // Stamps the node with the current token's line, so it has to be called before advance() for
   // the node to point at the start of its construct.
   NodePtr node(NodeKind k) { return std::make_unique<Node>(k, mTok.line); }

   // topLevel := function | package | statement
   NodePtr parseTopLevel()
   {
      if (mTok.kind == Tok::KwFunction)
         return parseFunction();
      if (mTok.kind == Tok::KwPackage)
         return parsePackage();
      return parseStatement();
   }

   // package := 'package' name '{' { function } '}' ';'
   NodePtr parsePackage()
   {
      NodePtr n = node(NodeKind::Package);
      advance();
      n->name = expectName();
      expect(Tok::LBrace);
      // Only functions are allowed here; anything else, including the end of the text, leaves the
      // loop and fails at the closing brace check.
      while (mTok.kind == Tok::KwFunction)
         n->list.push_back(parseFunction());
      expect(Tok::RBrace, "'}' or 'function'");
      // The result is ignored because the semicolon after a package is optional.
      accept(Tok::Semi);
      return n;
   }

   // function := 'function' name ['::' name] '(' [ %var { ',' %var } ] ')' '{' { statement } '}'
   NodePtr parseFunction()
   {
      NodePtr n = node(NodeKind::Function);
      advance();
      std::string full = expectName();
      if (accept(Tok::ColonColon))
         full += "::" + expectName();
      // Splits at the last "::", so A::B gives namespace A and name B; without one the namespace
      // is left unset.
      const std::size_t sep = full.rfind("::");
      if (sep != std::string::npos) {
         n->ns = full.substr(0, sep);
         n->name = full.substr(sep + 2);
      } else
         n->name = full;
      expect(Tok::LParen);
      if (mTok.kind != Tok::RParen) {
         // A comma must be followed by another %variable, so a trailing comma in the parameter
         // list is an error.
         do {
            if (mTok.kind != Tok::LocalVar)
               fail("expected a %variable as parameter");
            NodePtr p = node(NodeKind::Local);
            p->name = mTok.text;
            advance();
            n->list.push_back(std::move(p));
         } while (accept(Tok::Comma));
      }
      expect(Tok::RParen);
      expect(Tok::LBrace);
      while (mTok.kind != Tok::RBrace) {
         // Tested in the loop so that an unclosed body is reported as such, rather than as an
         // unexpected token inside a statement.
         if (mTok.kind == Tok::End)
            fail("missing '}' at end of function");
         n->list2.push_back(parseStatement());
      }
      advance();
      return n;
   }

   // block := '{' { statement } '}'
   NodePtr parseBlock()
   {
      NodePtr n = node(NodeKind::Block);
      expect(Tok::LBrace);
      while (mTok.kind != Tok::RBrace) {
         if (mTok.kind == Tok::End)
            fail("missing '}'");
         n->list.push_back(parseStatement());
      }
      advance();
      return n;
   }

   // statement := block | if | while | for | switch | 'break' ';' | 'continue' ';'
   //            | 'return' [expr] ';' | datablock ';' | expr ';' | ';'
   NodePtr parseStatement()
   {
      // Statements nest through this method, so the guard here also covers blocks, loop bodies and
      // if branches.
      DepthGuard guard(*this);
      switch (mTok.kind) {
      case Tok::LBrace:
         return parseBlock();
      // A lone semicolon becomes an empty block, so loops and branches with no body still get a
      // node rather than null.
      case Tok::Semi: {
         NodePtr n = node(NodeKind::Block);
         advance();
         return n;
      }
      case Tok::KwIf: {
         // if := 'if' '(' expr ')' statement [ 'else' statement ]
         NodePtr n = node(NodeKind::If);
         advance();
         expect(Tok::LParen);
         n->a = parseExpr();
         expect(Tok::RParen);
         n->b = parseStatement();
         // The innermost if still being parsed sees the else first, so in "if (a) if (b) x(); else
         // y();" the else belongs to if (b).
         if (accept(Tok::KwElse))
            n->c = parseStatement();
         return n;
      }
      case Tok::KwWhile: {
         // while := 'while' '(' expr ')' statement
         NodePtr n = node(NodeKind::While);
         advance();
         expect(Tok::LParen);
         n->a = parseExpr();
         expect(Tok::RParen);
         n->b = parseStatement();
         return n;
      }
      // Each of the three header parts is left null when omitted: a is the start, b the condition,
      // c the step, and d holds the body.
      case Tok::KwFor: {
         // for := 'for' '(' [expr] ';' [expr] ';' [expr] ')' statement
         NodePtr n = node(NodeKind::For);
         advance();
         expect(Tok::LParen);
         if (mTok.kind != Tok::Semi)
            n->a = parseExpr();
         expect(Tok::Semi);
         if (mTok.kind != Tok::Semi)
            n->b = parseExpr();
         expect(Tok::Semi);
         if (mTok.kind != Tok::RParen)
            n->c = parseExpr();
         expect(Tok::RParen);
         n->d = parseStatement();
         return n;
      }
      case Tok::KwSwitch:
      case Tok::KwSwitchStr:
         return parseSwitch();
      case Tok::KwBreak:
      case Tok::KwContinue: {
         NodePtr n = node(mTok.kind == Tok::KwBreak ? NodeKind::Break : NodeKind::Continue);
         advance();
         expect(Tok::Semi);
         return n;
      }
      case Tok::KwReturn: {
         NodePtr n = node(NodeKind::Return);
         advance();
         // A bare return leaves a null, which tells it apart from one that returns a value.
         if (mTok.kind != Tok::Semi)
            n->a = parseExpr();
         expect(Tok::Semi);
         return n;
      }
      case Tok::KwDatablock: {
         NodePtr n = parseObject(true, false);
         expect(Tok::Semi);
         return n;
      }
      case Tok::KwFunction:
         fail("functions can only be declared at the top level or in a package");
      case Tok::KwPackage:
         fail("packages can only be declared at the top level");
      default: {
         NodePtr n = node(NodeKind::ExprStmt);
         n->a = parseExpr();
         expect(Tok::Semi);
         return n;
      }
      }
   }

   // switch := ('switch' | 'switch$') '(' expr ')' '{' { 'case' expr { 'or' expr } ':' { statement } }
   //           [ 'default' ':' { statement } ] '}'
   NodePtr parseSwitch()
   {
      NodePtr n = node(NodeKind::Switch);
      // The flag records the string form of switch, and has to be read before the keyword is
      // consumed.
      n->flag = mTok.kind == Tok::KwSwitchStr;
      advance();
      expect(Tok::LParen);
      n->a = parseExpr();
      expect(Tok::RParen);
      expect(Tok::LBrace);
      // Stops at case, default or the closing brace without consuming it, so the code after the
      // call can decide what comes next. An empty body is fine.
      auto parseBody = [this](std::vector<NodePtr>& out) {
         while (mTok.kind != Tok::KwCase && mTok.kind != Tok::KwDefault && mTok.kind != Tok::RBrace) {
            if (mTok.kind == Tok::End)
               fail("missing '}' at end of switch");
            out.push_back(parseStatement());
         }
      };
      while (mTok.kind == Tok::KwCase) {
         NodePtr c = node(NodeKind::Case);
         advance();
         for (;;) {
            // Parsed below the ternary level so that the ':' ending the label is left alone. A
            // ternary or an assignment as a case value needs parentheses.
            c->list.push_back(parseBinary(kTernaryPower + 1));
            // "or" reaches the parser as a plain identifier, not a keyword. It has no entry in
            // kBind, so parseBinary stops in front of it: "case 1 or 2:" yields one Case node with
            // two values.
            if (mTok.kind == Tok::Ident && (mTok.text == "or" || mTok.text == "OR" || mTok.text == "Or")) {
               advance();
               continue;
            }
            break;
         }
         expect(Tok::Colon);
         parseBody(c->list2);
         n->list.push_back(std::move(c));
      }
      // The default part must come last, because a case after it fails the closing brace check
      // below. Without one, b stays null.
      if (mTok.kind == Tok::KwDefault) {
         n->b = node(NodeKind::Block);
         advance();
         expect(Tok::Colon);
         parseBody(n->b->list);
      }
      expect(Tok::RBrace, "'}', 'case' or 'default'");
      return n;
   }

   // Parentheses leave no node behind, so (%x) counts as a variable here just as %x does.
   static bool isLValue(const Node& n)
   {
      return n.kind == NodeKind::Local || n.kind == NodeKind::Global || n.kind == NodeKind::Field;
   }

   // expr := ternary [ assignOp expr ]
   NodePtr parseExpr()
   {
      DepthGuard guard(*this);
      NodePtr lhs = parseTernary();
      // Assignment groups to the right because its value is parsed by parseExpr again: %a = %b = 3
      // becomes Assign(%a, Assign(%b, 3)).
      if (isAssignOp(mTok.kind)) {
         if (!isLValue(*lhs))
            fail("the left side of an assignment must be a variable or a field");
         NodePtr n = node(NodeKind::Assign);
         n->op = mTok.kind;
         advance();
         n->a = std::move(lhs);
         n->b = parseExpr();
         return n;
      }
      return lhs;
   }

   // ternary := binary [ '?' expr ':' expr ]
   NodePtr parseTernary()
   {
      NodePtr cond = parseBinary(kTernaryPower + 1);
      if (mTok.kind != Tok::Question)
         return cond;
      NodePtr n = node(NodeKind::Ternary);
      advance();
      n->a = std::move(cond);
      // Both branches take full expressions, so chained ternaries nest in the last branch, and in
      // "%a ? %b : %c = 1" the assignment belongs to that branch.
      n->b = parseExpr();
      expect(Tok::Colon);
      n->c = parseExpr();
      return n;
   }

   // binary := unary { binop binary }   (powers from kBind)
   NodePtr parseBinary(int minPower)
   {
      DepthGuard guard(*this);
      NodePtr lhs = parseUnary();
      for (;;) {
         const Bind* b = findBind(mTok.kind);
         if (!b || b->left < minPower)
            return lhs;
         // Operator and line are saved because advance() replaces mTok; the node then reports the
         // operator's line, not that of its operands.
         const Tok op = mTok.kind;
         const int line = mTok.line;
         advance();
         NodePtr rhs = parseBinary(b->right);
         NodePtr n;
         // Logical operators get node kinds of their own, while the others share Binary and are
         // told apart by op.
         if (op == Tok::AndAnd || op == Tok::OrOr)
            n = std::make_unique<Node>(op == Tok::AndAnd ? NodeKind::LogicAnd : NodeKind::LogicOr, line);
         else {
            n = std::make_unique<Node>(NodeKind::Binary, line);
            n->op = op;
         }
         n->a = std::move(lhs);
         n->b = std::move(rhs);
         lhs = std::move(n);
      }
   }

   // unary := ('-' | '!' | '~') unary | ('++' | '--') unary | postfix
   NodePtr parseUnary()
   {
      DepthGuard guard(*this);
      if (mTok.kind == Tok::Minus || mTok.kind == Tok::Not || mTok.kind == Tok::Tilde) {
         NodePtr n = node(NodeKind::Unary);
         n->op = mTok.kind;
         advance();
         n->a = parseUnary();
         // Folds the sign into a literal, so -5 is a single Number node rather than a negation. It
         // works from the inside out, so - -5 folds back to 5.
         if (n->op == Tok::Minus && n->a->kind == NodeKind::Number) {
            n->a->num = -n->a->num;
            return std::move(n->a);
         }
         return n;
      }
      if (mTok.kind == Tok::PlusPlus || mTok.kind == Tok::MinusMinus) {
         NodePtr n = node(NodeKind::IncDec);
         n->num = mTok.kind == Tok::PlusPlus ? 1 : -1;
         // Marks the prefix form; the postfix form in parsePostfix does not set the flag. The step
         // itself, 1 or -1, is in num for both.
         n->flag = true;
         advance();
         n->a = parseUnary();
         // The operand may be any unary expression, so this check is what rejects ++5 and also ++
         // ++%x, whose inner result is not a variable.
         if (!isLValue(*n->a))
            fail("'++' and '--' need a variable or a field");
         return n;
      }
      return parsePostfix();
   }

   // indexList := '[' expr { ',' expr } ']'
   void parseIndexList(std::vector<NodePtr>& out)
   {
      expect(Tok::LBracket);
      do
         out.push_back(parseExpr());
      while (accept(Tok::Comma));
      expect(Tok::RBracket);
   }

   // args := '(' [ expr { ',' expr } ] ')'
   void parseArgs(std::vector<NodePtr>& out)
   {
      expect(Tok::LParen);
      if (mTok.kind != Tok::RParen) {
         do
            out.push_back(parseExpr());
         while (accept(Tok::Comma));
      }
      expect(Tok::RParen);
   }

   // postfix := primary { '.' name [indexList] [args] } [ '++' | '--' ]
   NodePtr parsePostfix()
   {
      NodePtr e = parsePrimary();
      // Each turn wraps what has been built so far as the object of the next access, so %a.b.c()
      // becomes a call of c on field b of %a.
      while (mTok.kind == Tok::Dot) {
         advance();
         const int line = mTok.line;
         std::string name = expectName();
         if (mTok.kind == Tok::LParen) {
            auto n = std::make_unique<Node>(NodeKind::MethodCall, line);
            n->name = std::move(name);
            n->a = std::move(e);
            parseArgs(n->list);
            e = std::move(n);
         } else {
            auto n = std::make_unique<Node>(NodeKind::Field, line);
            n->name = std::move(name);
            n->a = std::move(e);
            if (mTok.kind == Tok::LBracket)
               parseIndexList(n->list);
            e = std::move(n);
         }
      }
      // On anything that cannot be assigned, the token is left unconsumed, and the caller then
      // fails on it: foo()++; stops where a semicolon is expected.
      if ((mTok.kind == Tok::PlusPlus || mTok.kind == Tok::MinusMinus) && isLValue(*e)) {
         NodePtr n = node(NodeKind::IncDec);
         n->num = mTok.kind == Tok::PlusPlus ? 1 : -1;
         advance();
         n->a = std::move(e);
         return n;
      }
      return e;
   }

   // primary := number | string | tagged | 'true' | 'false' | %var [indexList] | $var [indexList]
   //          | name [ '::' name ] [args] | '(' expr ')' | object
   NodePtr parsePrimary()
   {
      DepthGuard guard(*this);
      switch (mTok.kind) {
      case Tok::Number: {
         NodePtr n = node(NodeKind::Number);
         n->num = mTok.number;
         n->flag = mTok.isInteger;
         advance();
         return n;
      }
      case Tok::KwTrue:
      case Tok::KwFalse: {
         // The boolean words become the integer literals 1 and 0, so later stages see no separate
         // boolean kind.
         NodePtr n = node(NodeKind::Number);
         n->num = mTok.kind == Tok::KwTrue ? 1 : 0;
         n->flag = true;
         advance();
         return n;
      }
      case Tok::String:
      case Tok::Tagged: {
         NodePtr n = node(mTok.kind == Tok::String ? NodeKind::String : NodeKind::Tagged);
         n->name = mTok.text;
         advance();
         return n;
      }
      case Tok::LocalVar:
      case Tok::GlobalVar: {
         NodePtr n = node(mTok.kind == Tok::LocalVar ? NodeKind::Local : NodeKind::Global);
         n->name = mTok.text;
         advance();
         if (mTok.kind == Tok::LBracket)
            parseIndexList(n->list);
         return n;
      }
      // Grouping survives only in the shape of the tree, since the inner expression is returned as
      // it is.
      case Tok::LParen: {
         advance();
         NodePtr e = parseExpr();
         expect(Tok::RParen);
         return e;
      }
      case Tok::KwNew:
         return parseObject(false, false);
      case Tok::Ident: {
         const int line = mTok.line;
         std::string full = mTok.text;
         advance();
         // The qualified name is joined first because only the next token tells a call from a
         // bareword, and a bareword keeps the whole "A::B" text as its name.
         if (mTok.kind == Tok::ColonColon) {
            advance();
            full += "::" + expectName();
         }
         if (mTok.kind == Tok::LParen) {
            const std::size_t sep = full.rfind("::");
            std::string ns = sep == std::string::npos ? std::string() : full.substr(0, sep);
            std::string name = sep == std::string::npos ? full : full.substr(sep + 2);
            // The namespace Parent, in the three spellings listed, makes a ParentCall with its
            // namespace cleared instead of a call into a namespace of that name.
            const bool isParent = ns.size() == 6 && std::tolower((unsigned char)ns[0]) == 'p' &&
                                  (ns == "Parent" || ns == "parent" || ns == "PARENT");
            auto n = std::make_unique<Node>(isParent ? NodeKind::ParentCall : NodeKind::Call, line);
            n->ns = isParent ? std::string() : std::move(ns);
            n->name = std::move(name);
            parseArgs(n->list);
            return n;
         }
         auto n = std::make_unique<Node>(NodeKind::Bareword, line);
         n->name = std::move(full);
         return n;
      }
      default:
         fail(std::string("unexpected ") + tokenName(mTok.kind));
      }
   }

   // object := ('new' | 'datablock') (name | '(' expr ')') '(' [nameExpr] [':' copyExpr] { ',' expr } ')'
   //           [ '{' { member } '}' ]
   NodePtr parseObject(bool isDatablock, bool)
   {
      DepthGuard guard(*this);
      NodePtr n = node(NodeKind::NewObject);
      n->flag = isDatablock;
      advance();
      // A class given in parentheses is an expression stored in a, while a plain class name goes
      // to name; exactly one of the two is filled.
      if (mTok.kind == Tok::LParen) {
         if (isDatablock)
            fail("a datablock needs a class name");
         advance();
         n->a = parseExpr();
         expect(Tok::RParen);
      } else
         n->name = expectName();
      expect(Tok::LParen);
      // The object name may be left out, so the tokens that can follow it are tested first.
      // Parsing below the ternary level leaves the ':' to introduce the copy source: in (A : B), b
      // gets A and c gets B.
      if (mTok.kind != Tok::RParen && mTok.kind != Tok::Colon && mTok.kind != Tok::Comma)
         n->b = parseBinary(kTernaryPower + 1);
      if (accept(Tok::Colon))
         n->c = parseBinary(kTernaryPower + 1);
      while (accept(Tok::Comma))
         n->list.push_back(parseExpr());
      expect(Tok::RParen);
      if (mTok.kind == Tok::LBrace) {
         advance();
         while (mTok.kind != Tok::RBrace) {
            if (mTok.kind == Tok::End)
               fail("missing '}' at end of object block");
            // Field settings and child objects share one list, which keeps them in source order.
            n->list2.push_back(parseMember(isDatablock));
         }
         advance();
      }
      return n;
   }

   // member := name [indexList] '=' expr ';' | object ';'
   NodePtr parseMember(bool inDatablock)
   {
      // The word datablock can also be a field name, so one token of lookahead decides: followed
      // by '=' or '[' it is a field, otherwise it starts an object. The word new always starts
      // one.
      if (mTok.kind == Tok::KwNew || (mTok.kind == Tok::KwDatablock && peek().kind != Tok::Assign &&
                                      peek().kind != Tok::LBracket)) {
         if (inDatablock)
            fail("a datablock cannot hold objects");
         NodePtr child = parseObject(mTok.kind == Tok::KwDatablock, true);
         expect(Tok::Semi);
         return child;
      }
      NodePtr f = node(NodeKind::FieldInit);
      f->name = expectName();
      if (mTok.kind == Tok::LBracket)
         parseIndexList(f->list);
      expect(Tok::Assign, "'=' after the field name");
      f->a = parseExpr();
      expect(Tok::Semi);
      return f;
   }

   Lexer mLex;
   // A view, not a copy, so the caller's file name must outlive the parser; parseScript meets this
   // by using the parser only within its own call.
   std::string_view mFile;
   // mPeek means something only while mHasPeek is set.
   Token mTok, mPeek;
   bool mHasPeek = false;
   int mDepth = 0;
   std::string mError;
   int mErrorLine = 0;
};

// Extensions are kept without the dot, because findParser compares only the text after it.
struct RegistryEntry {
   std::string ext;
   ParseFn fn;
};
struct Registry {
   std::vector<RegistryEntry> entries;
   ParseFn def = nullptr;
};
// A function-local static is built on the first call, so code that registers a parser during
// static initialization still finds a ready table.
Registry& registry()
{
   static Registry r = [] {
      Registry reg;
      reg.entries.push_back({"cs", &parseScript});
      reg.def = &parseScript;
      return reg;
   }();
   return r;
}

// Ignores case, so main.CS finds the entry for "cs". The casts matter because std::tolower is
// undefined for negative char values.
bool extEquals(std::string_view a, std::string_view b)
{
   if (a.size() != b.size())
      return false;
   for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i]))
         return false;
   return true;
}

} // namespace

ParseResult parseScript(std::string_view text, std::string_view fileName)
{
   Parser p(text, fileName);
   return p.run();
}

// Keeps one entry per extension, so registering it again replaces the function. Replacing "cs"
// without isDefault leaves the default as it was, and files of unknown extension still go to the
// previous default.
void registerParser(std::string_view extension, ParseFn fn, bool isDefault)
{
   Registry& r = registry();
   for (RegistryEntry& e : r.entries)
      if (extEquals(e.ext, extension)) {
         e.fn = fn;
         if (isDefault)
            r.def = fn;
         return;
      }
   r.entries.push_back({std::string(extension), fn});
   if (isDefault || !r.def)
      r.def = fn;
}

// An extension that is missing or not registered is no error; the default parser is returned
// instead.
ParseFn findParser(std::string_view fileName)
{
   Registry& r = registry();
   const std::size_t dot = fileName.rfind('.');
   const std::size_t slash = fileName.find_last_of("/\\");
   // The dot counts only if it comes after the last path separator. In "mods.v2/init" the dot is
   // at 4 and the slash at 7, so the file has no extension. With several dots the last one
   // decides.
   if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
      const std::string_view ext = fileName.substr(dot + 1);
      for (const RegistryEntry& e : r.entries)
         if (extEquals(e.ext, ext))
            return e.fn;
   }
   return r.def ? r.def : &parseScript;
}

} // namespace Script

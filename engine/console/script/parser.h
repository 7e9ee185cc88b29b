#pragma once
// The script parser: text to a syntax tree. Stops at the first error, whose message names the
// file and line. Nesting (expressions, statements, object blocks) is bounded by kMaxDepth.
// Also the parser registry: parsers by file extension, "cs" the default.

#include "console/script/ast.h"

#include <string>
#include <string_view>

namespace Script {

struct ParseResult {
   std::vector<NodePtr> statements; // top level, in order
   bool ok = false;
   int errorLine = 0;
   std::string error; // "file Line: N - message"
};

constexpr int kMaxDepth = 200;

// Parses a whole script; fileName is only used in the error text ("<input>" when empty).
ParseResult parseScript(std::string_view text, std::string_view fileName);

// The parser registry.
using ParseFn = ParseResult (*)(std::string_view text, std::string_view fileName);
// Registers a parser for an extension (without "."); the first registered one is the default.
void registerParser(std::string_view extension, ParseFn fn, bool isDefault);
// The parser for a file name's extension, the default parser when none matches.
ParseFn findParser(std::string_view fileName);

} // namespace Script

#pragma once
// The script compiler: a parsed script to the code block image the interpreter runs. Locals
// are resolved to frame slots here; function bodies follow the top-level code.

#include "console/script/codeBlock.h"
#include "console/script/parser.h"

#include <string>

namespace Script {

// Compiles parsed statements; false with error (naming file and line) when a limit is passed.
bool compileProgram(const std::vector<NodePtr>& statements, std::string_view fileName, CodeBlock::Image& out,
                    std::string& error);

} // namespace Script

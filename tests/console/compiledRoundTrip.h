#pragma once
// A program through a compiled file: compiled, written, read back and run on the in-memory
// host, so a test sees what the file keeps of what the program does.

#include "console/script/byteStream.h"
#include "console/script/codeBlock.h"
#include "console/script/memoryHost.h"
#include "console/script/scriptVM.h"

#include <gtest/gtest.h>

#include <string>

// The program's top-level return, as text; a step that fails is a test failure and gives "".
inline std::string runThroughCompiledFile(const char* text, const char* fileName)
{
   CodeBlock source;
   if (!source.compileToMemory(nullptr, text)) {
      ADD_FAILURE() << "does not compile: " << text;
      return {};
   }
   Script::ByteStream out;
   out.open();
   if (!source.write(out)) {
      ADD_FAILURE() << "cannot be written: " << text;
      return {};
   }
   Script::ByteStream in(out.data());
   auto* block = new CodeBlock;
   block->incRefCount();
   std::string result;
   if (block->read(fileName, in)) {
      Script::MemoryHost host;
      Script::ScriptVM vm(host);
      result = vm.execute(*block).toString();
   }
   else {
      ADD_FAILURE() << "cannot be read back: " << text;
   }
   block->decRefCount();
   return result;
}

// Outside text that the inspector puts into generated script: a dynamic field's new name
// (renameField), a row's edit text (apply and its Enter command), a file name in the browse
// command and the path the file dialog hands back. Nothing but the intended assignment may
// run: the script function "pwn" sets $pwned, and a name or value that reached script as code
// could call it.
#include "console/console.h"
#include "console/script/stringEscape.h"
#include "console/sim/simBase.h"
#include "console/script/scriptVM.h"
#include "console/bind/scriptConsole.h"
#include "gui/controls/guiTextEditCtrl.h"
#include "gui/editor/guiInspector.h"
#include "platformSDL/platformDialogs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {
void quiet(Con::ConsoleLogLevel, const char*) {}

class FixedDialog : public DialogBackend {
public:
   void alert(const char*) override {}
   int choice(const char*, const char*, const char*) override { return 0; }
   bool chooseFile(const char*, const char*, const char*, std::string& out) override
   {
      out = answer;
      return true;
   }
   std::string answer;
};

// The three pieces of the input, split at the first two NUL bytes.
std::string piece(const std::uint8_t*& data, std::size_t& size)
{
   std::string out;
   while (size > 0) {
      const char c = char(*data++);
      --size;
      if (c == '\0')
         break;
      out.push_back(c);
   }
   return out;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static FixedDialog dialog;
   static const bool ready = [] {
      Con::init();
      Con::setBoolVariable("$Con::logBufferEnabled", false);
      Con::addOutputConsumer(&quiet);
      ScriptConsole::vm().setInstructionBudget(50000);
      Platform::setDialogBackend(&dialog);
      return true;
   }();
   (void)ready;
   const std::string name = piece(data, size);
   const std::string value = piece(data, size);
   dialog.answer = piece(data, size);

   Sim::init();
   Con::evaluate("function pwn() { $pwned = 1; } $pwned = 0;"
                 "new ScriptObject(FuzzTarget) { keep = \"x\"; };",
                 false, nullptr);
   SimObject* target = Sim::findObjectByName(StringTable::insert("FuzzTarget"));
   auto* group = new GuiInspectorDynamicGroup(target, "Dynamic Fields", nullptr);
   if (target && group->registerObject() && !group->getRows().empty()) {
      auto* row = static_cast<GuiInspectorDynamicField*>(group->getRows()[0]);
      // The edit's text, applied by its own command (Enter) and by apply.
      if (auto* edit = dynamic_cast<GuiTextEditCtrl*>(row->getEditControl())) {
         edit->setText(value.c_str());
         const char* command = edit->readField(StringTable::insert("AltCommand"));
         if (command)
            Con::evaluate(command, false, nullptr);
      }
      row->writeValue(value.c_str());
      row->renameField(name.c_str());
      // The browse command of a file-name row with the value as the current file; the dialog
      // answers the third piece, which comes back through "<row>.apply".
      const std::string escaped = Con::expandEscape(value);
      const std::string browse = "getLoadFilename(\"*.*\", \"" + std::to_string(row->getId()) + ".apply\", \"" +
                                 escaped + "\");";
      Con::evaluate(browse.c_str(), false, nullptr);
   } else if (!group->isProperlyAdded()) {
      delete group;
      group = nullptr;
   }
   if (Con::getBoolVariable("$pwned"))
      std::abort();
   if (group)
      group->deleteObject();
   Sim::shutdown();
   return 0;
}

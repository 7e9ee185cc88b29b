// Script library functions for printing, evaluation, variables, deferred calls, colours,
// the random seed and the program-level requests (quit, restart, web page).

#include "console/functions/consoleFunctions.h"
#include "console/functions/scriptCall.h"

#include "console/console.h"
#include "console/consoleNamespace.h"
#include "console/consoleRegistration.h"
#include "console/consoleVariables.h"
#include "console/script/stringEscape.h"
#include "console/stringTable.h"
#include "services/scriptNumbers.h"
#include "core/safeFileWriter.h"
#include "math/mColor.h"
#include "math/mRandom.h"
#include "platformSDL/eventSink.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformFile.h"
#include "platformSDL/platformFolders.h"
#include "platformSDL/platformServices.h"
#include "platformSDL/scriptFileGate.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Only records the wish to start again; it does not end the program, which is why restartInstance
// also posts a quit.
bool gRestartRequested = false;

// Arguments 1..argc-1 joined without separators.
std::string joinArguments(int argc, const char** argv)
{
   std::string text;
   for (int i = 1; i < argc; ++i)
      text += argv[i];
   return text;
}

// A function name a deferred call may name: identifiers, optionally "Namespace::name".
bool isCallableName(const char* name)
{
   // Each round takes one identifier and then needs the end or "::". "Foo::bar" passes in two
   // rounds; "Foo::", "9a" and the empty text fail, because a round must begin with a letter or
   // underscore.
   const char* p = name;
   for (;;) {
      if (!(std::isalpha(static_cast<unsigned char>(*p)) || *p == '_'))
         return false;
      while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_')
         ++p;
      if (*p == '\0')
         return true;
      if (p[0] != ':' || p[1] != ':')
         return false;
      p += 2;
   }
}

// Reads a file's whole text; "" when it cannot be read.
std::string readWholeFile(const char* path)
{
   File f;
   if (f.open(path, File::Read) != File::Ok)
      return {};
   std::string text(std::size_t(f.getSize()), '\0');
   std::uint64_t got = 0;
   f.read(text.size(), text.data(), &got);
   // Cuts the text to the bytes really read, so that a short read leaves no zero bytes at its end.
   text.resize(std::size_t(got));
   return text;
}

void postQuit()
{
   // Without an SDL event queue (no window yet, headless runs) the request goes to the game
   // object's own queue, so a script's quit is never lost.
   if (!Platform::postQuitRequest())
      Platform::postEvent(QuitEvent());
}

} // namespace

namespace ConsoleFunctions {

bool restartRequested()
{
   return gRestartRequested;
}

void setRestartRequested(bool on)
{
   gRestartRequested = on;
}

} // namespace ConsoleFunctions

//------------------------------------------------------------------------------ printing

ConsoleFunction(echo, void, 2, 0, "echo(text, ...) - prints the texts joined as one line.")
{
   // The text goes through "%s" so that a percent sign in a script's text is printed as it stands
   // and not read as a format. The same holds for warn and error.
   Con::printMessage("%s", joinArguments(argc, argv).c_str());
}

ConsoleFunction(warn, void, 2, 0, "warn(text, ...) - prints the texts joined as one warning.")
{
   Con::printWarning("%s", joinArguments(argc, argv).c_str());
}

ConsoleFunction(error, void, 2, 0, "error(text, ...) - prints the texts joined as one error.")
{
   Con::printError("%s", joinArguments(argc, argv).c_str());
}

ConsoleFunction(echoSpew, void, 2, 0, "echoSpew(text, ...) - does nothing.") {}

//------------------------------------------------------------------------------ calls and evaluation

ConsoleFunction(call, const char*, 2, 0, "call(function, args...) - calls the named function with the arguments.")
{
   // Dropping the first argument makes argv[1] the new argv[0], the place of the function name,
   // with the script's arguments behind it.
   return Con::executeArgv(argc - 1, argv + 1);
}

ConsoleFunction(eval, const char*, 2, 2, "eval(text) - runs script text; gives its result.")
{
   return Con::evaluate(argv[1], false, nullptr);
}

ConsoleFunction(isFunction, bool, 2, 2, "isFunction(name) - true when a global function of that name exists.")
{
   // Looks the name up without interning it, so asking about unknown names does not grow the
   // string table.
   const StringTableEntry name = StringTable::find(argv[1]);
   return name && Namespace::global()->lookup(name) != nullptr;
}

// Registered with no required arguments, so a call without a function name reaches the body and
// gets the message below. The name is checked now, while the caller is still known, and the call
// itself runs later from the event.
ConsoleFunction(yield, void, 1, 0, "yield(function, args...) - calls the function on a later pass.")
{
   if (argc < 2 || !argv[1][0]) {
      Con::printError("yield: no function name given; nothing queued.");
      return;
   }
   if (!isCallableName(argv[1])) {
      Con::printError("yield: \"%s\" is not a function name; nothing queued.", argv[1]);
      return;
   }
   if (!Platform::getEventSink()) {
      Con::printError("yield: no game object to queue %s on.", argv[1]);
      return;
   }
   ScriptCallEvent event;
   // The function name is passed apart, so the arguments start at argv[2] and number argc - 2. The
   // event is posted only when setCall accepts them.
   if (ScriptCall::setCall(event, argv[1], argc - 2, argv + 2))
      Platform::postEvent(event);
}

//------------------------------------------------------------------------------ variables

ConsoleFunction(getVariable, const char*, 2, 2, "getVariable(name) - the value of a global variable.")
{
   return Con::getVariable(argv[1]);
}

ConsoleFunction(deleteVariables, void, 2, 2, "deleteVariables(pattern) - removes the global variables that match.")
{
   // The pattern is matched against full names, which keep their "$": "$tmp*" finds $tmp1, while
   // "tmp*" finds nothing.
   Con::globalVariables().removeMatching(argv[1]);
}

ConsoleFunction(export, void, 2, 4,
                "export(pattern, [file], [append]) - writes the matching globals as script, to file or the console.")
{
   std::vector<VariableDictionary::Entry*> entries;
   Con::globalVariables().enumerate(argv[1], entries);
   std::string text;
   // Entries arrive sorted by name, so the same variables give the same order of lines. Values are
   // escaped because each is written between quotes. An empty file name counts as none and sends
   // the lines to the console.
   for (VariableDictionary::Entry* e : entries) {
      const std::string line = std::string(e->getName()) + " = \"" + Con::expandEscape(e->getStringValue()) + "\";";
      if (argc >= 3 && argv[2][0])
         text += line + "\n";
      else
         Con::printMessage("%s", line.c_str());
   }
   if (argc < 3 || !argv[2][0])
      return;
   char path[1024];
   if (!Con::expandScriptPath(path, sizeof path, argv[2])) {
      Con::printError("export: invalid file name %s", argv[2]);
      return;
   }
   // The gate is asked about the expanded path, the one that is read and written below, and before
   // the file is touched.
   if (!Platform::allowScriptFileChange("export", path))
      return;
   // Appending rewrites the whole file with its old text in front. A file that cannot be read
   // gives an empty text, so the result is then the new lines alone.
   if (argc == 4 && Con::readBool(argv[3]))
      text = readWholeFile(path) + text;
   SafeFileWriter::writeWhole(path, text.data(), text.size());
}

ConsoleFunction(SetExportEnabled, void, 2, 2, "SetExportEnabled(flag) - accepted; changes nothing.") {}

//------------------------------------------------------------------------------ colours

ConsoleFunction(HSV2RGBI, const char*, 2, 5,
                "HSV2RGBI(\"h s v [a]\") or HSV2RGBI(h, s, v, [a]) - the colour as \"r g b a\" bytes.")
{
   float c[4] = {0.0f, 0.0f, 0.0f, 255.0f};
   if (argc == 2) {
      // Channels the text leaves out stay 0; alpha stays 255.
      std::sscanf(argv[1], "%g %g %g %g", &c[0], &c[1], &c[2], &c[3]);
   }
   else if (argc >= 4) {
      // Arguments 1 to 4 fill channels 0 to 3. The registered maximum of 5, which counts the
      // function name, keeps the index inside the array.
      for (int i = 1; i < argc; ++i)
         c[i - 1] = float(std::atof(argv[i]));
   }
   else {
      // Reached with exactly two values, which the registered range lets through. All four
      // channels are then 0, and the function still answers a colour.
      Con::printMessage("Color must be set as { h, s, v [,a] }");
      c[3] = 0.0f;
   }
   const ColorI rgb = ColorF::hsvToRgb(ColorHSV(c[0], c[1], c[2], c[3])).toColorI();
   char* buf = Con::getReturnBuffer(256);
   std::snprintf(buf, 256, "%d %d %d %d", rgb.red, rgb.green, rgb.blue, rgb.alpha);
   return buf;
}

ConsoleFunction(RGBI2HSV, const char*, 2, 5,
                "RGBI2HSV(\"r g b [a]\") or RGBI2HSV(r, g, b, [a]) - the colour as \"h s v a\" in 0..1.")
{
   int c[4] = {0, 0, 0, 255};
   if (argc == 2) {
      std::sscanf(argv[1], "%d %d %d %d", &c[0], &c[1], &c[2], &c[3]);
   }
   else if (argc >= 4) {
      for (int i = 1; i < argc; ++i)
         c[i - 1] = ScriptNumbers::numberToInt32(std::atof(argv[i]));
   }
   else {
      Con::printMessage("Color must be set as { r, g, b [,a] }");
      c[3] = 0;
   }
   // Keeps the low eight bits of each channel instead of clamping: 300 becomes 44 and -1 becomes
   // 255.
   const ColorI rgb(std::uint8_t(c[0] & 0xff), std::uint8_t(c[1] & 0xff), std::uint8_t(c[2] & 0xff),
                    std::uint8_t(c[3] & 0xff));
   const ColorHSV hsv = rgb.toHsv();
   char* buf = Con::getReturnBuffer(256);
   std::snprintf(buf, 256, "%g %g %g %g", double(hsv.hue), double(hsv.saturation), double(hsv.value),
                 double(hsv.alpha));
   return buf;
}

//------------------------------------------------------------------------------ random seed

ConsoleFunction(setRandomSeed, void, 1, 2, "setRandomSeed([seed]) - restarts the shared random sequence.")
{
   // Without an argument the clock gives the seed, so runs differ. A negative seed wraps to a
   // large unsigned one, and a text that is no number gives 0.
   std::uint32_t seed = argc == 2 ? std::uint32_t(std::atoi(argv[1])) : Platform::getRealTimeMs();
   // A replayed journal gives back the seed that was recorded, so the run repeats.
   std::uint32_t recorded = 0;
   // The journal is asked even when the script names a seed, so that each call matches one
   // recorded number and later reads stay in step.
   if (Journal::readInt(&recorded))
      seed = recorded;
   else
      Journal::writeInt(seed);
   MRandomLCG::shared().setSeed(seed);
}

//------------------------------------------------------------------------------ program requests

ConsoleFunction(quit, void, 1, 1, "quit() - ends the program after this pass.")
{
   postQuit();
}

ConsoleFunction(restartInstance, void, 1, 1, "restartInstance() - ends the program and starts it again.")
{
   // The flag is set before the quit is posted, so it is already in place when the request is
   // handled.
   ConsoleFunctions::setRestartRequested(true);
   postQuit();
}

ConsoleFunction(quitWithErrorMessage, void, 2, 2,
                "quitWithErrorMessage(message) - shows the message and ends the program.")
{
   // The message is printed before the box is shown, so the console has it before anything waits
   // on the user. This ending does not use the queued request that quit and restartInstance post.
   Con::printError("Fatal: %s", argv[1]);
   Platform::showMessageBox("Fatal", argv[1]);
   Platform::forceShutdown(1);
}

ConsoleFunction(getExecutableName, const char*, 1, 1, "getExecutableName() - always \"main\".")
{
   return "main";
}

ConsoleFunction(getWorkingDirectory, const char*, 1, 1, "getWorkingDirectory() - the working folder.")
{
   return Platform::getCurrentDirectory();
}

ConsoleFunction(gotoWebPage, void, 2, 2, "gotoWebPage(address) - opens the address or a local file in the web browser.")
{
   std::string address;
   // A text that holds "://" is taken as a full address and passed on unchanged, without path
   // expansion.
   if (std::strstr(argv[1], "://")) {
      address = argv[1];
   }
   else {
      char path[1024];
      if (!Con::expandScriptPath(path, sizeof path, argv[1])) {
         Con::printError("gotoWebPage: invalid path %s", argv[1]);
         return;
      }
      const std::string local = std::string(Platform::getCurrentDirectory()) + "/" + path;
      if (Platform::isRegularFile(local.c_str()) || Platform::isDirectory(local.c_str()))
         address = "file://" + local;
      else
         address = std::string("http://") + path;
   }
   Platform::openWebBrowser(address.c_str());
}

// Files that scripts write or delete stay inside the user data folder (deletes: also the
// working folder); anything else is refused with an error naming the function and the path.
// Saved games run as script, so this is what keeps a crafted save away from the player's files.

#include "interpFixture.h"

#include "game/core/gameInterface.h"
#include "support/tempFolder.h"

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

constexpr bool kWrite = false, kDelete = true;

struct GateCase {
   const char* label;
   const char* script;   // "@OUT@", "@USER@" and "@WORK@" stand for the folders' full paths
   const char* function; // "" when the change is allowed
   const char* shown;    // the path the error names
   const char* file;     // relative to the test folder: must not appear (or, deleted, must stay)
   bool isDelete;
};

class ScriptWriteGate : public InterpTest, public ::testing::WithParamInterface<GateCase> {
protected:
   void SetUp() override
   {
      InterpTest::SetUp();
      mTemp.useAsBaseFolders("user", "work");
      std::filesystem::create_directories(mTemp.path() / "user");
      std::filesystem::create_directories(mTemp.path() / "outside");
      Con::setVariable("$gateValue", "1");
   }
   std::string expand(std::string text) const
   {
      const std::pair<const char*, std::string> marks[] = {
          {"@OUT@", mTemp / "outside"}, {"@USER@", mTemp / "user"}, {"@WORK@", mTemp / "work"}};
      for (const auto& [mark, value] : marks)
         for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, std::strlen(mark), value);
      return text;
   }
   TestSupport::TempFolder mTemp{"mw_gate"};
};

TEST_P(ScriptWriteGate, WritesAndDeletesStayInTheUserDataFolder)
{
   const GateCase& c = GetParam();
   const std::filesystem::path file = mTemp.path() / c.file;
   if (c.isDelete)
      std::ofstream(file) << "keep";
   std::ofstream(mTemp / "outside/s.cs") << "$gateExecRan = 1;";
   std::vector<std::string> printed;
   {
      GameInterface game; // saveJournal needs the game object; its recording ends with it
      lines();
      eval(expand(c.script));
      printed = lines();
   }
   const bool refused = *c.function != '\0';
   if (refused) {
      const std::string error = std::string(c.function) + ": refused to " + (c.isDelete ? "delete " : "write ") +
                                expand(c.shown) + ": outside the user data folder";
      EXPECT_TRUE(has(printed, error)) << error;
   }
   else {
      EXPECT_FALSE(has(printed, "refused"));
   }
   EXPECT_EQ(std::filesystem::exists(file), c.isDelete == refused) << file;
}

INSTANTIATE_TEST_SUITE_P(
    Functions, ScriptWriteGate,
    ::testing::Values(
        GateCase{"exportAbsolute", "export(\"$gate*\", \"@OUT@/e.cs\");", "export", "@OUT@/e.cs", "outside/e.cs",
                 kWrite},
        GateCase{"exportClimbing", "export(\"$gate*\", \"../outside/e.cs\");", "export", "../outside/e.cs",
                 "outside/e.cs", kWrite},
        GateCase{"exportIntoWorkingFolder", "export(\"$gate*\", \"@WORK@/e.cs\");", "export", "@WORK@/e.cs",
                 "work/e.cs", kWrite},
        GateCase{"objectSave", "new SimObject(GateObject); GateObject.save(\"@OUT@/o.cs\");", "SimObject::save",
                 "@OUT@/o.cs", "outside/o.cs", kWrite},
        GateCase{"actionMapSave", "new ActionMap(GateMap); GateMap.save(\"@OUT@/m.cs\");", "ActionMap::save",
                 "@OUT@/m.cs", "outside/m.cs", kWrite},
        GateCase{"printResources", "PrintResources(\"@OUT@/r.txt\");", "PrintResources", "@OUT@/r.txt", "outside/r.txt",
                 kWrite},
        GateCase{"printUnreferenced", "PrintUnreferencedResources(\"../outside/r.txt\");", "PrintUnreferencedResources",
                 "../outside/r.txt", "outside/r.txt", kWrite},
        GateCase{"compileOutput", "compile(\"x.cs\", \"@OUT@/x.dso\");", "compile", "@OUT@/x.dso", "outside/x.dso",
                 kWrite},
        GateCase{"saveJournal", "saveJournal(\"@OUT@/j.jrn\");", "saveJournal", "@OUT@/j.jrn", "outside/j.jrn", kWrite},
        GateCase{"execBesideScript", "exec(\"@OUT@/s.cs\");", "exec", "@OUT@/s.cs.dso", "outside/s.cs.dso", kWrite},
        GateCase{"fileDeleteAbsolute", "fileDelete(\"@OUT@/d.txt\");", "fileDelete", "@OUT@/d.txt", "outside/d.txt",
                 true},
        GateCase{"fileDeleteClimbing", "fileDelete(\"../outside/d.txt\");", "fileDelete", "../outside/d.txt",
                 "outside/d.txt", kDelete},
        // Allowed: inside the user data folder, however it is written; deletes in the working folder.
        GateCase{"exportIntoUserFolder", "export(\"$gate*\", \"@USER@/in/e.cs\");", "", "", "user/in/e.cs", kWrite},
        GateCase{"climbingBackIn", "export(\"$gate*\", \"saves/../e.cs\");", "", "", "user/e.cs", kWrite},
        GateCase{"saveJournalInUserFolder", "saveJournal(\"j.jrn\");", "", "", "user/j.jrn", kWrite},
        GateCase{"fileDeleteInWorkingFolder", "fileDelete(\"@WORK@/d.txt\");", "", "", "work/d.txt", kDelete}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(ScriptWriteGate, ARefusedCompiledFileStillRunsItsScript)
{
   std::ofstream(mTemp / "outside/s.cs") << "$gateExecRan = 1;";
   Con::setVariable("$gateExecRan", "0");
   EXPECT_EQ(eval(expand("return exec(\"@OUT@/s.cs\");")), "1");
   EXPECT_EQ(var("$gateExecRan"), "1");
   EXPECT_FALSE(std::filesystem::exists(mTemp / "outside/s.cs.dso"));
}

} // namespace

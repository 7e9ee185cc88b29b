// The program as a player starts it from a terminal: no display, a missing or damaged
// sample archive.
#include "console/script/codeBlock.h"
#include "core/archiveWriter.h"
#include "support/programRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// These tests run the real program through runProgram and judge it from outside, by its exit code,
// signal, terminal text and console log. A test fills a ProgramOptions, gets a ProgramRun back
// and, where a hang is possible, checks timedOut before it looks at the rest. Tests that need
// files of their own build a folder in the temp directory with the process id in its name, clear
// it before use and remove it afterwards. Repeated text is counted where a message must appear
// exactly once, not just somewhere.
std::size_t count(const std::string& text, const std::string& part)
{
   std::size_t n = 0;
   // The next search starts one character after the last hit, so overlapping hits count as well:
   // "aa" is found twice in "aaa". An empty part would match at each position and give the length
   // plus one.
   for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
      ++n;
   return n;
}

} // namespace

TEST(ProgramUser, WithoutADisplayTheWindowRequestSaysSoInOneLineAndExitsWithOne)
{
   ProgramOptions options;
   // The script goes on after createCanvas on purpose: the second echo must stay out of the log,
   // which shows that the failed window request ended the run there.
   options.script = "setLogMode(6);\necho(\"asking for a window\");\ncreateCanvas(\"Mirewatch\");\n"
                    "echo(\"after the window\");\n";
   // SDL_VIDEODRIVER goes too, because it could select an SDL driver that needs no display and the
   // request would then succeed.
   options.unsetEnvironment = {"DISPLAY", "SDL_VIDEODRIVER"};
   options.timeoutSeconds = 20;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 1) << run.errorText;
   // The newline is part of the searched text, so the message must end its line, and a count of 1
   // rules out a repeat.
   EXPECT_EQ(count(run.errorText, "no display: set DISPLAY, or run the sample with -headless\n"), 1u) << run.errorText;
   // One line, not the box about display devices.
   EXPECT_EQ(run.errorText.find("compatible display device"), std::string::npos) << run.errorText;
   EXPECT_EQ(run.find("after the window"), std::string::npos) << run.consoleLog;
}

TEST(ProgramUser, TheSampleWithoutADisplayRunsHeadlessWhenAsked)
{
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game", "."}};
   // Nothing in this test closes the game, so -quitafter ends it after 1500 ms. The sample's own
   // shutdown line then shows an ordinary end.
   options.args = {"-headless", "-quitafter", "1500"};
   options.unsetEnvironment = {"DISPLAY", "SDL_VIDEODRIVER"};
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("Mirewatch sample: shutting down")) << run.consoleLog;
}

// A missing archive and one that is not an archive at all: one clear error naming the file,
// exit code 1, no endless run.
class ProgramSampleArchiveTest : public ::testing::TestWithParam<const char*> {};

TEST_P(ProgramSampleArchiveTest, NamesTheFileAndExitsWithOne)
{
   // The parameter is a const char*, and == on two of those would compare addresses. As a
   // std::string it is compared by its text.
   const std::string damage = GetParam();
   ProgramOptions options;
   options.copies = {{MW_BINARY_DIR "/game", "."}};
   // A program that started in spite of the bad archive would end by itself after 5 seconds, well
   // before the 20 second timeout, and fail on its exit code instead of hanging.
   options.args = {"-quitafter", "5000"};
   options.timeoutSeconds = 20;
   // The archive is changed in a copy of the game folder made for this run.
   const fs::path copy = fs::temp_directory_path() / ("mwarchive-" + std::to_string(::getpid()));
   // A folder left by an earlier process with the same id has to go first, since fs::copy without
   // an overwrite option fails on files that already exist.
   fs::remove_all(copy);
   fs::copy(MW_BINARY_DIR "/game", copy, fs::copy_options::recursive);
   // In the damaged case trunc drops the old content, and the temporary stream closes at the end
   // of its statement, so the short text is in the file before the program starts.
   if (damage == "missing")
      fs::remove(copy / "data/sample.qxa");
   else
      std::ofstream(copy / "data/sample.qxa", std::ios::binary | std::ios::trunc) << "not an archive at all";
   options.copies = {{copy, "."}};
   const ProgramRun run = runProgram(options);
   // The copy is removed before the first ASSERT, which would leave the function and keep the
   // folder on disk.
   fs::remove_all(copy);
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.signal, 0) << run.errorText;
   EXPECT_EQ(run.exitCode, 1) << run.errorText;
   EXPECT_NE(run.errorText.find("[dialog] Fatal: The sample archive data/sample.qxa is missing or damaged."),
             std::string::npos)
       << run.errorText;
   EXPECT_NE(run.find("data/sample"), std::string::npos) << run.consoleLog;
}

// "missing" selects the removal; whatever else is listed here takes the branch that overwrites the
// archive.
INSTANTIATE_TEST_SUITE_P(Archives, ProgramSampleArchiveTest, ::testing::Values("missing", "damaged"));

TEST(ProgramUser, HelpAndVersionPrintAndEnd)
{
   for (const char* option : {"-h", "--help"}) {
      ProgramOptions options;
      options.args = {option};
      const ProgramRun run = runProgram(options);
      EXPECT_EQ(run.exitCode, 0) << option << ": " << run.errorText;
      // errorText holds the program's standard output together with its standard error, so the
      // check doesn't depend on which of them the help goes to.
      for (const char* named : {"usage: mirewatch", "-nouserdir", "-quitafter MS", "-headless", "--version", "XDG_DATA_HOME"})
         EXPECT_NE(run.errorText.find(named), std::string::npos) << option << " lacks " << named << "\n" << run.errorText;
      // An empty console log means that the option was answered before the game wrote anything to
      // its console.
      EXPECT_EQ(run.consoleLog, "") << "the game started";
   }
   ProgramOptions options;
   options.args = {"--version"};
   const ProgramRun run = runProgram(options);
   EXPECT_EQ(run.exitCode, 0);
   // rfind with position 0 can match at the very start and nowhere else, so this is a test for a
   // prefix.
   EXPECT_EQ(run.errorText.rfind("mirewatch ", 0), 0u) << run.errorText;
   EXPECT_EQ(count(run.errorText, "\n"), 1u) << run.errorText;
}

TEST(ProgramUser, AnUnknownOptionIsOneConsoleLineAndABadQuitAfterAnError)
{
   ProgramOptions options;
   options.script = "setLogMode(6);\necho(\"started\");\nquit();\n";
   // Just -frobnicate is unknown here. The last word is the file name that belongs to -load, not
   // an option of its own.
   options.args = {"-frobnicate", "-headless", "-autofight", "-autoflee", "-load", "saves/x.sav"};
   const ProgramRun run = runProgram(options);
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_TRUE(run.hasLine("started")) << run.consoleLog;
   EXPECT_EQ(count(run.consoleLog, "Unknown option -frobnicate ignored (mirewatch --help lists the options)."), 1u)
       << run.consoleLog;
   // The pieces follow the wording of the message above, "Unknown option X ignored", so a known
   // option reported by mistake would be found.
   for (const char* known : {"-headless ignored", "-autofight ignored", "-autoflee ignored", "-load ignored"})
      EXPECT_EQ(run.find(known), std::string::npos) << run.consoleLog;

   ProgramOptions noFile;
   noFile.script = options.script;
   noFile.args = {"-load"};
   const ProgramRun loaded = runProgram(noFile);
   // Exit code 2 stands for a wrongly used option, apart from the 1 that a failed start gives in
   // the other tests.
   EXPECT_EQ(loaded.exitCode, 2) << loaded.errorText;
   EXPECT_NE(loaded.errorText.find("mirewatch: -load takes a saved game's file name"), std::string::npos)
       << loaded.errorText;

   // The values are a word, a negative number, none at all and a number with letters behind it.
   // The last one fails if the parser stops at the first non-digit and accepts 10. The first entry
   // spells out its type, from which the compiler takes the type of the whole list.
   for (const std::vector<std::string>& args :
        {std::vector<std::string>{"-quitafter", "soon"}, {"-quitafter", "-5"}, {"-quitafter"}, {"-quitafter", "10x"}}) {
      ProgramOptions bad;
      bad.script = options.script;
      bad.args = args;
      const ProgramRun r = runProgram(bad);
      EXPECT_EQ(r.exitCode, 2) << args.back() << ": " << r.errorText;
      EXPECT_NE(r.errorText.find("mirewatch: -quitafter takes a time in milliseconds above 0"), std::string::npos)
          << r.errorText;
      EXPECT_EQ(r.consoleLog, "") << "the game started";
   }
}

TEST(ProgramUser, QuitAfterEndsAScriptStuckInALoop)
{
   ProgramOptions options;
   // The loop never gives control back to the game, so the time limit has to break into the
   // running script. onExit must still be called afterwards: the interruption stops the stuck code
   // but not the script calls of the shutdown.
   options.script = "setLogMode(6);\nfunction onExit() { echo(\"onExit called\"); }\necho(\"looping\");\n"
                    "while (1) {}\n";
   options.args = {"-quitafter", "700"};
   options.timeoutSeconds = 20;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut) << run.consoleLog;
   EXPECT_EQ(run.signal, 0);
   EXPECT_EQ(run.exitCode, 0) << run.errorText;
   EXPECT_NE(run.find("script interrupted; run ended"), std::string::npos) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("onExit called")) << run.consoleLog;
}

// The user folder follows the base-directory rules; the log lands there.
TEST(ProgramUser, TheUserFolderIsBelowXdgDataHomeElseHomesLocalShare)
{
   const fs::path base = fs::temp_directory_path() / ("mwxdg-" + std::to_string(::getpid()));
   fs::remove_all(base);
   fs::create_directories(base);
   // The third case has a home folder of its own, home2, so that a log written by the second case
   // can't pass for its result. A relative XDG_DATA_HOME counts as not set, which leads to the
   // folder below HOME.
   const struct {
      const char* label;
      std::vector<std::pair<std::string, std::string>> environment;
      std::vector<std::string> unset;
      fs::path folder;
   } cases[] = {
       {"XDG_DATA_HOME", {{"XDG_DATA_HOME", (base / "xdg").string()}, {"HOME", (base / "home").string()}}, {},
        base / "xdg/VelmoraGames/MirewatchEp2"},
       {"HOME", {{"HOME", (base / "home").string()}}, {"XDG_DATA_HOME"}, base / "home/.local/share/VelmoraGames/MirewatchEp2"},
       {"relative XDG_DATA_HOME", {{"XDG_DATA_HOME", "relative/data"}, {"HOME", (base / "home2").string()}}, {},
        base / "home2/.local/share/VelmoraGames/MirewatchEp2"},
   };
   for (const auto& c : cases) {
      ProgramOptions options;
      options.noUserDir = false;
      options.script = "setLogMode(6);\necho(\"in the user folder\");\nquit();\n";
      options.environment = c.environment;
      options.unsetEnvironment = c.unset;
      const ProgramRun run = runProgram(options);
      EXPECT_EQ(run.exitCode, 0) << c.label << ": " << run.errorText;
      std::ifstream log(c.folder / "console.log");
      // Braces are needed here, as parentheses would declare a function. If the log doesn't exist,
      // the text is empty and the next check fails with the folder's name.
      const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
      EXPECT_NE(text.find("in the user folder"), std::string::npos) << c.label << ": no console.log in " << c.folder;
      EXPECT_FALSE(fs::exists(run.folder / "console.log")) << c.label;
   }
   EXPECT_FALSE(fs::exists(base / "relative"));
   fs::remove_all(base);
}

TEST(ProgramUser, AFailedStartsBoxIsFollowedByThePathOfTheConsoleLog)
{
   ProgramOptions options; // no entry script: the start fails
   options.timeoutSeconds = 20;
   const ProgramRun run = runProgram(options);
   ASSERT_FALSE(run.timedOut);
   EXPECT_EQ(run.exitCode, 1) << run.errorText;
   const std::string box = "[dialog] Error: Failed to initialize game, shutting down.\n";
   // The expected path is resolved with canonical, because the temp directory may be reached
   // through a symbolic link. The run's folder must still exist at this point, or canonical
   // throws.
   const std::string line = "The console log is " + (fs::canonical(run.folder) / "console.log").string() + "\n";
   const std::size_t at = run.errorText.find(box);
   // This must be an ASSERT: npos plus the length of the box text would wrap around to a small
   // number and the search below would start at a wrong place.
   ASSERT_NE(at, std::string::npos) << run.errorText;
   // Starting behind the box text proves the order, box first and path second.
   EXPECT_NE(run.errorText.find(line, at + box.size()), std::string::npos) << run.errorText;
   // Once on stderr and once as the console's line on the terminal (the run keeps both in one file).
   EXPECT_LE(count(run.errorText, "The console log is "), 2u) << run.errorText;
}

// Two game folders share one user folder: each runs its own edited script, even when the
// other folder's compiled file is newer than this folder's source.
TEST(ProgramUser, ACompiledScriptIsReusedOnlyForTheSourceItWasMadeFrom)
{
   const fs::path base = fs::temp_directory_path() / ("mwstale-" + std::to_string(::getpid()));
   fs::remove_all(base);
   fs::create_directories(base / "user");
   // Each folder's scripts in an archive of its own, dated long ago.
   for (const char* folder : {"a", "b"}) {
      ArchiveWriter writer;
      // Both scripts have the same name and the same length and differ in one letter, so neither
      // the name nor the size tells them apart.
      const std::string text = std::string("echo(\"this is folder ") + folder + "\");\n";
      ASSERT_TRUE(writer.add("thing.cs", std::vector<std::uint8_t>(text.begin(), text.end()), ArchiveFormat::Stored));
      const std::vector<std::uint8_t> image = writer.build();
      const fs::path archive = base / (std::string(folder) + ".qxa");
      std::ofstream(archive, std::ios::binary).write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
      // The date is set after the temporary stream above has closed, since a later write would
      // renew it. At 8760 hours back, the source is older than a compiled file from any of these
      // runs, so a comparison of dates alone would accept the wrong one.
      fs::last_write_time(archive, fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
   }
   // The order matters: b finds the compiled file made from a, and the second a finds the one made
   // from b.
   for (const char* folder : {"a", "b", "a"}) {
      ProgramOptions options;
      options.noUserDir = false;
      options.environment = {{"XDG_DATA_HOME", (base / "user").string()}};
      options.script = "setLogMode(6);\nmountArchive(\"" + (base / folder).string() +
                       "\", false);\nexec(\"thing.cs\");\nquit();\n";
      const ProgramRun run = runProgram(options);
      EXPECT_EQ(run.exitCode, 0) << run.errorText;
      const fs::path log = base / "user/VelmoraGames/MirewatchEp2/console.log";
      std::ifstream in(log);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      EXPECT_NE(text.find(std::string("this is folder ") + folder), std::string::npos) << folder << "\n" << text;
      // The three runs use the same log path, so this also needs a log that starts afresh with
      // each run; appended text would still name the other folder.
      EXPECT_EQ(text.find(std::string("this is folder ") + (folder[0] == 'a' ? "b" : "a")), std::string::npos) << text;
   }
   // The compiled file is still the engine's own format, with its record beside it.
   const fs::path compiled = base / "user/VelmoraGames/MirewatchEp2/thing.cs.dso";
   std::ifstream dso(compiled, std::ios::binary);
   std::uint32_t version = 0;
   // The version is read as the first four bytes of the file, in the machine's own byte order. If
   // the file can't be opened, version stays 0.
   dso.read(reinterpret_cast<char*>(&version), 4);
   EXPECT_EQ(version, CodeBlock::kVersion);
   EXPECT_TRUE(fs::exists(compiled.string() + ".src"));
   fs::remove_all(base);
}

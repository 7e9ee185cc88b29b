// The mode-list rules, the driver check against a scripted driver, the cog's motion and the
// settings that need no window.
#include "support/videoTestSupport.h"

#include <GL/glew.h>

#include <cmath>
#include <numbers>
#include <set>

using namespace videotest;

namespace {

// One listed mode and whether the filter lets it through.
struct ShapeCase {
   int w, h;
   bool kept;
};

class VideoModeShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(VideoModeShape, KeepsOnlyKnownShapesOfAtLeast640x480)
{
   const ShapeCase c = GetParam();
   // The list has one mode, so its size afterwards is the verdict.
   const auto list = VideoModes::filterAndSort({{c.w, c.h}});
   EXPECT_EQ(list.size(), c.kept ? 1u : 0u);
   if (c.kept) {
      // The input has no depth; the filter gives each entry 32 bits.
      EXPECT_EQ(list[0], (Resolution{c.w, c.h, 32}));
   }
}

// The shapes are matched with some tolerance: 1366 / 768 is 1.7786 and passes as 16:9, which is
// 1.7778. The tolerance must stay small enough to refuse 1.5 while 1.6 passes.
INSTANTIATE_TEST_SUITE_P(Shapes, VideoModeShape,
                         ::testing::Values(ShapeCase{1280, 1024, false}, // 1.25
                                           ShapeCase{1280, 800, true},   // 16:10
                                           ShapeCase{1280, 720, true},   // 16:9
                                           ShapeCase{1366, 768, true},   // 1.779
                                           ShapeCase{1024, 768, true},   // 4:3
                                           ShapeCase{1440, 900, true},   // 16:10
                                           ShapeCase{720, 480, false},   // 1.5
                                           ShapeCase{2560, 1080, false}, // 21:9
                                           ShapeCase{600, 450, false},   // 4:3 but too small
                                           ShapeCase{640, 480, true}),
                         [](const auto& info) {
                            // Gives names such as 1280x800. GoogleTest allows only letters, digits
                            // and underscores here, so a colon or a space would not do.
                            return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

TEST(VideoModeList, SortsByWidthTimes100PlusHeightWithoutRepeats)
{
   const auto list =
       VideoModes::filterAndSort({{1600, 900}, {800, 600}, {1280, 720}, {800, 600}, {1280, 800}, {640, 480}});
   // The keys rise from 64480 through 80600, 128720 and 128800 to 160900. The second 800 x 600 is
   // dropped.
   const std::vector<Resolution> expected = {
       {640, 480, 32}, {800, 600, 32}, {1280, 720, 32}, {1280, 800, 32}, {1600, 900, 32}};
   EXPECT_EQ(list, expected);
   // The order is by w x 100 + h, not by width first: 1281 x 720 (128820) before 1280 x 960.
   const auto mixed = VideoModes::filterAndSort({{1280, 960}, {1281, 720}});
   // 1280 x 960 has the key 128960, so the two change places although the first is narrower.
   EXPECT_EQ(mixed.front(), (Resolution{1281, 720, 32}));
}

TEST(VideoModeList, ADisplayOfNoKnownShapeOffersItsDesktop)
{
   struct Case {
      const char* what;
      std::vector<std::pair<int, int>> modes;
      int desktopW, desktopH;
      std::vector<Resolution> expected;
   };
   // The desktop stands in only when the filter leaves nothing. In the fourth case 1920 x 1080
   // survives, so the 1280 x 1024 desktop is not added.
   const Case cases[] = {
       {"5:4 only", {{1280, 1024}}, 1280, 1024, {{1280, 1024, 32}}},
       {"ultrawide only", {{2560, 1080}, {3440, 1440}}, 3440, 1440, {{3440, 1440, 32}}},
       {"nothing listed", {}, 1366, 768, {{1366, 768, 32}}},
       {"known shapes kept as they are", {{1280, 1024}, {1920, 1080}}, 1280, 1024, {{1920, 1080, 32}}},
       {"no desktop size either", {}, 0, 0, {}},
   };
   for (const Case& c : cases)
      EXPECT_EQ(VideoModes::usableList(c.modes, c.desktopW, c.desktopH), c.expected) << c.what;
}

TEST(VideoModeList, ChoosesExactThenNearestEarliestOnTies)
{
   const auto list = VideoModes::filterAndSort(standardModes());
   EXPECT_EQ(VideoModes::chooseEntry(list, 1024, 768), (Resolution{1024, 768, 32}));
   // A 1920 x 1080 window on a 1920 x 1080 desktop chooses for 1820 x 980.
   EXPECT_EQ(VideoModes::chooseEntry(list, 1820, 980), (Resolution{1600, 900, 32}));
   // 1280 x 760 lies 40 from both 1280 x 720 and 1280 x 800: the earlier wins.
   EXPECT_EQ(VideoModes::chooseEntry(list, 1280, 760), (Resolution{1280, 720, 32}));
   // An empty list gives a default Resolution and no error, so callers have to be ready for it.
   EXPECT_EQ(VideoModes::chooseEntry({}, 800, 600), Resolution{});
}

TEST(VideoModeList, ActivationSizeFollowsTheDesktop)
{
   using P = std::pair<std::int32_t, std::int32_t>;
   // Width and height are decided separately, and a desktop of exactly 800 or 600 already gets the
   // smaller value. With 1920 x 600 the width becomes 800 and the height 480.
   EXPECT_EQ(VideoModes::activationSize(1024, 768), (P{800, 600}));
   EXPECT_EQ(VideoModes::activationSize(800, 600), (P{640, 480}));
   EXPECT_EQ(VideoModes::activationSize(1920, 600), (P{800, 480}));
}

TEST(VideoModeList, PreviousAndNextStepBySizeAndFallBackToTheEnds)
{
   const std::vector<Resolution> list = {{640, 480, 32}, {800, 600, 32}, {1024, 768, 32}, {1280, 800, 32}};
   // The result is a pointer, null when the list is empty. At either end the step gives the end
   // entry itself, so it never wraps round.
   EXPECT_EQ(*VideoModes::previousEntry(list, {1024, 768, 32}), (Resolution{800, 600, 32}));
   EXPECT_EQ(*VideoModes::previousEntry(list, {640, 480, 32}), (Resolution{640, 480, 32}));
   EXPECT_EQ(*VideoModes::nextEntry(list, {800, 600, 32}), (Resolution{1024, 768, 32}));
   EXPECT_EQ(*VideoModes::nextEntry(list, {1280, 800, 32}), (Resolution{1280, 800, 32}));
   EXPECT_EQ(VideoModes::previousEntry({}, {800, 600, 32}), nullptr);
   EXPECT_EQ(VideoModes::nextEntry({}, {800, 600, 32}), nullptr);
}

TEST(VideoModeList, InitialResolutionMatchesTheDesktopShape)
{
   const std::vector<Resolution> list = {{1024, 768, 32}, {1280, 800, 32}, {1920, 1200, 32}, {2560, 1600, 32}};
   // Three entries have the desktop's 16:10 shape. The one smaller than the desktop is taken, not
   // 1920 x 1200, which would fill it.
   EXPECT_EQ(VideoModes::initialResolution(list, 1920, 1200), (Resolution{1280, 800, 32}));
   // No entry is 16:9, so the answer is 800 x 600, even though the list does not have it.
   EXPECT_EQ(VideoModes::initialResolution(list, 1920, 1080), (Resolution{800, 600, 32}));
   // The shape fits, but the entry is larger than the desktop, so the fixed answer is used here
   // too.
   EXPECT_EQ(VideoModes::initialResolution({{2560, 1920, 32}}, 1600, 1200), (Resolution{800, 600, 32}));
   EXPECT_EQ(VideoModes::formatList(list), "1024 768 32\t1280 800 32\t1920 1200 32\t2560 1600 32");
   EXPECT_EQ(VideoModes::formatList({}), "");
}

TEST(VideoSettings, AspectAndSafeFrameAreClamped)
{
   // The ratio is held between 1 and 2.5. Reading it once through the script and once through
   // Video shows that both use the same value.
   callScript({"setAspectRatio", "3"});
   EXPECT_EQ(callScript({"getAspectRatio"}), "2.5");
   callScript({"setAspectRatio", "0.5"});
   EXPECT_FLOAT_EQ(Video::getAspectRatio(), 1.0f);
   callScript({"setSafeFrame", "-1"});
   EXPECT_EQ(callScript({"getSafeFrame"}), "0");
   callScript({"setSafeFrame", "0.9"});
   EXPECT_FLOAT_EQ(Video::getSafeFrame(), 0.9f);
   EXPECT_EQ(callScript({"getResolutionScale"}), "1");
   // The settings are shared by the whole process. Without these two lines later tests would find
   // a ratio of 1 and a safe frame of 0.9.
   Video::setAspectRatio(1.6f);
   Video::setSafeFrame(1.0f);
}

// Counts on no device being active, so a test that opens one must have shut it down before this
// runs.
TEST(VideoSettings, WithoutADeviceEverythingAnswersFalse)
{
   ConsoleCapture console;
   EXPECT_FALSE(Video::setScreenMode(800, 600, 32, false));
   EXPECT_FALSE(Video::prevResolution());
   EXPECT_FALSE(Video::activateDevice());
   EXPECT_EQ(callScript({"getVideoDriverInfo"}), "");
   EXPECT_EQ(callScript({"lowResDisplayDevice"}), "0");
   EXPECT_EQ(callScript({"getResolutionList", "OpenGL"}), "");
   EXPECT_TRUE(ConsoleCapture::contains("\"OpenGL\" display device not found!"));
   EXPECT_EQ(callScript({"setDisplayDevice", "D3D"}), "0");
   EXPECT_TRUE(ConsoleCapture::contains("\"D3D\" display device not found!"));
   // Has no result to check; it must simply return when there is no device.
   Video::swapBuffers();
}

// A driver with a chosen set of extensions.
class ScriptedDriver : public GLDriverProbe {
public:
   explicit ScriptedDriver(std::set<std::string> extensions) : mExtensions(std::move(extensions)) {}
   const char* vendor() override { return "Test Vendor"; }
   // A driver may give no text for a name. The report then leaves the line out, as the expected
   // lines below show.
   const char* renderer() override { return nullptr; }
   const char* version() override { return "2.1 Test"; }
   bool init(std::string& error) override
   {
      // The text is filled in on success too; the check prints it only when this returns false.
      error = "Missing GL version";
      return mInitOk;
   }
   bool hasVersion(int major, int minor) override { return mVersionOk; }
   bool has(std::string_view e) override { return mExtensions.count(std::string(e)) != 0; }
   // Two different numbers, so a mix-up of lights and texture units shows.
   std::int32_t getInteger(std::uint32_t pname) override { return pname == GL_MAX_LIGHTS ? 8 : 4; }
   float getFloat(std::uint32_t) override { return 16.0f; }

   std::set<std::string> mExtensions;
   bool mInitOk = true;
   bool mVersionOk = true;
};

// With these the check passes. Edge clamping is present only under its SGIS name, so taking out
// that one entry leaves neither form.
const std::set<std::string> kRequiredSet = {
    "ARB_multitexture",     "ARB_texture_env_combine",  "ARB_texture_env_dot3",         "ARB_texture_compression",
    "ARB_transpose_matrix", "ARB_vertex_buffer_object", "EXT_texture_compression_s3tc", "EXT_blend_minmax",
    "EXT_blend_subtract",   "EXT_blend_color",          "SGIS_texture_edge_clamp"};

TEST(VideoDriverCheck, ReportsDriverAndSplitsTheExtensionList)
{
   ConsoleCapture console;
   auto extensions = kRequiredSet;
   // One extension beyond the needed set, to see an optional entry land under the enabled ones.
   extensions.insert("EXT_texture_filter_anisotropic");
   ScriptedDriver driver(extensions);
   GLCapabilities caps;
   ASSERT_TRUE(DriverCheck::run(driver, caps));
   EXPECT_TRUE(caps.driverPassed);
   EXPECT_TRUE(caps.textureEdgeClamp); // through the SGIS name
   EXPECT_FALSE(caps.textureNonPowerOfTwo);
   EXPECT_EQ(caps.textureUnits, 4);
   EXPECT_EQ(caps.lights, 8);

   const auto lines = ConsoleCapture::lines();
   // The renderer is null and has no line between vendor and version.
   const std::vector<std::string> head = {
       "  > OpenGL driver information:", "     Vendor: Test Vendor",
       "     Version: 2.1 Test",         "  > Intializing glew.",
       "  > Testing OpenGL extensions.", "  > Enabled extensions:",
       "     ARB_vertex_buffer_object",  "     ARB_multitexture (Max Texture Units: 4)"};
   ASSERT_GE(lines.size(), head.size());
   EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + long(head.size())), head);
   // Gives the position of a line. One that is not found counts as just past the end, so the
   // checks that want it ahead of the disabled heading fail.
   auto at = [&](const std::string& s) { return std::find(lines.begin(), lines.end(), s) - lines.begin(); };
   const auto disabled = at("  > Disabled extensions:");
   EXPECT_LT(at("     EXT_texture_filter_anisotropic (Max anisotropy: 16.000000)"), disabled);
   EXPECT_GT(at("     ARB_texture_non_power_of_two"), disabled);
   EXPECT_LT(at("     EXT_texture_edge_clamp"), disabled); // either form counts
   // Three driver lines, two progress lines, two headings and each of the 28 entries once.
   EXPECT_EQ(lines.size(), 35u);
}

// missing is an extension's name, or one of two special texts that the test handles itself: "" and
// "edge clamp".
struct MissingCase {
   const char* missing; // "" for the version
   const char* error;
};

class VideoDriverMissing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(VideoDriverMissing, FailsWithItsLineAndStops)
{
   ConsoleCapture console;
   auto extensions = kRequiredSet;
   ScriptedDriver driver(extensions);
   // An empty text leaves the extensions complete and makes the version the only fault.
   if (*GetParam().missing == 0) {
      driver.mVersionOk = false;
   }
   else if (std::string(GetParam().missing) == "edge clamp") {
      driver.mExtensions.erase("SGIS_texture_edge_clamp");
   }
   else {
      driver.mExtensions.erase(GetParam().missing);
   }
   GLCapabilities caps;
   EXPECT_FALSE(DriverCheck::run(driver, caps));
   EXPECT_FALSE(caps.driverPassed);
   const auto lines = ConsoleCapture::lines();
   // Stops here when nothing was printed, since back() on an empty vector is undefined.
   ASSERT_FALSE(lines.empty());
   // Being the last line, it also shows that the check stopped there and printed no extension
   // lists.
   EXPECT_EQ(lines.back(), GetParam().error);
}

// The messages are compared letter by letter, so a change of wording in the check has to be made
// here as well.
INSTANTIATE_TEST_SUITE_P(
    Required, VideoDriverMissing,
    ::testing::Values(MissingCase{"", "  ! OpenGL version be at least 1.2."},
                      MissingCase{"ARB_multitexture", "  ! Missing OpenGL extension ARB_multitexture."},
                      MissingCase{"ARB_transpose_matrix", "  ! Missing OpenGL extension ARB_transpose_matrix."},
                      MissingCase{"EXT_texture_compression_s3tc",
                                  "  ! Missing OpenGL extensions EXT_texture_compression_s3tc."},
                      MissingCase{"EXT_blend_color", "  ! Missing OpenGL extension EXT_blend_color."},
                      MissingCase{"edge clamp", "  ! Missing OpenGL extension (EXT/SGIS)_texture_edge_clamp."}),
    [](const auto& info) {
       // Names may hold only letters, digits and underscores and may not be empty: "edge clamp"
       // becomes edge_clamp and "" becomes version.
       std::string name = *info.param.missing ? info.param.missing : "version";
       std::replace(name.begin(), name.end(), ' ', '_');
       return name;
    });

TEST(VideoDriverCheck, LoaderFailureIsReported)
{
   ConsoleCapture console;
   ScriptedDriver driver(kRequiredSet);
   driver.mInitOk = false;
   GLCapabilities caps;
   EXPECT_FALSE(DriverCheck::run(driver, caps));
   // The loader's own text is added after the colon.
   EXPECT_EQ(ConsoleCapture::lines().back(), "  ! Failed to initialize glew: Missing GL version");
}

TEST(LoadingCogMotion, TurnsBackwardsAndFadesInAThirdOfASecond)
{
   CogMotion m;
   // A turn takes 8 seconds, so 0.030 s gives 2 pi / 8 x 0.030 = 0.0236, negative because the cog
   // turns backwards. Without fading alpha stays at 1.
   m.advance(0.030, false);
   EXPECT_NEAR(m.angle, -0.0236, 0.0001);
   EXPECT_FLOAT_EQ(m.alpha, 1.0f);
   m.advance(-5.0, true); // a clock that stepped back counts as no time
   EXPECT_NEAR(m.angle, -0.0236, 0.0001);
   EXPECT_FLOAT_EQ(m.alpha, 1.0f);
   // Alpha falls by 3 a second: 0.2 s takes 0.6 off and leaves 0.4.
   m.advance(0.2, true);
   EXPECT_NEAR(m.alpha, 0.4f, 1e-5);
   m.advance(0.2, true);
   // Another 0.6 would give -0.2, so alpha is held at 0.
   EXPECT_FLOAT_EQ(m.alpha, 0.0f);
   CogMotion turn;
   turn.advance(9.0, false); // 9 s = 1.125 turns: wraps into one turn
   // The whole turn drops out and an eighth remains, which is pi / 4.
   EXPECT_NEAR(turn.angle, -std::numbers::pi / 4.0, 1e-4);
}

} // namespace

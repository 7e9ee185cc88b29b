/*
 * Feeds small project texts to the parser and checks the description it fills. Two kinds of
 * failure are kept apart: a bad line after the header is recorded in errors and skipped while the
 * parse still succeeds, but a bad header fails the whole text and leaves no events. The
 * parameterised suites run one such case at a time and match part of the message.
 */
#include "audio/eventProject.h"

#include <gtest/gtest.h>

namespace {

TEST(EventProject, ParsesCategoriesAndEvents)
{
   // The first line ends in CR LF and the others in LF, a comment follows a directive on its line,
   // and one sound name is quoted because it holds a space.
   const char* text = "# sample\r\n"
                      "fev 1\n"
                      "project korub_ep2\n"
                      "category ingame/dialog_pause   # parent made on the way\n"
                      "event korub_ep2/permanent/Global/footfall_wood sound=a.wav,sub/b.wav category=ingame\n"
                      "event korub_ep2/permanent/Music_Score/theme sound=\"with space.wav\"\n";
   Audio::EventProjectDesc p;
   ASSERT_TRUE(Audio::parseEventProject(text, "test.fev", p));
   EXPECT_EQ(p.name, "korub_ep2");
   // Naming ingame/dialog_pause also creates ingame, and the parent comes before the child in the
   // list.
   EXPECT_EQ(p.categories, (std::vector<std::string>{"ingame", "ingame/dialog_pause"}));
   ASSERT_EQ(p.events.size(), 2u);
   const Audio::EventDesc& wood = p.events[0];
   EXPECT_EQ(wood.sounds, (std::vector<std::string>{"a.wav", "sub/b.wav"}));
   EXPECT_EQ(wood.category, "ingame");
   EXPECT_EQ(p.events[1].sounds[0], "with space.wav");
   // An event that names no category goes to master, which the text does not declare.
   EXPECT_EQ(p.events[1].category, "master");
   EXPECT_TRUE(p.errors.empty());
}

TEST(EventProject, ReadsEveryKey)
{
   Audio::EventProjectDesc p;
   // Each value is set by hand so that it can be told apart in the checks below; mode=3d is what
   // turns is3d on.
   ASSERT_TRUE(Audio::parseEventProject("fev 1\nproject p\ncategory music\n"
                                        "event p/g/e sound=a.wav category=music volume=0.25 loop=1 mode=3d min=2 "
                                        "max=40 playbacks=4\n",
                                        "f", p));
   ASSERT_EQ(p.events.size(), 1u);
   const Audio::EventDesc& e = p.events[0];
   EXPECT_EQ(e.category, "music");
   EXPECT_FLOAT_EQ(e.volume, 0.25f);
   EXPECT_TRUE(e.loop);
   EXPECT_TRUE(e.is3d);
   EXPECT_FLOAT_EQ(e.minDistance, 2.0f);
   EXPECT_FLOAT_EQ(e.maxDistance, 40.0f);
   EXPECT_EQ(e.maxPlaybacks, 4u);
   EXPECT_TRUE(p.errors.empty());
}

struct BadLine {
   const char* line;
   const char* message;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BadLine. A failing case then prints its text instead of raw bytes.
void PrintTo(const BadLine& c, std::ostream* os)
{
   *os << c.line;
}

class EventProjectBadLine : public ::testing::TestWithParam<BadLine> {};

// Each bad line is reported with file and line and skipped; the event after it still loads.
TEST_P(EventProjectBadLine, IsReportedAndSkipped)
{
   const std::string text = std::string("fev 1\nproject p\n") + GetParam().line + "\nevent p/g/ok sound=ok.wav\n";
   Audio::EventProjectDesc p;
   ASSERT_TRUE(Audio::parseEventProject(text, "p.fev", p));
   ASSERT_EQ(p.errors.size(), 1u);
   // rfind with start position 0 can match only at the beginning, so this is a prefix test.
   EXPECT_EQ(p.errors[0].rfind("p.fev(3): ", 0), 0u) << p.errors[0];
   EXPECT_NE(p.errors[0].find(GetParam().message), std::string::npos) << p.errors[0];
   ASSERT_FALSE(p.events.empty());
   EXPECT_EQ(p.events.back().path, "p/g/ok");
}

// The cases cover unknown keys, values out of range or not a number, sound paths that are absolute
// or climb out with .., and an empty name after a comma. For event paths, p/e has too few parts
// and other/g/e does not begin with the project name p. The pair min=5 max=2 has two valid values
// that fail only together.
INSTANTIATE_TEST_SUITE_P(Cases, EventProjectBadLine,
                         ::testing::Values(BadLine{"event p/g/e sound=a.wav volme=1", "unknown key 'volme'"},
                                           BadLine{"event p/g/e sound=a.wav volume=1.5", "bad value for volume"},
                                           BadLine{"event p/g/e sound=a.wav volume=nan", "bad value for volume"},
                                           BadLine{"event p/g/e sound=a.wav loop=yes", "bad value for loop"},
                                           BadLine{"event p/g/e sound=a.wav playbacks=0", "bad value for playbacks"},
                                           BadLine{"event p/g/e sound=a.wav min=0", "bad value for min"},
                                           BadLine{"event p/g/e sound=a.wav min=5 max=2", "max distance below min"},
                                           BadLine{"event p/g/e sound=../../etc/passwd", "bad value for sound"},
                                           BadLine{"event p/g/e sound=/abs.wav", "bad value for sound"},
                                           BadLine{"event p/g/e sound=a.wav,", "bad value for sound"},
                                           BadLine{"event p/g/e", "has no sound"},
                                           BadLine{"event p/e sound=a.wav", "bad event path"},
                                           BadLine{"event other/g/e sound=a.wav", "bad event path"},
                                           BadLine{"event p/g/e sound=a.wav category=nope", "unknown category 'nope'"},
                                           BadLine{"event p/g/e sound=\"a.wav", "unclosed quote"},
                                           BadLine{"event p/g/e sound", "expected key=value"},
                                           BadLine{"sound a.wav", "unknown directive"},
                                           BadLine{"category", "expected 'category PATH'"}));

TEST(EventProjectBadLine, DuplicateKeepsTheFirst)
{
   Audio::EventProjectDesc p;
   ASSERT_TRUE(
       Audio::parseEventProject("fev 1\nproject p\nevent p/g/e sound=1.wav\nevent p/g/e sound=2.wav\n", "f", p));
   // The second event with the same path is dropped, not merged: its 2.wav does not join the sound
   // list.
   ASSERT_EQ(p.events.size(), 1u);
   EXPECT_EQ(p.events[0].sounds[0], "1.wav");
}

struct BadHeader {
   const char* text;
   const char* message;
};

void PrintTo(const BadHeader& c, std::ostream* os)
{
   *os << c.message;
}

// A separate class is needed because the parameter type differs and the expected outcome is the
// reverse: the parse itself must fail.
class EventProjectBadHeader : public ::testing::TestWithParam<BadHeader> {};

TEST_P(EventProjectBadHeader, FailsTheFile)
{
   Audio::EventProjectDesc p;
   EXPECT_FALSE(Audio::parseEventProject(GetParam().text, "h.fev", p));
   ASSERT_FALSE(p.errors.empty());
   // The reason for giving up is the last error recorded, hence back().
   EXPECT_NE(p.errors.back().find(GetParam().message), std::string::npos) << p.errors.back();
   EXPECT_TRUE(p.events.empty());
}

// A text with only a comment counts as empty, just like no text. In the last case an event stands
// where the project line is due, so the message asks for the project line.
INSTANTIATE_TEST_SUITE_P(Cases, EventProjectBadHeader,
                         ::testing::Values(BadHeader{"", "empty file"}, BadHeader{"# only a comment\n", "empty file"},
                                           BadHeader{"RIFF\x01\x02", "not an event project"},
                                           BadHeader{"fev 2\n", "not an event project"},
                                           BadHeader{"fev 1\n", "no project line"},
                                           BadHeader{"fev 1\nproject a/b\n", "expected 'project NAME'"},
                                           BadHeader{"fev 1\nevent p/g/e sound=a.wav\n", "expected 'project NAME'"}));

} // namespace

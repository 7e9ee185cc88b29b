/*
 * Exercises Platform's dialog functions without opening a box, by installing a backend that
 * records and answers. The fixture puts FakeDialogs in place before a test and removes it
 * afterwards. In between, a call goes through Platform to the fake, which logs its arguments as
 * one string and replies from its preset fields. The tests then compare what the backend was given
 * with what the caller got back.
 */
#include "platformSDL/platformDialogs.h"
#include "platformSDL/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records every box and answers as told.
class FakeDialogs : public DialogBackend {
public:
   void alert(const char* text) override { calls.push_back(std::string("alert:") + text); }
   int choice(const char* text, const char* button0, const char* button1) override
   {
      calls.push_back(std::string("choice:") + text + "|" + button0 + "|" + button1);
      return answer;
   }
   bool chooseFile(const char* title, const char* filter, const char* startFile, std::string& out) override
   {
      // Logged before the answer is decided, so a cancelled chooser still shows up in calls.
      calls.push_back(std::string("file:") + title + "|" + filter + "|" + startFile);
      // out stays untouched when nothing is chosen.
      if (!fileChosen)
         return false;
      out = chosen;
      return true;
   }

   std::vector<std::string> calls;
   int answer = 0;
   bool fileChosen = true;
   std::string chosen = "/data/saves/slot1.sav";
};

class PlatformDialogs : public ::testing::Test {
protected:
   void SetUp() override { mPrevious = Platform::setDialogBackend(&mFake); }
   // mFake dies with the fixture, so Platform must stop pointing at it first. Passing nullptr also
   // works after a test has already removed the fake.
   void TearDown() override { Platform::setDialogBackend(nullptr); }

   FakeDialogs mFake;
   DialogBackend* mPrevious = nullptr;
};

TEST_F(PlatformDialogs, MessageBoxesJoinTitleAndMessage)
{
   Platform::showMessageBox("Error", "Failed to initialize game, shutting down.");
   mFake.answer = 0;
   EXPECT_TRUE(Platform::askOKCancel("Fatal", "x")) << "Cancel (the first button) answers true";
   mFake.answer = 1;
   EXPECT_FALSE(Platform::askOKCancel("Fatal", "y"));
   // An assert, because the indexing below needs the entries to exist.
   ASSERT_EQ(mFake.calls.size(), 3u);
   EXPECT_EQ(mFake.calls[0], "alert:Error: Failed to initialize game, shutting down.");
   EXPECT_EQ(mFake.calls[1], "choice:Fatal: x|Cancel|OK");
}

TEST_F(PlatformDialogs, FileChoosersCopyTheChoiceWithinTheBuffer)
{
   // The buffer works both ways: its text goes to the backend as the start file, then the chosen
   // path overwrites it.
   char buffer[64] = "start.sav";
   EXPECT_TRUE(Platform::chooseLoadFile("*.sav", buffer, sizeof buffer));
   EXPECT_STREQ(buffer, "/data/saves/slot1.sav");
   EXPECT_EQ(mFake.calls.back(), "file:Load file.|*.sav|start.sav");

   // Eight bytes hold the seven characters "/data/s" and the terminator; a shortened path still
   // counts as success.
   char small[8] = "";
   EXPECT_TRUE(Platform::chooseSaveFile("*.sav", small, sizeof small));
   EXPECT_STREQ(small, "/data/s") << "at most size - 1 characters";
   EXPECT_EQ(mFake.calls.back(), "file:Save file.|*.sav|");

   mFake.fileChosen = false;
   char kept[16] = "keep me";
   EXPECT_FALSE(Platform::chooseLoadFile("*", kept, sizeof kept));
   EXPECT_STREQ(kept, "keep me");
   EXPECT_FALSE(Platform::chooseLoadFile("*", kept, 0));
}

TEST_F(PlatformDialogs, NullRestoresTheDefaultBackend)
{
   EXPECT_EQ(&Platform::getDialogBackend(), &mFake);
   // The setter returns the backend it replaces, which is also how SetUp obtained mPrevious.
   EXPECT_EQ(Platform::setDialogBackend(nullptr), &mFake);
   EXPECT_EQ(&Platform::getDialogBackend(), mPrevious);
}

} // namespace

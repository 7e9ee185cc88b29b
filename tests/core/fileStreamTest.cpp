/*
 * Writes files with FileStream, reads them back and checks position and status along the way. The
 * fixture redirects the base folders to a scratch folder, so the relative names used here stay out
 * of real user data. Where a test writes and then reads, the writer sits in an inner block so that
 * its destructor closes the file before the reader opens it.
 */
#include "core/fileStream.h"
#include "platformSDL/platformFolders.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

class FileStreamTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      // Has to run before a test opens a stream, since relative names are resolved against these
      // folders.
      mTemp.useAsBaseFolders("user", "work");
      mRoot = mTemp.path().string();
   }
   TestSupport::TempFolder mTemp{"mwStream"};
   std::string mRoot;
};

TEST_F(FileStreamTest, WritesAndReadsBackTheHelpers)
{
   {
      FileStream out;
      ASSERT_TRUE(out.open("s/values.bin", File::Write));
      EXPECT_TRUE(out.hasCapability(Stream::StreamWrite));
      EXPECT_FALSE(out.hasCapability(Stream::StreamRead));
      EXPECT_TRUE(out.write(std::uint32_t(0xA1B2C3D4)));
      EXPECT_TRUE(out.write(2.5f));
      EXPECT_TRUE(out.writeString("name"));
      EXPECT_TRUE(out.writeLine("line one"));
      // The integer and the float take 4 bytes each, "name" takes one byte more than its 4
      // letters, and the 8 letters of the line are followed by a 2-byte line ending.
      EXPECT_EQ(out.getPosition(), 4u + 4u + 5u + 10u);
      EXPECT_EQ(out.getStreamSize(), 23u);
   }
   FileStream in;
   ASSERT_TRUE(in.open("s/values.bin", File::Read));
   EXPECT_EQ(in.getStatus(), Stream::Ok);
   std::uint32_t u = 0;
   float f = 0;
   std::string name, line;
   EXPECT_TRUE(in.read(&u));
   EXPECT_TRUE(in.read(&f));
   EXPECT_TRUE(in.readString(name));
   EXPECT_TRUE(in.readLine(line));
   EXPECT_EQ(u, 0xA1B2C3D4u);
   EXPECT_EQ(f, 2.5f);
   EXPECT_EQ(name, "name");
   EXPECT_EQ(line, "line one");
   std::uint8_t b = 0;
   EXPECT_FALSE(in.read(&b));
   EXPECT_EQ(in.getStatus(), Stream::EOS);
   // Offset 4 skips the integer and lands on the float; the seek also clears EOS.
   EXPECT_TRUE(in.setPosition(4));
   EXPECT_EQ(in.getStatus(), Stream::Ok);
   EXPECT_TRUE(in.read(&f));
   EXPECT_FALSE(in.setPosition(1000)) << "past the end of a read-only file";
   EXPECT_EQ(in.getStatus(), Stream::EOS);
}

TEST_F(FileStreamTest, ClosedAndMissingStreamsFail)
{
   FileStream s;
   EXPECT_EQ(s.getStatus(), Stream::Closed);
   EXPECT_FALSE(s.open("missing.bin", File::Read));
   EXPECT_EQ(s.getStatus(), Stream::Closed);
   std::uint32_t v = 5;
   EXPECT_FALSE(s.read(&v));
   // A failed typed read does not leave the old value: the 5 becomes 0.
   EXPECT_EQ(v, 0u);
   EXPECT_FALSE(s.write(std::uint8_t(1)));
   EXPECT_FALSE(s.setPosition(0));
   EXPECT_FALSE(s.hasCapability(Stream::StreamPosition));
}

TEST_F(FileStreamTest, ShortReadDeliversWhatWasThere)
{
   {
      FileStream out;
      ASSERT_TRUE(out.open("short.bin", File::Write));
      out.write(std::uint16_t(7));
   }
   FileStream in;
   ASSERT_TRUE(in.open("short.bin", File::Read));
   std::uint32_t v = 0;
   // Two of the four bytes wanted exist. They are consumed, so the position ends at 2 although the
   // read fails.
   EXPECT_FALSE(in.read(&v));
   EXPECT_EQ(in.getStatus(), Stream::EOS);
   EXPECT_EQ(in.getPosition(), 2u);
}

} // namespace

// png2jpg in the real program: an RGBA PNG split into two JPEGs, a grey PNG and a missing file.
#include "bitmapFixtures.h"

#include "core/fileStream.h"
#include "dgl/bitmap/gBitmap.h"
#include "support/programRunner.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace bitmaptest;

namespace {

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
   // Binary mode keeps byte 10 from being expanded to a line ending on Windows, which would
   // corrupt a PNG.
   std::ofstream out(path, std::ios::binary);
   out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

TEST(Png2Jpg, SplitsAnRgbaPngAndReportsWhatItCannotConvert)
{
   TestSupport::TempFolder inputs("mw_png2jpg");
   GBitmap rgba(4, 3, false, GBitmap::RGBA);
   MemStream rgbaPng;
   ASSERT_TRUE(rgba.writePng(rgbaPng));
   // The extra ending shows how output names are made: a.png.old must become a.jpg and
   // a.alpha.jpg, so everything from .png on is replaced.
   writeFile(inputs.path() / "a.png.old", Bytes(rgbaPng.data(), rgbaPng.data() + rgbaPng.getStreamSize()));
   writeFile(inputs.path() / "grey.png", pngFile([] {
                PngDesc d;
                d.colorType = PNG_COLOR_TYPE_GRAY;
                d.pixels = {1, 2, 3, 4};
                return d;
             }()));

   ProgramOptions options;
   // The inputs are copied into the run's own folder as "in", so the script uses relative names
   // and the outputs are found under run.folder.
   options.copies = {{inputs.path(), "in"}};
   // Each result is echoed with a prefix so that it can be found as a whole line in the log. The
   // final quit ends the program; without it the run would go on until the time limit.
   options.script = "setLogMode(6);\n"
                    "echo(\"rgba=\" @ png2jpg(\"in/a.png.old\"));\n"
                    "echo(\"grey=\" @ png2jpg(\"in/grey.png\", 50));\n"
                    "echo(\"missing=\" @ png2jpg(\"in/none.png\"));\n"
                    "quit();\n";
   const ProgramRun run = runProgram(options);
   // A run that timed out may have an incomplete log, so the test stops here.
   ASSERT_FALSE(run.timedOut) << run.errorText;
   EXPECT_EQ(run.exitCode, 0) << run.errorText;

   EXPECT_TRUE(run.hasLine("Converting file: in/a.png.old")) << run.consoleLog;
   EXPECT_TRUE(run.hasLine("texture: width=4, height=3"));
   EXPECT_TRUE(run.hasLine("rgba=0"));
   EXPECT_TRUE(run.hasLine("Error: in/grey.png is not a 24 or 32-bit .PNG"));
   // The return value does not tell a refused format from success: both give 0, and only the log
   // line differs. A file that cannot be opened gives -1.
   EXPECT_TRUE(run.hasLine("grey=0"));
   EXPECT_TRUE(run.hasLine("Error: unable to open file: in/none.png for reading"));
   EXPECT_TRUE(run.hasLine("missing=-1"));

   for (const char* name : {"in/a.jpg", "in/a.alpha.jpg"}) {
      ASSERT_TRUE(std::filesystem::exists(run.folder / name)) << name;
      GBitmap back;
      FileStream file;
      ASSERT_TRUE(file.open((run.folder / name).c_str(), File::Read));
      ASSERT_TRUE(back.readJpeg(file)) << name;
      EXPECT_EQ(back.getWidth(), 4u);
      // The alpha channel goes into a JPEG of its own with one channel, which reads back as Alpha.
      // The colour file reads back as RGB.
      EXPECT_EQ(back.getFormat(), std::string(name).find("alpha") != std::string::npos ? GBitmap::Alpha : GBitmap::RGB);
   }
   EXPECT_FALSE(std::filesystem::exists(run.folder / "in/grey.jpg"));
   // no temporary file is left beside the outputs
   for (const auto& entry : std::filesystem::directory_iterator(run.folder / "in"))
      EXPECT_EQ(entry.path().filename().string().find(".new-"), std::string::npos) << entry.path();
}

} // namespace

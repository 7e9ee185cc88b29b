// png2jpg: splits a PNG into a colour JPEG and, for an image with alpha, a grey JPEG of the
// alpha channel beside it. Outputs are written whole or not at all, under the user data
// folder for relative names.

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "core/fileStream.h"
#include "core/safeFileWriter.h"
#include "dgl/bitmap/gBitmap.h"
#include "platformSDL/platformStrings.h"

#include <cstring>
#include <string>

namespace {

constexpr int kDefaultQuality = 90;
constexpr int kAlphaQuality = 60;

struct OutputNames {
   std::string color;
   std::string alpha;
};

// The first ".png" and anything after it give way to ".jpg" and ".alpha.jpg".
OutputNames outputNamesFor(const char* input)
{
   const char* png = std::strstr(input, ".png");
   const std::string stem(input, png ? std::size_t(png - input) : std::strlen(input));
   return {stem + ".jpg", stem + ".alpha.jpg"};
}

// Writes the bitmap as a JPEG file; false after the message for the failed step.
bool writeJpegFile(const GBitmap& bitmap, const std::string& path, int quality, const char* writeError)
{
   SafeFileWriter out;
   if (!out.open(path.c_str())) {
      Con::printError("Error: unable to open file: %s for writing\n", path.c_str());
      return false;
   }
   if (!bitmap.writeJpeg(out, quality) || !out.commit()) {
      Con::printError("%s", writeError);
      return false;
   }
   return true;
}

} // namespace

ConsoleFunction(png2jpg, std::int32_t, 2, 3,
                "png2jpg(pngName [, quality]) - writes the colour of a PNG as a JPEG and its alpha as a second, "
                "grey JPEG; 0 on success.")
{
   int quality = argc > 2 ? stringToInt(argv[2]) : kDefaultQuality;
   const char* input = argv[1];
   Con::printMessage("Converting file: %s", input);
   const OutputNames names = outputNamesFor(input);

   FileStream in;
   if (!in.open(input, File::Read)) {
      Con::printError("Error: unable to open file: %s for reading\n", input);
      return -1;
   }
   GBitmap image;
   if (!image.readPng(in)) {
      Con::printError("Error: unable to read %s as a .PNG\n", input);
      return -1;
   }
   in.close();
   if (image.getFormat() != GBitmap::RGB && image.getFormat() != GBitmap::RGBA) {
      Con::printError("Error: %s is not a 24 or 32-bit .PNG\n", input);
      return 0;
   }

   const std::uint32_t w = image.getWidth(), h = image.getHeight();
   const GBitmap* color = &image;
   GBitmap rgb, alpha;
   if (image.getFormat() == GBitmap::RGBA) {
      if (!rgb.allocateBitmap(w, h, false, GBitmap::RGB) || !alpha.allocateBitmap(w, h, false, GBitmap::Alpha))
         return -1;
      const std::uint8_t* src = image.getBits();
      std::uint8_t* c = rgb.getBits();
      std::uint8_t* a = alpha.getBits();
      for (std::size_t i = 0, n = std::size_t(w) * h; i < n; ++i, src += 4, c += 3) {
         c[0] = src[0], c[1] = src[1], c[2] = src[2];
         a[i] = src[3];
      }
      color = &rgb;
      Con::printMessage("texture: width=%i, height=%i\n", int(w), int(h));
   }

   if (!writeJpegFile(*color, names.color, quality, "Error: couldn't write RGB as a jpg\n"))
      return -1;
   if (alpha.getBits()) {
      quality = kAlphaQuality;
      if (!writeJpegFile(alpha, names.alpha, quality, "Error: couldn't write alpha as a jpg\n"))
         return -1;
   }
   return 0;
}

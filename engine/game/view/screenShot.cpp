/*
 * Reads rendered pixels back from the graphics device and writes them as image files. A single
 * shot copies the GUI area of the current frame; the panorama turns the control object, renders a
 * fresh frame and reads the whole window for each step. Both go through SafeFileWriter, where a
 * file counts as written only after its commit succeeds.
 */
#include "game/view/screenShot.h"

#include "console/console.h"
#include "core/safeFileWriter.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/gfxDevice.h"
#include "game/view/gameView.h"
#include "gui/core/guiCanvas.h"
#include "gui/core/guiTSCtrl.h"
#include "services/canvasSystem.h"
#include "services/subsystems.h"
#include "sim/sceneObject.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The quality png2jpg uses without an argument.
constexpr int kJpegQuality = 90;
// Of the field of view, per panorama step.
constexpr float kPanoramaStepOfFov = 0.75f;

bool openOutput(SafeFileWriter& out, const char* file)
{
   if (out.open(file))
      return true;
   Con::printError("Failed to open file '%s'.", file);
   return false;
}

// RGB copy of RGBA pixels (top row first), for the writers that take RGB.
GBitmap toRgb(const std::uint8_t* rgba, std::uint32_t w, std::uint32_t h)
{
   GBitmap rgb(w, h, false, GBitmap::RGB);
   std::uint8_t* out = rgb.getBits();
   // Widening before the multiplication keeps large images from overflowing 32 bits. Pixel i moves
   // from byte 4i to byte 3i without its alpha, so pixel 2 goes from bytes 8-10 to 6-8.
   const std::size_t pixels = std::size_t(w) * h;
   for (std::size_t i = 0; i < pixels; ++i) {
      out[i * 3 + 0] = rgba[i * 4 + 0];
      out[i * 3 + 1] = rgba[i * 4 + 1];
      out[i * 3 + 2] = rgba[i * 4 + 2];
   }
   return rgb;
}

// The window's real drawable: the recorded mode need not be the window's size.
std::int32_t windowHeight()
{
   // The vertical flip in takeScreenShot rests on this height: in a window 600 high, an area 500
   // high starting 20 from the top begins at row 600 - (20 + 500) = 80 from the bottom.
   return guiWindowSize().second;
}

} // namespace

bool takeScreenShot(const char* file, const char* format)
{
   SafeFileWriter out;
   if (!openOutput(out, file))
      return false;
   CanvasSystem& canvas = Subsystems::current().canvas();
   float viewport[4] = {};
   if (!canvas.computeGuiViewport(viewport)) {
      Con::printError("screenShot: there is no canvas to read; '%s' is not written.", file);
      return false;
   }
   const auto x = std::int32_t(std::lround(viewport[0]));
   const auto top = std::int32_t(std::lround(viewport[1]));
   const auto w = std::int32_t(std::lround(viewport[2]));
   const auto h = std::int32_t(std::lround(viewport[3]));
   // This must come before the casts to unsigned below, where a negative size would turn into a
   // huge one.
   if (w <= 0 || h <= 0) {
      Con::printError("screenShot: the GUI area is empty; '%s' is not written.", file);
      return false;
   }
   GBitmap rgba(std::uint32_t(w), std::uint32_t(h), false, GBitmap::RGBA);
   // The back buffer counts rows from the bottom.
   gfxReadPixels(x, windowHeight() - (top + h), w, h, rgba.getBits());

   bool written = false;
   // The comparison is case-sensitive, so "jpeg" or a null format gives a PNG.
   if (format && std::strcmp(format, "JPEG") == 0)
      written = toRgb(rgba.getBits(), std::uint32_t(w), std::uint32_t(h)).writeJpeg(out, kJpegQuality);
   else
      written = rgba.writePng(out, false);
   // Commit runs only after the encoder succeeded, so a half-written image never takes the final
   // name.
   return written && out.commit();
}

std::int32_t takePanoramaScreenShot(const char* file, std::int32_t count)
{
   // Too large a count is refused outright, before the object is turned. Zero or a negative count
   // passes but never enters the loop.
   if (count > kMaxPanoramaImages) {
      Con::printError("panoramaScreenShot: %d images asked, at most %d are written.", count, kMaxPanoramaImages);
      return 0;
   }
   CameraQuery query;
   if (!GameFillCameraQuery(&query))
      return 0;
   auto* object = dynamic_cast<SceneObject*>(query.object);
   if (!object)
      return 0;
   const float step = query.fov * kPanoramaStepOfFov;
   // Every step turns this saved camera, not the object's current transform, so the angles do not
   // add up from one step to the next.
   const MatrixF camera = query.cameraMatrix;
   CanvasSystem& canvas = Subsystems::current().canvas();
   const auto [windowW, windowH] = guiWindowSize();
   if (windowW <= 0 || windowH <= 0)
      return 0; // no window to read
   // One buffer of four bytes per pixel serves every frame.
   std::vector<std::uint8_t> pixels(std::size_t(windowW) * std::size_t(windowH) * 4);

   std::int32_t written = 0;
   for (std::int32_t i = 0; i < count; ++i) {
      // The integer division centres the series: a count of 5 gives steps -2 to 2, a count of 4
      // gives -2 to 1. With a step of 0.75 of the view, neighbouring images share about a quarter
      // of it.
      const float angle = float(i - count / 2) * step;
      // The turn has to precede the render, which takes its camera from the connection.
      object->setWorldTransform(camera * MatrixF(EulerF(0.0f, 0.0f, angle)));
      canvas.repaint();
      // No swap: the frame is read from the back buffer it was drawn into.
      canvas.renderFrame(false, false);
      gfxReadPixels(0, 0, windowW, windowH, pixels.data());

      const std::string name = std::string(file) + "-" + std::to_string(i) + ".png";
      SafeFileWriter out;
      // A failure ends the series; images already committed stay and are counted in the result.
      if (!openOutput(out, name.c_str()))
         break;
      const GBitmap image = toRgb(pixels.data(), std::uint32_t(windowW), std::uint32_t(windowH));
      if (!image.writePng(out, false) || !out.commit())
         break;
      ++written;
   }
   return written;
}

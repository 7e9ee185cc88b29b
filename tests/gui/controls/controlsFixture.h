#pragma once
// Controls inside a real canvas on the recorder: mouse moves, presses and keys go through the
// canvas as the platform posts them; images for textures and bitmap arrays are generated;
// audio plays on a recording output whose project knows the interface events the tests use.
#include "../core/guiFixture.h"

#include "audio/audioFixtures.h"
#include "audio/fmodEventManager.h"
#include "audio/recordingOutput.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/gameEvent.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/video.h"
#include "support/tempFolder.h"

#include <map>
#include <string>
#include <vector>

namespace controlstest {

using namespace guitest;

// A flat image of one colour.
inline Bytes flatPng(std::uint32_t w, std::uint32_t h, ColorI c)
{
   return rgbaPng(w, h, [c](std::uint32_t, std::uint32_t) { return c; });
}

// A bitmap array: rows of pieces (w, h, colour), a one-pixel separator (magenta) above every
// row and after every piece, as the profile's cutter expects.
struct Piece {
   std::uint32_t w, h;
   ColorI color;
};
inline Bytes bitmapArrayPng(const std::vector<std::vector<Piece>>& rows)
{
   std::uint32_t width = 1, height = 1;
   for (const auto& row : rows) {
      std::uint32_t w = 0, h = 0;
      for (const Piece& p : row) {
         w += p.w + 1;
         h = std::max(h, p.h);
      }
      width = std::max(width, w);
      height += h + 1;
   }
   const ColorI separator(255, 0, 255, 255);
   std::vector<ColorI> pixels(std::size_t(width) * height, separator);
   std::uint32_t y = 1;
   for (const auto& row : rows) {
      std::uint32_t x = 0, h = 0;
      for (const Piece& p : row) {
         for (std::uint32_t j = 0; j < p.h; ++j)
            for (std::uint32_t i = 0; i < p.w; ++i)
               pixels[std::size_t(y + j) * width + x + i] = p.color;
         x += p.w + 1;
         h = std::max(h, p.h);
      }
      y += h + 1;
   }
   return rgbaPng(width, height, [&](std::uint32_t x, std::uint32_t yy) { return pixels[std::size_t(yy) * width + x]; });
}

class ControlsTest : public GuiTest {
protected:
   void startCanvas(std::vector<std::pair<std::string, Bytes>> files = {})
   {
      auto all = arialFiles();
      all.insert(all.end(), files.begin(), files.end());
      start(all);
      Video::setCurrentMode(Resolution{1280, 800, 32}, false);
      Video::setSafeFrame(1.0f);
      Video::setAspectRatio(1.6f);
      eval("new GuiControlProfile(GuiDefaultProfile) { modal = true; fontType = \"Arial\"; fontSize = 14;"
           "  fontColor = \"10 20 30 255\"; fontColorHL = \"200 210 220 255\"; fontColorNA = \"90 90 90 255\";"
           "  fontColorSEL = \"1 2 3 255\"; };");
      auto* canvas = new GuiCanvas;
      ASSERT_TRUE(canvas->registerObjectWithName("Canvas"));
      gCanvas = canvas;
      Sim::getGuiGroup()->addObject(canvas);
      canvas->setFilterHiddenCursorEvents(false);
   }
   void TearDown() override
   {
      if (gCanvas)
         gCanvas->deleteObject();
      if (mAudio) {
         gFMODEventManager.shutdown();
         gFMODEventManager.setOutputFactory(nullptr);
         gFMODEventManager.setMediaPath(FMODEventManager::kMediaPath);
      }
      Video::setCurrentMode(Resolution{}, false);
      GuiTest::TearDown();
   }
   // Makes the content "Screen" holding what the text declares and puts it on the canvas.
   void show(const std::string& children)
   {
      eval("new GuiControl(Screen) { extent = \"1280 800\"; " + children + " }; Canvas.setContent(Screen);");
   }
   // Audio on a recording output, with one event per name (pause-menu category).
   void startAudio(const std::vector<std::string>& events)
   {
      std::string project = "fev 1\nproject korub_ep2\n";
      for (const char* c : FMODEventManager::kCategoryNames)
         if (std::string(c) != "master")
            project += std::string("category ") + c + "\n";
      for (const std::string& e : events)
         project += "event " + e + " sound=tone.wav category=pause_menu playbacks=8\n";
      AudioTest::writeText(mAudioDir.path() / "korub_ep2.fev", project);
      AudioTest::writeWav(mAudioDir.path() / "tone.wav", AudioTest::makeSound(0.5f, 0.5f));
      bindAudioSwitches();
      gFMODEventManager.setMediaPath(mAudioDir.str());
      gFMODEventManager.setOutputFactory([] { return std::make_unique<Audio::RecordingOutput>(); });
      gFMODEventManager.init(false, false, 0, "", false);
      mAudio = true;
      ASSERT_TRUE(gFMODEventManager.isRunning());
   }
   // Playing instances by event name (last part of the path).
   static std::map<std::string, std::uint32_t> playing()
   {
      std::map<std::string, std::uint32_t> out;
      Audio::EventSystem* system = gFMODEventManager.getSystem();
      for (const Audio::EventInfo& info : system->eventsInCategory(system->category("pause_menu")))
         if (info.instancesActive)
            out[info.name] = info.instancesActive;
      return out;
   }

   static void moveTo(float x, float y)
   {
      MouseMoveEvent e;
      e.xPos = std::int32_t(x);
      e.yPos = std::int32_t(y);
      gCanvas->processMouseMoveEvent(e);
   }
   static void mouseButton(bool down)
   {
      InputEvent e;
      e.deviceType = 1;
      e.objType = 2;
      e.objInst = 0x100; // the left button
      e.action = down ? 1 : 2;
      gCanvas->processInputEvent(e);
   }
   static void key(std::uint16_t code, bool down, std::uint16_t modifier = 0)
   {
      InputEvent e;
      e.deviceType = 2;
      e.objInst = code;
      e.action = down ? 1 : 2;
      e.modifier = modifier;
      gCanvas->processInputEvent(e);
   }
   static std::string evalText(const std::string& text) { return Con::evaluate(text.c_str(), false, "test"); }

   TestSupport::TempFolder mAudioDir{"mw_controls_audio"};
   bool mAudio = false;
};

} // namespace controlstest

#pragma once
// Helpers shared by the video and loading-screen tests: console capture, calling registered
// script functions, and a window opened on the test's X display.

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platformSDL/loadingAdjunct.h"
#include "platformSDL/platformDialogs.h"
#include "platformSDL/sdlDevice.h"
#include "platformSDL/video.h"
#include "services/subsystemGuard.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace videotest {

// Every console line printed while it lives.
class ConsoleCapture {
public:
   ConsoleCapture()
   {
      clear();
      Con::addOutputConsumer(&collect);
   }
   ~ConsoleCapture() { Con::removeOutputConsumer(&collect); }
   static std::vector<std::string> lines()
   {
      std::lock_guard lock(mutex());
      return store();
   }
   static void clear()
   {
      std::lock_guard lock(mutex());
      store().clear();
   }
   static bool contains(const std::string& line)
   {
      auto all = lines();
      return std::find(all.begin(), all.end(), line) != all.end();
   }

private:
   static void collect(Con::ConsoleLogLevel, const char* text)
   {
      std::lock_guard lock(mutex());
      store().emplace_back(text);
   }
   static std::vector<std::string>& store()
   {
      static std::vector<std::string> s;
      return s;
   }
   static std::mutex& mutex()
   {
      static std::mutex m;
      return m;
   }
};

// Calls a registered global script function the way the console does; "" for none.
inline std::string callScript(std::vector<const char*> argv)
{
   for (ConsoleRegistration* r = ConsoleRegistration::first(); r; r = r->next) {
      if (r->className || std::strcmp(r->functionName, argv[0]) != 0)
         continue;
      const int argc = int(argv.size());
      EXPECT_GE(argc, r->minArgs) << argv[0];
      if (r->maxArgs) {
         EXPECT_LE(argc, r->maxArgs) << argv[0];
      }
      char buf[64];
      switch (r->kind) {
      case ConsoleRegistration::Kind::String:
         return r->sc(nullptr, argc, argv.data());
      case ConsoleRegistration::Kind::Bool:
         return r->bc(nullptr, argc, argv.data()) ? "1" : "0";
      case ConsoleRegistration::Kind::Int:
         return std::to_string(r->ic(nullptr, argc, argv.data()));
      case ConsoleRegistration::Kind::Float:
         std::snprintf(buf, sizeof buf, "%g", double(r->fc(nullptr, argc, argv.data())));
         return buf;
      case ConsoleRegistration::Kind::Void:
         r->vc(nullptr, argc, argv.data());
         return "";
      default:
         return "";
      }
   }
   ADD_FAILURE() << "no script function " << argv[0];
   return "";
}

// The mode list the tests give the device in place of the desktop's.
inline std::vector<std::pair<int, int>> standardModes()
{
   return {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}, {1280, 800}, {1280, 1024}, {1366, 768}, {1600, 900}};
}

inline bool haveDisplay()
{
   const char* d = std::getenv("DISPLAY");
   return d && *d;
}

// Records the video layer's calls into other layers: the rendering subsystem's texture hooks,
// the script function "resetCanvas", the message box and the exit after a start-up failure.
struct ServiceLog {
   std::vector<std::string> calls;
   int boxes = 0;
   int exitCode = -1;
   // What the loading screen asks of the rendering layer; unset, it finds no texture.
   std::function<void()> onInvalidateDeviceState;
   std::function<std::uint32_t(const char* name, std::int32_t& w, std::int32_t& h)> loadTexture;
   // Unset, the real shaders start.
   std::function<bool()> initShaders;
   // Set while a log is installed; the test's "resetCanvas" script function
   // (videoTestSupport.cpp) writes here.
   static ServiceLog* active;

   // Records the texture hooks (and drops the device listeners' calls, which belong to the
   // game object's hooks); everything else goes to the rendering subsystem it replaces.
   class Rendering final : public RenderingSystem {
   public:
      explicit Rendering(ServiceLog& log) : mLog(log) {}
      void setInner(RenderingSystem* inner) { mInner = inner; }

      void zombifyTextures() override { mLog.calls.push_back("kill"); }
      void resurrectTextures() override { mLog.calls.push_back("resurrect"); }
      void runDeviceKillCallbacks() override {}
      void runDeviceResurrectCallbacks() override {}
      void invalidateDeviceState() override
      {
         if (mLog.onInvalidateDeviceState)
            mLog.onInvalidateDeviceState();
         else
            mInner->invalidateDeviceState();
      }
      std::uint32_t loadTexture(const char* name, std::int32_t& w, std::int32_t& h) override
      {
         return mLog.loadTexture ? mLog.loadTexture(name, w, h) : mInner->loadTexture(name, w, h);
      }
      void releaseTexture(std::uint32_t texture) override
      {
         if (!mLog.loadTexture)
            mInner->releaseTexture(texture);
      }

      void createTextureManager() override { mInner->createTextureManager(); }
      void destroyTextureManager() override { mInner->destroyTextureManager(); }
      void flagTexturesForPurge() override { mInner->flagTexturesForPurge(); }
      void purgeTextures() override { mInner->purgeTextures(); }
      void gfxInit() override { mInner->gfxInit(); }
      void initShapeRenderStatics() override { mInner->initShapeRenderStatics(); }
      void freeShapeStaticTexture() override { mInner->freeShapeStaticTexture(); }
      bool initShaders() override { return mLog.initShaders ? mLog.initShaders() : mInner->initShaders(); }
      void shutdownShaders() override { mInner->shutdownShaders(); }
      void deactivateShader() override { mInner->deactivateShader(); }
      void advanceToonColours(float seconds) override { mInner->advanceToonColours(seconds); }
      void setShapeTexturePath(const char* folder) override { mInner->setShapeTexturePath(folder); }
      SDL_Surface* loadWindowIcon() override { return mInner->loadWindowIcon(); }
      void fillResourceReaders(EngineResourceReaders& readers) const override { mInner->fillResourceReaders(readers); }

   private:
      ServiceLog& mLog;
      RenderingSystem* mInner = nullptr;
   };
   class Dialogs final : public DialogBackend {
   public:
      explicit Dialogs(ServiceLog& log) : mLog(log) {}
      void alert(const char* text) override
      {
         ++mLog.boxes;
         mLog.calls.push_back(std::string("box ") + text);
      }
      int choice(const char*, const char*, const char*) override { return 0; }
      bool chooseFile(const char*, const char*, const char*, std::string&) override { return false; }

   private:
      ServiceLog& mLog;
   };

   void install()
   {
      active = this;
      // "resetCanvas" is found through the console's namespaces.
      mStartedConsole = !Con::isActive();
      if (mStartedConsole)
         Con::init();
      auto rendering = std::make_unique<Rendering>(*this);
      Rendering* recorder = rendering.get();
      mRendering.emplace(std::move(rendering));
      recorder->setInner(&mRendering->previous());
      mPreviousDialogs = Platform::setDialogBackend(&mDialogs);
      Video::setStartupExitHandler([this](int code) { exitCode = code; });
   }
   void uninstall()
   {
      if (active != this)
         return;
      Video::setStartupExitHandler(nullptr);
      Platform::setDialogBackend(mPreviousDialogs);
      mRendering.reset();
      if (mStartedConsole)
         Con::shutdown();
      active = nullptr;
   }
   ~ServiceLog() { uninstall(); }
   int count(const std::string& what) const { return int(std::count(calls.begin(), calls.end(), what)); }

private:
   std::optional<SubsystemGuard<RenderingSystem>> mRendering;
   Dialogs mDialogs{*this};
   DialogBackend* mPreviousDialogs = nullptr;
   bool mStartedConsole = false;
};

// A fixture with a window opened on the test display, through the real start-up path.
class WindowTest : public ::testing::Test {
protected:
   void SetUp() override
   {
      if (!haveDisplay())
         GTEST_SKIP() << "needs an X display (run under xvfb-run)";
      // Mesa's software rasteriser draws on the calling thread: its own worker threads are not
      // ours to check under the thread and leak sanitizers, which cannot always stop them.
      setenv("LP_NUM_THREADS", "0", 0);
      mLog.install();
      SDLDevice::backend() = {};
      SDLDevice::backend().listModes = [m = modes()] { return m; };
   }
   void TearDown() override
   {
      LoadingAdjunct::endIfRunning();
      Video::shutdown();
      Video::reset();
      SDLDevice::backend() = {};
      SDLDevice::setDriverProbe(nullptr);
      mLog.uninstall();
      SDL_QuitSubSystem(SDL_INIT_VIDEO);
   }
   virtual std::vector<std::pair<int, int>> modes() const { return standardModes(); }
   bool open(std::int32_t w = 800, std::int32_t h = 600, const char* title = "T")
   {
      return Platform::initVideo(w, h, title);
   }

   ConsoleCapture mConsole;
   ServiceLog mLog;
};

} // namespace videotest

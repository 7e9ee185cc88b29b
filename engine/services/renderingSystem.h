#pragma once
// RenderingSystem: what start-up, the frame loop, video, the loading screen and the script
// function library ask of the rendering layer (texture manager, device listeners, graphics
// start-up, shaders, shape render statics, toon colours, the shape texture path, the window
// icon and the resource readers for bitmaps, fonts and shapes). NullRenderingSystem does
// nothing and answers "nothing there" until the rendering layer installs its own.
//
// Lifetime: owned by the program's Subsystems (see subsystems.h), from before start-up to after
// shutdown; the texture manager itself lives from createTextureManager to
// destroyTextureManager. Thread: main thread only; while the loading screen runs, GL work
// happens inside its context hand-over (loadingAdjunct.h).
// Failure: queries answer 0 / null / false; initShaders answers false when the driver cannot
// run the shader system, which ends start-up with the "no device" message box.

#include <cstdint>

struct EngineResourceReaders;
struct SDL_Surface;

class RenderingSystem {
public:
   virtual ~RenderingSystem() = default;

   // Texture manager life.
   virtual void createTextureManager() = 0;
   virtual void destroyTextureManager() = 0;
   // Drops every GL texture object before a mode change / rebuilds them after it.
   virtual void zombifyTextures() = 0;
   virtual void resurrectTextures() = 0;
   // Texture purging: marks every texture but the protected interface ones; frees the textures
   // nobody holds.
   virtual void flagTexturesForPurge() = 0;
   virtual void purgeTextures() = 0;
   // The registered device listeners' kill / resurrect callbacks, in list order.
   virtual void runDeviceKillCallbacks() = 0;
   virtual void runDeviceResurrectCallbacks() = 0;

   // The game object's device hooks: listeners' kill callbacks then zombify; resurrect then
   // the listeners' resurrect callbacks.
   void killDeviceTextures()
   {
      runDeviceKillCallbacks();
      zombifyTextures();
   }
   void resurrectDeviceTextures()
   {
      resurrectTextures();
      runDeviceResurrectCallbacks();
   }

   // Graphics start-up after the console; shape render statics and their shared texture.
   virtual void gfxInit() = 0;
   virtual void initShapeRenderStatics() = 0;
   virtual void freeShapeStaticTexture() = 0;
   // Shader system start-up once the first device is active (false: the driver cannot run it)
   // and its shutdown before the device goes; the active shader switched off.
   virtual bool initShaders() = 0;
   virtual void shutdownShaders() = 0;
   virtual void deactivateShader() = 0;
   // Marks every cached render state and matrix stack of the device layer invalid.
   virtual void invalidateDeviceState() = 0;

   // Advances the toon colour cycle by seconds of game time.
   virtual void advanceToonColours(float seconds) = 0;
   // The folder shapes look for their textures in.
   virtual void setShapeTexturePath(const char* folder) = 0;

   // A texture by resource name: its GL id (0 when missing) and pixel size. The loading screen
   // gives it back with releaseTexture.
   virtual std::uint32_t loadTexture(const char* name, std::int32_t& width, std::int32_t& height) = 0;
   virtual void releaseTexture(std::uint32_t texture) = 0;
   // The program's window icon, or null; the caller frees it with SDL_FreeSurface.
   virtual SDL_Surface* loadWindowIcon() = 0;
   // Fills in the bitmap, font and shape readers the resource manager registers; untouched
   // entries stay "not linked in yet".
   virtual void fillResourceReaders(EngineResourceReaders& readers) const = 0;
};

class NullRenderingSystem : public RenderingSystem {
public:
   void createTextureManager() override {}
   void destroyTextureManager() override {}
   void zombifyTextures() override {}
   void resurrectTextures() override {}
   void flagTexturesForPurge() override {}
   void purgeTextures() override {}
   void runDeviceKillCallbacks() override {}
   void runDeviceResurrectCallbacks() override {}
   void gfxInit() override {}
   void initShapeRenderStatics() override {}
   void freeShapeStaticTexture() override {}
   bool initShaders() override { return true; }
   void shutdownShaders() override {}
   void deactivateShader() override {}
   void invalidateDeviceState() override {}
   void advanceToonColours(float) override {}
   void setShapeTexturePath(const char*) override {}
   std::uint32_t loadTexture(const char*, std::int32_t&, std::int32_t&) override { return 0; }
   void releaseTexture(std::uint32_t) override {}
   SDL_Surface* loadWindowIcon() override { return nullptr; }
   void fillResourceReaders(EngineResourceReaders&) const override {}
};

#pragma once
// The fixed-function shader of the device layer: gfxFlushState activates the one instance
// before ordinary draws, and its apply step turns the device's apply mask into GL calls. It
// keeps what it last sent to texture unit 0 (the combine set-up, the bound texture and the
// environment colour) so that unchanged state costs no call, and owns a 2 x 2 texture that
// stands in while texture mode 0 draws the constant colour. Main thread only.

#include "dgl/shader/shader.h"

class GraphicsShader final : public Shader {
public:
   ~GraphicsShader() override;
   Shader* clone() const override { return new GraphicsShader; }
   const char* getName() const override { return "GraphicsShader"; }
   std::uint32_t getTypeId() const override;
   void resetState() override;
   bool applyState(std::int32_t pass) override;
   void setDefaultState() override;
   void setParameter(std::uint32_t, const ShaderParamValue&) override {}
   bool queryParameter(ShaderParamValue&, std::uint32_t) const override { return false; }

   // The instance the device layer uses.
   static GraphicsShader& instance();
   // Creates the 2 x 2 texture and resets the caches; releaseDevice deletes the texture.
   static void initDevice();
   static void releaseDevice();
   // Something else bound or unbound a texture on unit 0: the next draw binds again.
   static void forgetBoundTexture();
   // Forgets everything sent to unit 0 (the GL context was used elsewhere).
   static void forgetTextureCaches();
   // The GL name of the 2 x 2 texture (0 before initDevice).
   static std::uint32_t constantTexture();
};

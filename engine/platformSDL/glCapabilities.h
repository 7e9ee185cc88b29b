#pragma once
// What the OpenGL driver offers, as found by the display device's driver check after each
// mode set. Main thread only; the values describe the current context and stay valid until
// the next mode set. Before any check every flag is false and the counts are their minimum.

#include <cstdint>

struct GLCapabilities {
   bool vertexBufferObject = false;
   bool multitexture = false;
   bool textureCompression = false;
   bool textureEnvCombine = false;
   bool textureEnvAdd = false;
   bool textureEnvDot3 = false;
   bool vertexProgram = false;
   bool fragmentProgram = false;
   bool shaderObjects = false;
   bool vertexShader = false;
   bool fragmentShader = false;
   bool shadingLanguage100 = false;
   bool textureCubeMap = false;
   bool multisample = false;
   bool textureNonPowerOfTwo = false; // never claimed: the renderer pads to powers of two
   bool transposeMatrix = false;
   bool compiledVertexArray = false;
   bool fogCoord = false;
   bool textureFilterAnisotropic = false;
   bool textureEdgeClamp = false;
   bool textureCompressionS3TC = false;
   bool palettedTexture = false;
   bool blendColor = false;
   bool blendMinMax = false;
   bool blendSubtract = false;
   bool packedPixels = false;
   bool vertexArrayRange = false;
   bool textureCompressionFXT1 = false;
   bool swapControl = false;

   std::int32_t textureUnits = 1;
   float maxAnisotropy = 1.0f;
   std::int32_t lights = 0;
   bool driverPassed = false;
};

namespace Video {
// The capabilities found by the last driver check.
const GLCapabilities& getGLCaps();
} // namespace Video

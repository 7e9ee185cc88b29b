// The render-state half of the device: setters, the state stack, flush and invalidation.
#include "dgl/device/gfxDevice.h"
#include "dgl/shader/graphicsShader.h"

namespace {

GfxDevice& device()
{
   return gfxGetDevice();
}

// Stores an integer field when it lies in 0..max and differs, marking its group.
std::int32_t setRanged(std::int32_t GfxStateBlock::*field, std::int32_t value, std::int32_t max, std::uint32_t group)
{
   // An out-of-range value is ignored without any signal: with max 1, a request for 2 stores
   // nothing, marks nothing and still returns the current value, just as a getter would.
   GfxDevice& d = device();
   std::int32_t& stored = d.top().*field;
   const std::int32_t previous = stored;
   if (value >= 0 && value <= max && value != stored) {
      stored = value;
      d.dirtyGroups |= group;
   }
   return previous;
}

// Float counterpart of setRanged without an upper limit. Zero, negative and NaN values fail the
// comparison and leave both the field and the dirty groups alone.
float setPositive(float GfxStateBlock::*field, float value, std::uint32_t group)
{
   GfxDevice& d = device();
   float& stored = d.top().*field;
   const float previous = stored;
   if (value > 0.0f && value != stored) {
      stored = value;
      d.dirtyGroups |= group;
   }
   return previous;
}

} // namespace

GfxDevice::GfxDevice()
{
   // Capacities go by position, in the order the stack constants index matrices; the third stack
   // holds 64 entries, the others 8. A fifth stack would need a fifth number here, or the loop
   // reads past the table.
   constexpr std::size_t kCapacities[4] = {8, 8, 64, 8};
   for (std::size_t i = 0; i < matrices.size(); ++i)
      matrices[i].entries.assign(kCapacities[i], MatrixF());
}

GfxDevice& gfxGetDevice()
{
   static GfxDevice d;
   return d;
}

void gfxResetDevice()
{
   GfxDevice& d = gfxGetDevice();
   // Rebuilding in place keeps the object's address, so gfxGetDevice goes on returning the same
   // reference. The texture caches belong to GraphicsShader rather than the device, so they have
   // to be dropped separately.
   d.~GfxDevice();
   new (&d) GfxDevice();
   GraphicsShader::forgetTextureCaches();
}

std::int32_t gfxSetColorWrite(std::int32_t on)
{
   return setRanged(&GfxStateBlock::colorWrite, on, 1, kGfxApplyColorWrite);
}

std::int32_t gfxSetAlphaWrite(std::int32_t on)
{
   // Colour write, alpha write and alpha test share one group, so a change to one of them marks
   // all three for applying.
   return setRanged(&GfxStateBlock::alphaWrite, on, 1, kGfxApplyColorWrite);
}

std::int32_t gfxSetAlphaTest(std::int32_t mode)
{
   return setRanged(&GfxStateBlock::alphaTest, mode, 2, kGfxApplyColorWrite);
}

std::int32_t gfxSetDepthWrite(std::int32_t on)
{
   return setRanged(&GfxStateBlock::depthWrite, on, 1, kGfxApplyDepth);
}

std::int32_t gfxSetDepthFunc(std::int32_t func)
{
   return setRanged(&GfxStateBlock::depthFunc, func, 8, kGfxApplyDepth);
}

std::int32_t gfxSetPolygonOffset(std::int32_t mode)
{
   return setRanged(&GfxStateBlock::polygonOffset, mode, 2, kGfxApplyDepth);
}

std::int32_t gfxSetStencilMode(std::int32_t mode)
{
   return setRanged(&GfxStateBlock::stencilMode, mode, 2, kGfxApplyStencil);
}

// Unlike the mode setters, this neither checks the range nor compares with the stored bit: setting
// the same bit twice marks the stencil group twice.
std::int32_t gfxSetStencilBit(std::int32_t bit)
{
   GfxDevice& d = device();
   const std::int32_t previous = d.top().stencilBit;
   d.top().stencilBit = bit;
   d.dirtyGroups |= kGfxApplyStencil;
   return previous;
}

std::int32_t gfxSetScissorEnable(std::int32_t on)
{
   return setRanged(&GfxStateBlock::scissor, on, 1, kGfxApplyScissor);
}

RectF gfxSetScissorRect(const RectF& rect)
{
   GfxDevice& d = device();
   // Copied before the overwrite, so the caller can hand the result back later to restore the
   // rectangle.
   const RectF previous = d.top().scissorRect;
   d.top().scissorRect = rect;
   d.dirtyGroups |= kGfxApplyScissor;
   return previous;
}

RectF gfxGetScissorRect()
{
   return device().top().scissorRect;
}

std::int32_t gfxSetFillMode(std::int32_t mode)
{
   return setRanged(&GfxStateBlock::fillMode, mode, 2, kGfxApplyRaster);
}

std::int32_t gfxSetCullMode(std::int32_t mode)
{
   return setRanged(&GfxStateBlock::cullMode, mode, 2, kGfxApplyRaster);
}

float gfxSetLineWidth(float width)
{
   return setPositive(&GfxStateBlock::lineWidth, width, kGfxApplyLineWidth);
}

float gfxSetPointSize(float size)
{
   return setPositive(&GfxStateBlock::pointSize, size, kGfxApplyLineWidth);
}

std::int32_t gfxSetBlendMode(std::int32_t mode)
{
   return setRanged(&GfxStateBlock::blendMode, mode, 4, kGfxApplyBlend);
}

std::int32_t gfxSetTextureMode(std::int32_t mode)
{
   return setRanged(&GfxStateBlock::textureMode, mode, 5, kGfxApplyTexture);
}

GfxHandle gfxSetTexture(GfxHandle texture, std::int32_t stage)
{
   // An unknown stage changes nothing. The 0 returned here can equally be a valid stage's previous
   // handle, so it does not identify an error.
   if (stage != 0 && stage != 1)
      return 0;
   GfxDevice& d = device();
   GfxHandle& stored = stage == 0 ? d.top().texture0 : d.top().texture1;
   const GfxHandle previous = stored;
   if (texture != stored) {
      stored = texture;
      d.dirtyGroups |= kGfxApplyTexture;
   }
   return previous;
}

ColorF gfxSetConstantColor(const ColorF& color)
{
   GfxDevice& d = device();
   const ColorF previous = d.top().constantColor;
   d.top().constantColor = color;
   d.dirtyGroups |= kGfxApplyTexture;
   return previous;
}

// Returns a reference, not a snapshot: later setters at the same stack level show through it. Copy
// the block to compare states over time.
const GfxStateBlock& gfxGetState()
{
   return device().top();
}

void gfxPushState()
{
   GfxDevice& d = device();
   if (d.stateDepth >= std::int32_t(d.stateStack.size()))
      return;
   // The new level starts as a copy of the current one, so the effective state is unchanged and no
   // group needs marking. At full depth the push is skipped.
   d.stateStack[std::size_t(d.stateDepth)] = d.top();
   ++d.stateDepth;
}

void gfxPopState()
{
   GfxDevice& d = device();
   if (d.stateDepth <= 1)
      return;
   --d.stateDepth;
   // Nothing records which fields the popped level changed, so every state group is marked. After
   // blend 1, push, blend 2, flush and pop, the cache says 1 again although 2 was the last value
   // flushed. The bottom level is never popped.
   d.dirtyGroups = kGfxApplyStateGroups;
}

void gfxFlushState(std::uint32_t flags)
{
   GfxDevice& d = device();
   if ((flags & kGfxMatrices) && !d.matricesOwned) {
      // View and world share the model-view bit, so either one being dirty requests the combined
      // matrix. When a shader owns the matrices this block is skipped and their dirty flags wait
      // for a later flush.
      constexpr std::pair<std::int32_t, std::uint32_t> kStacks[] = {{kGfxProjection, kGfxApplyProjection},
                                                                     {kGfxView, kGfxApplyModelView},
                                                                     {kGfxWorld, kGfxApplyModelView},
                                                                     {kGfxTextureMatrix, kGfxApplyTextureMatrix}};
      for (const auto& [stack, bit] : kStacks) {
         GfxMatrixStack& m = d.matrices[std::size_t(stack)];
         if (m.dirty) {
            d.applyMask |= bit;
            m.dirty = false;
         }
      }
   }
   // Pending groups stay in dirtyGroups while a shader owns the state, and the first flush after
   // ownership ends picks them up. Matrix bits gathered above are already in applyMask by then.
   if (d.stateOwned)
      return;
   if (flags & kGfxRenderState) {
      // Bits are added, not assigned, so requests still waiting in applyMask survive. The mask is
      // complete before GraphicsShader is activated below.
      d.applyMask |= d.dirtyGroups;
      d.dirtyGroups = 0;
   }
   Shader::setActive(&GraphicsShader::instance(), 0);
}

void gfxInvalidateState(std::uint32_t flags)
{
   GfxDevice& d = device();
   if (flags & kGfxMatrices)
      for (GfxMatrixStack& m : d.matrices)
         m.dirty = true;
   if (flags & kGfxRenderState) {
      d.dirtyGroups = kGfxApplyStateGroups;
      GraphicsShader::forgetTextureCaches();
   }
   if (flags & (kGfxMatrices | kGfxRenderState)) {
      d.clientFormatValid = false;
      // Zero would be a claim that no buffer is bound, which is a real GL binding; kUnknownBuffer
      // says that the binding is not known.
      d.boundArrayBuffer = d.boundElementBuffer = GfxDevice::kUnknownBuffer;
      d.currentVertexBuffer = 0;
      d.currentIndexBuffer = 0;
   }
}

// Ownership is a flag per group, not a count: two calls here are undone by a single
// gfxClearShaderOwnsState.
void gfxSetShaderOwnsState(std::uint32_t flags)
{
   GfxDevice& d = device();
   if (flags & kGfxRenderState)
      d.stateOwned = true;
   if (flags & kGfxMatrices)
      d.matricesOwned = true;
}

void gfxClearShaderOwnsState(std::uint32_t flags)
{
   GfxDevice& d = device();
   if (flags & kGfxRenderState)
      d.stateOwned = false;
   if (flags & kGfxMatrices)
      d.matricesOwned = false;
}

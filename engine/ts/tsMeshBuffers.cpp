// The drawing side of shape meshes: device buffers, skinning into a free buffer and drawing
// each primitive through its shader.
#include "ts/tsMesh.h"

#include "core/resourcePath.h"
#include "dgl/device/deviceEvents.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "ts/tsMaterialList.h"

#include <cstring>

namespace {

// Hashes of the shader parameter names that render sets, kept together so that drawing passes
// numbers and not strings.
struct ParamKeys {
   std::uint32_t useVertexColors = hashPath("useVertexColors");
   std::uint32_t meshIndex = hashPath("meshIndex");
};

const ParamKeys& paramKeys()
{
   // Built on the first call and kept, so the names are hashed once and not for each mesh drawn.
   static const ParamKeys sKeys;
   return sKeys;
}

std::int32_t drawKind(std::uint32_t matIndex)
{
   // Only the top two bits choose the kind: 0x40000005 is a strip with material index 5, and the
   // low bits play no part here.
   switch (matIndex & TSDrawPrimitive::TypeMask) {
   case TSDrawPrimitive::Strip:
      return kGfxTriangleStrip;
   case TSDrawPrimitive::Fan:
      return kGfxTriangleFan;
   case TSDrawPrimitive::Points:
      return kGfxPoints;
   default:
      return kGfxTriangles;
   }
}

// Device callback; the pointer is the mesh that ensureBuffers passed when it registered.
void restoreBuffers(void* mesh)
{
   static_cast<TSMesh*>(mesh)->createBuffers();
}

void releaseBuffers(void* mesh)
{
   static_cast<TSMesh*>(mesh)->destroyBuffers();
}

// The buffer must already be locked by the caller; this fills it and releases the lock.
void writeVertices(GfxHandle buffer, const std::vector<TSMesh::BufferVertex>& vertices)
{
   gfxWriteBuffer(vertices.data(), std::int32_t(vertices.size()), buffer);
   gfxUnlockResource(buffer);
}

} // namespace

TSMesh::~TSMesh()
{
   // Unregistered before anything is torn down, so that a device event can no longer reach a dying
   // mesh.
   if (mDeviceCallback >= 0)
      unregisterDeviceEventCallback(mDeviceCallback);
   destroyBuffers();
}

void TSMesh::fillVertices(std::vector<BufferVertex>& out) const
{
   out.resize(verts.size());
   for (std::size_t i = 0; i < verts.size(); ++i) {
      BufferVertex& v = out[i];
      v.position[0] = verts[i].x;
      v.position[1] = verts[i].y;
      v.position[2] = verts[i].z;
      // Colour 0x80FF4020 becomes the bytes 0x20, 0x40, 0xFF, 0x80: red, green, blue, alpha.
      const std::uint32_t c = hasColors() ? colors[i] : 0xFFFFFFFFu;
      for (int k = 0; k < 4; ++k)
         v.color[k] = std::uint8_t(c >> (8 * k));
      // Missing normals or coordinates get a fixed value, so the vertex layout is the same for
      // every mesh.
      const Point3F n = i < norms.size() ? norms[i] : Point3F(0, 0, 1);
      v.normal[0] = n.x;
      v.normal[1] = n.y;
      v.normal[2] = n.z;
      const Point2F t = i < tverts.size() ? tverts[i] : Point2F(0, 0);
      v.texCoord[0] = t.x;
      v.texCoord[1] = t.y;
   }
}

GfxHandle TSMesh::createVertexBuffer()
{
   if (verts.empty())
      return 0;
   // Skinned vertices are written on every draw, so they live in system memory.
   const bool systemMemory = getMeshType() == SkinMeshType;
   const GfxHandle buffer = gfxCreateVertexBuffer(kVertexFormat, std::int32_t(verts.size()), systemMemory);
   if (!buffer)
      return 0;
   if (gfxLockResource(buffer, "vertex buffer")) {
      std::vector<BufferVertex> vertices;
      fillVertices(vertices);
      writeVertices(buffer, vertices);
   }
   // The list owns the handle from here on: destroyBuffers releases it and later skinned draws may
   // reuse it.
   mVertexBuffers.push_back(buffer);
   return buffer;
}

void TSMesh::createBuffers()
{
   createVertexBuffer();
   if (indices.empty())
      return;
   mIndexBuffer = gfxCreateIndexBuffer(kGfxIndex16, std::int32_t(indices.size()), false);
   if (mIndexBuffer && gfxLockResource(mIndexBuffer, "index buffer")) {
      gfxWriteBuffer(indices.data(), std::int32_t(indices.size()), mIndexBuffer);
      gfxUnlockResource(mIndexBuffer);
   }
}

void TSMesh::destroyBuffers()
{
   for (GfxHandle b : mVertexBuffers)
      gfxDestroyResource(b);
   // Handles are forgotten once released, so a device loss followed by the destructor does not
   // release them twice.
   mVertexBuffers.clear();
   if (mIndexBuffer)
      gfxDestroyResource(mIndexBuffer);
   mIndexBuffer = 0;
}

void TSMesh::ensureBuffers()
{
   // The callback id doubles as the mark that buffers were made once; after that, rebuilding is
   // left to restoreBuffers.
   if (mDeviceCallback < 0) {
      mDeviceCallback = registerDeviceEventCallback(restoreBuffers, releaseBuffers, this);
      createBuffers();
   }
}

GfxHandle TSMesh::getVertexBuffer()
{
   ensureBuffers();
   return mVertexBuffers.empty() ? 0 : mVertexBuffers.front();
}

GfxHandle TSSkinMesh::getVertexBuffer()
{
   ensureBuffers();
   GfxHandle buffer = 0;
   // The first buffer that locks is taken and stays locked until writeVertices unlocks it.
   for (GfxHandle b : mVertexBuffers)
      if (gfxLockResource(b, "vertex buffer")) {
         buffer = b;
         break;
      }
   if (!buffer) {
      // createVertexBuffer hands back an unlocked buffer, so it is locked again for the skinned
      // data. If that lock fails, the buffer is returned without skinning.
      buffer = createVertexBuffer();
      if (!buffer || !gfxLockResource(buffer, "vertex buffer"))
         return buffer;
   }
   // Scratch arrays keep their capacity between draws, which saves allocations on each skinned
   // mesh.
   thread_local std::vector<Point3F> positions, normals;
   thread_local std::vector<BufferVertex> vertices;
   positions.resize(verts.size());
   normals.resize(verts.size());
   skinWithRenderContext(positions, normals);
   // Fills in colours and coordinates along with the rest pose; the loop below then replaces
   // positions and normals, so this must run first.
   fillVertices(vertices);
   for (std::size_t i = 0; i < vertices.size(); ++i) {
      std::memcpy(vertices[i].position, &positions[i].x, sizeof(float) * 3);
      std::memcpy(vertices[i].normal, &normals[i].x, sizeof(float) * 3);
   }
   writeVertices(buffer, vertices);
   return buffer;
}

void TSMesh::render(std::int32_t, std::int32_t, const TSMaterialList* materials)
{
   ensureBuffers();
   // This overload does not skin; a posed skin mesh is drawn by passing the result of
   // getVertexBuffer to the other one.
   render(mVertexBuffers.empty() ? 0 : mVertexBuffers.front(), materials);
}

void TSMesh::render(GfxHandle vertexBuffer, const TSMaterialList* materials)
{
   ensureBuffers();
   if (!vertexBuffer || !mIndexBuffer)
      return;
   gfxSetVertexBuffer(vertexBuffer);
   gfxSetIndexBuffer(mIndexBuffer);
   const ParamKeys& keys = paramKeys();
   for (const TSDrawPrimitive& prim : primitives) {
      Shader* shader = ShaderStack::top();
      // A shader on the stack replaces the material's for all primitives, even those without
      // material, and is told which mesh is drawn.
      if (shader) {
         ShaderParamValue v;
         v.type = ShaderParamValue::kInt;
         v.i = mMeshIndex;
         shader->setParameter(keys.meshIndex, v);
      }
      else if (!(prim.matIndex & TSDrawPrimitive::NoMaterial) && materials) {
         shader = materials->getMaterialShader(prim.matIndex & TSDrawPrimitive::MaterialMask);
      }
      // Without a stacked shader, a primitive with no material or no material list is skipped.
      if (!shader)
         continue;
      ShaderParamValue colours;
      colours.type = ShaderParamValue::kBool;
      colours.b = hasColors();
      shader->setParameter(keys.useVertexColors, colours);
      const std::int32_t kind = drawKind(prim.matIndex);
      // Parameters are set before this loop, so every pass of the shader draws with the same
      // values.
      for (std::int32_t pass = 0; pass < shader->getPassCount(); ++pass) {
         Shader::setActive(shader, pass);
         gfxDrawPrimitive(kind, prim.start, prim.numElements);
      }
   }
}

void TSMesh::beginShapeRender()
{
   gfxSetShaderOwnsState(3);
}

void TSMesh::endShapeRender()
{
   gfxUnbindBuffers();
   gfxClearShaderOwnsState(3);
}

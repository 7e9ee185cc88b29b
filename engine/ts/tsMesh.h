#pragma once
// TSMesh and TSSkinMesh: the geometry of a shape's objects. A standard mesh holds positions,
// normals, texture coordinates, optional per-vertex colours, primitives and 16-bit indices in
// object (node) space; a skin mesh holds them in the bind pose and adds the bones that move
// them. Meshes are owned by their TSShape and live as long as it does.
//
// Reading checks every count against the bytes left and every index against what it points
// into, so a mesh that reads without error can be drawn and ray cast without further checks.
// Main thread only.

#include "dgl/device/gfxDevice.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mPoint2.h"
#include "math/mPoint3.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

class TSMaterialList;

namespace TS {
class ByteReader;
class ByteWriter;
} // namespace TS

struct TSDrawPrimitive {
   enum : std::uint32_t {
      Triangles = 0u << 30,
      Strip = 1u << 30,
      Fan = 2u << 30,
      Points = 3u << 30,
      TypeMask = 3u << 30,
      NoMaterial = 0x10000000u,
      MaterialMask = 0x07FFFFFFu,
   };
   std::uint16_t start = 0;
   std::uint16_t numElements = 0;
   std::uint32_t matIndex = 0; // kind in the top two bits, NoMaterial, material index
};

// What a ray cast found: the fraction along the ray, the surface normal and the material.
struct TSRayInfo {
   float t = 1.0f;
   Point3F normal;
   std::int32_t material = -1; // -1 for a primitive without material
};

// What a mesh record is read against: the shape's version and counts.
struct TSMeshReadContext {
   std::uint32_t version = 0;
   std::uint32_t materialCount = 0;
   std::uint32_t nodeCount = 0;
   // The meshes read so far, for a mesh that shares a parent's vertex data.
   std::span<const std::unique_ptr<class TSMesh>> earlier;
   std::int32_t meshNumber = 0;
   std::string shapeName; // for warnings
};

class TSMesh {
public:
   enum Type : std::uint32_t { StandardMeshType = 0, SkinMeshType = 1, TypeMask = 7 };
   enum : std::uint32_t { UseEncodedNormals = 0x10000000u };

   // Vertex layout of the mesh buffers: position, colour bytes, normal, texture coordinates.
   static constexpr std::uint32_t kVertexFormat = kGfxFormatPCNT;
   struct BufferVertex {
      float position[3];
      std::uint8_t color[4];
      float normal[3];
      float texCoord[2];
   };
   static_assert(sizeof(BufferVertex) == 36);

   TSMesh() : mMeshIndex(nextMeshIndex()) {}
   virtual ~TSMesh();
   TSMesh(const TSMesh&) = delete;
   TSMesh& operator=(const TSMesh&) = delete;

   Type getMeshType() const { return Type(mMeshType & TypeMask); }
   bool hasColors() const { return !colors.empty(); }

   // Reads the mesh record (after its leading type word); false with the reason in the reader.
   virtual bool read(TS::ByteReader& in, const TSMeshReadContext& ctx);
   // Writes the mesh record for a shape of that version.
   virtual void write(TS::ByteWriter& out, std::uint32_t version) const;

   // The nearest hit of the segment start..end with the mesh's triangles (mesh space).
   virtual bool castRay(const Point3F& start, const Point3F& end, TSRayInfo& info) const;
   // The box of the mesh's vertices after transform, added to box.
   virtual void computeBounds(const MatrixF& transform, Box3F& box) const;

   // Appends the mesh's triangles as index triples (strips and fans unrolled, points left out).
   void appendTriangles(std::vector<std::uint32_t>& out) const;
   // Sets bounds, centre and radius from the vertices.
   void updateBounds();

   // Device buffers. They are made on the mesh's first draw (reading a shape needs no GL
   // context) and again after a device change, through a device callback pair registered then.
   void createBuffers();
   void destroyBuffers();
   // Appends a vertex buffer filled with the mesh's vertices; 0 when the device refuses.
   GfxHandle createVertexBuffer();
   // The buffer to draw from this time: a standard mesh's only buffer; a skin mesh skins into
   // a buffer not yet drawn from this frame. Makes the buffers when there are none.
   virtual GfxHandle getVertexBuffer();
   // Draws every primitive from the mesh's first buffer, or from the given one, each through
   // the shader on top of the shader stack or else its material's shader.
   void render(std::int32_t frame, std::int32_t matFrame, const TSMaterialList* materials);
   void render(GfxHandle vertexBuffer, const TSMaterialList* materials);
   const std::vector<GfxHandle>& getVertexBuffers() const { return mVertexBuffers; }
   GfxHandle getIndexBuffer() const { return mIndexBuffer; }
   // Around drawing one shape: the active shader owns render state and matrices meanwhile.
   static void beginShapeRender();
   static void endShapeRender();

   // The number given to this mesh when it was made (read or built), stable and different
   // for every mesh of the process.
   std::int32_t getMeshIndex() const { return mMeshIndex; }
   // Sets the type and flags word (the tool's way of building a mesh).
   void setTypeAndFlags(std::uint32_t word) { mMeshType = word; }
   std::uint32_t getTypeAndFlags() const { return mMeshType; }

   std::int32_t numFrames = 1;
   std::int32_t numMatFrames = 1;
   std::int32_t parentMesh = -1;
   Box3F bounds;
   Point3F center;
   float radius = 0.0f;
   std::vector<Point3F> verts;
   std::vector<Point2F> tverts;
   std::vector<Point3F> norms;
   std::vector<std::uint32_t> colors; // red, green, blue, alpha bytes from the low byte up
   std::vector<TSDrawPrimitive> primitives;
   std::vector<std::uint16_t> indices;
   std::vector<std::uint16_t> mergeIndices;
   std::int32_t vertsPerFrame = 0;

protected:
   bool readGeometry(TS::ByteReader& in, const TSMeshReadContext& ctx);
   void writeGeometry(TS::ByteWriter& out, std::uint32_t version) const;
   static std::int32_t nextMeshIndex();
   void ensureBuffers();
   // The buffer vertices: rest positions and normals, colours (white without), coordinates.
   void fillVertices(std::vector<BufferVertex>& out) const;

   std::uint32_t mMeshType = StandardMeshType;
   std::int32_t mMeshIndex = 0;
   std::vector<GfxHandle> mVertexBuffers;
   GfxHandle mIndexBuffer = 0;
   std::int32_t mDeviceCallback = -1; // -1 until the first buffers are made
};

class TSSkinMesh : public TSMesh {
public:
   TSSkinMesh() { mMeshType = SkinMeshType; }

   bool read(TS::ByteReader& in, const TSMeshReadContext& ctx) override;
   void write(TS::ByteWriter& out, std::uint32_t version) const override;
   // Skin meshes are not ray cast.
   bool castRay(const Point3F&, const Point3F&, TSRayInfo&) const override { return false; }

   // Skins with the render context's node transforms into the first buffer that locks.
   GfxHandle getVertexBuffer() override;

   // Skins the rest pose with the given node transforms into positions and normals (both
   // sized to the vertex count). A bone whose node has no transform keeps its bind pose.
   void skin(std::span<const MatrixF> nodeTransforms, std::span<Point3F> positions, std::span<Point3F> normals) const;
   // The same with the node transforms of the current render context.
   void skinWithRenderContext(std::span<Point3F> positions, std::span<Point3F> normals) const;

   std::vector<MatrixF> initialTransforms; // one per bone: inverse bind transform
   std::vector<std::int32_t> vertexIndex;  // per influence
   std::vector<std::int32_t> boneIndex;    // per influence
   std::vector<float> weight;              // per influence
   std::vector<std::int32_t> nodeIndex;    // per bone
};

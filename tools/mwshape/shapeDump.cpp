/*
 * Turns a shape in memory into plain text, section by section, from the version and nodes down to
 * the sequences with their keyframes. The dump function walks the shape's tables in order and
 * hands each record to a printf-like helper, which appends one finished line to a shared output
 * string. Records are numbered by their position in their table, so a number such as an object's
 * node can be looked up among the lines of that table. Names are resolved through the shape's name
 * table, and the shape itself is not changed.
 */
#include "shapeBuild.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace MwShape {

namespace {

// Declared apart from its definition to carry the attribute: the compiler then checks the
// arguments from the third on against the format in the second.
void line(std::string& out, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
void line(std::string& out, const char* fmt, ...)
{
   // Track lines grow with their keyframes: measure first, never cut a line short.
   va_list args, again;
   va_start(args, fmt);
   // Formatting uses up an argument list, so the second pass needs a copy taken before the first
   // one runs.
   va_copy(again, args);
   const int n = std::vsnprintf(nullptr, 0, fmt, args);
   va_end(args);
   // An empty result or a formatting error adds no text, but the newline below still goes out.
   if (n > 0) {
      // One byte more than the text, for the terminator vsnprintf writes; the resize drops it
      // again. For "names 3", n is 7, the buffer 8 and the appended text 7.
      std::string buf(std::size_t(n) + 1, '\0');
      std::vsnprintf(buf.data(), buf.size(), fmt, again);
      buf.resize(std::size_t(n));
      out += buf;
   }
   va_end(again);
   out += '\n';
}

const char* kindName(std::uint32_t matIndex)
{
   // The primitive type shares its word with the material index and flags, so it is masked out
   // before comparing.
   switch (matIndex & TSDrawPrimitive::TypeMask) {
   case TSDrawPrimitive::Triangles:
      return "triangles";
   case TSDrawPrimitive::Strip:
      return "strip";
   case TSDrawPrimitive::Fan:
      return "fan";
   default:
      return "points";
   }
}

} // namespace

std::string dumpShape(const TSShape& s)
{
   std::string out;
   line(out, "version %u", s.fileVersion);
   line(out, "names %zu", s.names.size());
   for (std::size_t i = 0; i < s.nodes.size(); ++i) {
      const TSShape::Node& n = s.nodes[i];
      line(out, "node %zu %s parent %d at %g %g %g rot %g %g %g %g", i, s.getName(n.nameIndex).c_str(), n.parentIndex,
           n.defaultTranslation.x, n.defaultTranslation.y, n.defaultTranslation.z, n.defaultRotation.x,
           n.defaultRotation.y, n.defaultRotation.z, n.defaultRotation.w);
   }
   for (std::size_t i = 0; i < s.objects.size(); ++i) {
      const TSShape::Object& o = s.objects[i];
      std::string meshes;
      // Each index brings its own leading space, so an object with no meshes ends its line right
      // after "meshes".
      for (std::int32_t m : o.meshIndices)
         meshes += " " + std::to_string(m);
      line(out, "object %zu %s node %d meshes%s", i, s.getName(o.nameIndex).c_str(), o.nodeIndex, meshes.c_str());
   }
   for (std::size_t i = 0; i < s.subShapes.size(); ++i)
      line(out, "subshape %zu first %d count %d translucent from %d", i, s.subShapes[i].firstObject,
           s.subShapes[i].numObjects, s.subShapes[i].firstTranslucentObject);
   for (std::size_t i = 0; i < s.details.size(); ++i) {
      const TSShape::Detail& d = s.details[i];
      line(out, "detail %zu %s subshape %d object detail %d size %g", i, s.getName(d.nameIndex).c_str(), d.subShapeNum,
           d.objectDetailNum, d.size);
   }
   line(out, "smallest visible detail %d size %g", s.smallestVisibleDL, s.smallestVisibleSize);
   line(out, "bounds %g %g %g %g %g %g centre %g %g %g radius %g", s.bounds.minExtents.x, s.bounds.minExtents.y,
        s.bounds.minExtents.z, s.bounds.maxExtents.x, s.bounds.maxExtents.y, s.bounds.maxExtents.z, s.center.x, s.center.y,
        s.center.z, s.radius);
   const TSMaterialList& ml = s.materialList;
   for (std::uint32_t i = 0; i < ml.size(); ++i)
      line(out, "material %u %s flags 0x%x reflectance %d bump %d detail %d shader %d detail scale %g reflection %g", i,
           ml.getMaterialName(i).c_str(), ml.getMaterialFlags(i), ml.getReflectanceMap(i), ml.getBumpMap(i),
           ml.getDetailMap(i), ml.getShaderIndex(i), ml.getDetailScale(i), ml.getReflectionAmount(i));
   const auto& shaders = ml.getShaderRecords();
   for (std::size_t i = 0; i < shaders.size(); ++i) {
      line(out, "shader %zu %s%s", i, shaders[i].typeName.c_str(), shaders[i].supported ? "" : " (unsupported)");
      for (const TSShaderRecord::RawParam& p : shaders[i].rawParams)
         line(out, "  param %s %s %s", p.name.c_str(), p.type.c_str(), p.value.c_str());
   }
   for (std::size_t i = 0; i < s.meshes.size(); ++i) {
      const TSMesh& m = *s.meshes[i];
      // The mesh type decides both the printed word and whether the cast to TSSkinMesh below is
      // valid.
      const bool skin = m.getMeshType() == TSMesh::SkinMeshType;
      line(out, "mesh %zu %s vertices %zu colours %zu primitives %zu indices %zu bounds %g %g %g %g %g %g", i,
           skin ? "skin" : "standard", m.verts.size(), m.colors.size(), m.primitives.size(), m.indices.size(),
           m.bounds.minExtents.x, m.bounds.minExtents.y, m.bounds.minExtents.z, m.bounds.maxExtents.x, m.bounds.maxExtents.y,
           m.bounds.maxExtents.z);
      for (const TSDrawPrimitive& p : m.primitives) {
         // The flag is tested before the index bits are used, so a primitive without a material
         // prints -1 and not a misleading index.
         const bool none = p.matIndex & TSDrawPrimitive::NoMaterial;
         line(out, "  primitive %s start %u count %u material %d", kindName(p.matIndex), p.start, p.numElements,
              none ? -1 : int(p.matIndex & TSDrawPrimitive::MaterialMask));
      }
      if (skin) {
         const auto& sk = static_cast<const TSSkinMesh&>(m);
         std::string bones;
         // A skin's bones are node indices, so a name takes two steps: node, then its name index.
         for (std::int32_t n : sk.nodeIndex)
            bones += " " + s.getName(s.nodes[n].nameIndex);
         line(out, "  bones%s influences %zu", bones.c_str(), sk.vertexIndex.size());
      }
   }
   for (std::size_t i = 0; i < s.sequences.size(); ++i) {
      const TSShape::Sequence& q = s.sequences[i];
      std::string seqNames;
      // A sequence can carry several names; the comma goes before each one but the first, as in
      // "run,walk".
      for (std::int32_t n : q.nameIndices)
         seqNames += (seqNames.empty() ? "" : ",") + s.getName(n);
      line(out, "sequence %zu %s flags 0x%x priority %d duration %g keyframes %d tracks %zu ground frames %zu", i,
           seqNames.c_str(), q.flags, q.priority, q.duration, q.numKeyframes, q.tracks.size(), q.groundFrames.size());
      for (const TSShape::Track& t : q.tracks) {
         std::string at;
         for (const Point3F& p : t.translations) {
            // Three %g values of at most 13 characters plus 5 for spaces and brackets make 44,
            // well within the buffer.
            char buf[96];
            std::snprintf(buf, sizeof buf, " (%g %g %g)", p.x, p.y, p.z);
            at += buf;
         }
         std::string rot;
         for (const QuatF& q : t.rotations) {
            char buf[128];
            // Adding 0 turns -0 into 0, so equal rotations print alike.
            std::snprintf(buf, sizeof buf, " (%g %g %g %g)", q.x + 0.0f, q.y + 0.0f, q.z + 0.0f, q.w + 0.0f);
            rot += buf;
         }
         line(out, "  track %s at%s rot%s", s.getName(s.nodes[t.nodeIndex].nameIndex).c_str(), at.c_str(), rot.c_str());
      }
   }
   return out;
}

} // namespace MwShape

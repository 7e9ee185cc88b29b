/*
 * Reads, checks, queries and writes a shape: its names, nodes, objects, details, materials, meshes
 * and sequences. Reading fills the lists in file order and then validates the indices between
 * them, and the queries index without further tests on the strength of that. Names are shared
 * through one table, so nodes, details and sequences are found by turning text into a name index
 * first. Bounds and ray casts pick a detail's meshes through its subshape and place them with the
 * default pose. The write side mirrors the read order field by field, so a change to one needs the
 * same change in the other.
 */
#include "ts/tsShape.h"

#include "console/console.h"
#include "core/resourcePath.h"
#include "core/stream.h"
#include "ts/tsByteIO.h"

#include <algorithm>
#include <cctype>

namespace {

// Compares without regard to case; the lengths are compared first, so the loop can index both
// strings.
bool equalsNoCase(const std::string& a, const std::string& b)
{
   if (a.size() != b.size())
      return false;
   for (std::size_t i = 0; i < a.size(); ++i)
      if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
         return false;
   return true;
}

// The node's transform relative to its parent: the rotation fills the matrix, then the translation
// is put in as its position.
MatrixF nodeLocalTransform(const TSShape::Node& n)
{
   MatrixF m = n.defaultRotation.toMatrix();
   m.setPosition(n.defaultTranslation);
   return m;
}

// getName returns a reference, so a bad index needs an object that outlives the call.
const std::string kNoName;

} // namespace

TSShape::TSShape() = default;

std::int32_t TSShape::hashTriggerName(const char* name)
{
   // A null name hashes like an empty one.
   return std::int32_t(hashPath(name ? name : ""));
}

std::int32_t TSShape::findTriggerSlot(std::int32_t hash, std::int32_t first) const
{
   // Searching again from the last result plus one steps through slots with the same hash; a
   // negative start means the beginning. The used flag is tested too, because cleared slots hold
   // hash 0 and would otherwise match a search for 0.
   for (std::int32_t k = std::max(first, 0); k < kMaxTriggers; ++k)
      if (triggerUsed[std::size_t(k)] && triggerHashes[std::size_t(k)] == hash)
         return k;
   return -1;
}

const char* TSShape::getTriggerArgument(std::int32_t slot, std::int32_t which) const
{
   if (slot < 0 || slot >= kMaxTriggers)
      return nullptr;
   const TriggerRecord& r = triggers[std::size_t(slot)];
   // Only 0 and 1 select an argument; other values give null, as a slot out of range does.
   return which == 0 ? r.firstArgument : which == 1 ? r.secondArgument : nullptr;
}

void TSShape::clearTriggers()
{
   triggerHashes.fill(0);
   triggerUsed.fill(false);
   triggers.fill(TriggerRecord());
   // The sequences' trigger ranges are reset together with the table, or they would go on counting
   // records that have been wiped.
   for (Sequence& seq : sequences) {
      seq.firstTrigger = 0;
      seq.numTriggers = 0;
      seq.firstTriggerAssigned = false;
      // Clears this one bit and leaves the sequence's other flags alone.
      seq.flags &= ~std::uint32_t(Sequence::MakePath);
   }
}

std::int32_t TSShape::findName(const std::string& name) const
{
   // The first match in table order wins, and case is ignored.
   for (std::size_t i = 0; i < names.size(); ++i)
      if (equalsNoCase(names[i], name))
         return std::int32_t(i);
   return -1;
}

std::int32_t TSShape::addName(const std::string& name)
{
   // A name that differs only in case reuses the existing entry: with "Root" stored, adding "root"
   // returns the index of "Root" and the stored spelling stays.
   const std::int32_t found = findName(name);
   if (found >= 0)
      return found;
   names.push_back(name);
   return std::int32_t(names.size() - 1);
}

const std::string& TSShape::getName(std::int32_t index) const
{
   // The sign is tested before the cast, since a negative index would turn into a huge unsigned
   // one.
   return index >= 0 && std::size_t(index) < names.size() ? names[index] : kNoName;
}

std::int32_t TSShape::findNode(const std::string& name) const
{
   // Text is compared only while looking up the name; the nodes are then matched by index, and the
   // first one wins.
   const std::int32_t nameIndex = findName(name);
   if (nameIndex < 0)
      return -1;
   for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].nameIndex == nameIndex)
         return std::int32_t(i);
   return -1;
}

std::int32_t TSShape::findSequence(std::int32_t nameIndex) const
{
   if (nameIndex < 0)
      return -1;
   for (std::size_t i = 0; i < sequences.size(); ++i)
      for (std::int32_t n : sequences[i].nameIndices)
         if (n == nameIndex)
            return std::int32_t(i);
   return -1;
}

std::int32_t TSShape::findSequence(const std::string& name) const
{
   // An unknown name arrives as -1, which the index overload turns into not found.
   return findSequence(findName(name));
}

std::int32_t TSShape::findDetail(const std::string& name) const
{
   const std::int32_t nameIndex = findName(name);
   if (nameIndex < 0)
      return -1;
   for (std::size_t i = 0; i < details.size(); ++i)
      if (details[i].nameIndex == nameIndex)
         return std::int32_t(i);
   return -1;
}

// Node transforms in shape space for the default pose, indexed like nodes.
std::vector<MatrixF> TSShape::getDefaultNodeTransforms() const
{
   std::vector<MatrixF> out(nodes.size());
   for (std::size_t i = 0; i < nodes.size(); ++i) {
      const MatrixF local = nodeLocalTransform(nodes[i]);
      const std::int32_t parent = nodes[i].parentIndex;
      // One pass is enough because validate demands that parents come before children: for node 2
      // with parent 0, out[0] is already complete when it is multiplied by the local transform.
      out[i] = parent >= 0 ? out[parent] * local : local;
   }
   return out;
}

void TSShape::computeDetailBounds(std::int32_t detail, Box3F& box) const
{
   // The box is replaced, not extended, and stays invalid when the detail has no subshape or no
   // meshes.
   box = Box3F::invalid();
   if (detail < 0 || std::size_t(detail) >= details.size())
      return;
   const Detail& d = details[detail];
   if (d.subShapeNum < 0 || std::size_t(d.subShapeNum) >= subShapes.size())
      return;
   const SubShape& ss = subShapes[d.subShapeNum];
   const std::vector<MatrixF> transforms = getDefaultNodeTransforms();
   // A detail selects a run of objects through its subshape and one mesh of each through
   // objectDetailNum. With firstObject 2, numObjects 3 and objectDetailNum 1, the boxes come from
   // the second mesh of objects 2, 3 and 4.
   for (std::int32_t o = ss.firstObject; o < ss.firstObject + ss.numObjects; ++o) {
      const Object& obj = objects[o];
      // An object may have fewer meshes than there are details, or -1 in a slot; both mean that it
      // has no geometry at this detail. The size test comes first because it guards the indexing.
      if (std::size_t(d.objectDetailNum) >= obj.meshIndices.size() || obj.meshIndices[d.objectDetailNum] < 0)
         continue;
      const TSMesh& mesh = *meshes[obj.meshIndices[d.objectDetailNum]];
      // Skin meshes are in shape space already (their bones carry them).
      const bool posed = obj.nodeIndex >= 0 && mesh.getMeshType() != TSMesh::SkinMeshType;
      mesh.computeBounds(posed ? transforms[obj.nodeIndex] : MatrixF::Identity, box);
   }
}

TSMeshSource TSShape::getMeshSource(std::int32_t detail) const
{
   TSMeshSource source;
   // Set before the early returns, so even a source without parts carries the material names.
   source.materialNames = materialList.getMaterialNames();
   if (detail < 0 || std::size_t(detail) >= details.size())
      return source;
   const Detail& d = details[detail];
   if (d.subShapeNum < 0 || std::size_t(d.subShapeNum) >= subShapes.size())
      return source;
   const SubShape& ss = subShapes[d.subShapeNum];
   const std::vector<MatrixF> transforms = getDefaultNodeTransforms();
   for (std::int32_t o = ss.firstObject; o < ss.firstObject + ss.numObjects; ++o) {
      const Object& obj = objects[o];
      if (std::size_t(d.objectDetailNum) >= obj.meshIndices.size() || obj.meshIndices[d.objectDetailNum] < 0)
         continue;
      const TSMesh& mesh = *meshes[obj.meshIndices[d.objectDetailNum]];
      // Skin meshes are left out: their vertices are in the bind pose and would need skinning
      // before a node transform could place them.
      if (mesh.getMeshType() != TSMesh::StandardMeshType)
         continue;
      TSMeshSourcePart part;
      part.objectName = getName(obj.nameIndex);
      // These three are spans over the mesh's own vectors; nothing is copied, so changing the mesh
      // can leave them dangling.
      part.vertices = mesh.verts;
      part.indices = mesh.indices;
      part.primitives = mesh.primitives;
      // An object without a node is taken to be in shape space already.
      part.nodeTransform = obj.nodeIndex >= 0 ? transforms[obj.nodeIndex] : MatrixF::Identity;
      source.parts.push_back(part);
   }
   return source;
}

bool TSShape::castRay(std::int32_t detail, const Point3F& start, const Point3F& end, TSRayInfo& info) const
{
   // Builds the parts anew on each call, including the node transforms, so the cost grows with the
   // whole skeleton and not just with the detail asked for.
   const TSMeshSource source = getMeshSource(detail);
   bool hit = false;
   for (std::size_t p = 0; p < source.parts.size(); ++p) {
      const TSMeshSourcePart& part = source.parts[p];
      // The part's mesh, found again by its vertex data, casts in its own space.
      const MatrixF toMesh = part.nodeTransform.affineInverted();
      for (const auto& mesh : meshes) {
         // A part carries no mesh pointer, so the address of its data identifies the mesh.
         if (mesh->verts.data() != part.vertices.data() || mesh->primitives.data() != part.primitives.data())
            continue;
         TSRayInfo local;
         // The first hit is taken whatever info held before; later ones must be nearer. Hits at
         // 0.6, 0.4 and 0.5 leave 0.4. When nothing is hit, info is untouched.
         if (mesh->castRay(toMesh.transformPoint(start), toMesh.transformPoint(end), local) && (!hit || local.t < info.t)) {
            info = local;
            // The normal was found in mesh space and is turned into shape space as a direction,
            // without the translation.
            info.normal = part.nodeTransform.transformVector(local.normal);
            info.normal.normalize();
            hit = true;
         }
         break;
      }
   }
   return hit;
}

bool TSShape::read(Stream& stream, std::string& error, const std::string& shapeFolder)
{
   // The whole stream is loaded first, so that counts can be checked against the bytes that
   // remain.
   std::vector<std::uint8_t> data;
   if (!TS::readWholeStream(stream, data, error))
      return false;
   return read(data, error, shapeFolder);
}

namespace {

// Reads one sequence. Name and node indices are only stored here; validate checks them once
// everything is loaded.
bool readSequence(TS::ByteReader& in, TSShape::Sequence& seq)
{
   std::uint32_t nameCount = 0;
   if (!in.count(nameCount, 4, "sequence name count", TSShape::kMaxSequenceNames))
      return false;
   // At least one name is required; importSequences relies on it when it reports the first name.
   if (nameCount == 0)
      return in.fail("a sequence has no name");
   seq.nameIndices.resize(nameCount);
   for (std::int32_t& n : seq.nameIndices)
      if (!in.s32(n, "sequence names"))
         return false;
   std::uint32_t keyframes = 0, trackCount = 0, groundCount = 0;
   if (!in.u32(seq.flags, "sequence flags") || !in.s32(seq.priority, "sequence priority") ||
       !in.f32(seq.duration, "sequence duration") ||
       !in.count(keyframes, 0, "keyframe count", TSShape::kMaxKeyframes))
      return false;
   // Written as a negated range so that NaN fails as well, since every comparison with NaN is
   // false.
   if (!(seq.duration >= 0.0f && seq.duration < 1e9f))
      return in.fail("a sequence has a bad duration");
   seq.numKeyframes = std::int32_t(keyframes);
   // Each track takes a node index of 4 bytes plus, for each keyframe, a rotation of 16 and two
   // vectors of 12. With 10 keyframes that is 404 bytes a track, so an oversized count is refused
   // before memory is set aside for it.
   if (!in.count(trackCount, 4 + std::size_t(keyframes) * 40, "track count", TSShape::kMaxNodes))
      return false;
   seq.tracks.resize(trackCount);
   for (TSShape::Track& t : seq.tracks) {
      if (!in.s32(t.nodeIndex, "track node"))
         return false;
      // All three arrays get the sequence's keyframe count; the file stores no separate lengths.
      // They follow one another whole, not interleaved by keyframe.
      t.rotations.resize(keyframes);
      t.translations.resize(keyframes);
      t.scales.resize(keyframes);
      for (QuatF& q : t.rotations)
         if (!in.quat(q, "track rotations"))
            return false;
      for (Point3F& p : t.translations)
         if (!in.point3(p, "track translations"))
            return false;
      for (Point3F& s : t.scales)
         if (!in.point3(s, "track scales"))
            return false;
   }
   // A ground frame is a translation of 12 bytes and a rotation of 16.
   if (!in.count(groundCount, 28, "ground frame count", TSShape::kMaxKeyframes))
      return false;
   seq.groundFrames.resize(groundCount);
   for (TSShape::GroundFrame& g : seq.groundFrames)
      if (!in.point3(g.translation, "ground frames") || !in.quat(g.rotation, "ground frames"))
         return false;
   return true;
}

void writeSequence(TS::ByteWriter& out, const TSShape::Sequence& seq)
{
   out.u32(std::uint32_t(seq.nameIndices.size()));
   for (std::int32_t n : seq.nameIndices)
      out.s32(n);
   out.u32(seq.flags);
   out.s32(seq.priority);
   out.f32(seq.duration);
   // Stands for the length of every track array, so each array must hold exactly this many entries
   // or the reader loses its place.
   out.u32(std::uint32_t(seq.numKeyframes));
   out.u32(std::uint32_t(seq.tracks.size()));
   for (const TSShape::Track& t : seq.tracks) {
      out.s32(t.nodeIndex);
      for (const QuatF& q : t.rotations)
         out.quat(q);
      for (const Point3F& p : t.translations)
         out.point3(p);
      for (const Point3F& s : t.scales)
         out.point3(s);
   }
   out.u32(std::uint32_t(seq.groundFrames.size()));
   for (const TSShape::GroundFrame& g : seq.groundFrames) {
      out.point3(g.translation);
      out.quat(g.rotation);
   }
}

} // namespace

// Fills the shape in place, so a false return can leave it partly filled. After the header, a
// running ok flag carries the outcome: once a step fails, later reads are skipped by
// short-circuit, later lists are sized to zero and the reader keeps the reason.
bool TSShape::read(std::span<const std::uint8_t> data, std::string& error, const std::string& shapeFolder)
{
   TS::ByteReader in(data);
   std::uint32_t magic = 0, version = 0, fileFlags = 0;
   // The comma expression stores the message and then returns false.
   if (!in.u32(magic, "header"))
      return error = in.error(), false;
   // Tested before the version, so that a file of another kind is reported as such and not as a
   // wrong version.
   if (magic != kMagic)
      return error = "not a shape file (no MWSH mark)", false;
   if (!in.u32(version, "header") || !in.u32(fileFlags, "header"))
      return error = in.error(), false;
   if (version < kMinVersion || version > kCurrentVersion)
      return error = "unsupported version " + std::to_string(version), false;
   fileVersion = version;

   std::uint32_t n = 0;
   bool ok = in.count(n, 1, "name count");
   // The list is sized only from a count that passed its check; after a failure it becomes empty
   // and the loop does nothing.
   names.assign(ok ? n : 0, std::string());
   for (std::string& s : names)
      ok = ok && in.shortString(s, "names");

   ok = ok && in.count(n, 32, "node count", kMaxNodes);
   nodes.assign(ok ? n : 0, Node());
   for (Node& node : nodes)
      ok = ok && in.s32(node.nameIndex, "nodes") && in.s32(node.parentIndex, "nodes") &&
           in.quat(node.defaultRotation, "nodes") && in.point3(node.defaultTranslation, "nodes");

   ok = ok && in.count(n, 12, "object count");
   objects.assign(ok ? n : 0, Object());
   for (Object& obj : objects) {
      std::uint32_t meshCount = 0;
      ok = ok && in.s32(obj.nameIndex, "objects") && in.s32(obj.nodeIndex, "objects") &&
           in.count(meshCount, 4, "object mesh count");
      // Slots start at -1, the value for no mesh.
      obj.meshIndices.assign(ok ? meshCount : 0, -1);
      for (std::int32_t& m : obj.meshIndices)
         ok = ok && in.s32(m, "object meshes");
   }

   ok = ok && in.count(n, 12, "subshape count");
   subShapes.assign(ok ? n : 0, SubShape());
   for (SubShape& ss : subShapes)
      ok = ok && in.s32(ss.firstObject, "subshapes") && in.s32(ss.numObjects, "subshapes") &&
           in.s32(ss.firstTranslucentObject, "subshapes");

   ok = ok && in.count(n, 16, "detail count");
   details.assign(ok ? n : 0, Detail());
   for (Detail& d : details)
      ok = ok && in.s32(d.nameIndex, "details") && in.s32(d.subShapeNum, "details") &&
           in.s32(d.objectDetailNum, "details") && in.f32(d.size, "details");
   ok = ok && in.s32(smallestVisibleDL, "smallest visible detail") && in.f32(smallestVisibleSize, "smallest visible size") &&
        in.box(bounds, "bounds") && in.point3(center, "centre") && in.f32(radius, "radius");

   // Must come before the meshes, whose material indices are checked against the size of this
   // list.
   ok = ok && materialList.read(in, version, shapeFolder);

   const std::string shapeName = getPath().empty() ? std::string("shape") : getPath();
   ok = ok && in.count(n, 4, "mesh count");
   meshes.clear();
   if (ok)
      meshes.reserve(n);
   for (std::uint32_t i = 0; ok && i < n; ++i) {
      std::uint32_t type = 0;
      if (!in.u32(type, "mesh type")) {
         ok = false;
         break;
      }
      std::unique_ptr<TSMesh> mesh;
      // The whole word must equal a type; a word with extra flag bits is refused. The writer
      // matches this by storing getMeshType, which masks the flags off.
      if (type == TSMesh::StandardMeshType)
         mesh = std::make_unique<TSMesh>();
      else if (type == TSMesh::SkinMeshType)
         mesh = std::make_unique<TSSkinMesh>();
      else {
         ok = in.fail("mesh " + std::to_string(i) + " has unsupported type " + std::to_string(type));
         break;
      }
      TSMeshReadContext ctx;
      ctx.version = version;
      ctx.materialCount = materialList.size();
      ctx.nodeCount = std::uint32_t(nodes.size());
      // The span is made anew for each mesh because its length is fixed when it is taken: mesh 3
      // sees meshes 0 to 2 and can share data only with those.
      ctx.earlier = meshes;
      ctx.meshNumber = std::int32_t(i);
      ctx.shapeName = shapeName;
      ok = mesh->read(in, ctx);
      meshes.push_back(std::move(mesh));
   }

   ok = ok && in.count(n, 20, "sequence count");
   sequences.assign(ok ? n : 0, Sequence());
   for (Sequence& seq : sequences)
      ok = ok && readSequence(in, seq);

   // Runs last because the records refer to one another in both directions: objects name meshes,
   // for example, that are read after them.
   ok = ok && validate(in);
   if (!ok) {
      error = in.error().empty() ? std::string("the file is damaged") : in.error();
      return false;
   }
   (void)fileFlags;
   return true;
}

// Checks every stored index that the other methods use without testing, and reports the first bad
// one through the reader.
bool TSShape::validate(TS::ByteReader& in) const
{
   auto nameOk = [&](std::int32_t i) { return i >= 0 && std::size_t(i) < names.size(); };
   for (std::size_t i = 0; i < nodes.size(); ++i) {
      if (!nameOk(nodes[i].nameIndex))
         return in.fail("node " + std::to_string(i) + " has no name");
      // Parents come first, which also rules out cycles.
      if (nodes[i].parentIndex < -1 || nodes[i].parentIndex >= std::int32_t(i))
         return in.fail("node " + std::to_string(i) + " names parent " + std::to_string(nodes[i].parentIndex));
   }
   for (std::size_t i = 0; i < objects.size(); ++i) {
      const Object& o = objects[i];
      if (!nameOk(o.nameIndex))
         return in.fail("object " + std::to_string(i) + " has no name");
      // -1 is allowed and means that the object hangs on no node.
      if (o.nodeIndex < -1 || o.nodeIndex >= std::int32_t(nodes.size()))
         return in.fail("object " + std::to_string(i) + " names node " + std::to_string(o.nodeIndex));
      for (std::int32_t m : o.meshIndices)
         if (m < -1 || m >= std::int32_t(meshes.size()))
            return in.fail("object " + std::to_string(i) + " names mesh " + std::to_string(m));
   }
   for (std::size_t i = 0; i < subShapes.size(); ++i) {
      const SubShape& s = subShapes[i];
      // Summed in 64 bits, because two large 32-bit values from the file could overflow and slip
      // past the test.
      const std::int64_t end = std::int64_t(s.firstObject) + s.numObjects;
      // With firstObject 4 and numObjects 3, end is 7: the list needs at least 7 objects, and
      // firstTranslucentObject may be 4 to 7, the end included.
      if (s.firstObject < 0 || s.numObjects < 0 || end > std::int64_t(objects.size()) ||
          s.firstTranslucentObject < s.firstObject || s.firstTranslucentObject > end)
         return in.fail("subshape " + std::to_string(i) + " names objects outside the list");
   }
   for (std::size_t i = 0; i < details.size(); ++i) {
      const Detail& d = details[i];
      if (!nameOk(d.nameIndex))
         return in.fail("detail " + std::to_string(i) + " has no name");
      // A detail may have subshape -1, and the queries return early for it. The object detail
      // number has no upper limit here because each object's mesh list is tested when it is used.
      if (d.subShapeNum < -1 || d.subShapeNum >= std::int32_t(subShapes.size()) || d.objectDetailNum < 0)
         return in.fail("detail " + std::to_string(i) + " names subshape " + std::to_string(d.subShapeNum) +
                        " object detail " + std::to_string(d.objectDetailNum));
   }
   if (smallestVisibleDL < -1 || smallestVisibleDL >= std::int32_t(details.size()))
      return in.fail("smallest visible detail " + std::to_string(smallestVisibleDL) + " is not a detail");
   for (std::size_t i = 0; i < sequences.size(); ++i) {
      for (std::int32_t n : sequences[i].nameIndices)
         if (!nameOk(n))
            return in.fail("sequence " + std::to_string(i) + " has a bad name index");
      for (const Track& t : sequences[i].tracks)
         if (t.nodeIndex < 0 || t.nodeIndex >= std::int32_t(nodes.size()))
            return in.fail("sequence " + std::to_string(i) + " animates node " + std::to_string(t.nodeIndex));
   }
   return true;
}

// Builds the file image in memory. The section order is the one read expects, with each count
// ahead of its records.
std::vector<std::uint8_t> TSShape::write(std::uint32_t version, bool sequenceFile) const
{
   TS::ByteWriter out;
   out.u32(kMagic);
   out.u32(version);
   out.u32(sequenceFile ? kSequenceFileFlag : 0);
   out.u32(std::uint32_t(names.size()));
   for (const std::string& s : names)
      out.shortString(s);
   out.u32(std::uint32_t(nodes.size()));
   for (const Node& n : nodes) {
      out.s32(n.nameIndex);
      out.s32(n.parentIndex);
      out.quat(n.defaultRotation);
      out.point3(n.defaultTranslation);
   }
   // A sequence file keeps names and nodes, because tracks refer to nodes by index and an import
   // matches them by name. The other sections are written empty rather than left out, so the same
   // reader can load it.
   if (sequenceFile) {
      out.u32(0); // objects
      out.u32(0); // subshapes
      out.u32(0); // details
      // No smallest visible detail; validate accepts -1, and with no details it is the only value
      // that passes.
      out.s32(-1);
      out.f32(0.0f);
      out.box(bounds);
      out.point3(center);
      out.f32(radius);
      TSMaterialList().write(out, version);
      out.u32(0); // meshes
   }
   else {
      out.u32(std::uint32_t(objects.size()));
      for (const Object& o : objects) {
         out.s32(o.nameIndex);
         out.s32(o.nodeIndex);
         out.u32(std::uint32_t(o.meshIndices.size()));
         for (std::int32_t m : o.meshIndices)
            out.s32(m);
      }
      out.u32(std::uint32_t(subShapes.size()));
      for (const SubShape& s : subShapes) {
         out.s32(s.firstObject);
         out.s32(s.numObjects);
         out.s32(s.firstTranslucentObject);
      }
      out.u32(std::uint32_t(details.size()));
      for (const Detail& d : details) {
         out.s32(d.nameIndex);
         out.s32(d.subShapeNum);
         out.s32(d.objectDetailNum);
         out.f32(d.size);
      }
      out.s32(smallestVisibleDL);
      out.f32(smallestVisibleSize);
      out.box(bounds);
      out.point3(center);
      out.f32(radius);
      materialList.write(out, version);
      out.u32(std::uint32_t(meshes.size()));
      for (const auto& m : meshes) {
         // The type goes out here because the mesh record starts after it; read needs it first to
         // choose the class to make.
         out.u32(m->getMeshType());
         m->write(out, version);
      }
   }
   out.u32(std::uint32_t(sequences.size()));
   for (const Sequence& s : sequences)
      writeSequence(out, s);
   return std::move(out.data());
}

bool TSShape::write(Stream& stream, std::uint32_t version, bool sequenceFile) const
{
   // Serialised completely before the stream is touched, which then takes a single write.
   const std::vector<std::uint8_t> image = write(version, sequenceFile);
   return stream.write(image.size(), image.data());
}

bool TSShape::importSequences(Stream& stream, std::string& error)
{
   // The file is loaded as a shape of its own, so its indices are checked against its own names
   // and nodes before they are translated.
   TSShape source;
   if (!source.read(stream, error))
      return false;
   return importSequences(source, error);
}

// Appends copies of the source's sequences, translating name and node indices into this shape's.
// Existing sequences stay, so when a name is already taken, findSequence goes on finding the older
// one.
bool TSShape::importSequences(const TSShape& source, std::string& error)
{
   for (const Sequence& in : source.sequences) {
      Sequence seq = in;
      for (std::int32_t& n : seq.nameIndices)
         n = addName(source.getName(n));
      seq.tracks.clear();
      std::string dropped;
      int droppedCount = 0;
      for (const Track& t : in.tracks) {
         const std::string& nodeName = source.getName(source.nodes[t.nodeIndex].nameIndex);
         // Nodes are matched by name alone, so the two skeletons may differ in order and size. No
         // nodes are added: a track without a counterpart is dropped, and the sequence is kept
         // even if it loses all its tracks.
         const std::int32_t node = findNode(nodeName);
         if (node < 0) {
            // The counter is still 0 for the first name, so the separator appears only between
            // names.
            dropped += (droppedCount++ ? ", " : "") + nodeName;
            continue;
         }
         Track mapped = t;
         mapped.nodeIndex = node;
         seq.tracks.push_back(std::move(mapped));
      }
      if (droppedCount)
         Con::printWarning("Sequence %s: dropped the tracks of %d nodes the shape does not have (%s)",
                           getName(seq.nameIndices[0]).c_str(), droppedCount, dropped.c_str());
      sequences.push_back(std::move(seq));
   }
   (void)error;
   return true;
}

// Makes an empty shape, which loadResource then fills.
ResourceObj* TSShape::createResource()
{
   return new TSShape();
}

bool TSShape::loadResource(ResourceObj* obj, Stream& stream)
{
   // An object of another class is refused without a message; only a failed read is reported.
   auto* shape = dynamic_cast<TSShape*>(obj);
   if (!shape)
      return false;
   std::string error;
   // The shape's own folder is passed down to the material list.
   if (!shape->read(stream, error, shape->getFolder())) {
      Con::printError("Could not load shape %s: %s", shape->getPath().c_str(), error.c_str());
      return false;
   }
   return true;
}

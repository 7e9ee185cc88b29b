#pragma once
// TSShape: a 3-D shape read from a ".dts" file: a name table, a node tree with its default
// pose, objects (one mesh per detail level each), subshapes, detail levels, bounds, the
// material list, meshes and sequences. Sequence files are the same container holding nodes and
// sequences only; importing one appends its sequences, matching its nodes by name.
//
// File layout (little-endian): "MWSH", version (1 to 29), a flags word (1: sequence file),
// then names, nodes, objects, subshapes, details, the smallest visible detail and size,
// bounds, centre, radius, the material list, meshes and sequences. Every count is checked
// against the bytes left and every index against what it points into before anything is
// used, so a shape that reads without error is safe to draw, pose and query.
//
// A shape is a resource: reference counted, shared through the resource dictionary, main
// thread only. Failure: read answers false with a reason; the resource reader prints
// "Could not load shape %s: %s" and the path is remembered as missing.

#include "core/resourceDict.h"
#include "math/mBox.h"
#include "math/mMatrix.h"
#include "math/mQuat.h"
#include "ts/tsMaterialList.h"
#include "ts/tsMesh.h"
#include "ts/tsMeshSource.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Stream;

class TSShape : public ResourceObj {
public:
   static constexpr std::uint32_t kMagic = 0x4853574Du; // "MWSH"
   static constexpr std::uint32_t kMinVersion = 1;
   static constexpr std::uint32_t kCurrentVersion = 29;
   static constexpr std::uint32_t kSequenceFileFlag = 1;
   static constexpr int kMaxSequenceNames = 16;
   // Bounds on what a file may declare, whatever it holds.
   static constexpr std::uint32_t kMaxNodes = 4096;
   static constexpr std::uint32_t kMaxKeyframes = 65536;

   struct Node {
      std::int32_t nameIndex = -1;
      std::int32_t parentIndex = -1; // -1 for a root; always an earlier node
      QuatF defaultRotation;
      Point3F defaultTranslation;
   };
   struct Object {
      std::int32_t nameIndex = -1;
      std::int32_t nodeIndex = -1;
      std::vector<std::int32_t> meshIndices; // per object detail; -1 for none
   };
   struct SubShape {
      std::int32_t firstObject = 0;
      std::int32_t numObjects = 0;
      std::int32_t firstTranslucentObject = 0;
   };
   struct Detail {
      std::int32_t nameIndex = -1;
      std::int32_t subShapeNum = 0;
      std::int32_t objectDetailNum = 0;
      float size = 0.0f;
   };
   struct Track {
      std::int32_t nodeIndex = 0;
      std::vector<QuatF> rotations;      // one per keyframe
      std::vector<Point3F> translations; // one per keyframe
      std::vector<Point3F> scales;       // one per keyframe
   };
   struct GroundFrame {
      Point3F translation;
      QuatF rotation;
   };
   struct Sequence {
      enum Flags : std::uint32_t { Blend = 0x8, Cyclic = 0x10, MakePath = 0x20 };
      std::vector<std::int32_t> nameIndices; // own name first, at most 16
      // Named triggers given by a shape constructor (not part of the file).
      std::int32_t firstTrigger = 0;
      std::int32_t numTriggers = 0;
      bool firstTriggerAssigned = false;
      std::uint32_t flags = 0;
      std::int32_t priority = 0;
      float duration = 0.0f; // seconds
      std::int32_t numKeyframes = 0;
      std::vector<Track> tracks;
      std::vector<GroundFrame> groundFrames; // the root's motion over the sequence
   };

   // A named trigger slot, filled by a shape constructor.
   static constexpr std::int32_t kMaxTriggers = 254;
   struct TriggerRecord {
      bool stateOn = true;
      bool invertOnReverse = false;
      std::uint32_t stateBit = 0;
      float position = 0.0f;
      const char* firstArgument = nullptr;  // interned, or none
      const char* secondArgument = nullptr; // interned, or none
   };

   TSShape();
   ~TSShape() override = default;

   // Reads a whole shape; false with the reason in error. shapeFolder resolves "texture"
   // shader parameters (the resource's folder when read as a resource).
   bool read(Stream& stream, std::string& error, const std::string& shapeFolder = {});
   bool read(std::span<const std::uint8_t> data, std::string& error, const std::string& shapeFolder = {});
   // The file image at a version (1 to 29); a sequence file holds nodes and sequences only.
   std::vector<std::uint8_t> write(std::uint32_t version = kCurrentVersion, bool sequenceFile = false) const;
   bool write(Stream& stream, std::uint32_t version = kCurrentVersion, bool sequenceFile = false) const;

   // Appends the sequences of a sequence file, matching its nodes to this shape's by name;
   // tracks of nodes this shape lacks are dropped with a warning. False with a reason (and
   // the shape unchanged) when the file is bad.
   bool importSequences(Stream& stream, std::string& error);
   bool importSequences(const TSShape& source, std::string& error);

   // Name table: findName ignores letter case; -1 when absent. addName returns the index of
   // an existing equal name or appends it.
   std::int32_t findName(const std::string& name) const;
   std::int32_t addName(const std::string& name);
   const std::string& getName(std::int32_t index) const;
   // The node with that name, or -1.
   std::int32_t findNode(const std::string& name) const;
   // The first sequence whose name list holds the name index, or -1.
   std::int32_t findSequence(std::int32_t nameIndex) const;
   std::int32_t findSequence(const std::string& name) const;
   // The detail level with that name, or -1.
   std::int32_t findDetail(const std::string& name) const;

   // Node transforms of the default pose, in shape space (parents applied).
   std::vector<MatrixF> getDefaultNodeTransforms() const;
   // The box of a detail level's meshes in the default pose; an invalid box for a bad detail
   // or one without geometry.
   void computeDetailBounds(std::int32_t detail, Box3F& box) const;
   // The nearest hit of the segment start..end (shape space) with the standard meshes of a
   // detail level in the default pose; skin meshes are not hit.
   bool castRay(std::int32_t detail, const Point3F& start, const Point3F& end, TSRayInfo& info) const;
   // A detail level's standard meshes as plain data (empty for a bad detail).
   TSMeshSource getMeshSource(std::int32_t detail) const;

   // Named triggers. The hash of a trigger name: h * 31 + c over the bytes (capitals folded,
   // bytes signed, 32-bit wrap), the path hash.
   static std::int32_t hashTriggerName(const char* name);
   // The first slot from first up to 253 whose hash is the given one; -1 when none.
   std::int32_t findTriggerSlot(std::int32_t hash, std::int32_t first = 0) const;
   // The first (0) or second (1) argument of a slot; none for a bad slot or which.
   const char* getTriggerArgument(std::int32_t slot, std::int32_t which) const;
   // Forgets every trigger slot and each sequence's trigger range.
   void clearTriggers();

   // Resource hooks of the ".dts" type.
   static ResourceObj* createResource();
   static bool loadResource(ResourceObj* obj, Stream& stream);

   std::vector<std::string> names;
   std::vector<Node> nodes;
   std::vector<Object> objects;
   std::vector<SubShape> subShapes;
   std::vector<Detail> details;
   std::int32_t smallestVisibleDL = -1;
   float smallestVisibleSize = 0.0f;
   Box3F bounds;
   Point3F center;
   float radius = 0.0f;
   TSMaterialList materialList;
   std::vector<std::unique_ptr<TSMesh>> meshes;
   std::vector<Sequence> sequences;
   std::uint32_t fileVersion = kCurrentVersion; // the version it was read at

   // Named trigger slots (a slot without a trigger has the hash 0 and its record unset; a
   // lookup only succeeds for slots a constructor filled).
   std::array<std::int32_t, kMaxTriggers> triggerHashes{};
   std::array<bool, kMaxTriggers> triggerUsed{};
   std::array<TriggerRecord, kMaxTriggers> triggers{};
   // Set once a shape constructor prepared the shape without error.
   bool sequencesConstructed = false;

private:
   bool validate(class TS::ByteReader& in) const;
};

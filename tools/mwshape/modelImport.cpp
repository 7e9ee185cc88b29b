// glTF 2.0 and OBJ models through the Open Asset Import Library.

#include "shapeBuild.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <map>

namespace MwShape {

namespace {

MatrixF toMatrix(const aiMatrix4x4& a)
{
   MatrixF m;
   const float v[16] = {a.a1, a.a2, a.a3, a.a4, a.b1, a.b2, a.b3, a.b4, a.c1, a.c2, a.c3, a.c4, a.d1, a.d2, a.d3, a.d4};
   for (int i = 0; i < 16; ++i)
      m[i] = v[i];
   return m;
}

// Through a matrix, so the rotation means the same in the engine's quaternion convention.
QuatF toQuat(const aiQuaternion& q)
{
   const aiMatrix3x3 r = q.GetMatrix();
   MatrixF m;
   m(0, 0) = r.a1, m(0, 1) = r.a2, m(0, 2) = r.a3;
   m(1, 0) = r.b1, m(1, 1) = r.b2, m(1, 2) = r.b3;
   m(2, 0) = r.c1, m(2, 1) = r.c2, m(2, 2) = r.c3;
   return QuatF(m);
}

Point3F toPoint(const aiVector3D& v)
{
   return {v.x, v.y, v.z};
}

std::string lower(std::string s)
{
   for (char& c : s)
      c = char(std::tolower(static_cast<unsigned char>(c)));
   return s;
}

class ModelConverter {
public:
   ModelConverter(const aiScene& scene, TSShape& shape, std::vector<std::string>& warnings)
       : mScene(scene), mShape(shape), mWarnings(warnings)
   {
   }

   bool convert(BuildError& error);

private:
   void addNodes(const aiNode* node, std::int32_t parent);
   bool addMesh(const aiNode* node, const aiMesh& mesh, BuildError& error);
   void addAnimation(const aiAnimation& anim);
   std::string uniqueName(const std::string& wanted, const char* fallback);

   const aiScene& mScene;
   TSShape& mShape;
   std::vector<std::string>& mWarnings;
   std::vector<const aiNode*> mNodeSource;
   std::vector<MatrixF> mBindPose;
};

std::string ModelConverter::uniqueName(const std::string& wanted, const char* fallback)
{
   std::string base = wanted.empty() ? std::string(fallback) : wanted.substr(0, 200);
   std::string name = base;
   for (int n = 2; mShape.findName(name) >= 0; ++n)
      name = base + "_" + std::to_string(n);
   return name;
}

void ModelConverter::addNodes(const aiNode* node, std::int32_t parent)
{
   aiVector3D scaling, position;
   aiQuaternion rotation;
   node->mTransformation.Decompose(scaling, rotation, position);
   if (std::fabs(scaling.x - 1) > 1e-4f || std::fabs(scaling.y - 1) > 1e-4f || std::fabs(scaling.z - 1) > 1e-4f)
      mWarnings.push_back(std::string("node ") + node->mName.C_Str() + ": its scale is dropped");
   TSShape::Node n;
   n.nameIndex = mShape.addName(uniqueName(node->mName.C_Str(), "node"));
   n.parentIndex = parent;
   n.defaultRotation = toQuat(rotation);
   n.defaultTranslation = toPoint(position);
   const std::int32_t index = std::int32_t(mShape.nodes.size());
   mShape.nodes.push_back(n);
   mNodeSource.push_back(node);
   MatrixF local = n.defaultRotation.toMatrix();
   local.setPosition(n.defaultTranslation);
   mBindPose.push_back(parent >= 0 ? mBindPose[std::size_t(parent)] * local : local);
   for (unsigned i = 0; i < node->mNumChildren; ++i)
      addNodes(node->mChildren[i], index);
}

bool ModelConverter::addMesh(const aiNode* node, const aiMesh& in, BuildError& error)
{
   if (in.mNumVertices > 65536) {
      error.message = std::string("mesh ") + in.mName.C_Str() + " has more than 65536 vertices";
      return false;
   }
   const bool skinned = in.HasBones();
   std::unique_ptr<TSMesh> mesh = skinned ? std::make_unique<TSSkinMesh>() : std::make_unique<TSMesh>();
   mesh->verts.resize(in.mNumVertices);
   mesh->norms.resize(in.mNumVertices);
   mesh->tverts.resize(in.mNumVertices);
   for (unsigned v = 0; v < in.mNumVertices; ++v) {
      mesh->verts[v] = toPoint(in.mVertices[v]);
      mesh->norms[v] = in.HasNormals() ? toPoint(in.mNormals[v]) : Point3F(0, 0, 1);
      if (in.HasTextureCoords(0))
         mesh->tverts[v] = Point2F(in.mTextureCoords[0][v].x, in.mTextureCoords[0][v].y);
   }
   if (in.HasVertexColors(0)) {
      mesh->colors.resize(in.mNumVertices);
      for (unsigned v = 0; v < in.mNumVertices; ++v) {
         const aiColor4D& c = in.mColors[0][v];
         auto byte = [](float f) { return std::uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
         mesh->colors[v] = byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
      }
   }
   for (unsigned f = 0; f < in.mNumFaces; ++f) {
      const aiFace& face = in.mFaces[f];
      if (face.mNumIndices != 3)
         continue; // points and lines have no surface
      // Shapes keep front faces clockwise (the order they are drawn and collided with);
      // imported models give them counter-clockwise.
      for (unsigned k : {0u, 2u, 1u})
         mesh->indices.push_back(std::uint16_t(face.mIndices[k]));
   }
   if (mesh->indices.size() > 0xFFFF) {
      error.message = std::string("mesh ") + in.mName.C_Str() + " has too many triangles for 16-bit primitives";
      return false;
   }
   TSDrawPrimitive p;
   p.start = 0;
   p.numElements = std::uint16_t(mesh->indices.size());
   p.matIndex = TSDrawPrimitive::Triangles |
                (in.mMaterialIndex < mShape.materialList.size() ? in.mMaterialIndex : TSDrawPrimitive::NoMaterial);
   mesh->primitives.push_back(p);
   mesh->vertsPerFrame = std::int32_t(mesh->verts.size());
   mesh->updateBounds();

   TSShape::Object obj;
   obj.nameIndex = mShape.addName(uniqueName(in.mName.C_Str(), "mesh"));
   obj.meshIndices.push_back(std::int32_t(mShape.meshes.size()));
   if (skinned) {
      auto* skin = static_cast<TSSkinMesh*>(mesh.get());
      // Per vertex, the bones that move it; at most four, the largest, renormalised.
      std::vector<std::vector<std::pair<std::int32_t, float>>> perVertex(in.mNumVertices);
      for (unsigned b = 0; b < in.mNumBones; ++b) {
         const aiBone& bone = *in.mBones[b];
         const std::int32_t node = mShape.findNode(bone.mName.C_Str());
         if (node < 0) {
            mWarnings.push_back(std::string("bone ") + bone.mName.C_Str() + " names no node; its weights are dropped");
            continue;
         }
         skin->nodeIndex.push_back(node);
         skin->initialTransforms.push_back(toMatrix(bone.mOffsetMatrix));
         const std::int32_t boneIndex = std::int32_t(skin->nodeIndex.size() - 1);
         for (unsigned w = 0; w < bone.mNumWeights; ++w)
            if (bone.mWeights[w].mVertexId < in.mNumVertices && bone.mWeights[w].mWeight > 0.0f)
               perVertex[bone.mWeights[w].mVertexId].emplace_back(boneIndex, bone.mWeights[w].mWeight);
      }
      std::size_t trimmed = 0;
      for (unsigned v = 0; v < in.mNumVertices; ++v) {
         auto& w = perVertex[v];
         std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
         if (w.size() > 4) {
            w.resize(4);
            ++trimmed;
         }
         float sum = 0.0f;
         for (const auto& e : w)
            sum += e.second;
         for (const auto& [bone, weight] : w) {
            skin->vertexIndex.push_back(std::int32_t(v));
            skin->boneIndex.push_back(bone);
            skin->weight.push_back(weight / sum);
         }
      }
      if (trimmed)
         mWarnings.push_back(std::string("mesh ") + in.mName.C_Str() + ": " + std::to_string(trimmed) +
                             " vertices kept their four largest weights");
      obj.nodeIndex = -1;
   }
   else {
      const auto it = std::find(mNodeSource.begin(), mNodeSource.end(), node);
      obj.nodeIndex = it == mNodeSource.end() ? -1 : std::int32_t(it - mNodeSource.begin());
   }
   mShape.meshes.push_back(std::move(mesh));
   mShape.objects.push_back(std::move(obj));
   return true;
}

void ModelConverter::addAnimation(const aiAnimation& anim)
{
   const double ticksPerSecond = anim.mTicksPerSecond > 0 ? anim.mTicksPerSecond : 25.0;
   unsigned keys = 1;
   for (unsigned c = 0; c < anim.mNumChannels; ++c) {
      const aiNodeAnim& ch = *anim.mChannels[c];
      keys = std::max({keys, ch.mNumPositionKeys, ch.mNumRotationKeys, ch.mNumScalingKeys});
   }
   keys = std::min(keys, 1024u);
   TSShape::Sequence seq;
   seq.nameIndices.push_back(mShape.addName(uniqueName(anim.mName.C_Str(), "sequence")));
   seq.duration = float(anim.mDuration / ticksPerSecond);
   seq.numKeyframes = std::int32_t(keys);
   // Channels are sampled at evenly spaced keyframes over the animation.
   auto timeOf = [&](unsigned k) { return keys > 1 ? anim.mDuration * double(k) / double(keys - 1) : 0.0; };
   for (unsigned c = 0; c < anim.mNumChannels; ++c) {
      const aiNodeAnim& ch = *anim.mChannels[c];
      const std::int32_t node = mShape.findNode(ch.mNodeName.C_Str());
      if (node < 0) {
         mWarnings.push_back(std::string("animation ") + anim.mName.C_Str() + ": channel of unknown node " +
                             ch.mNodeName.C_Str() + " dropped");
         continue;
      }
      TSShape::Track track;
      track.nodeIndex = node;
      for (unsigned k = 0; k < keys; ++k) {
         const double t = timeOf(k);
         auto sampleVec = [t](const aiVectorKey* v, unsigned n, aiVector3D def) {
            if (n == 0)
               return def;
            if (t <= v[0].mTime)
               return v[0].mValue;
            for (unsigned i = 1; i < n; ++i)
               if (t <= v[i].mTime) {
                  const double span = v[i].mTime - v[i - 1].mTime;
                  const float f = span > 0 ? float((t - v[i - 1].mTime) / span) : 0.0f;
                  return v[i - 1].mValue + (v[i].mValue - v[i - 1].mValue) * f;
               }
            return v[n - 1].mValue;
         };
         aiVector3D defScale(1, 1, 1), defPos, p2;
         aiQuaternion defRot;
         mNodeSource[std::size_t(node)]->mTransformation.Decompose(p2, defRot, defPos);
         const aiVector3D pos = sampleVec(ch.mPositionKeys, ch.mNumPositionKeys, defPos);
         const aiVector3D scl = sampleVec(ch.mScalingKeys, ch.mNumScalingKeys, defScale);
         aiQuaternion rot = defRot;
         if (ch.mNumRotationKeys) {
            const aiQuatKey* r = ch.mRotationKeys;
            rot = r[ch.mNumRotationKeys - 1].mValue;
            if (t <= r[0].mTime)
               rot = r[0].mValue;
            else
               for (unsigned i = 1; i < ch.mNumRotationKeys; ++i)
                  if (t <= r[i].mTime) {
                     const double span = r[i].mTime - r[i - 1].mTime;
                     const float f = span > 0 ? float((t - r[i - 1].mTime) / span) : 0.0f;
                     aiQuaternion::Interpolate(rot, r[i - 1].mValue, r[i].mValue, f);
                     break;
                  }
         }
         track.rotations.push_back(toQuat(rot.Normalize()));
         track.translations.push_back(toPoint(pos));
         track.scales.push_back(toPoint(scl));
      }
      seq.tracks.push_back(std::move(track));
   }
   mShape.sequences.push_back(std::move(seq));
}

bool ModelConverter::convert(BuildError& error)
{
   if (!mScene.mRootNode) {
      error.message = "the model has no node tree";
      return false;
   }
   for (unsigned m = 0; m < mScene.mNumMaterials; ++m) {
      aiString name;
      mScene.mMaterials[m]->Get(AI_MATKEY_NAME, name);
      mShape.materialList.push_back(name.length ? std::string(name.C_Str()) : "material" + std::to_string(m), 0);
   }
   addNodes(mScene.mRootNode, -1);
   if (mShape.nodes.size() > TSShape::kMaxNodes) {
      error.message = "the model has more than " + std::to_string(TSShape::kMaxNodes) + " nodes";
      return false;
   }
   // Meshes in node order; one object each, all in one detail level.
   for (std::size_t n = 0; n < mNodeSource.size(); ++n) {
      const aiNode* node = mNodeSource[n];
      for (unsigned i = 0; i < node->mNumMeshes; ++i)
         if (node->mMeshes[i] < mScene.mNumMeshes && !addMesh(node, *mScene.mMeshes[node->mMeshes[i]], error))
            return false;
   }
   TSShape::Detail detail;
   detail.nameIndex = mShape.addName("Detail-0");
   detail.size = 128.0f;
   mShape.details.push_back(detail);
   TSShape::SubShape ss;
   ss.numObjects = std::int32_t(mShape.objects.size());
   ss.firstTranslucentObject = ss.numObjects;
   mShape.subShapes.push_back(ss);
   for (unsigned a = 0; a < mScene.mNumAnimations; ++a)
      addAnimation(*mScene.mAnimations[a]);
   finishShapeBounds(mShape);
   return true;
}

} // namespace

bool isModelPath(const std::string& path)
{
   const std::string ext = lower(std::filesystem::path(path).extension().string());
   return ext == ".gltf" || ext == ".glb" || ext == ".obj";
}

bool importModel(const std::string& path, TSShape& shape, BuildError& error, std::vector<std::string>& warnings)
{
   error.file = path;
   error.line = 0;
   Assimp::Importer importer;
   // Keep the node tree as it is: bones and animation channels name its nodes.
   const aiScene* scene = importer.ReadFile(
       path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                 aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure | aiProcess_SortByPType);
   if (!scene || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE)) {
      error.message = importer.GetErrorString();
      if (error.message.empty())
         error.message = "the importer could not read the model";
      return false;
   }
   ModelConverter converter(*scene, shape, warnings);
   return converter.convert(error);
}

} // namespace MwShape

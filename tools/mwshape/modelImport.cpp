// glTF 2.0 and OBJ models through the Open Asset Import Library.

#include "shapeBuild.h"

#include "core/memStream.h"
#include "dgl/bitmap/gBitmap.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>

namespace MwShape {

namespace {

// Assimp names its cells row by row, a1 to a4 first, and v keeps that order, so the translation
// (a4, b4, c4) lands in cells 3, 7 and 11. addMesh passes bone offset matrices through here, where
// swapping rows and columns would throw the skin out of place.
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
   // The cast matters: std::tolower is undefined for a negative value, which a plain char can hold
   // for bytes above 127.
   for (char& c : s)
      c = char(std::tolower(static_cast<unsigned char>(c)));
   return s;
}

// glTF is +Y up with its front towards +Z; shapes are +Z up with their front towards +Y. A
// turn (not a mirror): x -> -x, y -> z, z -> y.
const aiMatrix4x4 kYUpToZUp(-1, 0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1);

// A name that is safe as a file name and a texture name: letters, digits, "_", "-", ".".
std::string fileSafe(const std::string& name, const std::string& fallback)
{
   std::string out;
   // A dot in the name also becomes "_", so "skin.v2" gives "skin_v2". The result therefore has no
   // extension of its own, and writePngBeside can compare it with path::stem() without losing a
   // part of the name.
   for (char c : name)
      out += (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-') ? c : '_';
   // The cut at 100 characters leaves room for the number and ".png" that writePngBeside appends.
   // Each replaced byte yields one "_", so only an empty name reaches the fallback.
   return out.empty() ? fallback : out.substr(0, 100);
}

// glTF's +Y up turned into +Z up, in place: the root node's transform, its animation keys and
// the skinned meshes (their vertices are in model space, not below a node).
void turnToZUp(aiScene& scene)
{
   aiNode* root = scene.mRootNode;
   // Multiplying from the left applies the turn after the root's own transform. Child nodes and
   // the unskinned meshes hang below the root, so they turn with it and must not be turned again:
   // the point (1, 2, 3) ends at (-1, 3, 2).
   root->mTransformation = kYUpToZUp * root->mTransformation;
   aiMatrix3x3 turn3(kYUpToZUp);
   const aiQuaternion turnQ(turn3);
   for (unsigned a = 0; a < scene.mNumAnimations; ++a) {
      aiAnimation& anim = *scene.mAnimations[a];
      for (unsigned c = 0; c < anim.mNumChannels; ++c) {
         aiNodeAnim& ch = *anim.mChannels[c];
         // Keys replace a node's transform while an animation plays, so root keys left unturned
         // would tip the model back over as soon as it moved. Channels of other nodes are relative
         // to a parent that is already turned.
         if (ch.mNodeName != root->mName)
            continue;
         // Scale keys need no turn. The root's transform is translation, then rotation, then
         // scale, and a turn put in front of that product changes the first two factors only.
         for (unsigned k = 0; k < ch.mNumPositionKeys; ++k)
            ch.mPositionKeys[k].mValue = turn3 * ch.mPositionKeys[k].mValue;
         for (unsigned k = 0; k < ch.mNumRotationKeys; ++k)
            ch.mRotationKeys[k].mValue = turnQ * ch.mRotationKeys[k].mValue;
      }
   }
   // An offset matrix takes a vertex from model space to bone space. The vertices below are
   // turned, so each offset first has to undo the turn: offset * back * (turn * v) equals offset *
   // v. The bone's node then adds the turn once, through the root.
   aiMatrix4x4 back = kYUpToZUp;
   back.Inverse();
   for (unsigned m = 0; m < scene.mNumMeshes; ++m) {
      aiMesh& mesh = *scene.mMeshes[m];
      if (!mesh.HasBones())
         continue;
      for (unsigned v = 0; v < mesh.mNumVertices; ++v) {
         mesh.mVertices[v] = turn3 * mesh.mVertices[v];
         if (mesh.HasNormals())
            mesh.mNormals[v] = turn3 * mesh.mNormals[v];
      }
      for (unsigned b = 0; b < mesh.mNumBones; ++b)
         mesh.mBones[b]->mOffsetMatrix = mesh.mBones[b]->mOffsetMatrix * back;
   }
}

// Fills one TSShape from one Assimp scene. Materials come first, then nodes, then meshes and
// animations, because each later step looks up indices the earlier ones made. It expects an empty
// shape and runs once: node indices are positions in mNodeSource, which match mShape.nodes only
// when both start empty.
class ModelConverter {
public:
   ModelConverter(const aiScene& scene, const std::filesystem::path& modelFolder,
                  const std::filesystem::path& outputFolder, TSShape& shape, ImportOutput& out)
       : mScene(scene), mModelFolder(modelFolder), mOutputFolder(outputFolder), mShape(shape), mOut(out)
   {
   }

   // Returns false with error.message set when the model cannot be held in a shape. The shape and
   // the output may be partly filled by then, so the caller has to discard them.
   bool convert(BuildError& error);

private:
   void addMaterial(unsigned index);
   std::string embeddedTexture(const aiTexture& texture, const std::string& materialName);
   std::string colourTexture(const aiColor4D& colour, const std::string& materialName);
   std::string writePngBeside(const GBitmap& bitmap, const std::string& materialName, const char* what);
   std::string externalTexture(const std::string& uri, const std::string& materialName);
   void addNodes(const aiNode* node, std::int32_t parent);
   bool addMesh(const aiNode* node, const aiMesh& mesh, BuildError& error);
   void addAnimation(const aiAnimation& anim);
   std::string uniqueName(const std::string& wanted, const char* fallback);
   // The shape node made from the model's node of that exact name (shape names may have been
   // made unique, and compare without case); -1 when none.
   std::int32_t nodeNamed(const aiString& name) const;

   // The scene, the shape and the output are held by reference and must outlive the converter.
   const aiScene& mScene;
   const std::filesystem::path mModelFolder, mOutputFolder;
   TSShape& mShape;
   ImportOutput& mOut;
   // This is bound through mOut, and members are initialised in the order they are declared, so it
   // has to stay below mOut.
   std::vector<std::string>& mWarnings = mOut.warnings;
   // Per model material: its shape material, -1 when no mesh uses it.
   std::vector<std::int32_t> mMaterialIndex;
   // Runs parallel to mShape.nodes: entry i is the model node that shape node i was made from.
   // addNodes appends to both together, and nodeNamed, addMesh and addAnimation rely on equal
   // positions.
   std::vector<const aiNode*> mNodeSource;
   std::vector<MatrixF> mBindPose;
};

// A material named after its base-colour texture (the game looks the texture up by that
// name beside the shape). One without a texture gets a texture of its base colour: the toon
// shader adds vertex colours as light on top of the texture, so they cannot carry it.
void ModelConverter::addMaterial(unsigned index)
{
   const aiMaterial& mat = *mScene.mMaterials[index];
   aiString name;
   mat.Get(AI_MATKEY_NAME, name);
   const std::string materialName = name.length ? std::string(name.C_Str()) : "material" + std::to_string(index);
   aiColor4D base(1, 1, 1, 1);
   // The diffuse colour is the fallback for materials without a base colour. When neither is set,
   // base keeps its initial opaque white.
   if (mat.Get(AI_MATKEY_BASE_COLOR, base) != AI_SUCCESS)
      mat.Get(AI_MATKEY_COLOR_DIFFUSE, base);

   aiString uri;
   std::string texture;
   if (mat.GetTexture(aiTextureType_BASE_COLOR, 0, &uri) == AI_SUCCESS ||
       mat.GetTexture(aiTextureType_DIFFUSE, 0, &uri) == AI_SUCCESS) {
      // A texture held in the model is found by its reference, and null means that the reference
      // names a file outside it.
      if (const aiTexture* embedded = mScene.GetEmbeddedTexture(uri.C_Str()))
         texture = embeddedTexture(*embedded, materialName);
      else
         texture = externalTexture(uri.C_Str(), materialName);
   }
   else if (base.r != 1 || base.g != 1 || base.b != 1 || base.a != 1) {
      texture = colourTexture(base, materialName);
   }
   // Exactly one entry is added per call, even when texture is empty, since convert has already
   // recorded this position as the material's index. An opaque white material without a texture
   // ends up with an empty name and no image.
   mShape.materialList.push_back(texture, 0);
}

// An image held in the model (a .glb chunk or a data URI): written as MATERIAL.png.
std::string ModelConverter::embeddedTexture(const aiTexture& texture, const std::string& materialName)
{
   std::unique_ptr<GBitmap> bitmap;
   // In Assimp a height of 0 marks a compressed image: pcData then points at the file's bytes and
   // mWidth is their count, not a width in pixels.
   if (texture.mHeight == 0) {
      MemStream stream(texture.pcData, texture.mWidth);
      bitmap = std::make_unique<GBitmap>();
      // The data is tried as PNG, then as JPEG. The failed PNG attempt may have moved the stream,
      // so it is set back to the start before the second try.
      const bool read = bitmap->readPng(stream) || (stream.setPosition(0), bitmap->readJpeg(stream));
      if (!read) {
         mWarnings.push_back("material " + materialName + ": its embedded image is neither PNG nor JPEG; it is dropped");
         return {};
      }
   }
   else {
      bitmap = std::make_unique<GBitmap>(texture.mWidth, texture.mHeight, false, GBitmap::RGBA);
      std::uint8_t* bits = bitmap->getBits();
      // Texels are copied channel by channel because aiTexel does not store them in RGBA order.
      // The product is taken in size_t so that large dimensions do not wrap at 32 bits where
      // size_t is wider.
      for (std::size_t i = 0; i < std::size_t(texture.mWidth) * texture.mHeight; ++i) {
         const aiTexel& t = texture.pcData[i];
         bits[i * 4 + 0] = t.r, bits[i * 4 + 1] = t.g, bits[i * 4 + 2] = t.b, bits[i * 4 + 3] = t.a;
      }
   }
   return writePngBeside(*bitmap, materialName, "its embedded image");
}

// A small solid image of the colour, written as MATERIAL.png.
std::string ModelConverter::colourTexture(const aiColor4D& colour, const std::string& materialName)
{
   constexpr std::uint32_t kSide = 4;
   GBitmap bitmap(kSide, kSide, false, GBitmap::RGBA);
   // Clamping comes first because converting an out-of-range float to a byte is undefined. Adding
   // 0.5 rounds to nearest: 0.5 becomes 128, and 1.0 becomes 255.
   auto byte = [](float f) { return std::uint8_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
   const std::uint8_t texel[4] = {byte(colour.r), byte(colour.g), byte(colour.b), byte(colour.a)};
   std::uint8_t* bits = bitmap.getBits();
   for (std::uint32_t i = 0; i < kSide * kSide; ++i)
      std::copy(std::begin(texel), std::end(texel), bits + i * 4);
   return writePngBeside(bitmap, materialName, "its base colour");
}

// Queues the image as MATERIAL.png (numbered when taken) beside the shape; "" when it cannot
// be written.
std::string ModelConverter::writePngBeside(const GBitmap& bitmap, const std::string& materialName, const char* what)
{
   MemStream png;
   if (!bitmap.writePng(png)) {
      mWarnings.push_back("material " + materialName + ": " + what + " could not be written as PNG; it is dropped");
      return {};
   }
   std::string stem = fileSafe(materialName, "material");
   // Names are checked against the images queued so far, not against files on disk. If "skin" is
   // queued, the next material of that name gets "skin_2", then "skin_3". Without this, two
   // materials whose names become equal in fileSafe would share one file.
   for (int n = 2; std::any_of(mOut.images.begin(), mOut.images.end(), [&](const ImportedImage& i) {
           return std::filesystem::path(i.path).stem() == stem;
        });
        ++n)
      stem = fileSafe(materialName, "material") + "_" + std::to_string(n);
   const std::uint8_t* bytes = png.data();
   // The bytes are only queued here. main writes them together with the shape, so a later failure
   // in the import leaves no stray textures. The returned stem is the name the material stores,
   // and it has to match this file name.
   mOut.images.push_back({(mOutputFolder / (stem + ".png")).string(), {bytes, bytes + png.getStreamSize()}});
   return stem;
}

// A texture file the model names, relative to the model: copied beside the shape.
std::string ModelConverter::externalTexture(const std::string& uri, const std::string& materialName)
{
   namespace fs = std::filesystem;
   std::string decoded;
   for (std::size_t i = 0; i < uri.size(); ++i) {
      // Percent escapes are decoded, so "My%20Skin.png" becomes "My Skin.png". A "%" without two
      // hex digits after it stays as it is, and the digit checks also keep std::stoi from
      // throwing. Literal backslashes become slashes, so Windows-style paths resolve elsewhere
      // too.
      if (uri[i] == '%' && i + 2 < uri.size() && std::isxdigit(static_cast<unsigned char>(uri[i + 1])) &&
          std::isxdigit(static_cast<unsigned char>(uri[i + 2]))) {
         decoded += char(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
         i += 2;
      }
      else {
         decoded += uri[i] == '\\' ? '/' : uri[i];
      }
   }
   const fs::path source = fs::path(decoded).is_absolute() ? fs::path(decoded) : mModelFolder / decoded;
   const std::string stem = source.stem().string();
   std::ifstream in(source, std::ios::binary);
   // Some platforms let a stream open a directory, hence the second test. A missing texture is a
   // warning, not an error: the stem is still returned, so the material keeps its name and the
   // file can be supplied later.
   if (!in || fs::is_directory(source)) {
      mWarnings.push_back("material " + materialName + ": texture " + decoded + " not found");
      return stem;
   }
   std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
   const fs::path target = mOutputFolder / source.filename();
   std::error_code ec;
   // When the shape is built in the texture's own folder, source and target are one file and
   // nothing is queued. If the target does not exist yet, equivalent reports an error through ec
   // and returns false, so the copy is queued. Without ec it would throw instead.
   if (!fs::equivalent(source, target, ec))
      mOut.images.push_back({target.string(), std::move(bytes)});
   return stem;
}

std::int32_t ModelConverter::nodeNamed(const aiString& name) const
{
   // FindNode returns the first node of that name in the tree, so when a model repeats a name,
   // bones and channels attach to the first one. The search uses the model's names, not those
   // uniqueName produced.
   const aiNode* node = mScene.mRootNode->FindNode(name);
   const auto it = std::find(mNodeSource.begin(), mNodeSource.end(), node);
   return node && it != mNodeSource.end() ? std::int32_t(it - mNodeSource.begin()) : -1;
}

// Nodes, meshes and sequences draw on the same name table, so a mesh called "Arm" beside a node
// "Arm" becomes "Arm_2". The result is free only until the next addName, so callers add it at
// once. Long names are cut to 200 characters before the number is appended.
std::string ModelConverter::uniqueName(const std::string& wanted, const char* fallback)
{
   std::string base = wanted.empty() ? std::string(fallback) : wanted.substr(0, 200);
   std::string name = base;
   for (int n = 2; mShape.findName(name) >= 0; ++n)
      name = base + "_" + std::to_string(n);
   return name;
}

// Walks the tree depth first and appends a node before its children, so a parent's index is always
// lower than its children's and its bind pose is ready when they need it. The root is passed a
// parent of -1.
void ModelConverter::addNodes(const aiNode* node, std::int32_t parent)
{
   aiVector3D scaling, position;
   aiQuaternion rotation;
   node->mTransformation.Decompose(scaling, rotation, position);
   // The shape node takes a rotation and a translation but no scale. The tolerance of 0.0001 keeps
   // rounding in Decompose from raising a warning for nodes that are not really scaled.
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

// Builds one mesh and one object for a node's use of a model mesh. A mesh used by two nodes is
// built twice, with the second object's name numbered. Nodes and materials must already be in
// place.
bool ModelConverter::addMesh(const aiNode* node, const aiMesh& in, BuildError& error)
{
   // Indices are stored in 16 bits, so the highest vertex they can reach is 65535, which makes
   // 65536 vertices the most a mesh can have.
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
         mesh->tverts[v] = Point2F(in.mTextureCoords[0][v].x, 1.0f - in.mTextureCoords[0][v].y); // v runs down the image
   }
   // Only the model's own vertex colours: the material's colour is in its texture.
   const std::int32_t material = in.mMaterialIndex < mMaterialIndex.size() ? mMaterialIndex[in.mMaterialIndex] : -1;
   if (in.HasVertexColors(0)) {
      mesh->colors.resize(in.mNumVertices);
      for (unsigned v = 0; v < in.mNumVertices; ++v) {
         const aiColor4D c = in.mColors[0][v];
         auto byte = [](float f) { return std::uint32_t(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
         // Red goes in the lowest byte and alpha in the highest: the colour (1, 0.5, 0, 1) packs
         // to 0xFF0080FF.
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
   // The whole mesh is a single primitive with a 16-bit element count. 21845 triangles give 65535
   // indices and just fit; one more gives 65538, which would wrap to 2 in the cast below.
   if (mesh->indices.size() > 0xFFFF) {
      error.message = std::string("mesh ") + in.mName.C_Str() + " has too many triangles for 16-bit primitives";
      return false;
   }
   TSDrawPrimitive p;
   p.start = 0;
   p.numElements = std::uint16_t(mesh->indices.size());
   p.matIndex = TSDrawPrimitive::Triangles | (material >= 0 ? std::uint32_t(material) : TSDrawPrimitive::NoMaterial);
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
         const std::int32_t node = nodeNamed(bone.mName);
         if (node < 0) {
            mWarnings.push_back(std::string("bone ") + bone.mName.C_Str() + " names no node; its weights are dropped");
            continue;
         }
         skin->nodeIndex.push_back(node);
         skin->initialTransforms.push_back(toMatrix(bone.mOffsetMatrix));
         // Vertex weights refer to a bone's position in the skin's own lists, not to b. The two
         // differ once a bone has been skipped: if bone 0 names no node, bone 1 is stored at
         // position 0.
         const std::int32_t boneIndex = std::int32_t(skin->nodeIndex.size() - 1);
         for (unsigned w = 0; w < bone.mNumWeights; ++w)
            if (bone.mWeights[w].mVertexId < in.mNumVertices && bone.mWeights[w].mWeight > 0.0f)
               perVertex[bone.mWeights[w].mVertexId].emplace_back(boneIndex, bone.mWeights[w].mWeight);
      }
      std::size_t trimmed = 0;
      for (unsigned v = 0; v < in.mNumVertices; ++v) {
         auto& w = perVertex[v];
         // Largest first, so the resize below drops the weakest influences. The sort is stable, so
         // equal weights stay in bone order and the same input gives the same file.
         std::stable_sort(w.begin(), w.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
         if (w.size() > 4) {
            w.resize(4);
            ++trimmed;
         }
         float sum = 0.0f;
         for (const auto& e : w)
            sum += e.second;
         // Dividing by the sum makes the kept weights add up to 1 again: 0.5, 0.3, 0.1 and 0.06
         // sum to 0.96, and the first becomes about 0.52. The sum cannot be 0 here, because
         // weights of 0 or less were left out above and a vertex without bones skips this loop.
         // Entries come out grouped by rising vertex number.
         for (const auto& [bone, weight] : w) {
            skin->vertexIndex.push_back(std::int32_t(v));
            skin->boneIndex.push_back(bone);
            skin->weight.push_back(weight / sum);
         }
      }
      if (trimmed)
         mWarnings.push_back(std::string("mesh ") + in.mName.C_Str() + ": " + std::to_string(trimmed) +
                             " vertices kept their four largest weights");
      // A skinned mesh has its vertices in model space and its bones place it, so it hangs from no
      // node. Attaching it to one would apply that node's transform on top.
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

// Turns one animation into a sequence in which each track has the same number of keyframes.
// Channels may have different key counts and uneven times, so they are resampled on a common grid,
// and an original key that falls between two grid times is not kept exactly.
void ModelConverter::addAnimation(const aiAnimation& anim)
{
   // An animation that gives no rate is taken at 25 ticks per second, so 50 ticks last 2 seconds.
   const double ticksPerSecond = anim.mTicksPerSecond > 0 ? anim.mTicksPerSecond : 25.0;
   unsigned keys = 1;
   for (unsigned c = 0; c < anim.mNumChannels; ++c) {
      const aiNodeAnim& ch = *anim.mChannels[c];
      keys = std::max({keys, ch.mNumPositionKeys, ch.mNumRotationKeys, ch.mNumScalingKeys});
   }
   // The richest channel sets the number of keyframes, up to 1024. The start value of 1 gives even
   // an animation without keys one frame. With 5 keyframes over 10 ticks, the samples fall at 0,
   // 2.5, 5, 7.5 and 10.
   keys = std::min(keys, 1024u);
   TSShape::Sequence seq;
   seq.nameIndices.push_back(mShape.addName(uniqueName(anim.mName.C_Str(), "sequence")));
   seq.duration = float(anim.mDuration / ticksPerSecond);
   seq.numKeyframes = std::int32_t(keys);
   // Channels are sampled at evenly spaced keyframes over the animation.
   auto timeOf = [&](unsigned k) { return keys > 1 ? anim.mDuration * double(k) / double(keys - 1) : 0.0; };
   for (unsigned c = 0; c < anim.mNumChannels; ++c) {
      const aiNodeAnim& ch = *anim.mChannels[c];
      const std::int32_t node = nodeNamed(ch.mNodeName);
      if (node < 0) {
         mWarnings.push_back(std::string("animation ") + anim.mName.C_Str() + ": channel of unknown node " +
                             ch.mNodeName.C_Str() + " dropped");
         continue;
      }
      TSShape::Track track;
      track.nodeIndex = node;
      for (unsigned k = 0; k < keys; ++k) {
         const double t = timeOf(k);
         // Linear interpolation between the keys around t, holding the first value before them and
         // the last one after. With keys at ticks 2 and 6, t = 3 gives f = 0.25. Two keys at the
         // same time have a span of 0, and f is then 0 rather than a division by zero.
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
         // A channel may leave out position or rotation keys, and the node's own pose then fills
         // each frame. Its scale goes to p2 and is not used: addNodes drops it from the node as
         // well, so a channel without scale keys stays at 1.
         mNodeSource[std::size_t(node)]->mTransformation.Decompose(p2, defRot, defPos);
         const aiVector3D pos = sampleVec(ch.mPositionKeys, ch.mNumPositionKeys, defPos);
         const aiVector3D scl = sampleVec(ch.mScalingKeys, ch.mNumScalingKeys, defScale);
         aiQuaternion rot = defRot;
         if (ch.mNumRotationKeys) {
            const aiQuatKey* r = ch.mRotationKeys;
            // Starting from the last key covers times after it, where the loop below finds no
            // match. Rotations are interpolated as quaternions, not component by component like
            // positions, and normalised before conversion.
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
   // Only the materials a mesh uses: importers add a default one of their own.
   mMaterialIndex.assign(mScene.mNumMaterials, -1);
   for (unsigned i = 0; i < mScene.mNumMeshes; ++i) {
      const unsigned m = mScene.mMeshes[i]->mMaterialIndex;
      if (m < mScene.mNumMaterials && mMaterialIndex[m] < 0) {
         // The index is taken before addMaterial appends its entry. If the first mesh uses
         // material 2 and the next one material 0, they become shape materials 0 and 1, and an
         // unused material 1 stays at -1.
         mMaterialIndex[m] = std::int32_t(mShape.materialList.size());
         addMaterial(m);
      }
   }
   addNodes(mScene.mRootNode, -1);
   // This is checked once the whole tree is in, but before meshes and animations are built on the
   // node indices.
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
   // The count is read after the last addMesh, so this one subshape covers all objects. Setting
   // the first translucent object to the same number puts it past the end, leaving none in that
   // range.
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
   // The extension is compared in lower case, so "Tank.GLB" counts as a model. main treats a path
   // that fails this test as a text description.
   const std::string ext = lower(std::filesystem::path(path).extension().string());
   return ext == ".gltf" || ext == ".glb" || ext == ".obj";
}

namespace {

std::vector<std::uint8_t> readAll(const std::string& path, bool& ok)
{
   std::ifstream f(path, std::ios::binary);
   ok = bool(f) && !std::filesystem::is_directory(path);
   if (!ok)
      return {};
   return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

std::uint32_t le32(const std::uint8_t* p)
{
   // Each byte is widened before it is shifted: a plain byte promotes to int, and shifting 0x80 or
   // more by 24 would overflow it. The bytes 2C 01 00 00 give 300 on a machine of either byte
   // order.
   return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

// The "asset" version of a glTF JSON text, "" when it names none.
std::string assetVersion(const std::string& json)
{
   // The match may not cross a "}", so the version has to come before the first closing brace
   // inside "asset". {"asset":{"version":"2.0"}} gives "2.0".
   static const std::regex kVersion(R"re("asset"\s*:\s*\{[^}]*"version"\s*:\s*"([^"]*)")re");
   std::smatch m;
   return std::regex_search(json, m, kVersion) ? m[1].str() : std::string();
}

// Whether a JSON text ends before its outermost object or array closes.
bool jsonCutShort(const std::string& json)
{
   // Brackets are counted outside strings only, and an escaped quote does not end a string.
   // {"a":"}"} is complete, while {"a":"} ends inside a string and counts as cut short. A text
   // that opens no object or array counts as cut short too.
   int depth = 0;
   bool inString = false, escaped = false, opened = false;
   for (char c : json) {
      if (inString) {
         if (escaped)
            escaped = false;
         else if (c == '\\')
            escaped = true;
         else if (c == '"')
            inString = false;
         continue;
      }
      if (c == '"')
         inString = true;
      else if (c == '{' || c == '[')
         ++depth, opened = true;
      else if (c == '}' || c == ']')
         --depth;
   }
   return !opened || depth > 0 || inString;
}

// What the importer is not asked about: files that are plainly not a glTF 2.0 model, with a
// reason a user can act on. "" when the file looks readable.
std::string precheck(const std::string& path, const std::string& ext)
{
   bool ok = false;
   const std::vector<std::uint8_t> bytes = readAll(path, ok);
   if (!ok)
      return std::filesystem::is_directory(path) ? "Is a directory" : "No such file or directory";
   return precheckModelBytes(bytes, ext);
}

} // namespace

// Works on bytes already in memory and expects ext in lower case with its dot. An empty result
// means no objection, not that the model is valid; for ".obj" only emptiness is tested.
std::string precheckModelBytes(const std::vector<std::uint8_t>& bytes, const std::string& ext)
{
   if (bytes.empty())
      return "the file is empty";
   if (ext == ".glb") {
      if (bytes.size() < 12 || std::memcmp(bytes.data(), "glTF", 4) != 0)
         return bytes.size() < 12 ? "truncated: shorter than a GLB header" : "not a GLB file (no \"glTF\" mark)";
      const std::uint32_t version = le32(bytes.data() + 4), length = le32(bytes.data() + 8);
      if (version == 1)
         return "glTF 1.0 is not supported (glTF 2.0 only)";
      if (version != 2)
         return "GLB version " + std::to_string(version) + " is not supported (glTF 2.0 only)";
      // Comparing length with the real size first lets the chunk loop check against length alone
      // and still never read past the buffer. Bytes after length are ignored.
      if (bytes.size() < length)
         return "truncated: " + std::to_string(bytes.size()) + " of " + std::to_string(length) + " bytes";
      // Every chunk must lie inside the file.
      for (std::size_t at = 12; at < length;) {
         if (at + 8 > length)
            return "truncated: a chunk header is cut off";
         const std::uint32_t chunk = le32(bytes.data() + at);
         // The sum is made in 64 bits, so a chunk size near the 32-bit limit cannot wrap round and
         // pass the test.
         if (at + 8 + std::uint64_t(chunk) > length)
            return "truncated: a chunk runs past the end of the file";
         if (at == 12) {
            // The first chunk's data starts at byte 20, after the 12-byte file header and an
            // 8-byte chunk header. A missing version gives "", which does not start with "1", so
            // that file is left for the importer to judge.
            const std::string json(bytes.begin() + 20, bytes.begin() + 20 + chunk);
            if (assetVersion(json).rfind("1", 0) == 0)
               return "glTF 1.0 is not supported (glTF 2.0 only)";
         }
         // Chunks start on multiples of four, so the size is rounded up: a 21-byte chunk at 12
         // takes 8 + 24 bytes and the next one starts at 44.
         at += 8 + ((std::size_t(chunk) + 3) & ~std::size_t(3));
      }
   }
   else if (ext == ".gltf") {
      const std::string json(bytes.begin(), bytes.end());
      if (assetVersion(json).rfind("1", 0) == 0)
         return "glTF 1.0 is not supported (glTF 2.0 only)";
      if (jsonCutShort(json))
         return "truncated: the JSON text ends before it closes";
   }
   return {};
}

namespace {

bool hasFaces(const aiScene& scene)
{
   // SortByPType has split mixed meshes by primitive type by now, so a model made of points or
   // lines alone is turned down here and not built as a shape without a surface.
   for (unsigned m = 0; m < scene.mNumMeshes; ++m)
      if (scene.mMeshes[m]->mNumFaces > 0 && (scene.mMeshes[m]->mPrimitiveTypes & aiPrimitiveType_TRIANGLE))
         return true;
   return false;
}

} // namespace

bool importModel(const std::string& path, const std::string& outputPath, TSShape& shape, BuildError& error,
                 ImportOutput& out)
{
   namespace fs = std::filesystem;
   error.file = path;
   error.line = 0;
   const std::string ext = lower(fs::path(path).extension().string());
   error.message = precheck(path, ext);
   if (!error.message.empty())
      return false;
   Assimp::Importer importer;
   // Keep the node tree as it is: bones and animation channels name its nodes.
   const aiScene* read = importer.ReadFile(
       path, aiProcess_Triangulate | aiProcess_JoinIdenticalVertices | aiProcess_GenSmoothNormals |
                 aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure | aiProcess_SortByPType);
   if (!read || (read->mFlags & AI_SCENE_FLAGS_INCOMPLETE) || !hasFaces(*read)) {
      // The importer's own text speaks of its insides; say what is wrong with the file.
      if (ext == ".obj" || (read && !hasFaces(*read)))
         error.message = "no geometry: the file holds no faces";
      else
         error.message = "not a glTF 2.0 model that can be read";
      return false;
   }
   // This takes the scene over from the importer, which would otherwise free it. turnToZUp can
   // then change it in place, and scene has to live until convert returns, since the converter
   // keeps a reference.
   std::unique_ptr<aiScene> scene(importer.GetOrphanedScene());
   // OBJ models keep the axes they were written with; only the glTF formats are turned.
   if (ext != ".obj" && scene->mRootNode)
      turnToZUp(*scene);
   // A bare "OUT.dts" has no parent path, and "." stands in for it so that textures go to the
   // current folder.
   const fs::path outFolder = fs::path(outputPath).parent_path();
   ModelConverter converter(*scene, fs::path(path).parent_path(), outFolder.empty() ? fs::path(".") : outFolder, shape,
                            out);
   return converter.convert(error);
}

} // namespace MwShape

/*
 * Builds small model and image files for tests: a box 1 wide, 0.4 deep and 3 high standing on the
 * origin, and single-colour PNGs. boxQuads() supplies the same box to both model formats, z up for
 * OBJ and y up for glTF. buildGltf() appends all binary data to one buffer and notes the index of
 * each piece as it goes, then writes the JSON that refers to those indices. gltfText() carries
 * that buffer inside the JSON as base64, while glbBytes() puts it in a binary chunk after the
 * JSON.
 */
#include "support/modelFiles.h"

#include <zlib.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace TestSupport {

namespace {

// Highest byte first, as PNG stores its numbers: 258 becomes 00 00 01 02.
void be32(Bytes& out, std::uint32_t v)
{
   for (int s = 24; s >= 0; s -= 8)
      out.push_back(std::uint8_t(v >> s));
}

// The length counts the data alone, but the checksum covers type and data, so start is taken after
// the length is written. The type must have at least four characters.
void chunk(Bytes& png, const char* type, const Bytes& data)
{
   be32(png, std::uint32_t(data.size()));
   const std::size_t start = png.size();
   png.insert(png.end(), type, type + 4);
   png.insert(png.end(), data.begin(), data.end());
   be32(png, std::uint32_t(crc32(0, png.data() + start, uInt(png.size() - start))));
}

// Copies the values in the machine's own byte order, so the little-endian glTF data relies on a
// little-endian host. Callers name T to fix the width: put<float> writes a plain 1 as a four-byte
// float.
template <typename T> void put(Bytes& b, std::initializer_list<T> values)
{
   for (T v : values) {
      std::uint8_t raw[sizeof(T)];
      std::memcpy(raw, &v, sizeof v);
      b.insert(b.end(), raw, raw + sizeof raw);
   }
}

std::string base64(const Bytes& in)
{
   static const char* k = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
   std::string out;
   for (std::size_t i = 0; i < in.size(); i += 3) {
      // Bytes past the end count as zero here and their characters become '=' below. The single
      // byte 0x4D gives 0x4D0000, so the digits are 19 and 16 and the text is "TQ==".
      const std::uint32_t n = (std::uint32_t(in[i]) << 16) | (i + 1 < in.size() ? std::uint32_t(in[i + 1]) << 8 : 0) |
                              (i + 2 < in.size() ? in[i + 2] : 0);
      out += k[(n >> 18) & 63];
      out += k[(n >> 12) & 63];
      out += i + 1 < in.size() ? k[(n >> 6) & 63] : '=';
      out += i + 2 < in.size() ? k[n & 63] : '=';
   }
   return out;
}

struct Vec3 {
   float x, y, z;
};

// The box's faces as quads, counter-clockwise seen from outside, in a frame where "up" is
// the given axis (1: y, 2: z).
std::vector<std::array<Vec3, 4>> boxQuads(int up)
{
   // The z-up frame is the y-up one turned about x, not mirrored, so a quad keeps its winding in
   // both. The corner (0.5, 0.2, 3) becomes (0.5, 3, 0.2) with y up and (0.5, -0.2, 3) with z up.
   auto at = [up](float w, float d, float h) { return up == 1 ? Vec3{w, h, d} : Vec3{w, -d, h}; };
   const float x0 = -0.5f, x1 = 0.5f, d0 = -0.2f, d1 = 0.2f, h0 = 0.0f, h1 = 3.0f;
   // In (w, d, h) with h up and (w, d, h) right-handed for up = y... each quad is listed
   // so that its normal points out in the frame named by at().
   std::vector<std::array<Vec3, 4>> q = {
       {at(x0, d1, h0), at(x1, d1, h0), at(x1, d1, h1), at(x0, d1, h1)}, // +d
       {at(x1, d0, h0), at(x0, d0, h0), at(x0, d0, h1), at(x1, d0, h1)}, // -d
       {at(x1, d1, h0), at(x1, d0, h0), at(x1, d0, h1), at(x1, d1, h1)}, // +w
       {at(x0, d0, h0), at(x0, d1, h0), at(x0, d1, h1), at(x0, d0, h1)}, // -w
       {at(x0, d1, h1), at(x1, d1, h1), at(x1, d0, h1), at(x0, d0, h1)}, // top
       {at(x0, d0, h0), at(x1, d0, h0), at(x1, d1, h0), at(x0, d1, h0)}, // bottom
   };
   // Check the winding in the output frame and turn quads that face in.
   for (auto& quad : q) {
      // Three corners are enough because each face is a flat rectangle: their cross product is the
      // normal, and the middle of the diagonal a to c is the middle of the face.
      const Vec3 a = quad[0], b = quad[1], c = quad[2];
      const Vec3 e1{b.x - a.x, b.y - a.y, b.z - a.z}, e2{c.x - a.x, c.y - a.y, c.z - a.z};
      const Vec3 n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
      const Vec3 mid{(a.x + c.x) / 2, (a.y + c.y) / 2, (a.z + c.z) / 2};
      const Vec3 centre = up == 1 ? Vec3{0, 1.5f, 0} : Vec3{0, 0, 1.5f};
      // Positive when the normal points away from the box's centre. For the +d face with y up the
      // normal is (0, 0, 3) and the face lies 0.2 from the centre along z, giving 0.6, so it stays
      // as it is.
      const float out = n.x * (mid.x - centre.x) + n.y * (mid.y - centre.y) + n.z * (mid.z - centre.z);
      // Swapping the second and fourth corners reverses the direction round the face and keeps its
      // outline.
      if (out < 0)
         std::swap(quad[1], quad[3]);
   }
   return q;
}

} // namespace

Bytes solidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
{
   Bytes raw;
   for (int y = 0; y < height; ++y) {
      raw.push_back(0); // no filter
      for (int x = 0; x < width; ++x)
         raw.insert(raw.end(), {r, g, b, a});
   }
   // compressBound() gives the worst case; compress() then sets packedSize to the real length.
   // Without the resize the image chunk would carry unused bytes after the compressed data.
   uLongf packedSize = compressBound(uLong(raw.size()));
   Bytes packed(packedSize);
   compress(packed.data(), &packedSize, raw.data(), uLong(raw.size()));
   packed.resize(packedSize);
   Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
   Bytes header;
   be32(header, std::uint32_t(width));
   be32(header, std::uint32_t(height));
   header.insert(header.end(), {8, 6, 0, 0, 0}); // 8 bits, RGBA
   chunk(png, "IHDR", header);
   chunk(png, "IDAT", packed);
   chunk(png, "IEND", {});
   return png;
}

void writeFile(const std::filesystem::path& path, const std::string& text)
{
   // Binary mode keeps line ends as written. The temporary stream closes at the end of the
   // statement, so a test can read the file straight away. The folder must already exist.
   std::ofstream(path, std::ios::binary) << text;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
   std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void writeObjBox(const std::filesystem::path& folder, const std::string& name, const std::string& texture)
{
   std::ostringstream obj;
   obj << "mtllib " << name << ".mtl\no " << name << "\n";
   const auto quads = boxQuads(2);
   for (const auto& q : quads)
      for (const Vec3& v : q)
         obj << "v " << v.x << " " << v.y << " " << v.z << "\n";
   // One texture coordinate, the middle of the picture, serves all corners.
   obj << "vt 0.5 0.5\nusemtl " << name << "_mat\n";
   for (std::size_t i = 0; i < quads.size(); ++i) {
      // OBJ counts vertices from 1 across the whole file, four to a quad, so the third quad (i =
      // 2) uses 9 to 12.
      const std::size_t b = i * 4 + 1;
      obj << "f " << b << "/1 " << b + 1 << "/1 " << b + 2 << "/1 " << b + 3 << "/1\n";
   }
   writeFile(folder / (name + ".obj"), obj.str());
   std::string mtl = "newmtl " + name + "_mat\nKd 1 1 1\n";
   if (!texture.empty())
      mtl += "map_Kd " + texture + "\n";
   writeFile(folder / (name + ".mtl"), mtl);
}

namespace {

struct Built {
   std::string json;
   Bytes buffer; // the one buffer, 4-byte aligned
};

// Each piece follows the same steps: remember the start, append the data, add a view, add an
// accessor. The JSON refers to views and accessors by position in their lists, so an index is read
// right after its entry is pushed.
Built buildGltf(const GltfBox& box, bool glb)
{
   Bytes b;
   std::vector<std::string> views, accessors;
   // Pads with zeros to a multiple of four, so whatever is appended next starts aligned.
   auto view = [&](std::size_t start) {
      while (b.size() % 4)
         b.push_back(0);
      (void)start;
   };
   // Measures from start to the current end of the buffer, so it has to run right after the data
   // is appended and before any padding.
   auto addView = [&](std::size_t start, const char* extra = "") {
      views.push_back("{\"buffer\": 0, \"byteOffset\": " + std::to_string(start) +
                      ", \"byteLength\": " + std::to_string(b.size() - start) + extra + "}");
      return views.size() - 1;
   };
   const auto quads = boxQuads(1);
   // Positions, normals of a flat face left to the tool, texture coordinates.
   std::size_t start = b.size();
   // Corners are not shared between faces: 24 vertices, with quad q owning q * 4 to q * 4 + 3. The
   // index list below depends on this order.
   std::vector<Vec3> verts;
   for (const auto& q : quads)
      for (const Vec3& v : q)
         verts.push_back(v);
   for (const Vec3& v : verts)
      put<float>(b, {v.x, v.y, v.z});
   std::size_t v = addView(start);
   // The min and max repeat the box's extents from boxQuads() and must change with them. Type 5126
   // goes with float data, 5123 with 16-bit data.
   accessors.push_back("{\"bufferView\": " + std::to_string(v) + ", \"componentType\": 5126, \"count\": " +
                       std::to_string(verts.size()) +
                       ", \"type\": \"VEC3\", \"min\": [-0.5, 0, -0.2], \"max\": [0.5, 3, 0.2]}");
   const std::size_t positions = accessors.size() - 1;
   start = b.size();
   for (std::size_t i = 0; i < verts.size(); ++i)
      put<float>(b, {0.5f, 0.5f});
   v = addView(start);
   accessors.push_back("{\"bufferView\": " + std::to_string(v) + ", \"componentType\": 5126, \"count\": " +
                       std::to_string(verts.size()) + ", \"type\": \"VEC2\"}");
   const std::size_t uvs = accessors.size() - 1;
   start = b.size();
   for (std::size_t q = 0; q < quads.size(); ++q) {
      const std::uint16_t o = std::uint16_t(q * 4);
      // Splits the quad along its first diagonal into two triangles with the same winding: quad 1
      // gives 4 5 6 and 4 6 7.
      put<std::uint16_t>(b, {o, std::uint16_t(o + 1), std::uint16_t(o + 2), o, std::uint16_t(o + 2), std::uint16_t(o + 3)});
   }
   v = addView(start);
   accessors.push_back("{\"bufferView\": " + std::to_string(v) + ", \"componentType\": 5123, \"count\": " +
                       std::to_string(quads.size() * 6) + ", \"type\": \"SCALAR\"}");
   const std::size_t indices = accessors.size() - 1;
   view(0);

   std::string attributes = "\"POSITION\": " + std::to_string(positions) + ", \"TEXCOORD_0\": " + std::to_string(uvs);
   std::string skinPart, animPart, nodes, sceneNodes;
   if (box.skinned) {
      start = b.size();
      // Box corners have height 0 or 3, so the lower ones follow joint 0 and the upper ones joint
      // 1, each with full weight.
      for (const Vec3& p : verts)
         put<std::uint16_t>(b, {std::uint16_t(p.y > 1.5f ? 1 : 0), 0, 0, 0});
      v = addView(start);
      accessors.push_back("{\"bufferView\": " + std::to_string(v) + ", \"componentType\": 5123, \"count\": " +
                          std::to_string(verts.size()) + ", \"type\": \"VEC4\"}");
      attributes += ", \"JOINTS_0\": " + std::to_string(accessors.size() - 1);
      start = b.size();
      for (std::size_t i = 0; i < verts.size(); ++i)
         put<float>(b, {1, 0, 0, 0});
      v = addView(start);
      accessors.push_back("{\"bufferView\": " + std::to_string(v) + ", \"componentType\": 5126, \"count\": " +
                          std::to_string(verts.size()) + ", \"type\": \"VEC4\"}");
      attributes += ", \"WEIGHTS_0\": " + std::to_string(accessors.size() - 1);
      start = b.size();
      // Two matrices in column order. The second moves down by 1.5 to cancel the "top" node's
      // translation, so the box keeps its shape in the rest pose.
      put<float>(b, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -1.5f, 0, 1});
      v = addView(start);
      accessors.push_back("{\"bufferView\": " + std::to_string(v) +
                          ", \"componentType\": 5126, \"count\": 2, \"type\": \"MAT4\"}");
      const std::size_t binds = accessors.size() - 1;
      start = b.size();
      put<float>(b, {0, 1});
      v = addView(start);
      accessors.push_back("{\"bufferView\": " + std::to_string(v) +
                          ", \"componentType\": 5126, \"count\": 2, \"type\": \"SCALAR\", \"min\": [0], \"max\": [1]}");
      const std::size_t times = accessors.size() - 1;
      start = b.size();
      // Quaternions as x, y, z, w: no turn at time 0, then 90 degrees about y at time 1.
      put<float>(b, {0, 0, 0, 1, 0, 0.70710678f, 0, 0.70710678f});
      v = addView(start);
      accessors.push_back("{\"bufferView\": " + std::to_string(v) +
                          ", \"componentType\": 5126, \"count\": 2, \"type\": \"VEC4\"}");
      const std::size_t turns = accessors.size() - 1;
      // The order is fixed by the numbers used below: the joints are nodes 0 and 1, the animation
      // turns node 1, and the scene lists only 0 and 2 because node 1 is reached through its
      // parent.
      nodes = R"({"name": "root", "children": [1]}, {"name": "top", "translation": [0, 1.5, 0]},
  {"name": "body", "mesh": 0, "skin": 0})";
      sceneNodes = "[0, 2]";
      skinPart = ", \"skins\": [{\"joints\": [0, 1], \"inverseBindMatrices\": " + std::to_string(binds) + "}]";
      animPart = ", \"animations\": [{\"name\": \"turn\", \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 1, "
                 "\"path\": \"rotation\"}}], \"samplers\": [{\"input\": " +
                 std::to_string(times) + ", \"output\": " + std::to_string(turns) + ", \"interpolation\": \"LINEAR\"}]}]";
   }
   else {
      // Only the box without a skin takes nodeRotation; glTF reads the four numbers as x, y, z, w.
      const auto& r = box.nodeRotation;
      std::ostringstream n;
      n << "{\"name\": \"box\", \"mesh\": 0, \"rotation\": [" << r[0] << ", " << r[1] << ", " << r[2] << ", " << r[3]
        << "]}";
      nodes = n.str();
      sceneNodes = "[0]";
   }

   std::string imagePart, texturePart, textureRef;
   // A File image is only named here, and the caller has to provide it. The other kinds carry
   // imageBytes along, as base64 text or as a view of the buffer.
   if (box.image != GltfBox::Image::None) {
      std::string image;
      if (box.image == GltfBox::Image::File)
         image = "{\"uri\": \"" + box.imageFile + "\"}";
      else if (box.image == GltfBox::Image::DataUri)
         image = "{\"uri\": \"data:image/png;base64," + base64(box.imageBytes) + "\"}";
      else {
         start = b.size();
         b.insert(b.end(), box.imageBytes.begin(), box.imageBytes.end());
         // The view comes before the padding, so its length is the exact image size: 70 bytes stay
         // 70 in the view while the buffer grows by 72.
         v = addView(start);
         view(0);
         image = "{\"bufferView\": " + std::to_string(v) + ", \"mimeType\": \"image/png\"}";
      }
      imagePart = ", \"images\": [" + image + "]";
      texturePart = ", \"textures\": [{\"source\": 0}]";
      textureRef = ", \"baseColorTexture\": {\"index\": 0}";
   }
   std::ostringstream colour;
   colour << "[" << box.baseColour[0] << ", " << box.baseColour[1] << ", " << box.baseColour[2] << ", "
          << box.baseColour[3] << "]";
   std::string viewList, accessorList;
   for (const std::string& s : views)
      viewList += (viewList.empty() ? "" : ",\n  ") + s;
   for (const std::string& s : accessors)
      accessorList += (accessorList.empty() ? "" : ",\n  ") + s;
   // Encoded only now, when nothing more will be appended. In a GLB the buffer has no uri, which
   // makes it refer to the binary chunk.
   const std::string bufferUri =
       glb ? std::string() : ", \"uri\": \"data:application/octet-stream;base64," + base64(b) + "\"";
   Built out;
   out.json = "{\n \"asset\": {\"version\": \"2.0\"},\n \"scene\": 0,\n \"scenes\": [{\"nodes\": " + sceneNodes +
              "}],\n \"nodes\": [" + nodes + "],\n \"meshes\": [{\"name\": \"boxMesh\", \"primitives\": [{\"attributes\": {" +
              attributes + "}, \"indices\": " + std::to_string(indices) +
              ", \"material\": 0}]}],\n \"materials\": [{\"name\": \"" + box.materialName +
              "\", \"pbrMetallicRoughness\": {\"baseColorFactor\": " + colour.str() + textureRef + "}}]" + imagePart +
              texturePart + skinPart + animPart + ",\n \"buffers\": [{\"byteLength\": " + std::to_string(b.size()) +
              bufferUri + "}],\n \"bufferViews\": [" + viewList + "],\n \"accessors\": [" + accessorList + "]\n}\n";
   out.buffer = std::move(b);
   return out;
}

void le32(Bytes& out, std::uint32_t v)
{
   put<std::uint32_t>(out, {v});
}

} // namespace

std::string gltfText(const GltfBox& box)
{
   return buildGltf(box, false).json;
}

Bytes glbBytes(const GltfBox& box)
{
   Built built = buildGltf(box, true);
   // GLB chunks must end on a multiple of four, and JSON allows trailing spaces: 1001 characters
   // grow to 1004. The buffer was padded in buildGltf().
   while (built.json.size() % 4)
      built.json += ' ';
   // File header of 12 bytes, then 8 bytes ahead of each chunk. With 1004 of JSON and 552 of data
   // the total is 1584. It is computed after the padding, which it has to include.
   const std::uint32_t total = 12 + 8 + std::uint32_t(built.json.size()) + 8 + std::uint32_t(built.buffer.size());
   Bytes out = {'g', 'l', 'T', 'F'};
   le32(out, 2);
   le32(out, total);
   le32(out, std::uint32_t(built.json.size()));
   out.insert(out.end(), {'J', 'S', 'O', 'N'});
   out.insert(out.end(), built.json.begin(), built.json.end());
   le32(out, std::uint32_t(built.buffer.size()));
   out.insert(out.end(), {'B', 'I', 'N', '\0'});
   out.insert(out.end(), built.buffer.begin(), built.buffer.end());
   return out;
}

} // namespace TestSupport

#pragma once
// Models made by a test's own code, for the shape tool and the game: one-colour PNGs, and a
// box 1 wide, 0.4 deep and 3 tall standing on the origin, as an OBJ with its .mtl and as
// glTF 2.0 (a .gltf with its buffer in a data URI, or a .glb). In glTF the box stands along
// +Y (glTF's up); in the OBJ along +Z. Skinned boxes have two joints: "root" at the origin
// and "top" 1.5 up, which holds the upper half; their animation "turn" turns "top" a quarter
// about the up axis over one second.
#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

using Bytes = std::vector<std::uint8_t>;

// An RGBA PNG of one colour.
Bytes solidPng(int width, int height, std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a = 255);

// Writes NAME.obj, NAME.mtl (material NAME_mat, map_Kd texture when not empty) into folder.
void writeObjBox(const std::filesystem::path& folder, const std::string& name, const std::string& texture);

struct GltfBox {
   enum class Image { None, File, DataUri, Embedded }; // Embedded: a buffer view (GLB chunk)
   Image image = Image::None;
   std::string imageFile;             // Image::File: the texture's file name beside the model
   Bytes imageBytes;                  // DataUri and Embedded: the PNG
   std::string materialName = "boxMaterial";
   std::array<float, 4> baseColour{1, 1, 1, 1};
   std::array<float, 4> nodeRotation{0, 0, 0, 1}; // x y z w, of the box's node (unskinned)
   bool skinned = false;                          // with the animation "turn"
};

// The model as glTF JSON with every buffer in a data URI.
std::string gltfText(const GltfBox& box);
// The model as a GLB: the JSON chunk and one BIN chunk holding the buffer (and the image).
Bytes glbBytes(const GltfBox& box);

void writeFile(const std::filesystem::path& path, const std::string& text);
void writeFile(const std::filesystem::path& path, const Bytes& bytes);

} // namespace TestSupport

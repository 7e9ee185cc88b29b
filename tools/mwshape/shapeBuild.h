#pragma once
// The shape tool's building blocks: a line-based text description (README.md) or a glTF 2.0
// / OBJ model turned into a TSShape, and a readable dump of a shape file. Shared by the tool,
// its tests and the shape benchmark.

#include "ts/tsShape.h"

#include <cstdint>
#include <string>
#include <vector>

namespace MwShape {

// Where and why a build failed; line 0 when the message is not about one line.
struct BuildError {
   std::string file;
   int line = 0;
   std::string message;
   // "FILE:LINE: message" (or "FILE: message").
   std::string text() const;
};

// Builds a shape from a description file; false with the error.
bool buildFromDescription(const std::string& path, TSShape& shape, BuildError& error);
// A texture the import writes beside the shape (one embedded in the model, as PNG).
struct ImportedImage {
   std::string path;
   std::vector<std::uint8_t> bytes;
};
// What an import hands back beside the shape: things dropped on the way (extra weights,
// unknown channels, textures not found) and the images to write with it.
struct ImportOutput {
   std::vector<std::string> warnings;
   std::vector<ImportedImage> images;
};

// Builds a shape from a glTF 2.0 (".gltf", ".glb") or OBJ (".obj") model through the
// importer. The model's base-colour textures become its materials: a texture file the model
// names is copied beside outputPath (the shape's folder, where the game looks for it), an
// embedded one is written there as "MATERIAL.png", and so is a solid image of the base colour
// of an untextured material that is not white. glTF's +Y up turns into the shapes' +Z up.
bool importModel(const std::string& path, const std::string& outputPath, TSShape& shape, BuildError& error,
                 ImportOutput& out);
// Why a model file's bytes are plainly not a glTF 2.0 model (ext ".glb" or ".gltf"; other
// extensions pass), with a reason a user can act on; "" when they look readable.
std::string precheckModelBytes(const std::vector<std::uint8_t>& bytes, const std::string& ext);
// Whether the path names a model the importer reads (by extension).
bool isModelPath(const std::string& path);
// A readable listing of a shape.
std::string dumpShape(const TSShape& shape);

// Bounds, centre, radius and smallest visible detail from the meshes and details.
void finishShapeBounds(TSShape& shape);

} // namespace MwShape

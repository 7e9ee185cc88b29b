// The text description of a shape (README.md): one declaration a line, read top to bottom.

#include "shapeBuild.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

namespace MwShape {

// A line of 0 marks an error about the file as a whole, so the number is left out: "a.txt:12:
// message" against "a.txt: message".
std::string BuildError::text() const
{
   return line > 0 ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message;
}

namespace {

constexpr float kPi = 3.14159265358979323846f;

struct DescError {
   std::string file;
   int line;
   std::string message;
};

// One vertex's weights before they are limited to four.
using Weights = std::vector<std::pair<std::int32_t, float>>;

// The geometry of one object at one detail, gathered over many lines. verts, norms, tverts and
// colors grow together in addVertexTo, so one index addresses the same vertex in all four.
struct MeshBuild {
   std::vector<Point3F> verts;
   std::vector<Point3F> norms;
   std::vector<Point2F> tverts;
   // Filled for uncoloured vertices too (with white), which keeps it as long as verts.
   std::vector<std::uint32_t> colors;
   // Set by the first vertex with a colour of its own; makeMesh leaves the colours out of the mesh
   // while it is false.
   bool anyColor = false;
   // Flat lists of vertex indices, three to a triangle, counter-clockwise. Each material's list
   // becomes one primitive.
   std::map<std::int32_t, std::vector<std::uint32_t>> trianglesByMaterial;
   std::vector<Weights> weights;         // skin meshes: one list per vertex
   std::vector<std::uint32_t> listVerts; // mesh vertices made by "vertex" lines, in order
   std::string file;
   // 0 until meshFor first hands the mesh out, then the line that began it, which makeMesh uses
   // for its errors.
   int line = 0;
};

// An object as declared. It stays out of the shape until finish(), because its place there depends
// on the other objects' subshapes and translucency.
struct ObjectDecl {
   std::string name;
   std::int32_t node = -1;
   std::int32_t subShape = 0;
   bool translucent = false;
   bool skin = false;
   std::map<std::int32_t, MeshBuild> meshes; // by detail index
   int line = 0;
};

// The position in mDetails is the detail index that ObjectDecl::meshes is keyed by; the number the
// shape uses is worked out in finish().
struct DetailDecl {
   std::string name;
   float size = 0.0f;
   std::int32_t subShape = 0;
};

// What the key lines gave for one node at one frame. An empty member takes the value of the frame
// before it in finishSequence.
struct KeyDecl {
   std::optional<QuatF> rotation;
   std::optional<Point3F> translation;
   std::optional<Point3F> scale;
};

struct SequenceDecl {
   std::string name;
   std::int32_t keyframes = 1;
   float duration = 1.0f;
   std::uint32_t flags = 0;
   std::int32_t priority = 0;
   std::optional<Point3F> ground;
   // A node appears here once a key line names it, and its list then has one entry for each
   // keyframe, set or not.
   std::map<std::int32_t, std::vector<KeyDecl>> keys; // by node
};

// Reads in two phases. readFile puts nodes, materials and shader records into the shape as their
// lines come, so names can be looked up at once, and keeps details, objects and sequences aside.
// finish() then numbers, orders and adds those, which needs the whole description. Call readFile
// once at depth 0, then finish() once.
class DescriptionReader {
public:
   explicit DescriptionReader(TSShape& shape) : mShape(shape) {}

   void readFile(const std::string& path, int depth);
   void finish();

private:
   // The block that the current line may add to. Shader, Object and Sequence mean that the last
   // shader record, mObjects.back() or mSequences.back() exists and is the one being filled.
   enum class Section { None, Shader, Object, Sequence };
   using Tokens = std::vector<std::string>;

   // Being noreturn lets lookups such as materialByName end in fail() without a return value.
   [[noreturn]] void fail(const std::string& message) const { throw DescError{mFile, mLine, message}; }
   void parseLine(const Tokens& t, const std::string& rest3, const std::string& baseDir, int depth);

   float number(const std::string& s) const;
   std::int32_t whole(const std::string& s) const;
   std::int32_t nodeByName(const std::string& s) const;
   std::int32_t materialByName(const std::string& s) const;
   std::int32_t detailByName(const std::string& s) const;
   Point3F point(const Tokens& t, std::size_t at) const;
   void need(const Tokens& t, std::size_t n, const char* usage) const;

   void addMaterial(const Tokens& t);
   void addShader(const Tokens& t);
   void addParam(const Tokens& t, const std::string& value);
   void addNode(const Tokens& t);
   void addDetail(const Tokens& t);
   void addObject(const Tokens& t);
   void addBox(const Tokens& t);
   void addGrid(const Tokens& t);
   void addVertex(const Tokens& t);
   void addTriangle(const Tokens& t);
   void addSequence(const Tokens& t);
   void addKey(const Tokens& t);

   MeshBuild& meshFor(std::int32_t detail);
   void addVertexTo(MeshBuild& m, const Point3F& p, const Point3F& n, const Point2F& uv,
                    std::optional<std::uint32_t> color, Weights w);
   Weights boneWeights(std::int32_t bone, float blend, const Point3F& p) const;
   std::unique_ptr<TSMesh> makeMesh(const ObjectDecl& o, const MeshBuild& m) const;
   void finishSequence(const SequenceDecl& s);

   // Filled in place and not owned. Node and material numbers index this reader's own lists too,
   // so the shape has to come in without nodes or materials.
   TSShape& mShape;
   std::string mFile;
   int mLine = 0;
   Section mSection = Section::None;
   std::vector<DetailDecl> mDetails;
   std::vector<ObjectDecl> mObjects;
   std::vector<SequenceDecl> mSequences;
   std::vector<std::pair<std::string, int>> mMaterialShaderLines; // per material: where it named a shader
   // Indexed like mShape.nodes. Skin meshes use it for blend distances and for their bones'
   // inverse transforms.
   std::vector<MatrixF> mBindPose;        // node transforms of the default pose, as nodes come
   // Resolved paths of the files opened so far. They are never taken out, so a file is refused a
   // second time even when the two includes are not nested.
   std::set<std::string> mIncluded;
};

// n counts the keyword as well: need(t, 3, ...) asks for two words after it. Extra words are left
// to the caller.
void DescriptionReader::need(const Tokens& t, std::size_t n, const char* usage) const
{
   if (t.size() < n)
      fail(std::string("expected: ") + usage);
}

// The whole word has to be a finite number: "1.5x", "inf" and "nan" fail, and so does "1e99",
// which overflows to infinity.
float DescriptionReader::number(const std::string& s) const
{
   char* end = nullptr;
   const float v = std::strtof(s.c_str(), &end);
   if (s.empty() || *end != '\0' || !std::isfinite(v))
      fail("'" + s + "' is not a number");
   return v;
}

// Base 0 reads C prefixes, so "0x10" is 16 and "010" is 8. The lowest accepted value is
// -2147483647.
std::int32_t DescriptionReader::whole(const std::string& s) const
{
   char* end = nullptr;
   const long v = std::strtol(s.c_str(), &end, 0);
   if (s.empty() || *end != '\0' || v < -2147483647L || v > 2147483647L)
      fail("'" + s + "' is not a whole number");
   return std::int32_t(v);
}

// at is the index of the first of the three numbers and must be at least 1, since the message
// quotes the word before it.
Point3F DescriptionReader::point(const Tokens& t, std::size_t at) const
{
   if (t.size() < at + 3)
      fail("'" + t[0] + "' needs three numbers after '" + t[at - 1] + "'");
   return {number(t[at]), number(t[at + 1]), number(t[at + 2])};
}

// Nodes enter the shape as they are read, so a name is found only if its node line came earlier.
std::int32_t DescriptionReader::nodeByName(const std::string& s) const
{
   const std::int32_t n = mShape.findNode(s);
   if (n < 0)
      fail("unknown node '" + s + "'");
   return n;
}

// Gives the material's position in the list, which is the number primitives store. As with nodes,
// the declaration has to come first.
std::int32_t DescriptionReader::materialByName(const std::string& s) const
{
   const auto& names = mShape.materialList.getMaterialNames();
   for (std::size_t i = 0; i < names.size(); ++i)
      if (names[i] == s)
         return std::int32_t(i);
   fail("unknown material '" + s + "'");
}

std::int32_t DescriptionReader::detailByName(const std::string& s) const
{
   for (std::size_t i = 0; i < mDetails.size(); ++i)
      if (mDetails[i].name == s)
         return std::int32_t(i);
   fail("unknown detail '" + s + "'");
}

// Reads one file and, through parseLine, the files it includes. mFile and mLine keep naming the
// including line until the new file is open, so a bad include is reported where it was written,
// and they are put back at the end so later errors name the right file again.
void DescriptionReader::readFile(const std::string& path, int depth)
{
   // The first file has depth 0, so eight levels of includes below it pass and a ninth fails.
   if (depth > 8)
      fail("includes nest deeper than 8");
   // Resolved first so that two spellings of one path, such as "a.txt" and "x/../a.txt", count as
   // the same file.
   const std::string canonical = std::filesystem::weakly_canonical(path).string();
   if (mIncluded.count(canonical))
      fail("'" + path + "' is included twice");
   std::error_code dirError;
   std::ifstream in(path);
   // On POSIX systems opening a directory as a stream can succeed and only reading fails, which
   // would look like an empty file; hence the separate test. errno is read straight after the
   // failed open, before another call can change it.
   const int openError = !in ? errno : std::filesystem::is_directory(path, dirError) ? EISDIR : 0;
   // The first file has no including line to blame, so the error names the file itself without a
   // line.
   if (openError && depth == 0)
      throw DescError{path, 0, std::strerror(openError)};
   if (openError)
      fail("cannot open '" + path + "': " + std::strerror(openError));
   // Entered before any line is parsed, so a file that includes itself, directly or through
   // others, is refused instead of recursing.
   mIncluded.insert(canonical);
   const std::string savedFile = mFile;
   const int savedLine = mLine;
   mFile = path;
   mLine = 0;
   // Included names are taken from the folder of the file that includes them, not from the working
   // folder.
   const std::string baseDir = std::filesystem::path(path).parent_path().string();
   std::string text;
   while (std::getline(in, text)) {
      ++mLine;
      // A '#' ends the line wherever it stands, even inside a param value.
      const std::size_t hash = text.find('#');
      if (hash != std::string::npos)
         text.erase(hash);
      std::istringstream words(text);
      Tokens t;
      for (std::string w; words >> w;)
         t.push_back(w);
      // Blank and comment lines are skipped after mLine has counted them, which keeps reported
      // numbers equal to the editor's.
      if (t.empty())
         continue;
      // The value of a "param" line is the rest of the line after three words.
      std::string rest;
      // Words are joined again with single spaces, so a value loses its original spacing: "param
      // tint float3 1   0 0" gives "1 0 0".
      for (std::size_t i = 3; i < t.size(); ++i)
         rest += (i > 3 ? " " : "") + t[i];
      parseLine(t, rest, baseDir, depth);
   }
   mFile = savedFile;
   mLine = savedLine;
}

// Dispatches on the first word. Lines that fill a block are handled first and leave mSection
// alone; the remaining declarations close the block, and addShader, addObject and addSequence open
// a new one.
void DescriptionReader::parseLine(const Tokens& t, const std::string& rest3, const std::string& baseDir, int depth)
{
   const std::string& word = t[0];
   // Returns before the block is closed, so an included file can carry on the including file's
   // object, and a block left open at its end goes on after the include line.
   if (word == "include") {
      need(t, 2, "include FILE");
      // An empty baseDir means the file was named without a folder; joining it anyway would give
      // "/name", a path from the root.
      readFile(baseDir.empty() ? t[1] : baseDir + "/" + t[1], depth + 1);
      return;
   }
   if (word == "param") {
      if (mSection != Section::Shader)
         fail("'param' outside a shader");
      return addParam(t, rest3);
   }
   if (word == "box" || word == "grid" || word == "vertex" || word == "triangle") {
      if (mSection != Section::Object)
         fail("'" + word + "' outside an object");
      if (word == "box")
         return addBox(t);
      if (word == "grid")
         return addGrid(t);
      if (word == "vertex")
         return addVertex(t);
      return addTriangle(t);
   }
   if (word == "key") {
      if (mSection != Section::Sequence)
         fail("'key' outside a sequence");
      return addKey(t);
   }
   // Closed before the declaration is handled, so that a box after a node line, for example, is
   // refused instead of landing in the object above it.
   mSection = Section::None;
   if (word == "material")
      return addMaterial(t);
   if (word == "shader")
      return addShader(t);
   if (word == "node")
      return addNode(t);
   if (word == "detail")
      return addDetail(t);
   if (word == "object")
      return addObject(t);
   if (word == "sequence")
      return addSequence(t);
   fail("unknown declaration '" + word + "'");
}

// The options are name and value pairs. The shader number defaults to -1, meaning none, and is not
// checked here because the shader may be declared further down; finish() checks it.
void DescriptionReader::addMaterial(const Tokens& t)
{
   need(t, 2, "material NAME [flags N] [shader INDEX]");
   std::uint32_t flags = 0;
   std::int32_t shader = -1;
   for (std::size_t i = 2; i < t.size(); i += 2) {
      if (i + 1 >= t.size())
         fail("'" + t[i] + "' needs a value");
      if (t[i] == "flags")
         flags = std::uint32_t(whole(t[i + 1]));
      else if (t[i] == "shader")
         shader = whole(t[i + 1]);
      else
         fail("unknown material option '" + t[i] + "'");
   }
   // Names have to be unique because materialByName returns the first match.
   for (const std::string& n : mShape.materialList.getMaterialNames())
      if (n == t[1])
         fail("material '" + t[1] + "' is declared twice");
   mShape.materialList.push_back(t[1], flags);
   mShape.materialList.setShaderIndex(mShape.materialList.size() - 1, shader);
   // Added for each material, named shader or not, so that the material's index also finds its
   // line.
   mMaterialShaderLines.emplace_back(mFile, mLine);
}

// Records are numbered from 0 in the order they are declared; this is the number a material's
// "shader" option refers to.
void DescriptionReader::addShader(const Tokens& t)
{
   need(t, 2, "shader TYPE");
   if (t[1] != "toon" && t[1] != "crap_toon")
      fail("unknown shader type '" + t[1] + "' (toon or crap_toon)");
   TSShaderRecord r;
   r.typeName = t[1];
   r.supported = true;
   r.crapShader = t[1] == "crap_toon";
   mShape.materialList.addShaderRecord(std::move(r));
   mSection = Section::Shader;
}

void DescriptionReader::addParam(const Tokens& t, const std::string& value)
{
   need(t, 4, "param NAME TYPE VALUE");
   static const std::set<std::string> kTypes = {"bool", "int", "float", "float3", "texture", "string"};
   if (!kTypes.count(t[2]))
      fail("unknown parameter type '" + t[2] + "'");
   // Checks just that the value starts with three numbers; the value itself is stored as text
   // below.
   if (t[2] == "float3") {
      std::istringstream v(value);
      float a, b, c;
      if (!(v >> a >> b >> c))
         fail("a float3 parameter needs three numbers");
   }
   // Records are kept as written; the loader converts them with the shape's folder.
   auto& records = const_cast<std::vector<TSShaderRecord>&>(mShape.materialList.getShaderRecords());
   // The Shader section opens only after addShader has added a record, so back() exists and is the
   // shader being described.
   TSShaderRecord& r = records.back();
   r.rawParams.push_back({t[1], t[2], value});
   TSShaderParam p;
   TSMaterialList::convertParam(t[1], t[2], value, {}, p);
   r.params.push_back(std::move(p));
}

// The parent has to be declared already, so a parent's index is lower than its child's and the
// bind pose can be worked out in the same step.
void DescriptionReader::addNode(const Tokens& t)
{
   need(t, 3, "node NAME PARENT [at X Y Z] [rot AX AY AZ DEGREES]");
   if (mShape.findNode(t[1]) >= 0)
      fail("node '" + t[1] + "' is declared twice");
   TSShape::Node n;
   // Looked up before the new node is added, so a node that names itself as parent fails as
   // unknown. "-" makes a root.
   n.parentIndex = t[2] == "-" ? -1 : nodeByName(t[2]);
   for (std::size_t i = 3; i < t.size();) {
      if (t[i] == "at") {
         n.defaultTranslation = point(t, i + 1);
         i += 4;
      }
      else if (t[i] == "rot") {
         const Point3F axis = point(t, i + 1);
         // point() has checked the axis, three words after "rot"; the angle is a fourth and needs
         // its own test before it is read.
         if (t.size() < i + 5)
            fail("'rot' needs an axis and an angle in degrees");
         const float degrees = number(t[i + 4]);
         if (axis.isZero())
            fail("'rot' needs an axis that is not zero");
         n.defaultRotation = QuatF(MatrixF::fromAxisAngle(axis, degrees * kPi / 180.0f));
         i += 5;
      }
      else {
         fail("unknown node option '" + t[i] + "'");
      }
   }
   n.nameIndex = mShape.addName(t[1]);
   mShape.nodes.push_back(n);
   MatrixF local = n.defaultRotation.toMatrix();
   local.setPosition(n.defaultTranslation);
   // Relative to the shape, not to the parent: with no rotations, a node at 0 0 2 under a parent
   // at 0 0 1 gets the position 0 0 3.
   mBindPose.push_back(n.parentIndex >= 0 ? mBindPose[n.parentIndex] * local : local);
}

// Only the forms with three words or with five, the fourth being "subshape", are accepted.
void DescriptionReader::addDetail(const Tokens& t)
{
   need(t, 3, "detail NAME SIZE [subshape N]");
   DetailDecl d{t[1], number(t[2]), 0};
   if (t.size() == 5 && t[3] == "subshape")
      d.subShape = whole(t[4]);
   else if (t.size() != 3)
      fail("expected: detail NAME SIZE [subshape N]");
   // finish() makes a subshape for each number up to the highest one used, so the range bounds
   // that count too.
   if (d.subShape < 0 || d.subShape > 63)
      fail("subshape must be 0 to 63");
   for (const DetailDecl& e : mDetails)
      if (e.name == d.name)
         fail("detail '" + d.name + "' is declared twice");
   mDetails.push_back(d);
}

// An option that lacks its value, such as a final "node", falls through to the unknown option
// error. The subshape defaults to 0 and has to equal that of the details the object has meshes
// for.
void DescriptionReader::addObject(const Tokens& t)
{
   need(t, 2, "object NAME [node NODE] [subshape N] [translucent] [skin]");
   ObjectDecl o;
   o.name = t[1];
   o.line = mLine;
   for (std::size_t i = 2; i < t.size(); ++i) {
      if (t[i] == "node" && i + 1 < t.size())
         o.node = nodeByName(t[++i]);
      else if (t[i] == "subshape" && i + 1 < t.size())
         o.subShape = whole(t[++i]);
      else if (t[i] == "translucent")
         o.translucent = true;
      else if (t[i] == "skin")
         o.skin = true;
      else
         fail("unknown object option '" + t[i] + "'");
   }
   if (o.skin && o.node != -1)
      fail("a skin object has no node: its bones place it");
   if (o.subShape < 0 || o.subShape > 63)
      fail("subshape must be 0 to 63");
   for (const ObjectDecl& e : mObjects)
      if (e.name == o.name)
         fail("object '" + o.name + "' is declared twice");
   // The new object becomes mObjects.back(), which the box, grid, vertex and triangle lines that
   // follow add to.
   mObjects.push_back(std::move(o));
   mSection = Section::Object;
}

// Finds or starts the current object's mesh for a detail. The subshape check here is what lets
// finish() use the detail's number as an index into the object's mesh slots.
MeshBuild& DescriptionReader::meshFor(std::int32_t detail)
{
   ObjectDecl& o = mObjects.back();
   if (mDetails[detail].subShape != o.subShape)
      fail("detail '" + mDetails[detail].name + "' belongs to another subshape than object '" + o.name + "'");
   MeshBuild& m = o.meshes[detail];
   // Lines count from 1, so 0 marks a mesh that was just created. Later lines leave the first
   // position in place.
   if (!m.line) {
      m.file = mFile;
      m.line = mLine;
   }
   return m;
}

void DescriptionReader::addVertexTo(MeshBuild& m, const Point3F& p, const Point3F& n, const Point2F& uv,
                                    std::optional<std::uint32_t> color, Weights w)
{
   // Indices are stored in 16 bits, which reach 0 to 65535.
   if (m.verts.size() >= 65536)
      fail("a mesh may hold at most 65536 vertices");
   m.verts.push_back(p);
   m.norms.push_back(n);
   m.tverts.push_back(uv);
   m.colors.push_back(color.value_or(0xFFFFFFFFu));
   m.anyColor = m.anyColor || color.has_value();
   // One entry per vertex in a skin, so the position in weights is the vertex number; makeMesh
   // depends on that.
   if (mObjects.back().skin)
      m.weights.push_back(std::move(w));
}

// Shares a vertex between a bone and its parent near the joint. At the bone's origin each gets
// half, and the bone's share rises evenly to 1 at distance blend: with blend 2 and distance 1, the
// bone gets 0.75 and the parent 0.25. A root bone or a blend of 0 or less gives the bone
// everything.
Weights DescriptionReader::boneWeights(std::int32_t bone, float blend, const Point3F& p) const
{
   const std::int32_t parent = mShape.nodes[bone].parentIndex;
   if (blend <= 0.0f || parent < 0)
      return {{bone, 1.0f}};
   // Both points are in shape space, so a skin's vertices are written relative to the shape and
   // not to the bone.
   const float d = (p - mBindPose[bone].getPosition()).len();
   if (d >= blend)
      return {{bone, 1.0f}};
   const float w = 0.5f + 0.5f * d / blend;
   return {{bone, w}, {parent, 1.0f - w}};
}

namespace {
// The optional parts of box and grid lines with their defaults. Boxes use div, bone and blend,
// grids use uvScale and at, and both use the colour.
struct GeometryOptions {
   std::optional<std::uint32_t> color;
   std::int32_t bone = -1;
   float blend = 0.0f;
   std::int32_t div = 1;
   Point2F uvScale{1.0f, 1.0f};
   Point3F at;
};
} // namespace

// Adds an axis-aligned box to the current object. The options are checked before the mesh is
// touched. The faces share no vertices, so the edges stay hard and each face has its own 0 to 1
// texture range; div 1 makes 24 vertices and 12 triangles.
void DescriptionReader::addBox(const Tokens& t)
{
   need(t, 9, "box DETAIL MATERIAL X0 Y0 Z0 X1 Y1 Z1 [div N] [bone NODE] [blend R] [colour R G B A]");
   const std::int32_t detail = detailByName(t[1]);
   const std::int32_t material = materialByName(t[2]);
   const Point3F lo = point(t, 3), hi = point(t, 6);
   if (!(lo.x < hi.x && lo.y < hi.y && lo.z < hi.z))
      fail("a box needs its first corner below its second on every axis");
   GeometryOptions opt;
   for (std::size_t i = 9; i < t.size();) {
      if (t[i] == "div" && i + 1 < t.size()) {
         opt.div = whole(t[i + 1]);
         if (opt.div < 1 || opt.div > 64)
            fail("div must be 1 to 64");
         i += 2;
      }
      else if (t[i] == "bone" && i + 1 < t.size()) {
         opt.bone = nodeByName(t[i + 1]);
         i += 2;
      }
      else if (t[i] == "blend" && i + 1 < t.size()) {
         opt.blend = number(t[i + 1]);
         i += 2;
      }
      else if (t[i] == "colour" && i + 4 < t.size()) {
         // The first number lands in the lowest byte: 255 128 0 255 becomes 0xFF0080FF.
         std::uint32_t c = 0;
         for (int k = 0; k < 4; ++k) {
            const std::int32_t b = whole(t[i + 1 + k]);
            if (b < 0 || b > 255)
               fail("colour bytes are 0 to 255");
            c |= std::uint32_t(b) << (8 * k);
         }
         opt.color = c;
         i += 5;
      }
      else {
         fail("unknown box option '" + t[i] + "'");
      }
   }
   const bool skin = mObjects.back().skin;
   // Without a bone the vertices would have no weights, and a skin vertex needs at least one.
   if (skin && opt.bone < 0)
      fail("a box of a skin object needs 'bone NODE'");
   if (!skin && (opt.bone >= 0 || opt.blend > 0.0f))
      fail("'bone' and 'blend' belong to skin objects");
   MeshBuild& m = meshFor(detail);
   // Six faces, each a grid of div x div quads with its own vertices.
   struct Face {
      int axis;     // the face's normal axis
      float sign;   // which side
      int u, v;     // the face's in-plane axes, counter-clockwise seen from outside
   };
   // In each row the u axis crossed with the v axis points out of the box, for instance y cross z
   // is +x in the first. Swapping u and v would turn that face's triangles inside out.
   const Face faces[6] = {{0, 1, 1, 2}, {0, -1, 2, 1}, {1, 1, 2, 0}, {1, -1, 0, 2}, {2, 1, 0, 1}, {2, -1, 1, 0}};
   const std::int32_t n = opt.div;
   for (const Face& f : faces) {
      // The mesh may already hold other faces, boxes or listed vertices, so this face's indices
      // start here.
      const std::uint32_t base = std::uint32_t(m.verts.size());
      // Just one component is set; the other two come from Point3F's default constructor and have
      // to be zero for a unit normal.
      Point3F normal;
      normal[f.axis] = f.sign;
      // n quads a side need n + 1 points a side: div 2 gives 9 vertices and 4 quads per face.
      for (std::int32_t j = 0; j <= n; ++j)
         for (std::int32_t i = 0; i <= n; ++i) {
            Point3F p;
            p[f.axis] = f.sign > 0 ? hi[f.axis] : lo[f.axis];
            p[f.u] = lo[f.u] + (hi[f.u] - lo[f.u]) * float(i) / float(n);
            p[f.v] = lo[f.v] + (hi[f.v] - lo[f.v]) * float(j) / float(n);
            addVertexTo(m, p, normal, Point2F(float(i) / float(n), float(j) / float(n)), opt.color,
                        skin ? boneWeights(opt.bone, opt.blend, p) : Weights{});
         }
      std::vector<std::uint32_t>& tris = m.trianglesByMaterial[material];
      for (std::int32_t j = 0; j < n; ++j)
         for (std::int32_t i = 0; i < n; ++i) {
            // b is the next point along u, c the next along v and d the opposite corner. With n =
            // 2, j = 1 and i = 0 they are base + 3, 4, 6 and 7. Both triangles run
            // counter-clockwise seen from outside.
            const std::uint32_t a = base + std::uint32_t(j * (n + 1) + i), b = a + 1, c = a + std::uint32_t(n + 1), d = c + 1;
            tris.insert(tris.end(), {a, b, d, a, d, c});
         }
   }
}

// Adds a flat sheet in the XY plane facing +Z, centred on "at".
void DescriptionReader::addGrid(const Tokens& t)
{
   need(t, 7, "grid DETAIL MATERIAL SX SY NX NY [uv SU SV] [at X Y Z] [colour R G B A]");
   const std::int32_t detail = detailByName(t[1]);
   const std::int32_t material = materialByName(t[2]);
   const float sx = number(t[3]), sy = number(t[4]);
   const std::int32_t nx = whole(t[5]), ny = whole(t[6]);
   // 255 cells a side need 256 x 256 = 65536 vertices, exactly what one mesh may hold. With a
   // single material, makeMesh's 16-bit index count sets a lower limit of 10922 cells.
   if (!(sx > 0 && sy > 0) || nx < 1 || ny < 1 || nx > 255 || ny > 255)
      fail("a grid needs positive sizes and 1 to 255 cells a side");
   GeometryOptions opt;
   for (std::size_t i = 7; i < t.size();) {
      if (t[i] == "uv" && i + 2 < t.size()) {
         // The texture coordinates run from 0 to these values over the sheet, so "uv 4 4" covers
         // four texture units each way.
         opt.uvScale = Point2F(number(t[i + 1]), number(t[i + 2]));
         i += 3;
      }
      else if (t[i] == "at") {
         opt.at = point(t, i + 1);
         i += 4;
      }
      else if (t[i] == "colour" && i + 4 < t.size()) {
         std::uint32_t c = 0;
         for (int k = 0; k < 4; ++k) {
            const std::int32_t b = whole(t[i + 1 + k]);
            if (b < 0 || b > 255)
               fail("colour bytes are 0 to 255");
            c |= std::uint32_t(b) << (8 * k);
         }
         opt.color = c;
         i += 5;
      }
      else {
         fail("unknown grid option '" + t[i] + "'");
      }
   }
   // A grid line has no bone option, so its vertices could not be given weights.
   if (mObjects.back().skin)
      fail("grids belong to objects that are not skins");
   MeshBuild& m = meshFor(detail);
   const std::uint32_t base = std::uint32_t(m.verts.size());
   for (std::int32_t j = 0; j <= ny; ++j)
      for (std::int32_t i = 0; i <= nx; ++i) {
         // Half the size is taken off to centre the sheet: SX 4 with NX 2 puts the columns at -2,
         // 0 and 2 from "at".
         const Point3F p(opt.at.x - sx / 2 + sx * float(i) / float(nx), opt.at.y - sy / 2 + sy * float(j) / float(ny), opt.at.z);
         addVertexTo(m, p, Point3F(0, 0, 1), Point2F(opt.uvScale.x * float(i) / float(nx), opt.uvScale.y * float(j) / float(ny)),
                     opt.color, {});
      }
   std::vector<std::uint32_t>& tris = m.trianglesByMaterial[material];
   for (std::int32_t j = 0; j < ny; ++j)
      for (std::int32_t i = 0; i < nx; ++i) {
         // The same corner scheme as in addBox, with rows of nx + 1 points.
         const std::uint32_t a = base + std::uint32_t(j * (nx + 1) + i), b = a + 1, c = a + std::uint32_t(nx + 1), d = c + 1;
         tris.insert(tris.end(), {a, b, d, a, d, c});
      }
}

// Adds a single vertex that triangle lines can refer to. Its weights may have any positive size
// and number; makeMesh limits and scales them.
void DescriptionReader::addVertex(const Tokens& t)
{
   need(t, 10, "vertex DETAIL X Y Z NX NY NZ U V [weight NODE W]...");
   const std::int32_t detail = detailByName(t[1]);
   const Point3F p = point(t, 2), n = point(t, 5);
   const Point2F uv(number(t[8]), number(t[9]));
   Weights w;
   for (std::size_t i = 10; i < t.size(); i += 3) {
      if (t[i] != "weight" || i + 2 >= t.size())
         fail("expected: weight NODE W");
      const float value = number(t[i + 2]);
      if (!(value > 0.0f))
         fail("a weight must be above 0");
      w.emplace_back(nodeByName(t[i + 1]), value);
   }
   const bool skin = mObjects.back().skin;
   if (skin && w.empty())
      fail("a vertex of a skin object needs at least one 'weight NODE W'");
   if (!skin && !w.empty())
      fail("weights belong to skin objects");
   MeshBuild& m = meshFor(detail);
   // Taken before the vertex is added, so the current size is the index it is about to get.
   m.listVerts.push_back(std::uint32_t(m.verts.size()));
   addVertexTo(m, p, n.normalized(), uv, std::nullopt, std::move(w));
}

// The three numbers count the "vertex" lines of this object and detail from 0, not the mesh's
// vertices. After a box of 24 vertices the first vertex line makes mesh vertex 24, yet a triangle
// calls it 0. Corners go counter-clockwise, and their vertices have to be listed first.
void DescriptionReader::addTriangle(const Tokens& t)
{
   need(t, 6, "triangle DETAIL MATERIAL A B C");
   if (t.size() != 6)
      fail("expected: triangle DETAIL MATERIAL A B C");
   const std::int32_t detail = detailByName(t[1]);
   const std::int32_t material = materialByName(t[2]);
   MeshBuild& m = meshFor(detail);
   std::vector<std::uint32_t>& tris = m.trianglesByMaterial[material];
   for (int k = 0; k < 3; ++k) {
      const std::int32_t i = whole(t[3 + k]);
      if (i < 0 || std::size_t(i) >= m.listVerts.size())
         fail("vertex " + std::to_string(i) + " is not among the " + std::to_string(m.listVerts.size()) +
              " vertices listed so far for this detail");
      tris.push_back(m.listVerts[i]);
   }
}

// The keyframe count has to be on this line because addKey checks frames against it and sizes its
// lists by it.
void DescriptionReader::addSequence(const Tokens& t)
{
   need(t, 4, "sequence NAME KEYFRAMES DURATION [cyclic] [blend] [priority N] [ground X Y Z]");
   SequenceDecl s;
   s.name = t[1];
   s.keyframes = whole(t[2]);
   s.duration = number(t[3]);
   if (s.keyframes < 1 || s.keyframes > 1024)
      fail("a sequence has 1 to 1024 keyframes");
   if (!(s.duration > 0.0f))
      fail("a sequence lasts longer than 0 seconds");
   for (std::size_t i = 4; i < t.size();) {
      if (t[i] == "cyclic") {
         s.flags |= TSShape::Sequence::Cyclic;
         ++i;
      }
      else if (t[i] == "blend") {
         s.flags |= TSShape::Sequence::Blend;
         ++i;
      }
      else if (t[i] == "priority" && i + 1 < t.size()) {
         s.priority = whole(t[i + 1]);
         i += 2;
      }
      else if (t[i] == "ground") {
         s.ground = point(t, i + 1);
         i += 4;
      }
      else {
         fail("unknown sequence option '" + t[i] + "'");
      }
   }
   for (const SequenceDecl& e : mSequences)
      if (e.name == s.name)
         fail("sequence '" + s.name + "' is declared twice");
   mSequences.push_back(std::move(s));
   mSection = Section::Sequence;
}

void DescriptionReader::addKey(const Tokens& t)
{
   need(t, 3, "key NODE FRAME [rot AX AY AZ DEGREES] [at X Y Z] [scale SX SY SZ]");
   SequenceDecl& s = mSequences.back();
   const std::int32_t node = nodeByName(t[1]);
   const std::int32_t frame = whole(t[2]);
   if (frame < 0 || frame >= s.keyframes)
      fail("frame " + std::to_string(frame) + " is not one of the sequence's " + std::to_string(s.keyframes));
   // Naming the node is enough to give it a track, even if the line sets nothing; such a track
   // holds the default pose.
   std::vector<KeyDecl>& keys = s.keys[node];
   // Makes all frames on the node's first key line and changes nothing later, since the count is
   // fixed. A second line for the same frame therefore replaces only the parts it names.
   keys.resize(std::size_t(s.keyframes));
   KeyDecl& k = keys[std::size_t(frame)];
   for (std::size_t i = 3; i < t.size();) {
      if (t[i] == "rot") {
         const Point3F axis = point(t, i + 1);
         if (t.size() < i + 5)
            fail("'rot' needs an axis and an angle in degrees");
         if (axis.isZero())
            fail("'rot' needs an axis that is not zero");
         k.rotation = QuatF(MatrixF::fromAxisAngle(axis, number(t[i + 4]) * kPi / 180.0f));
         i += 5;
      }
      else if (t[i] == "at") {
         k.translation = point(t, i + 1);
         i += 4;
      }
      else if (t[i] == "scale") {
         k.scale = point(t, i + 1);
         i += 4;
      }
      else {
         fail("unknown key option '" + t[i] + "'");
      }
   }
}

// Turns the gathered geometry into a mesh: vertex arrays, one primitive per material and, for
// skins, the bone tables. It changes nothing in the reader, and the caller puts the mesh into the
// shape.
std::unique_ptr<TSMesh> DescriptionReader::makeMesh(const ObjectDecl& o, const MeshBuild& b) const
{
   std::unique_ptr<TSMesh> mesh = o.skin ? std::make_unique<TSSkinMesh>() : std::make_unique<TSMesh>();
   mesh->verts = b.verts;
   mesh->norms = b.norms;
   mesh->tverts = b.tverts;
   if (b.anyColor)
      mesh->colors = b.colors;
   for (const auto& [material, tris] : b.trianglesByMaterial) {
      // A primitive's start and length are 16-bit, so one material may have at most 21845
      // triangles here. A box has 36 x div x div indices: div 42 gives 63504 and fits, div 43
      // gives 66564 and fails.
      if (mesh->indices.size() > 0xFFFF || tris.size() > 0xFFFF)
         throw DescError{b.file, b.line, "the mesh of object '" + o.name + "' has too many triangles for 16-bit primitives"};
      TSDrawPrimitive p;
      p.start = std::uint16_t(mesh->indices.size());
      p.numElements = std::uint16_t(tris.size());
      // The primitive type and the material number share one field, so the number must stay clear
      // of the type's bits.
      p.matIndex = TSDrawPrimitive::Triangles | std::uint32_t(material);
      mesh->primitives.push_back(p);
      // Descriptions give front faces counter-clockwise; shapes keep them clockwise (the
      // order they are drawn and collided with).
      for (std::size_t t = 0; t + 2 < tris.size(); t += 3)
         for (std::size_t k : {0u, 2u, 1u})
            mesh->indices.push_back(std::uint16_t(tris[t + k]));
   }
   // All vertices belong to a single frame.
   mesh->vertsPerFrame = std::int32_t(mesh->verts.size());
   mesh->updateBounds();
   if (o.skin) {
      auto* skin = static_cast<TSSkinMesh*>(mesh.get());
      // Maps a shape node to its place in this mesh's own bone table, which lists just the nodes
      // that influence it, in order of first use.
      std::map<std::int32_t, std::int32_t> boneOfNode;
      for (std::size_t v = 0; v < b.weights.size(); ++v) {
         Weights w = b.weights[v];
         // At most four influences a vertex, the largest, renormalised.
         std::stable_sort(w.begin(), w.end(), [](const auto& x, const auto& y) { return x.second > y.second; });
         if (w.size() > 4)
            w.resize(4);
         // Summed after the smallest weights are dropped, so the kept ones add up to 1: 4, 3, 2, 1
         // and 0.5 become 0.4, 0.3, 0.2 and 0.1. The sum is above 0 because addVertex and
         // boneWeights give no other weights.
         float sum = 0.0f;
         for (const auto& [node, weight] : w)
            sum += weight;
         for (const auto& [node, weight] : w) {
            auto it = boneOfNode.find(node);
            if (it == boneOfNode.end()) {
               it = boneOfNode.emplace(node, std::int32_t(skin->nodeIndex.size())).first;
               skin->nodeIndex.push_back(node);
               // The inverse bind pose takes a vertex from shape space into the bone's space, so
               // in the default pose the node's transform cancels it and the vertex stays where it
               // was written. Has to stay in step with nodeIndex.
               skin->initialTransforms.push_back(mBindPose[node].affineInverted());
            }
            // The three lists are parallel, with one entry per influence, grouped by vertex.
            // boneIndex points into nodeIndex and is not a node number.
            skin->vertexIndex.push_back(std::int32_t(v));
            skin->boneIndex.push_back(it->second);
            skin->weight.push_back(weight / sum);
         }
      }
   }
   return mesh;
}

// Expands the sparse keys into tracks with a rotation, translation and scale for every keyframe.
// Nodes without key lines get no track.
void DescriptionReader::finishSequence(const SequenceDecl& s)
{
   TSShape::Sequence seq;
   seq.nameIndices.push_back(mShape.addName(s.name));
   seq.flags = s.flags;
   seq.priority = s.priority;
   seq.duration = s.duration;
   seq.numKeyframes = s.keyframes;
   for (const auto& [node, keys] : s.keys) {
      TSShape::Track track;
      track.nodeIndex = node;
      // A frame without a value holds the one before it (the default pose before the first).
      QuatF rot = mShape.nodes[node].defaultRotation;
      Point3F at = mShape.nodes[node].defaultTranslation;
      Point3F scale(1.0f);
      for (const KeyDecl& k : keys) {
         // The running values carry over: with 4 keyframes and a rotation at frame 2 only, frames
         // 0 and 1 keep the default pose and 2 and 3 have the new rotation.
         rot = k.rotation.value_or(rot);
         at = k.translation.value_or(at);
         scale = k.scale.value_or(scale);
         track.rotations.push_back(rot);
         track.translations.push_back(at);
         track.scales.push_back(scale);
      }
      seq.tracks.push_back(std::move(track));
   }
   if (s.ground) {
      for (std::int32_t k = 0; k < s.keyframes; ++k) {
         TSShape::GroundFrame g;
         // "ground" is the distance covered by the whole sequence, and frame k holds the part
         // reached at its end: 0 4 0 over 4 keyframes gives y = 1, 2, 3 and 4.
         g.translation = *s.ground * (float(k + 1) / float(s.keyframes));
         seq.groundFrames.push_back(g);
      }
   }
   mShape.sequences.push_back(std::move(seq));
}

// Adds what had to wait for the whole description. Details come first because their numbers within
// a subshape size and index the objects' mesh slots.
void DescriptionReader::finish()
{
   mLine = 0;
   const std::uint32_t shaderCount = std::uint32_t(mShape.materialList.getShaderRecords().size());
   // Checked now because a material may come before its shader. -1 means no shader; the error
   // names the material's own line.
   for (std::uint32_t i = 0; i < mShape.materialList.size(); ++i) {
      const std::int32_t s = mShape.materialList.getShaderIndex(i);
      if (s < -1 || s >= std::int32_t(shaderCount))
         throw DescError{mMaterialShaderLines[i].first, mMaterialShaderLines[i].second,
                         "material '" + mShape.materialList.getMaterialName(i) + "' names shader " + std::to_string(s) +
                             " of " + std::to_string(shaderCount)};
   }

   // Details: object detail numbers count within each subshape.
   std::int32_t subShapeCount = 0;
   // The highest number used by a detail or an object decides, and gaps count: a lone object in
   // subshape 2 gives three subshapes, two of them empty.
   for (const DetailDecl& d : mDetails)
      subShapeCount = std::max(subShapeCount, d.subShape + 1);
   for (const ObjectDecl& o : mObjects)
      subShapeCount = std::max(subShapeCount, o.subShape + 1);
   std::vector<std::int32_t> detailsInSubShape(std::size_t(subShapeCount), 0);
   // From a detail's position in mDetails to its number within its subshape.
   std::vector<std::int32_t> objectDetailOf;
   for (const DetailDecl& d : mDetails) {
      TSShape::Detail detail;
      detail.nameIndex = mShape.addName(d.name);
      detail.subShapeNum = d.subShape;
      // Details in subshapes 0, 1 and 0 get the numbers 0, 0 and 1.
      detail.objectDetailNum = detailsInSubShape[std::size_t(d.subShape)]++;
      detail.size = d.size;
      objectDetailOf.push_back(detail.objectDetailNum);
      mShape.details.push_back(detail);
   }

   // Objects by subshape, opaque before translucent.
   std::vector<const ObjectDecl*> order;
   for (const ObjectDecl& o : mObjects)
      order.push_back(&o);
   // A subshape names its objects by a first index and a count, and its translucent ones by where
   // they begin, so each group has to be one unbroken run. The stable sort keeps the declared
   // order within a group.
   std::stable_sort(order.begin(), order.end(), [](const ObjectDecl* a, const ObjectDecl* b) {
      return a->subShape != b->subShape ? a->subShape < b->subShape : (!a->translucent && b->translucent);
   });
   mShape.subShapes.assign(std::size_t(subShapeCount), TSShape::SubShape());
   for (std::int32_t s = 0; s < subShapeCount; ++s) {
      TSShape::SubShape& ss = mShape.subShapes[std::size_t(s)];
      ss.firstObject = std::int32_t(mShape.objects.size());
      ss.firstTranslucentObject = -1;
      for (const ObjectDecl* o : order) {
         if (o->subShape != s)
            continue;
         // Recorded before the object is added, so the current size is the index it will have.
         if (o->translucent && ss.firstTranslucentObject < 0)
            ss.firstTranslucentObject = std::int32_t(mShape.objects.size());
         TSShape::Object obj;
         obj.nameIndex = mShape.addName(o->name);
         obj.nodeIndex = o->node;
         // One slot for each detail of the subshape; -1 stays where the object has no mesh.
         obj.meshIndices.assign(std::size_t(detailsInSubShape[std::size_t(s)]), -1);
         for (const auto& [detail, build] : o->meshes) {
            if (build.verts.empty())
               continue;
            mShape.meshes.push_back(makeMesh(*o, build));
            obj.meshIndices[std::size_t(objectDetailOf[std::size_t(detail)])] = std::int32_t(mShape.meshes.size() - 1);
         }
         mShape.objects.push_back(std::move(obj));
      }
      ss.numObjects = std::int32_t(mShape.objects.size()) - ss.firstObject;
      // With no translucent object this is one past the subshape's last object, which makes the
      // translucent run empty.
      if (ss.firstTranslucentObject < 0)
         ss.firstTranslucentObject = ss.firstObject + ss.numObjects;
   }
   for (const SequenceDecl& s : mSequences)
      finishSequence(s);
   // Comes last, when the meshes and sequences are all in the shape.
   finishShapeBounds(mShape);
}

} // namespace

// Builds the description at path into shape, which should come in empty. On failure it returns
// false with error filled in, and shape keeps whatever had been added by then, so it should not be
// used. On success error is left as it was.
bool buildFromDescription(const std::string& path, TSShape& shape, BuildError& error)
{
   try {
      DescriptionReader reader(shape);
      reader.readFile(path, 0);
      if (shape.nodes.empty() && shape.meshes.empty() && shape.sequences.empty() && shape.materialList.size() == 0)
         throw DescError{path, 0, "the description is empty: it declares nothing to build"};
      reader.finish();
      return true;
   } catch (const DescError& e) {
      error.file = e.file.empty() ? path : e.file;
      error.line = e.line;
      error.message = e.message;
      return false;
   }
}

} // namespace MwShape

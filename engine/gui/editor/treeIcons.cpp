/*
 * Maps class names to icon indices and supplies the names of the textures behind those indices. A
 * class is looked up by a linear search, and the resulting number is a position in the default
 * name list. That list is joined into one colon-separated string on first use, the same form
 * splitList takes apart, so default and custom lists can share one path.
 */
#include "gui/editor/treeIcons.h"

#include <cstring>
#include <iterator>

namespace TreeIcons {
namespace {

// One class and its position in the icon list; several classes may share a position.
struct ClassIcon {
   const char* className;
   std::int32_t icon;
};

// The numbers are positions in kDefaultNames: "Camera" has 6, which is "common/ui/camera".
// Inserting a name in the middle there shifts every later icon, so both tables must change
// together.
constexpr ClassIcon kClassIcons[] = {
   {"SimGroup", 1},
   {"AudioEmitter", 5},
   {"Camera", 6},
   {"fxFoliageReplicator", 7},
   {"fxLight", 8},
   {"fxShapeReplicator", 9},
   {"fxSunLight", 10},
   {"Interior", 12},
   {"InteriorInstance", 12},
   {"Lightning", 13},
   {"MissionArea", 16},
   {"ParticleEmitter", 17},
   {"ParticleEmitterNode", 17},
   {"Path", 18},
   {"PathMarker", 19},
   {"Marker", 19},
   {"PhysicalZone", 20},
   {"Precipitation", 21},
   {"Item", 22},
   {"Sky", 23},
   {"TSStatic", 24},
   {"Sun", 25},
   {"Terrain", 26},
   {"TerrainBlock", 26},
   {"CellGroup", 26},
   {"Trigger", 27},
   {"Water", 28},
   {"WaterBlock", 28},
};

// Index 14 repeats the folder prefix, so the lock mark of the default list never loads; kept
// as the browser's artwork has always been named.
constexpr const char* kDefaultNames[] = {
   "common/ui/default",
   "common/ui/simgroup",
   "common/ui/simgroup_closed",
   "common/ui/simgroup_selected",
   "common/ui/simgroup_selected_closed",
   "common/ui/audio",
   "common/ui/camera",
   "common/ui/fxfoliage",
   "common/ui/fxlight",
   "common/ui/fxshapereplicator",
   "common/ui/fxsunlight",
   "common/ui/hidden",
   "common/ui/interior",
   "common/ui/lightning",
   "common/ui/common/ui/shll_icon_passworded_hi",
   "common/ui/shll_icon_passworded",
   "common/ui/mission_area",
   "common/ui/particle",
   "common/ui/path",
   "common/ui/pathmarker",
   "common/ui/physical_area",
   "common/ui/precipitation",
   "common/ui/shape",
   "common/ui/sky",
   "common/ui/static_shape",
   "common/ui/sun",
   "common/ui/terrain",
   "common/ui/trigger",
   "common/ui/water",
   "common/ui/default",
};
// Checks only the count: 30 names, so that kNone, 29, is the last valid index. The order is not
// checked.
static_assert(std::size(kDefaultNames) == std::size_t(kNone) + 1);

std::string joinDefaults()
{
   std::string out;
   for (const char* name : kDefaultNames) {
      // Testing for an empty result puts colons between names only, as long as the first name is
      // not empty.
      if (!out.empty())
         out += ':';
      out += name;
   }
   return out;
}

} // namespace

std::int32_t forClass(const char* className)
{
   if (!className)
      return kNone;
   for (const ClassIcon& entry : kClassIcons)
      if (std::strcmp(entry.className, className) == 0)
         return entry.icon;
   return kNone;
}

const char* defaultList()
{
   // Built once and kept, so the returned pointer stays valid between calls.
   static const std::string list = joinDefaults();
   return list.c_str();
}

std::vector<std::string> splitList(const char* list)
{
   std::vector<std::string> names;
   if (!list)
      return names;
   const char* end = std::strchr(list, '\t');
   std::string text = end ? std::string(list, end) : std::string(list);
   std::size_t start = 0;
   // Empty pieces are kept so that later names hold their index: "a::b" gives "a", "" and "b", and
   // an empty list gives one empty name. Names past the 32nd are dropped.
   while (names.size() < std::size_t(kSlotCount)) {
      const std::size_t colon = text.find(':', start);
      names.push_back(text.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
      if (colon == std::string::npos)
         break;
      start = colon + 1;
   }
   return names;
}

} // namespace TreeIcons

/*
 * Sorts the mesh objects of a bound shape into named parts with variants, shows one selected
 * variant per part and recolours the matching shaders through HSV tints. bindShape comes first, as
 * it builds the part list that lookups, selections and tints work on. Local selections and tints
 * mark a part as changed; packChanges sends the marked parts and clears the marks, and
 * unpackChanges applies them without marking. Parts and variants are numbered in mesh order, and
 * those numbers go over the network and into stored appearances, so both sides rely on shapes that
 * sort alike. At the end, a separate helper picks random base textures by name.
 */
#include "game/player/crapSetup.h"

#include "combat/combatRules.h"
#include "console/console.h"
#include "core/resourcePath.h"
#include "dgl/shader/shader.h"
#include "dgl/shader/toonParams.h"
#include "math/mRandom.h"
#include "net/bitStream.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Paired by index with kBodyTypeNames: 8 is entry 3, so it stands for "femaleSkinny". A new entry
// has to go into both arrays at the same place.
constexpr std::uint32_t kToonBodyTypes[] = {1, 2, 4, 8, 16};
constexpr const char* kBodyTypeNames[] = {"maleSkinny", "maleMuscular", "maleChubby", "femaleSkinny", "femaleChubby"};

std::string_view cut(std::string_view text)
{
   // Names are cut to the same length when stored and when looked up, so an overlong name still
   // finds its entry.
   return text.substr(0, std::min(text.size(), CrapSetup::kMaxNameLength));
}

std::string_view cut(const char* text)
{
   return cut(std::string_view(text ? text : ""));
}

bool containsNoCase(std::string_view text, std::string_view part)
{
   // An empty part fits any text, which is why findVariant returns the first variant for a null or
   // empty name.
   if (part.empty())
      return true;
   if (part.size() > text.size())
      return false;
   for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
      if (Con::equalsNoCase(text.substr(at, part.size()), part))
         return true;
   return false;
}

bool containsGlove(const char* text)
{
   // Case counts here, unlike in containsNoCase: "glove" is no match. Null counts as no glove.
   return text && std::strstr(text, "Glove") != nullptr;
}

std::uint32_t draw()
{
   return std::uint32_t(MRandomLCG::shared().randI());
}

// Replaces the hue, saturation and value of the colour by the tint's components that are set.
ColorF tinted(const ColorF& colour, const ColorHSV& tint)
{
   ColorHSV hsv = ColorF::rgbToHsv(ColorF(colour.red, colour.green, colour.blue, 1.0f));
   // -1 marks an unset component and is compared exactly, so 0 is a real setting: a saturation of
   // 0 turns the colour grey, while -1 leaves the shader's saturation alone.
   if (tint.hue != -1.0f)
      hsv.hue = tint.hue;
   if (tint.saturation != -1.0f)
      hsv.saturation = tint.saturation;
   if (tint.value != -1.0f)
      hsv.value = tint.value;
   return ColorF::hsvToRgb(hsv);
}

bool queryColor(const Shader& shader, std::uint32_t key, ColorF& out)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kColor3;
   if (!shader.queryParameter(v, key))
      return false;
   return ToonParam::readColor(v, out);
}

void setColor(Shader& shader, std::uint32_t key, const ColorF& colour)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kColor3;
   v.color[0] = colour.red;
   v.color[1] = colour.green;
   v.color[2] = colour.blue;
   v.color[3] = 1.0f;
   shader.setParameter(key, v);
}

// Whether the shader's "name" is the part's (interned) name.
bool namedFor(const Shader& shader, StringTableEntry partName)
{
   ShaderParamValue v;
   v.type = ShaderParamValue::kName;
   const char* text = nullptr;
   // A shader without a readable name belongs to no part, so tinting and colour queries pass it
   // over.
   if (!shader.queryParameter(v, ToonParam::keys().name) || !ToonParam::readText(v, text))
      return false;
   return StringTable::find(text ? text : "") == partName;
}

std::uint32_t channelKey(std::int32_t channel)
{
   const ToonParam::Keys& k = ToonParam::keys();
   // Channel 1 is green and 2 is blue; 0 and any other number fall back to red.
   return channel == 1 ? k.greenColor : channel == 2 ? k.blueColor : k.redColor;
}

// A tint component on the wire: a flag for an unset one, else its byte.
void writeComponent(BitStream* stream, float component)
{
   // Written as a negated >= so that NaN is sent as unset along with the negative values.
   if (stream->writeFlag(!(component >= 0.0f)))
      return;
   // The fraction is dropped: 0.5 gives 127.5, is sent as 127 and comes back as about 0.498. The
   // upper clamp keeps a huge component within what the integer conversion can hold.
   const auto scaled = std::int64_t(std::trunc(std::min(component * 255.0f, 1.0e9f)));
   stream->writeInt(std::uint32_t(scaled) & 0xFFu, 8);
}

float readComponent(BitStream* stream)
{
   // Mirrors writeComponent: the byte follows only when the flag is clear. Reading it regardless
   // would shift everything after it in the stream.
   if (stream->readFlag())
      return -1.0f;
   return float(stream->readInt(8)) / 255.0f;
}

void writeTint(BitStream* stream, const ColorHSV& tint)
{
   writeComponent(stream, tint.hue);
   writeComponent(stream, tint.saturation);
   writeComponent(stream, tint.value);
}

ColorHSV readTint(BitStream* stream)
{
   ColorHSV tint;
   tint.hue = readComponent(stream);
   tint.saturation = readComponent(stream);
   tint.value = readComponent(stream);
   // Alpha is not part of the wire form, so it gets a fixed value here.
   tint.alpha = 0.0f;
   return tint;
}

} // namespace

CrapSetup::CrapSetup()
{
   // The names are interned once, in table order, so getBodyTypeName can use the same index as
   // kToonBodyTypes.
   for (const char* name : kBodyTypeNames)
      mBodyTypeNames.push_back(StringTable::insert(name));
}

// --- binding ------------------------------------------------------------------------------------

void CrapSetup::bindShape(TSShapeInstance* instance)
{
   // Binding again throws away the old parts with their selections, tints and change marks.
   // Binding null leaves no parts, and the mesh calls then do nothing.
   mParts.clear();
   mShapeInstance = instance;
   if (!instance)
      return;
   const TSShape& shape = *instance->getShape();
   for (std::int32_t i = 0; i < instance->getMeshObjectCount(); ++i) {
      const TSShapeInstance::MeshObjectInstance* object = instance->getMeshObject(i);
      if (!object || !object->object)
         continue;
      const std::string_view name = shape.getName(object->object->nameIndex);
      const std::size_t split = name.find('_');
      // A mesh without an underscore belongs to no part. It is skipped before the hiding step
      // below, so its visibility stays as it was.
      if (split == std::string_view::npos || name.find('_', 1) == std::string_view::npos)
         continue;
      const std::string_view rest = name.substr(split + 1);
      // The variant name ends at the next underscore, else at the first dash, else at the end of
      // the name. "hat_cap_01" and "hat_cap-2" both give part "hat" and variant "cap", so their
      // two meshes share one variant.
      std::size_t end = rest.find('_');
      if (end == std::string_view::npos)
         end = rest.find('-');
      const StringTableEntry partName = StringTable::insert(cut(name.substr(0, split)));
      const StringTableEntry variantName = StringTable::insert(cut(rest.substr(0, end)));

      const std::int32_t partIndex = findPart(partName);
      if (partIndex < 0) {
         CrapPartType part;
         part.name = partName;
         part.variants.push_back(CrapVariant{0, variantName, {i}});
         mParts.push_back(std::move(part));
         applyVariantTints(getPartCount() - 1, 0);
      }
      else {
         CrapPartType& part = mParts[std::size_t(partIndex)];
         const std::int32_t variantIndex = findVariant(partIndex, variantName);
         if (variantIndex < 0) {
            part.variants.push_back(CrapVariant{0, variantName, {i}});
            applyVariantTints(partIndex, std::int32_t(part.variants.size()) - 1);
         }
         else {
            part.variants[std::size_t(variantIndex)].meshObjects.push_back(i);
         }
      }
      // Sorted meshes start hidden; a part becomes visible when one of its variants is selected.
      setMeshShown(i, false);
   }
}

// --- lookups ------------------------------------------------------------------------------------

CrapPartType* CrapSetup::partAt(std::int32_t index)
{
   // The -1 that findPart returns for an unknown name ends up as null here, so callers can chain
   // partAt(findPart(name)) and test just the result.
   return index >= 0 && index < getPartCount() ? &mParts[std::size_t(index)] : nullptr;
}

const CrapPartType* CrapSetup::partAt(std::int32_t index) const
{
   return index >= 0 && index < getPartCount() ? &mParts[std::size_t(index)] : nullptr;
}

const CrapPartType* CrapSetup::getPart(std::int32_t index) const
{
   return partAt(index);
}

StringTableEntry CrapSetup::getPartName(std::int32_t index) const
{
   const CrapPartType* part = partAt(index);
   return part ? part->name : nullptr;
}

std::int32_t CrapSetup::findPart(const char* name) const
{
   const std::string_view wanted = cut(name);
   // Parts need the whole name, ignoring case; the pointer test is a shortcut for interned names.
   // Null is looked up as an empty name.
   for (std::size_t i = 0; i < mParts.size(); ++i)
      if (mParts[i].name == name || Con::equalsNoCase(mParts[i].name, wanted))
         return std::int32_t(i);
   return -1;
}

std::int32_t CrapSetup::getVariantCount(std::int32_t part) const
{
   const CrapPartType* p = partAt(part);
   return p ? std::int32_t(p->variants.size()) : 0;
}

std::int32_t CrapSetup::getVariantCount(const char* part) const
{
   return getVariantCount(findPart(part));
}

StringTableEntry CrapSetup::getVariantName(std::int32_t part, std::int32_t variant) const
{
   const CrapPartType* p = partAt(part);
   if (!p || variant < 0 || variant >= std::int32_t(p->variants.size()))
      return nullptr;
   return p->variants[std::size_t(variant)].name;
}

StringTableEntry CrapSetup::getVariantName(const char* part, std::int32_t variant) const
{
   return getVariantName(findPart(part), variant);
}

std::int32_t CrapSetup::findVariant(std::int32_t part, const char* name) const
{
   const CrapPartType* p = partAt(part);
   if (!p)
      return -1;
   const std::string_view wanted = cut(name);
   // Unlike findPart, part of a name is enough, and the first fit in variant order wins: "cap"
   // finds "BaseCap". Callers that need one particular variant have to pass a text that no earlier
   // name contains.
   for (std::size_t i = 0; i < p->variants.size(); ++i)
      if (p->variants[i].name == name || containsNoCase(p->variants[i].name, wanted))
         return std::int32_t(i);
   return -1;
}

bool CrapSetup::hasVariant(const char* part, const char* variant) const
{
   return findVariant(findPart(part), variant) >= 0;
}

StringTableEntry CrapSetup::getNextVariantName(const char* part, const char* variant) const
{
   const std::int32_t p = findPart(part);
   const std::int32_t n = getVariantCount(p);
   if (n == 0)
      return nullptr;
   const std::int32_t found = findVariant(p, variant);
   // The step wraps: with 3 variants, index 2 leads to (2 + 1) % 3 = 0. A variant that is not
   // found starts the round at the first one.
   return getVariantName(p, found < 0 ? 0 : (found + 1) % n);
}

StringTableEntry CrapSetup::getPreviousVariantName(const char* part, const char* variant) const
{
   const std::int32_t p = findPart(part);
   const std::int32_t n = getVariantCount(p);
   if (n == 0)
      return nullptr;
   const std::int32_t found = findVariant(p, variant);
   // Adding n before subtracting keeps the value from going negative: with 3 variants, index 0
   // leads to (0 + 3 - 1) % 3 = 2. A variant that is not found gives the last one.
   return getVariantName(p, found < 0 ? n - 1 : (found + n - 1) % n);
}

// --- meshes and selection -----------------------------------------------------------------------

void CrapSetup::setMeshShown(std::int32_t meshObject, bool shown)
{
   if (!mShapeInstance)
      return;
   if (TSShapeInstance::MeshObjectInstance* object = mShapeInstance->getMeshObject(meshObject))
      object->shown = shown;
}

bool CrapSetup::isMeshShown(std::int32_t meshObject) const
{
   if (!mShapeInstance)
      return false;
   const TSShapeInstance::MeshObjectInstance* object = mShapeInstance->getMeshObject(meshObject);
   return object && object->shown;
}

void CrapSetup::hideAllMeshes(CrapPartType& part)
{
   for (const CrapVariant& variant : part.variants)
      for (std::int32_t object : variant.meshObjects)
         setMeshShown(object, false);
}

void CrapSetup::showVariant(std::int32_t part, std::int32_t variant)
{
   CrapPartType* p = partAt(part);
   if (!p || variant < 0 || variant >= std::int32_t(p->variants.size()))
      return;
   // The old variant is hidden before the new one is shown. In the other order, selecting the
   // current variant again would leave it hidden. currentVariant is not updated here, so callers
   // set it after this call, while it still names the old variant.
   if (p->currentVariant >= 0 && p->currentVariant < std::int32_t(p->variants.size()))
      for (std::int32_t object : p->variants[std::size_t(p->currentVariant)].meshObjects)
         setMeshShown(object, false);
   for (std::int32_t object : p->variants[std::size_t(variant)].meshObjects)
      setMeshShown(object, true);
}

void CrapSetup::makeCurrent(std::int32_t part, std::int32_t variant)
{
   // The part index is used unchecked below, so callers must pass a valid part. showVariant has to
   // run before currentVariant is overwritten, or the old meshes would stay visible.
   showVariant(part, variant);
   CrapPartType& p = mParts[std::size_t(part)];
   p.currentVariant = variant;
   p.changed = true;
}

bool CrapSetup::selectVariant(const char* part, const char* variant)
{
   const std::int32_t p = findPart(part);
   const std::int32_t v = findVariant(p, variant);
   // This covers an unknown part as well, since findVariant returns -1 for part -1.
   if (v < 0)
      return false;
   makeCurrent(p, v);
   return true;
}

bool CrapSetup::selectVariantByIndex(const char* part, std::int32_t variant)
{
   const StringTableEntry name = getVariantName(part, variant);
   if (!name) {
      Con::printError("Error selecting CRaP item type");
      return false;
   }
   return selectVariant(part, name);
}

StringTableEntry CrapSetup::getSelectedVariantName(const char* part) const
{
   const CrapPartType* p = partAt(findPart(part));
   return p ? getVariantName(findPart(part), p->currentVariant) : nullptr;
}

std::int32_t CrapSetup::getSelectedVariantIndex(const char* part) const
{
   const CrapPartType* p = partAt(findPart(part));
   // -1 means either an unknown part or a part with nothing selected.
   return p ? p->currentVariant : -1;
}

bool CrapSetup::cycleVariant(const char* part, std::uint32_t excludeMask, bool forward)
{
   const CrapPartType* p = partAt(findPart(part));
   return p && cycleVariantFrom(part, p->currentVariant, excludeMask, forward);
}

bool CrapSetup::cycleVariantFrom(const char* part, std::int32_t start, std::uint32_t excludeMask, bool forward)
{
   const CrapPartType* p = partAt(findPart(part));
   if (!p || p->variants.empty())
      return false;
   const std::uint32_t n = std::uint32_t(p->variants.size());
   const std::uint32_t s = std::uint32_t(start);
   const auto step = [&](std::uint32_t f) { return forward ? (f + 1u) % n : (n + f - 1u) % n; };
   // The step comes before the mask test, so the start is reached last. With 3 variants, start 0
   // and variant 1 excluded, forward goes to 1 and then stops at 2. If all are excluded, the
   // variant where the round ends is selected anyway, so a non-empty part always passes a name on
   // to selectVariant.
   std::uint32_t f = step(s);
   // One round at most: from no selection, f never comes back to s.
   for (std::uint32_t steps = 1; (p->variants[f].flags & excludeMask) != 0 && f != s && steps < n; ++steps)
      f = step(f);
   return selectVariant(part, p->variants[f].name);
}

void CrapSetup::hidePart(const char* part)
{
   hidePartAt(findPart(part));
}

void CrapSetup::hidePartAt(std::int32_t part)
{
   CrapPartType* p = partAt(part);
   if (!p)
      return;
   // Clears the meshes of all variants, not just the selected one, so nothing of the part remains
   // visible even if a mesh was shown by other means.
   hideAllMeshes(*p);
   p->currentVariant = -1;
   p->changed = true;
}

bool CrapSetup::isPartHidden(const char* part) const
{
   const CrapPartType* p = partAt(findPart(part));
   // An unknown part counts as hidden. For a known one the answer comes from the meshes' own shown
   // flags, not from currentVariant, so direct calls to setMeshShown are seen too.
   if (!p)
      return true;
   for (const CrapVariant& variant : p->variants)
      for (std::int32_t object : variant.meshObjects)
         if (isMeshShown(object))
            return false;
   return true;
}

// --- tints --------------------------------------------------------------------------------------

std::int32_t CrapSetup::objectShaders(Shader** out, std::int32_t meshObject) const
{
   // Zero without a bound shape, so the loops over shaders simply do not run. At most kMaxShaders
   // are requested, the size of the callers' arrays.
   return mShapeInstance ? mShapeInstance->getObjectShaders(out, kMaxShaders, meshObject) : 0;
}

void CrapSetup::applyTintsToObject(std::int32_t meshObject, const ColorHSV& red, const ColorHSV& green,
                                   const ColorHSV& blue, StringTableEntry partName)
{
   Shader* shaders[kMaxShaders];
   const std::int32_t count = objectShaders(shaders, meshObject);
   const ToonParam::Keys& k = ToonParam::keys();
   // Keys and tints are paired by index; the order red, green, blue must match in both arrays.
   const std::uint32_t keys[3] = {k.redColor, k.greenColor, k.blueColor};
   const ColorHSV* tints[3] = {&red, &green, &blue};
   for (std::int32_t i = 0; i < count; ++i) {
      Shader& shader = *shaders[i];
      // One mesh can carry shaders named for different parts; those of the other parts keep their
      // colours.
      if (!namedFor(shader, partName))
         continue;
      for (int c = 0; c < 3; ++c) {
         // The tint works on the shader's present colour and overwrites it. No untinted copy is
         // kept here, so setting a component back to unset later does not bring the former colour
         // back.
         ColorF colour(0, 0, 0, 1);
         if (queryColor(shader, keys[c], colour))
            setColor(shader, keys[c], tinted(colour, *tints[c]));
      }
   }
}

void CrapSetup::applyVariantTints(std::int32_t part, std::int32_t variant)
{
   const CrapPartType* p = partAt(part);
   if (!p || variant < 0 || variant >= std::int32_t(p->variants.size()))
      return;
   for (std::int32_t object : p->variants[std::size_t(variant)].meshObjects)
      applyTintsToObject(object, p->colorR, p->colorG, p->colorB, p->name);
}

bool CrapSetup::setPartColors(const char* part, const ColorHSV& red, const ColorHSV& green, const ColorHSV& blue)
{
   const std::int32_t index = findPart(part);
   CrapPartType* p = partAt(index);
   if (!p)
      return false;
   p->colorR = red;
   p->colorG = green;
   p->colorB = blue;
   // Hidden variants are tinted too, so a later selection only has to switch meshes and already
   // shows the right colours.
   for (std::int32_t v = 0; v < std::int32_t(p->variants.size()); ++v)
      applyVariantTints(index, v);
   p->changed = true;
   return true;
}

bool CrapSetup::getPartColors(const char* part, ColorHSV& red, ColorHSV& green, ColorHSV& blue) const
{
   const CrapPartType* p = partAt(findPart(part));
   // The three outputs stay untouched when the part is unknown.
   if (!p)
      return false;
   red = p->colorR;
   green = p->colorG;
   blue = p->colorB;
   return true;
}

ColorHSV CrapSetup::brightestColor(const CrapPartType& part, const CrapVariant& variant, std::int32_t channel) const
{
   ColorHSV result = CrapPartType::kUnsetTint;
   bool found = false;
   Shader* shaders[kMaxShaders];
   for (std::int32_t object : variant.meshObjects) {
      const std::int32_t count = objectShaders(shaders, object);
      for (std::int32_t i = 0; i < count; ++i) {
         ColorF colour(0, 0, 0, 1);
         if (!namedFor(*shaders[i], part.name) || !queryColor(*shaders[i], channelKey(channel), colour))
            continue;
         const ColorHSV hsv = ColorF::rgbToHsv(ColorF(colour.red, colour.green, colour.blue, 1.0f));
         // Brightness is the HSV value. The found flag lets the first colour in whatever its
         // value, even black, and a tie keeps the earlier one: values 0.4, 0.9 and 0.9 give the
         // second. With no matching shader the result stays unset.
         if (!found || hsv.value > result.value) {
            result = hsv;
            found = true;
         }
      }
   }
   return result;
}

ColorHSV CrapSetup::getSelectedColorHSV(const char* part, std::int32_t channel) const
{
   const CrapPartType* p = partAt(findPart(part));
   if (!p)
      return CrapPartType::kUnsetTint;
   // "mouth" is the exception: with nothing selected it reports its stored red tint, whichever
   // channel was asked for. The literal is interned so that the pointers can be compared.
   if (p->currentVariant < 0 || p->currentVariant >= std::int32_t(p->variants.size()))
      return p->name == StringTable::insert("mouth") ? p->colorR : CrapPartType::kUnsetTint;
   return brightestColor(*p, p->variants[std::size_t(p->currentVariant)], channel);
}

ColorHSV CrapSetup::getVariantColorHSV(const char* part, const char* variant, std::int32_t channel) const
{
   const std::int32_t index = findPart(part);
   const std::int32_t v = findVariant(index, variant);
   if (v < 0)
      return CrapPartType::kUnsetTint;
   // Indexing directly is fine here, because a variant was found and that implies a valid part.
   const CrapPartType& p = mParts[std::size_t(index)];
   return brightestColor(p, p.variants[std::size_t(v)], channel);
}

// --- whole looks --------------------------------------------------------------------------------

void CrapSetup::pickOrCycle(std::int32_t part, std::uint32_t drawn, std::uint32_t excludeMask)
{
   CrapPartType& p = mParts[std::size_t(part)];
   if (p.variants.empty())
      return;
   // The number may be any size: 17 with 5 variants gives 17 % 5 = 2. If variant 2 carries an
   // excluded flag, the search moves forward from it to the next one allowed. An index already in
   // range passes through unchanged, which applySnapshot relies on.
   const std::uint32_t d = drawn % std::uint32_t(p.variants.size());
   if (p.variants[d].flags & excludeMask)
      cycleVariantFrom(p.name, std::int32_t(d), excludeMask, true);
   else
      makeCurrent(part, std::int32_t(d));
}

void CrapSetup::randomize(std::uint32_t excludeMask)
{
   for (std::int32_t i = 0; i < getPartCount(); ++i)
      if (!mParts[std::size_t(i)].variants.empty())
         pickOrCycle(i, draw(), excludeMask);
}

void CrapSetup::takeSnapshot(bool male)
{
   mSnapshot.clear();
   for (std::int32_t i = 0; i < getPartCount(); ++i) {
      const CrapPartType& p = mParts[std::size_t(i)];
      // A part with nothing selected is stored with a null variant name, and applySnapshot treats
      // that as leave the selection alone.
      mSnapshot.push_back({p.name, getVariantName(i, p.currentVariant), p.colorR, p.colorG, p.colorB});
   }
   if (male) {
      // On a change of sex the current look is put away for the other side, and the look kept for
      // the new side replaces it. If none was kept yet, the current look carries over. Without a
      // change, mSnapshot is just the current look.
      if (!mIsMale) {
         mFemaleSnapshot = mSnapshot;
         if (!mMaleSnapshot.empty())
            mSnapshot = mMaleSnapshot;
      }
      mIsMale = true;
   }
   else {
      if (mIsMale) {
         mMaleSnapshot = mSnapshot;
         if (!mFemaleSnapshot.empty())
            mSnapshot = mFemaleSnapshot;
      }
      mIsMale = false;
   }
}

void CrapSetup::applySnapshot(std::uint32_t excludeMask)
{
   for (std::int32_t i = 0; i < getPartCount(); ++i) {
      const StringTableEntry partName = mParts[std::size_t(i)].name;
      // Hands are matched by whether both names contain "Glove", not by the name itself, so a
      // gloved look stays gloved even when the new shape names its hands differently.
      const bool hands = std::strcmp(partName, "hands") == 0;
      std::int32_t chosen = -1;
      bool keepSelection = false;
      for (const CrapSnapshotEntry& entry : mSnapshot) {
         // Both names are interned, so comparing pointers is enough.
         if (entry.partName != partName)
            continue;
         setPartColors(partName, entry.colorR, entry.colorG, entry.colorB);
         if (!entry.variantName) {
            // The tints above have already been applied; only the choice of variant is skipped for
            // this part.
            keepSelection = true;
            break;
         }
         const std::vector<CrapVariant>& variants = mParts[std::size_t(i)].variants;
         for (std::size_t v = 0; v < variants.size() && chosen < 0; ++v) {
            const bool match = hands ? containsGlove(variants[v].name) == containsGlove(entry.variantName)
                                     : variants[v].name == entry.variantName;
            if (match)
               chosen = std::int32_t(v);
         }
         if (chosen >= 0)
            break;
      }
      if (keepSelection)
         continue;
      // The matched variant is still subject to the mask and may move on to the next allowed one.
      // A part with no match, or missing from the snapshot, gets a random variant instead.
      if (chosen >= 0)
         pickOrCycle(i, std::uint32_t(chosen), excludeMask);
      else if (!mParts[std::size_t(i)].variants.empty())
         pickOrCycle(i, draw(), excludeMask);
   }
}

void CrapSetup::applyGameState(bool hueOnly)
{
   StoredAppearance stored;
   if (!CombatRules::current().getStoredAppearance(stored))
      return;
   // The stored arrays have kMaxParts entries, so parts beyond that keep their present look.
   const std::int32_t parts = std::min(getPartCount(), std::int32_t(StoredAppearance::kMaxParts));
   for (std::int32_t i = 0; i < parts; ++i) {
      CrapPartType& p = mParts[std::size_t(i)];
      const std::int32_t variant = stored.variants[i];
      // An index outside the part's variants, negative ones included, leaves the selection as it
      // is, while the tints below are still applied.
      if (variant >= 0 && variant < std::int32_t(p.variants.size())) {
         showVariant(i, variant);
         p.currentVariant = variant;
      }
      ColorHSV red = stored.colorR[i];
      ColorHSV green = stored.colorG[i];
      ColorHSV blue = stored.colorB[i];
      // Saturation and value stay those of the part's present tints; just the three hues are taken
      // from the stored look.
      if (hueOnly) {
         red = p.colorR;
         green = p.colorG;
         blue = p.colorB;
         red.hue = stored.colorR[i].hue;
         green.hue = stored.colorG[i].hue;
         blue.hue = stored.colorB[i].hue;
      }
      setPartColors(p.name, red, green, blue);
      p.changed = true;
   }
}

StringTableEntry CrapSetup::getBodyTypeName(std::uint32_t bodyType) const
{
   for (std::size_t i = 0; i < std::size(kToonBodyTypes); ++i)
      if (kToonBodyTypes[i] == bodyType)
         return mBodyTypeNames[i];
   // A value that is not in the table falls back to the first name, "maleSkinny".
   return mBodyTypeNames[0];
}

// --- network form and console -------------------------------------------------------------------

bool CrapSetup::hasChanges() const
{
   return std::any_of(mParts.begin(), mParts.end(), [](const CrapPartType& p) { return p.changed; });
}

void CrapSetup::packChanges(BitStream* stream)
{
   // Part indices travel in 8 bits: parts beyond 255 are not sent.
   std::uint32_t count = 0;
   // The count goes out ahead of the entries, so the changed parts are counted in a first pass and
   // written in a second. The count is also limited to 8 bits: if 256 parts have changed, 255 are
   // sent and the last keeps its mark for the next call.
   const std::int32_t sendable = std::min(getPartCount(), 256);
   for (std::int32_t i = 0; i < sendable; ++i)
      if (mParts[std::size_t(i)].changed && count < 255)
         ++count;
   stream->writeInt(count, 8);
   std::uint32_t written = 0;
   for (std::int32_t i = 0; i < sendable && written < count; ++i) {
      CrapPartType& p = mParts[std::size_t(i)];
      if (!p.changed)
         continue;
      stream->writeInt(std::uint32_t(i), 8);
      // No selection, -1, goes out as 255.
      stream->writeInt(std::uint32_t(p.currentVariant) & 0xFFu, 8);
      writeTint(stream, p.colorR);
      writeTint(stream, p.colorG);
      writeTint(stream, p.colorB);
      // The mark goes as soon as the part is written, so a part is sent once per change; packing
      // for a second stream would not include it.
      p.changed = false;
      ++written;
   }
}

void CrapSetup::unpackChanges(BitStream* stream)
{
   const std::uint32_t count = stream->readInt(8);
   for (std::uint32_t r = 0; r < count; ++r) {
      // The whole entry is read before the index is checked. Skipping an unknown part any earlier
      // would leave its bits in the stream and garble the entries after it.
      const std::int32_t index = std::int32_t(stream->readInt(8));
      const std::uint32_t variant = stream->readInt(8);
      const ColorHSV red = readTint(stream);
      const ColorHSV green = readTint(stream);
      const ColorHSV blue = readTint(stream);
      CrapPartType* p = partAt(index);
      if (!p)
         continue;
      // A real variant index takes precedence over kNoVariantCode. A code that is neither leaves
      // the selection alone, and the tints still apply.
      if (variant < p->variants.size()) {
         showVariant(index, std::int32_t(variant));
         p->currentVariant = std::int32_t(variant);
      }
      else if (variant == kNoVariantCode) {
         hideAllMeshes(*p);
         p->currentVariant = -1;
      }
      // Set directly rather than through setPartColors, which would mark the part as changed and
      // have received data sent out again by the next packChanges.
      p->colorR = red;
      p->colorG = green;
      p->colorB = blue;
      for (std::int32_t v = 0; v < std::int32_t(p->variants.size()); ++v)
         applyVariantTints(index, v);
   }
}

void CrapSetup::dump() const
{
   const auto lower = [](const char* text) {
      std::string s(text ? text : "");
      // tolower is undefined for negative values, hence the cast for characters above 127.
      for (char& c : s)
         c = char(std::tolower(static_cast<unsigned char>(c)));
      return s;
   };
   const std::string rule(45, '=');
   Con::printMessage("%s", rule.c_str());
   for (const CrapPartType& part : mParts) {
      Con::printMessage("%s", lower(part.name).c_str());
      for (const CrapVariant& variant : part.variants)
         Con::printMessage("  %s", lower(variant.name).c_str());
   }
   Con::printMessage("%s", rule.c_str());
}

// --- base-texture variants ----------------------------------------------------------------------

void pickToonShaderVariant(Shader* const* shaders, std::int32_t count)
{
   const std::uint32_t key = ToonParam::keys().baseTexture;
   for (std::int32_t s = 0; s < count; ++s) {
      Shader* shader = shaders[s];
      ShaderParamValue v;
      v.type = ShaderParamValue::kTexturePath;
      const char* text = nullptr;
      if (!shader || !shader->queryParameter(v, key) || !ToonParam::readText(v, text) || !text)
         continue;
      // The expected form is stem_count_index. For "face_4_2" the last two underscores cut out the
      // stem "face", the count "4" and the index "2"; a draw of 7 gives 7 % 4 = 3, and the texture
      // becomes "face_4_3".
      const std::string_view name(text);
      std::size_t marks[16];
      std::size_t found = 0;
      // At most 16 underscores are noted, so in a longer name the 15th and 16th act as the last
      // two.
      for (std::size_t i = 0; i < name.size() && found < 16; ++i)
         if (name[i] == '_')
            marks[found++] = i;
      if (found < 2)
         continue;
      const std::size_t a = marks[found - 2];
      const std::size_t b = marks[found - 1];
      const std::string_view stem = name.substr(0, std::min<std::size_t>(a, 255));
      const std::string_view countText = name.substr(a + 1, std::min<std::size_t>(b - a - 1, 3));
      const std::string_view indexText = name.substr(b + 1, 3);
      const auto digits = [](std::string_view t) {
         return std::all_of(t.begin(), t.end(), [](char c) { return c >= '0' && c <= '9'; });
      };
      // Names of another form keep their texture. An extension normally rules a name out:
      // "face_4_2.png" gives the index text "2.p", which is not all digits.
      if (countText.empty() || !digits(countText) || !digits(indexText))
         continue;
      // The text is one to three digits by now, so stoul can neither throw nor overflow.
      const std::uint32_t variants = std::uint32_t(std::stoul(std::string(countText)));
      // A count of zero would make the modulo below divide by zero.
      if (variants == 0)
         continue;
      char renamed[255];
      std::snprintf(renamed, sizeof renamed, "%.*s_%u_%u", int(stem.size()), stem.data(), variants, draw() % variants);
      ShaderParamValue out;
      out.type = ShaderParamValue::kTexturePath;
      out.text = renamed;
      shader->setParameter(key, out);
   }
}

void pickToonShaderVariant(TSShapeInstance* instance)
{
   if (!instance)
      return;
   Shader* shaders[CrapSetup::kMaxShaders];
   // Only shaders of the "ToonShader" kind are requested, and no more than the array holds.
   const std::int32_t count = instance->getMaterialShaders(shaders, CrapSetup::kMaxShaders, hashPath("ToonShader"));
   pickToonShaderVariant(shaders, count);
}

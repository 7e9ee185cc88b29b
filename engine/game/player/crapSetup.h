#pragma once
// CrapSetup: a character's appearance. The character's shape carries every alternative mesh of
// each body part side by side ("hair_long", "hair_short-2", "shirt_tee_3"); binding a shape
// instance groups those mesh objects into parts and variants by their names and hides them.
// Exactly one variant per part is shown (or none), each part is tinted through three HSV
// colours applied to the "redColor", "greenColor" and "blueColor" of its toon materials, the
// changed parts travel to the client side, snapshots keep the last male and female looks and
// random looks and the game state's stored look can be applied.
//
// Names are interned and compared by pointer first; names longer than 127 characters are cut.
// Lookups of absent parts or variants answer -1, null, false or 0 and change nothing.
// Lifetimes: the setup lives inside its owner and does not own the bound instance, which must
// outlive the binding (bind null or another instance before it goes). Main thread only.

#include "console/stringTable.h"
#include "math/mColor.h"

#include <cstdint>
#include <vector>

class BitStream;
class Shader;
class TSShapeInstance;

struct CrapVariant {
   std::uint32_t flags = 0; // body-type bits the variant is excluded for
   StringTableEntry name = nullptr;
   std::vector<std::int32_t> meshObjects;
};

struct CrapPartType {
   static constexpr ColorHSV kUnsetTint{-1.0f, -1.0f, -1.0f, 1.0f};
   StringTableEntry name = nullptr;
   std::vector<CrapVariant> variants;
   ColorHSV colorR = kUnsetTint;
   ColorHSV colorG = kUnsetTint;
   ColorHSV colorB = kUnsetTint;
   std::int32_t currentVariant = -1;
   bool changed = false;
};

struct CrapSnapshotEntry {
   StringTableEntry partName = nullptr;
   StringTableEntry variantName = nullptr; // null: the part had no selection
   ColorHSV colorR;
   ColorHSV colorG;
   ColorHSV colorB;
};

class CrapSetup {
public:
   static constexpr std::size_t kMaxNameLength = 127;
   static constexpr std::int32_t kMaxShaders = 256;
   static constexpr std::uint32_t kNoVariantCode = 255;

   CrapSetup();

   // Rebuilds the parts from the instance's mesh object names; null unbinds.
   void bindShape(TSShapeInstance* instance);
   TSShapeInstance* getShapeInstance() const { return mShapeInstance; }

   // --- lookups ----------------------------------------------------------------------------
   std::int32_t getPartCount() const { return std::int32_t(mParts.size()); }
   const CrapPartType* getPart(std::int32_t index) const;
   StringTableEntry getPartName(std::int32_t index) const;
   std::int32_t findPart(const char* name) const;
   bool hasPart(const char* name) const { return findPart(name) >= 0; }
   std::int32_t getVariantCount(std::int32_t part) const;
   std::int32_t getVariantCount(const char* part) const;
   StringTableEntry getVariantName(std::int32_t part, std::int32_t variant) const;
   StringTableEntry getVariantName(const char* part, std::int32_t variant) const;
   // The first variant whose name is the same or contains the text, ignoring case.
   std::int32_t findVariant(std::int32_t part, const char* name) const;
   bool hasVariant(const char* part, const char* variant) const;
   StringTableEntry getNextVariantName(const char* part, const char* variant) const;
   StringTableEntry getPreviousVariantName(const char* part, const char* variant) const;

   // --- selection ---------------------------------------------------------------------------
   bool selectVariant(const char* part, const char* variant);
   bool selectVariantByIndex(const char* part, std::int32_t variant);
   StringTableEntry getSelectedVariantName(const char* part) const;
   std::int32_t getSelectedVariantIndex(const char* part) const;
   bool cycleVariant(const char* part, std::uint32_t excludeMask, bool forward);
   bool cycleVariantFrom(const char* part, std::int32_t start, std::uint32_t excludeMask, bool forward);
   void hidePart(const char* part);
   void hidePartAt(std::int32_t part);
   bool isPartHidden(const char* part) const;
   // Hides the part's current variant (when there is one) and shows the variant's meshes;
   // the current variant stays as it was.
   void showVariant(std::int32_t part, std::int32_t variant);

   // --- tints -------------------------------------------------------------------------------
   bool setPartColors(const char* part, const ColorHSV& red, const ColorHSV& green, const ColorHSV& blue);
   bool getPartColors(const char* part, ColorHSV& red, ColorHSV& green, ColorHSV& blue) const;
   // The brightest material colour of a channel (0 red, 1 green, 2 blue) on the current
   // variant; (-1, -1, -1, 1) when there is none.
   ColorHSV getSelectedColorHSV(const char* part, std::int32_t channel) const;
   ColorHSV getVariantColorHSV(const char* part, const char* variant, std::int32_t channel) const;
   void applyVariantTints(std::int32_t part, std::int32_t variant);
   void applyTintsToObject(std::int32_t meshObject, const ColorHSV& red, const ColorHSV& green, const ColorHSV& blue,
                           StringTableEntry partName);

   // --- whole looks -------------------------------------------------------------------------
   void randomize(std::uint32_t excludeMask);
   void takeSnapshot(bool male);
   void applySnapshot(std::uint32_t excludeMask);
   void applyGameState(bool hueOnly);
   const std::vector<CrapSnapshotEntry>& getSnapshot() const { return mSnapshot; }
   bool isMale() const { return mIsMale; }
   // "maleSkinny" for anything but the five body-type bits.
   StringTableEntry getBodyTypeName(std::uint32_t bodyType) const;

   // --- network form and console ------------------------------------------------------------
   // Writes the changed parts and clears their changed flags.
   void packChanges(BitStream* stream);
   // Reads changed parts; bad records are read and dropped. Never sets changed flags.
   void unpackChanges(BitStream* stream);
   bool hasChanges() const;
   void dump() const;

private:
   CrapPartType* partAt(std::int32_t index);
   const CrapPartType* partAt(std::int32_t index) const;
   void setMeshShown(std::int32_t meshObject, bool shown);
   bool isMeshShown(std::int32_t meshObject) const;
   void hideAllMeshes(CrapPartType& part);
   void makeCurrent(std::int32_t part, std::int32_t variant);
   void pickOrCycle(std::int32_t part, std::uint32_t draw, std::uint32_t excludeMask);
   std::int32_t objectShaders(Shader** out, std::int32_t meshObject) const;
   ColorHSV brightestColor(const CrapPartType& part, const CrapVariant& variant, std::int32_t channel) const;

   TSShapeInstance* mShapeInstance = nullptr;
   std::vector<CrapPartType> mParts;
   std::vector<StringTableEntry> mBodyTypeNames;
   std::vector<CrapSnapshotEntry> mSnapshot;
   std::vector<CrapSnapshotEntry> mMaleSnapshot;
   std::vector<CrapSnapshotEntry> mFemaleSnapshot;
   bool mIsMale = true;
};

// Gives every toon material of the instance a random base-texture variant: a texture named
// "stem_count_index" becomes "stem_count_k" with k drawn below count. Others keep theirs.
void pickToonShaderVariant(TSShapeInstance* instance);
// The same over a list of shaders.
void pickToonShaderVariant(Shader* const* shaders, std::int32_t count);

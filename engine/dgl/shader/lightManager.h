#pragma once
// The lights of the client scene and which of them shine on the object about to draw.
//
// LightRecord: one light as the renderer sees it, owned by the object that emits it; the
// manager holds plain references and writes only the two view-space fields. An owner removes
// its record before the record goes.
//
// LightManager: registered lights in registration order; each selection scores them for a
// sphere and a category mask, folds ambient lights into one ambient colour, ranks the rest and
// keeps at most 128; each mesh narrows that to the lights reaching its box. The change stamp
// grows whenever the selection changes (and at least once in every frame with a selection),
// so shaders upload light parameters only when it moved. Nothing is allocated per selection
// once the candidate list has grown. Main thread only.

#include "dgl/texture/textureObject.h"
#include "math/mColor.h"
#include "math/mMatrix.h"
#include "math/mPoint3.h"

#include <array>
#include <cstdint>
#include <vector>

struct LightRecord {
   enum Type : std::uint32_t { Point = 0, Spot = 1, Vector = 2, Ambient = 3 };

   std::uint32_t type = Point;
   std::uint32_t mask = ~0u; // category bits of the receivers it may affect
   Point3F position{0, 0, 0};
   Point3F viewPosition{0, 0, 0};                   // written by the manager
   std::array<Point3F, 3> basis{Point3F{1, 0, 0}, Point3F{0, 1, 0}, Point3F{0, 0, 1}}; // spot and vector shine along y
   std::array<Point3F, 3> viewBasis{Point3F{1, 0, 0}, Point3F{0, 1, 0}, Point3F{0, 0, 1}}; // written by the manager
   ColorF color{1, 1, 1, 1};
   float radius = 20.0f;     // world units; negative counts as 0
   float spotAngle = 180.0f; // degrees
   TextureRef spotTexture;   // only its name is read here
   MatrixF projection;
   bool shadowCaster = false;
};

class LightManager {
public:
   static constexpr std::uint32_t kMaxSelected = 128;

   LightManager() = default;
   LightManager(const LightManager&) = delete;
   LightManager& operator=(const LightManager&) = delete;

   // Appends the light unless it is registered already.
   void addLight(LightRecord* light);
   // Forgets the light everywhere (registered, candidates, selection); the stamp moves when it
   // was selected or a candidate. Nothing when absent.
   void removeLight(const LightRecord* light);
   std::uint32_t getLightCount() const { return std::uint32_t(mLights.size()); }

   // The score of a light for a sphere and a receiver mask; 0 or less means it does not reach.
   static float scoreLight(const LightRecord& light, const Point3F& centre, float radius, std::uint32_t mask);
   // A new selection for the sphere and mask (view fields from the device's view matrix).
   void selectLights(const Point3F& centre, float radius, std::uint32_t mask);
   // selectLights with a scene object's world sphere and collision-category bits.
   void selectObjectLights(const Point3F& worldCentre, float worldRadius, std::uint32_t categoryMask)
   {
      selectLights(worldCentre, worldRadius, categoryMask);
   }
   // Narrows the selection to at most n (and 128) candidates whose reach box, in the space of
   // toObject, overlaps the box.
   void filterLightsByBox(const MatrixF& toObject, const Point3F& boxMin, const Point3F& boxMax, std::uint32_t n);
   // Empties the selection (ambient black).
   void clearLights();

   // The ambient colour, the selected lights and their count (valid until the next selection,
   // narrowing, clear or removal).
   void getLights(ColorF& ambient, LightRecord* const*& lights, std::uint32_t& count) const;
   std::uint32_t getSelectedCount() const { return mSelectedCount; }
   std::uint32_t getChangeStamp() const { return mStamp; }
   const ColorF& getAmbient() const { return mAmbient; }
   // No light selected and the ambient red, green and blue all 0.
   bool hasNoLights() const;
   // Installs the selection as OpenGL lights when it changed since the last install.
   void setupFixedFunctionLights();
   // Registered shadow casters in registration order, at most n; their count.
   std::uint32_t getShadowCasters(LightRecord** out, std::uint32_t n) const;
   // Prints every registered light.
   void dump() const;

private:
   struct Candidate {
      LightRecord* light;
      float score;
   };
   // Writes the light's view-space position and axes from the view matrix.
   static void computeViewFields(LightRecord& light, const MatrixF& view);

   std::vector<LightRecord*> mLights;
   std::vector<Candidate> mCandidates;
   std::array<LightRecord*, kMaxSelected> mSelected{};
   std::uint32_t mSelectedCount = 0;
   ColorF mAmbient{0, 0, 0, 1};
   std::uint32_t mStamp = 0;
   std::uint32_t mSelectionFrame = 0;
   std::uint32_t mInstalledStamp = 0;
   std::uint32_t mInstalledCount = 0;
};

// The client scene's manager: every renderer reaches it here. It is the client scene graph's
// while one is installed, else a stand-in that lives for the program.
LightManager& clientLightManager();
// Installs the client scene graph's manager (null puts the stand-in back); not owned.
void setClientLightManager(LightManager* manager);

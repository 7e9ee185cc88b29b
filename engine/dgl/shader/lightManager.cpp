/*
 * Picks the lights that matter for the object about to draw and loads them into OpenGL.
 * selectLights scores the registered lights, sums the ambient ones and leaves the rest ranked in
 * the candidate list. filterLightsByBox rebuilds the selection from that list without shrinking
 * it, so one selection can serve many meshes in turn. A change to the result raises the stamp, and
 * setupFixedFunctionLights does nothing while the stamp equals the installed one. The view matrix
 * must be current before selecting, narrowing or installing.
 */
#include "dgl/shader/lightManager.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "dgl/device/gfxCaps.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGL.h"
#include "platformSDL/video.h"

#include <algorithm>

namespace {

// radius² × 0.25 is floored so a light of radius 0 stays finite.
constexpr float kMinAttenuationBase = 1e-6f;

float quadraticAttenuation(float radius)
{
   return 1.0f / std::max(radius * radius * 0.25f, kMinAttenuationBase);
}

bool sameColor(const ColorF& a, const ColorF& b)
{
   return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

const char* typeName(std::uint32_t type)
{
   static constexpr const char* kNames[] = {"Point", "Spot", "Vector", "Ambient"};
   return type < std::size(kNames) ? kNames[type] : "Unknown";
}

} // namespace

// A null pointer is ignored, so the loops over mLights can dereference without checking.
void LightManager::addLight(LightRecord* light)
{
   if (light && std::find(mLights.begin(), mLights.end(), light) == mLights.end())
      mLights.push_back(light);
}

void LightManager::removeLight(const LightRecord* light)
{
   const auto it = std::find(mLights.begin(), mLights.end(), light);
   if (it == mLights.end())
      return;
   mLights.erase(it);
   // A removed light must not stay where the shaders or the next narrowing read it.
   bool changed = false;
   const auto candidate = std::remove_if(mCandidates.begin(), mCandidates.end(),
                                         [light](const Candidate& c) { return c.light == light; });
   changed = candidate != mCandidates.end();
   mCandidates.erase(candidate, mCandidates.end());
   const auto selectedEnd = mSelected.begin() + mSelectedCount;
   // Closes the gap and keeps the ranking: removing B from A, B, C leaves A, C, then null, with a
   // count of 2.
   const auto kept = std::remove(mSelected.begin(), selectedEnd, light);
   if (kept != selectedEnd) {
      std::fill(kept, selectedEnd, nullptr);
      mSelectedCount = std::uint32_t(kept - mSelected.begin());
      changed = true;
   }
   if (changed)
      ++mStamp;
}

float LightManager::scoreLight(const LightRecord& light, const Point3F& centre, float radius, std::uint32_t mask)
{
   if ((light.mask & mask) == 0)
      return 0.0f;
   ColorF c = light.color;
   c.clamp();
   const float luminance = 0.346f * c.red + 0.588f * c.green + 0.07f * c.blue;
   // A black light adds nothing, so it must not take up a slot.
   if (luminance == 0.0f)
      return 0.0f;
   const float r = light.radius < 0.0f ? 0.0f : light.radius;
   const Point3F d = centre - light.position;
   const float distanceSquared = d.x * d.x + d.y * d.y + d.z * d.z;
   const float reachSquared = (radius + r) * (radius + r);
   // Applies to every type, so a vector or ambient light also needs its position and radius to
   // reach the sphere. Mere touching fails, and the negated form rejects NaN too.
   if (!(reachSquared > distanceSquared))
      return 0.0f;
   // The bases keep the types in separate bands. A white light has luminance 1.004: as a point
   // light it scores 200.4 at the centre and 175.3 at half the reach, as a vector light 1100.4.
   // Vector lights thus always rank ahead of point and spot lights.
   switch (light.type) {
   case LightRecord::Vector:
      return 1000.0f + 100.0f * luminance;
   case LightRecord::Ambient:
      return 10000.0f + 100.0f * luminance;
   default:
      return 100.0f + 100.0f * luminance * (1.0f - distanceSquared / reachSquared);
   }
}

// The position goes through the full matrix, but the axes are directions and must not pick up its
// translation.
void LightManager::computeViewFields(LightRecord& light, const MatrixF& view)
{
   light.viewPosition = view.transformPoint(light.position);
   for (std::size_t i = 0; i < 3; ++i)
      light.viewBasis[i] = view.transformVector(light.basis[i]);
}

void LightManager::selectLights(const Point3F& centre, float radius, std::uint32_t mask)
{
   mCandidates.clear();
   ColorF ambient{0, 0, 0, 1};
   for (LightRecord* light : mLights) {
      const float score = scoreLight(*light, centre, radius, mask);
      if (!(score > 0.0f))
         continue;
      // Ambient lights join the sum instead of the candidates, so they use none of the 128 slots
      // and later narrowing does not affect them.
      if (light->type == LightRecord::Ambient) {
         ambient.red += light->color.red;
         ambient.green += light->color.green;
         ambient.blue += light->color.blue;
         ambient.alpha += light->color.alpha;
      } else {
         mCandidates.push_back({light, score});
      }
   }
   // Clamped once, after the sum: two reds of 0.6 give 1, not 1.2.
   ambient.clamp();
   const std::uint32_t n = std::min<std::uint32_t>(std::uint32_t(mCandidates.size()), kMaxSelected);
   // A new frame counts as a change even with the same lights, because the camera or the records
   // may have moved since.
   bool changed = !sameColor(ambient, mAmbient) || n != mSelectedCount || Video::smFrameCount != mSelectionFrame;
   mAmbient = ambient;
   // Slots past the count may keep old pointers; they are compared but never read through.
   mSelectedCount = n;
   mSelectionFrame = Video::smFrameCount;
   if (n > 0) {
      // The whole list is sorted, not just the first 128, because the narrowing walks it best
      // first and may go deeper. Equal scores come in no fixed order.
      std::sort(mCandidates.begin(), mCandidates.end(),
                [](const Candidate& a, const Candidate& b) { return a.score > b.score; });
      const MatrixF& view = *gfxGetMatrixRef(kGfxView);
      for (std::uint32_t i = 0; i < n; ++i) {
         LightRecord* light = mCandidates[i].light;
         computeViewFields(*light, view);
         // Compared slot by slot, so the same lights in another order also count as a change.
         if (mSelected[i] != light) {
            mSelected[i] = light;
            changed = true;
         }
      }
   }
   if (changed)
      ++mStamp;
}

// Starts from the full candidate list on each call, so a mesh can regain a light that the previous
// mesh's box excluded. It needs a selectLights call for the current object first.
void LightManager::filterLightsByBox(const MatrixF& toObject, const Point3F& boxMin, const Point3F& boxMax,
                                     std::uint32_t n)
{
   const std::uint32_t limit = std::min(n, kMaxSelected);
   const MatrixF& view = *gfxGetMatrixRef(kGfxView);
   std::uint32_t j = 0;
   bool slotChanged = false;
   for (const Candidate& c : mCandidates) {
      if (j >= limit)
         break;
      const Point3F p = toObject.transformPoint(c.light->position);
      // The radius is not transformed, so it counts in the units of the box's space.
      const float r = c.light->radius;
      const Point3F a = p - Point3F{r, r, r}, b = p + Point3F{r, r, r};
      const Point3F lo{std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
      const Point3F hi{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)};
      // Boxes that only touch still overlap. Vector lights are tested by position and radius like
      // the others.
      if (hi.x < boxMin.x || hi.y < boxMin.y || hi.z < boxMin.z || lo.x > boxMax.x || lo.y > boxMax.y ||
          lo.z > boxMax.z)
         continue;
      // Candidates past the first 128 never had their view fields computed by the selection.
      computeViewFields(*c.light, view);
      if (mSelected[j] != c.light) {
         mSelected[j] = c.light;
         slotChanged = true;
      }
      ++j;
   }
   // The stamp rises at most once per call, and not at all when the mesh gets the same lights as
   // the one before, which spares the upload.
   if (j != mSelectedCount) {
      mSelectedCount = j;
      ++mStamp;
   } else if (slotChanged) {
      ++mStamp;
   }
}

void LightManager::clearLights()
{
   // Emptied as well, or a later narrowing would bring the old lights back.
   mCandidates.clear();
   const bool changed = !sameColor(mAmbient, ColorF{0, 0, 0, 1}) || mSelectedCount != 0;
   mAmbient = ColorF{0, 0, 0, 1};
   mSelectedCount = 0;
   if (changed)
      ++mStamp;
}

void LightManager::getLights(ColorF& ambient, LightRecord* const*& lights, std::uint32_t& count) const
{
   ambient = mAmbient;
   lights = mSelected.data();
   count = mSelectedCount;
}

bool LightManager::hasNoLights() const
{
   return mSelectedCount == 0 && mAmbient.red == 0.0f && mAmbient.green == 0.0f && mAmbient.blue == 0.0f;
}

void LightManager::setupFixedFunctionLights()
{
   if (mInstalledStamp == mStamp)
      return;
   const GfxGLTable& gl = gfxGL();
   gl.MatrixMode(GL_MODELVIEW);
   gl.PushMatrix();
   // GL transforms light positions and spot directions by the model-view matrix in force when they
   // are set. The view alone takes them from world to eye space; an object's world matrix left in
   // place would displace them.
   gl.LoadTransposeMatrixf(gfxGetMatrixRef(kGfxView)->m);
   const GLfloat ambient[4] = {mAmbient.red, mAmbient.green, mAmbient.blue, mAmbient.alpha};
   gl.LightModelfv(GL_LIGHT_MODEL_AMBIENT, ambient);

   const std::uint32_t glLights = std::uint32_t(std::max(gfxCaps().lights, 0));
   // Slots are ranked, so when GL offers fewer lights than were selected, the lowest scores are
   // dropped.
   const std::uint32_t k = std::min(mSelectedCount, glLights);
   static constexpr GLfloat kBlack[4] = {0, 0, 0, 1};
   for (std::uint32_t i = 0; i < k; ++i) {
      const LightRecord& l = *mSelected[i];
      const GLenum id = GL_LIGHT0 + i;
      ColorF c = l.color;
      c.clamp();
      const GLfloat diffuse[4] = {c.red, c.green, c.blue, 1.0f};
      gl.Lightfv(id, GL_DIFFUSE, diffuse);
      // The summed ambient already went in through the light model, so a light's own ambient term
      // would add to it.
      gl.Lightfv(id, GL_AMBIENT, kBlack);
      gl.Lightfv(id, GL_SPECULAR, kBlack);
      const Point3F& y = l.basis[1];
      if (l.type == LightRecord::Vector) {
         // A w of 0 makes this a direction towards the light, the reverse of where it shines: y =
         // (0, 0, -1) becomes (0, 0, 1, 0). GL does not attenuate such lights, so no attenuation
         // is set.
         const GLfloat position[4] = {-y.x, -y.y, -y.z, 0.0f};
         gl.Lightfv(id, GL_POSITION, position);
         // The slot may have held a spot before; 180 switches its cone off.
         gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
      } else {
         const GLfloat position[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
         gl.Lightfv(id, GL_POSITION, position);
         if (l.type == LightRecord::Spot) {
            const GLfloat direction[3] = {y.x, y.y, y.z};
            gl.Lightfv(id, GL_SPOT_DIRECTION, direction);
            // GL accepts 0 to 90 degrees or exactly 180, so a spot left at the default 180 becomes
            // a half-space of 90.
            gl.Lightf(id, GL_SPOT_CUTOFF, std::min(l.spotAngle, 90.0f));
            gl.Lightf(id, GL_SPOT_EXPONENT, 0.0f);
         } else {
            gl.Lightf(id, GL_SPOT_CUTOFF, 180.0f);
         }
         // GL's default constant term is 1, which would dim the light at every distance.
         gl.Lightf(id, GL_CONSTANT_ATTENUATION, 0.0f);
         gl.Lightf(id, GL_LINEAR_ATTENUATION, 0.0f);
         gl.Lightf(id, GL_QUADRATIC_ATTENUATION, quadraticAttenuation(l.radius));
      }
      gl.Enable(id);
   }
   // Turns off only what the last install left on: going from 5 lights to 3 disables lights 3 and
   // 4.
   for (std::uint32_t i = k; i < mInstalledCount; ++i)
      gl.Disable(GL_LIGHT0 + i);
   mInstalledCount = k;
   mInstalledStamp = mStamp;
   gl.PopMatrix();
}

// The caller provides room for n pointers; entries past the returned count are left untouched.
std::uint32_t LightManager::getShadowCasters(LightRecord** out, std::uint32_t n) const
{
   std::uint32_t count = 0;
   for (LightRecord* light : mLights) {
      if (count >= n)
         break;
      if (light->shadowCaster)
         out[count++] = light;
   }
   return count;
}

void LightManager::dump() const
{
   Con::printMessage("- Light manager dump ---------------------------------------");
   int i = 0;
   for (const LightRecord* l : mLights) {
      Con::printMessage("[%03i] type: %s", i++, typeName(l->type));
      Con::printMessage("      position: { %.3f, %.3f, %.3f }", l->position.x, l->position.y, l->position.z);
      static constexpr const char* kAxes[] = {"x", "y", "z"};
      for (std::size_t a = 0; a < 3; ++a)
         Con::printMessage("      basis[%s]: { %.3f, %.3f, %.3f }", kAxes[a], l->basis[a].x, l->basis[a].y,
                           l->basis[a].z);
      Con::printMessage("      color: { %.3f, %.3f, %.3f }", l->color.red, l->color.green, l->color.blue);
      Con::printMessage("      radius: %.3f", l->radius);
      Con::printMessage("      spotAngle: %.3f", l->spotAngle);
      // A light without a spot texture may give a null or an empty name, and both print as nil.
      const char* texture = l->spotTexture.getName();
      Con::printMessage("      spotTexture: %s", texture && *texture ? texture : "nil");
      Con::printMessage("      shadowCaster: %s", l->shadowCaster ? "true" : "false");
   }
}

namespace {
LightManager*& installedClientLightManager()
{
   static LightManager* sInstalled = nullptr;
   return sInstalled;
}
} // namespace

LightManager& clientLightManager()
{
   static LightManager sStandIn;
   LightManager* installed = installedClientLightManager();
   return installed ? *installed : sStandIn;
}

// The pointer is used until replaced, so the owner must pass null before its manager is destroyed.
void setClientLightManager(LightManager* manager)
{
   installedClientLightManager() = manager;
}

ConsoleFunction(dumpLightManager, void, 1, 10, "()")
{
   clientLightManager().dump();
}

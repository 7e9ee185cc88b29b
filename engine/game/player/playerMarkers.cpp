// What the client player draws besides its shape: the team rings, selection squares and
// hit-counter band under it, its billboards, the outline highlight of its toon materials,
// the two-profile face of a created character, and its place on the game view's screen.
#include "game/player/player.h"

#include "console/console.h"
#include "services/scriptNumbers.h"
#include "core/resourcePath.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/shader/shader.h"
#include "dgl/texture/textureManager.h"
#include "dgl/shader/toonParams.h"
#include "game/core/gameConnection.h"
#include "game/view/gameTSCtrl.h"
#include "game/player/playerData.h"
#include "game/shapeBase/shapeBaseDrawing.h"
#include "physics/physicsWorld.h"
#include "platformSDL/platform.h"
#include "sceneGraph/sceneGraph.h"
#include "ts/tsShape.h"
#include "ts/tsShapeInstance.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Draws a ghost character's extras after its shape: flat markers on the ground, billboards at
// nodes, and a screen position stored back on the server's player. Markers and billboards are
// first built as lists and then drawn, and the building has side effects: it advances the ring
// angles, starts the death fade and switches the outline highlight. The highlight's state lives on
// the server player, while its shader parameters belong to the client's recorded toon shaders. The
// face code runs apart from this, in a node callback that picks a profile by the camera's side.
// Textures, face meshes and outline records are gathered beforehand by separate methods, and steps
// that lack them are skipped.
enum MarkerTexture : std::size_t { RingTop = 0, SelectRing = 1, RingBar = 2, RingSelect = 3, SelectRingCounter = 4 };
// Kept in the order of MarkerTexture, whose values index both this table and the loaded textures.
constexpr const char* kMarkerTexturePaths[] = {
    "korub/data/ui/hud/Healthring_top.png", "korub/data/ui/hud/SelectRing.DDS", "korub/data/ui/hud/Healthring_bar.png",
    "korub/data/ui/hud/Healthring_select.png", "korub/data/ui/hud/SelectRing2.png"};

constexpr std::uint32_t kRingFadeMs = 3000;
constexpr std::uint32_t kBillboardFadeMs = 10000;
constexpr std::uint32_t kPulsePeriodMs = 2000;
constexpr float kSelectTurnRate = 1.0f;
constexpr float kCounterTurnRate = -1.2f;
// The band covers the middle of the full-width bar, and its two ranges must agree: x = 2u - 1
// turns 0.273 into -0.454 and 0.727 into 0.454. Its texels then lie exactly over those of the bar
// beneath.
constexpr float kBandHalfWidth = 0.454f;
constexpr float kBandU0 = 0.273f;
constexpr float kBandU1 = 0.727f;
// Lifts the markers along the ground's normal so that they do not flicker against the surface they
// lie on.
constexpr float kGroundLift = 0.02f;
constexpr float kHighlightWidth = 3.0f;
const ColorF kFriendlyColour(0.45f, 0.82f, 0.39f, 1.0f);
const ColorF kHostileColour(0.75f, 0.25f, 0.25f, 1.0f);
const ColorF kWarningColour(0.94f, 0.86f, 0.47f, 1.0f);
const ColorF kSelectibleColour(0.0f, 0.5f, 0.0f, 1.0f);
// The face parts facing one way and (with "1") the other.
struct FacePartPair {
   const char* left;
   const char* right;
};
constexpr FacePartPair kFaceParts[] = {
    {"eyebrows", "eyebrows1"}, {"eyes", "eyes1"}, {"nose", "nose1"}, {"mouth", "mouth1"}};

Point3F cameraPosition()
{
   return gClientSceneGraph ? gClientSceneGraph->getCameraPosition() : Point3F(0, 0, 0);
}

Point3F normalOr(Point3F v, const Point3F& fallback)
{
   // Written as a negated comparison so that a NaN length, which compares false, takes the
   // fallback as well as a vector close to zero.
   if (!(v.lenSquared() > 1e-12f))
      return fallback;
   v.normalize();
   return v;
}

ColorI toBytes(const ColorF& c)
{
   // The added 0.5 is for rounding to the nearest step: 0.5 gives 127.5 + 0.5 = 128. The limits
   // keep overbright or negative channels within a byte.
   const auto byte = [](float v) { return std::uint8_t(ScriptNumbers::numberToInt(v * 255.0f + 0.5f, 0, 255)); };
   return ColorI(byte(c.red), byte(c.green), byte(c.blue), byte(c.alpha));
}

// Installed on the hair pivot node, this switches the face meshes and then turns the node about
// its z axis by plus or minus pivotAngle degrees. The user pointer is the raw Player given at
// registration, so that player has to exist for as long as the callback can run. A side of 0,
// meaning no view was found, shows the right profile and leaves the node unturned.
void faceProfileCallback(TSShapeInstance&, std::int32_t, MatrixF& transform, void* user)
{
   auto* player = static_cast<Player*>(user);
   const float side = player->computeFaceSide();
   player->applyFaceProfile(side < 0.0f);
   const PlayerData* data = player->getPlayerData();
   if (data && side != 0.0f)
      transform = transform * MatrixF::fromAxisAngle(Point3F(0, 0, 1), mDegToRad(side * data->pivotAngle));
}

} // namespace

//------------------------------------------------------------------------------ data block

void Player::loadMarkerTextures()
{
   // Only where there is drawing (a dedicated server has no texture manager).
   if (TextureManager::isActive())
      for (std::size_t i = 0; i < mMarkerTextures.size(); ++i) {
         // Dropping the old reference first keeps a failed load from leaving an earlier call's
         // texture in place.
         mMarkerTextures[i] = TextureRef();
         if (!mMarkerTextures[i].initByName(kMarkerTexturePaths[i], MeshTexture, false))
            Con::printError("Missing player marker texture: %s", kMarkerTexturePaths[i]);
      }
   // The hit-counter pulse measures its phase from this moment. It is set even where no textures
   // are loaded.
   mDataBlockTime = Platform::getGameTimeMs();
}

void Player::setupFaceProfile()
{
   // Cleared before the early return, so a character without a shape or data keeps no indices from
   // a previous shape.
   mHairPivotNode = -1;
   mLeftFaceMeshes.clear();
   mRightFaceMeshes.clear();
   TSShapeInstance* instance = getTSShapeInstance();
   if (!instance || !mPlayerData)
      return;
   mHairPivotNode = findShapeNode(mPlayerData->hairPivot);
   if (mHairPivotNode >= 0) {
      // The callback bit is added to the handling flags already set on the node; assigning it
      // alone would lose them.
      instance->setNodeHandling(mHairPivotNode,
                                instance->getNodeHandling(mHairPivotNode) | TSShapeInstance::NodeCallback);
      instance->setNodeCallback(&faceProfileCallback, this);
   }
   // Turns a mesh name into its index by comparing pointers. A name the shape lacks gives -1,
   // which is still stored and counted toward kMaxFaceMeshes, and applyFaceProfile skips it.
   const auto meshIndex = [&](const char* name) {
      const TSShapeInstance::MeshObjectInstance* mesh = instance->findMeshObject(name);
      for (std::int32_t i = 0; mesh && i < instance->getMeshObjectCount(); ++i)
         if (instance->getMeshObject(i) == mesh)
            return i;
      return -1;
   };
   for (const char* name : mPlayerData->rightFacePart)
      if (name && *name && mRightFaceMeshes.size() < std::size_t(kMaxFaceMeshes))
         mRightFaceMeshes.push_back(meshIndex(name));
   for (const char* name : mPlayerData->leftFacePart)
      if (name && *name && mLeftFaceMeshes.size() < std::size_t(kMaxFaceMeshes))
         mLeftFaceMeshes.push_back(meshIndex(name));
}

//------------------------------------------------------------------------------ face profile

float Player::computeFaceSide() const
{
   const SceneObject* view = nullptr;
   // The first view found wins: the server connection before the local client connection, and
   // within each the camera object before the control object.
   for (GameConnection* connection : {GameConnection::getConnectionToServer(), GameConnection::getLocalClientConnection()}) {
      if (!connection || view)
         continue;
      view = dynamic_cast<const SceneObject*>(connection->getCameraObject());
      if (!view)
         view = dynamic_cast<const SceneObject*>(connection->getControlObject());
   }
   if (!view)
      return 0.0f;
   const MatrixF& transform = getRenderTransform();
   const Point3F rel = view->getWorldPosition() - transform.getPosition();
   const float dx = mDot(rel, transform.getRightVector());
   const float dy = mDot(rel, transform.getForwardVector());
   // The sign depends on the quadrant the viewer stands in. Ahead and to the right (dx 1, dy 1)
   // gives -1, and ahead to the left gives 1. Behind the character the two are swapped, so behind
   // and to the right gives 1.
   const float g = dx >= 0.0f ? -1.0f : 1.0f;
   return dy >= 0.0f ? g : -g;
}

void Player::applyFaceProfile(bool leftProfile)
{
   TSShapeInstance* instance = getTSShapeInstance();
   if (!instance)
      return;
   // The eyebrow name alone decides the method: without it the data block's two mesh lists are
   // toggled, with it the character's named part variants are used.
   if (!mEyebrowsName || !*mEyebrowsName) {
      const auto show = [&](const std::vector<std::int32_t>& meshes, bool shown) {
         for (std::int32_t index : meshes)
            if (TSShapeInstance::MeshObjectInstance* mesh = index >= 0 ? instance->getMeshObject(index) : nullptr)
               mesh->shown = shown;
      };
      show(mLeftFaceMeshes, leftProfile);
      show(mRightFaceMeshes, !leftProfile);
      return;
   }
   const StringTableEntry names[] = {mEyebrowsName, mEyesName, mNoseName, mMouthName};
   for (std::size_t i = 0; i < std::size(kFaceParts); ++i) {
      const char* stored = names[i] ? names[i] : "";
      // The variant is what follows the first underscore, or the whole name if there is none. A
      // stored eyes_02 is tried as variant 02 of the shown part, and if that fails as eyes_02.
      const char* underscore = std::strchr(stored, '_');
      const char* variant = underscore ? underscore + 1 : stored;
      const char* shownPart = leftProfile ? kFaceParts[i].left : kFaceParts[i].right;
      mCrap.hidePart(leftProfile ? kFaceParts[i].right : kFaceParts[i].left);
      if (!mCrap.selectVariant(shownPart, variant))
         mCrap.selectVariant(shownPart, stored);
   }
}

//------------------------------------------------------------------------------ highlight

void Player::collectOutlineRecords()
{
   // Emptied before the early returns, so a player that no longer has a shape keeps no pointers to
   // its old shaders.
   mOutlineRecords.clear();
   if (!isGhost())
      return;
   TSShapeInstance* instance = getTSShapeInstance();
   if (!instance)
      return;
   Shader* shaders[kMaxOutlineRecords] = {};
   const std::int32_t count = instance->getMaterialShaders(shaders, kMaxOutlineRecords, hashPath("ToonShader"));
   const ToonParam::Keys& keys = ToonParam::keys();
   for (std::int32_t i = 0; i < count; ++i) {
      OutlineRecord record;
      record.shader = shaders[i];
      ShaderParamValue value;
      value.type = ShaderParamValue::kColor4;
      // The shader's own colour and width are recorded so that switching the highlight off can
      // restore them. A parameter the shader does not answer for keeps the record's default.
      if (shaders[i]->queryParameter(value, keys.lineColor))
         record.lineColor = ColorF(value.color[0], value.color[1], value.color[2], value.color[3]);
      value.type = ShaderParamValue::kFloat;
      if (shaders[i]->queryParameter(value, keys.lineWidth))
         record.lineWidth = value.f;
      mOutlineRecords.push_back(record);
   }
   // A highlight that is already on must be put on the new shaders here, because showHighlight
   // sees no change and would not do it. It has to come after the loop, or the highlight would be
   // recorded as the shaders' own lines.
   if (const Player* server = getServerPlayer(); server && server->mHighlightOn)
      applyOutline(true, server->mHighlightColor, server->mHighlightWidth);
}

void Player::applyOutline(bool forced, const ColorF& colour, float width)
{
   static const std::uint32_t kForceLines = hashPath("forceLines");
   const ToonParam::Keys& keys = ToonParam::keys();
   for (const OutlineRecord& record : mOutlineRecords) {
      ShaderParamValue value;
      value.type = ShaderParamValue::kBool;
      value.b = forced;
      record.shader->setParameter(kForceLines, value);
      // When not forced, the recorded values are written back and the colour and width arguments
      // are ignored, which is why clearHighlight can pass blanks.
      const ColorF& c = forced ? colour : record.lineColor;
      value.type = ShaderParamValue::kColor4;
      value.color[0] = c.red;
      value.color[1] = c.green;
      value.color[2] = c.blue;
      value.color[3] = c.alpha;
      record.shader->setParameter(keys.lineColor, value);
      value.type = ShaderParamValue::kFloat;
      value.f = forced ? width : record.lineWidth;
      record.shader->setParameter(keys.lineWidth, value);
   }
}

void Player::setHighlight(const ColorF& colour, float width)
{
   Player* server = findServerPlayer();
   if (!server)
      return;
   // The state is stored on the server player even when it has no client player yet;
   // collectOutlineRecords picks it up from there later.
   server->mHighlightColor = colour;
   server->mHighlightWidth = width;
   server->mHighlightOn = true;
   if (Player* client = server->findClientPlayer())
      client->applyOutline(true, colour, width);
}

void Player::clearHighlight()
{
   Player* server = findServerPlayer();
   if (!server)
      return;
   server->mHighlightOn = false;
   if (Player* client = server->findClientPlayer())
      client->applyOutline(false, ColorF(), 0.0f);
}

// Sets the highlight only when it changes (the markers decide it every frame).
void Player::showHighlight(bool on, const ColorF& colour, float width)
{
   const Player* server = findServerPlayer();
   if (!server)
      return;
   if (!on) {
      if (server->mHighlightOn)
         clearHighlight();
      return;
   }
   // Colour and width are compared exactly, so repeating the same request writes no shader
   // parameters.
   if (!server->mHighlightOn || server->mHighlightWidth != width || !(server->mHighlightColor == colour))
      setHighlight(colour, width);
}

//------------------------------------------------------------------------------ drawing

void Player::renderShape(const SceneRenderImage& image)
{
   Parent::renderShape(image);
   // The translucent pass stops here. Otherwise the markers would be drawn twice and the later
   // steps repeated.
   if (!isGhost() || image.isTranslucent)
      return;
   renderMarkers();
   renderBillboards();
   renderDebugLines();
   updateScreenPosition();
}

std::uint32_t Player::deathFadeElapsed(std::uint32_t now)
{
   // Markers and billboards share one clock, started by whichever asks first. The unsigned
   // subtraction below stays right when the millisecond counter wraps around.
   if (!mFading) {
      mFading = true;
      mFadeStartTime = now;
   }
   return now - mFadeStartTime;
}

std::vector<Player::MarkerQuad> Player::buildMarkerQuads(std::uint32_t now)
{
   std::vector<MarkerQuad> quads;
   // Taken before the stored time is replaced, and replaced before any return, so a character that
   // had no markers for a while does not turn its rings by one large jump.
   const float frameSeconds = float(now - mLastRenderTime) / 1000.0f;
   mLastRenderTime = now;
   // A character on team 0 has no markers: selection and highlight are dropped and the empty list
   // is returned.
   if (mCombatTeam == 0) {
      mSelected = false;
      mSelectedFriendly = true;
      showHighlight(false, ColorF(), 0.0f);
      return quads;
   }
   const Player* server = getServerPlayer();
   const std::int32_t hitPoints = server ? server->getHitPoints() : getHitPoints();
   float alpha = 1.0f;
   // A fallen character that is still selected keeps its markers at full strength; the fade
   // applies once it is not. At 1500 ms of 3000 alpha is 0.5, and from 2999 ms on nothing is
   // built.
   if (hitPoints < 1 && !mSelected) {
      showHighlight(false, ColorF(), 0.0f);
      const std::uint32_t elapsed = deathFadeElapsed(now);
      if (elapsed >= kRingFadeMs - 1)
         return quads;
      alpha = 1.0f - float(elapsed) / float(kRingFadeMs);
   }

   ColorF counterColour = mHitCounter == 1 ? kFriendlyColour : mHitCounter == 2 ? kWarningColour : kHostileColour;
   counterColour.alpha = alpha;
   if (mHitCounter > 2) {
      // A triangle wave: the strength climbs from 0 to 1 over the first second and falls back over
      // the next. At 500 ms and at 1500 ms d is 500, which gives half of alpha.
      std::uint32_t d = (now - mDataBlockTime) % kPulsePeriodMs;
      if (d > kPulsePeriodMs / 2)
         d = kPulsePeriodMs - d;
      counterColour.alpha = alpha * float(d) / 1000.0f;
   }

   // The ground under the root node, facing along the camera's horizontal view.
   const std::int32_t root = findShapeNode("root_JNT");
   Point3F centre = root >= 0 ? getNodeWorldTransform(root).getPosition() : getRenderTransform().getPosition();
   Point3F normal(0, 0, 1);
   Physics::PhysicsRayHit hit;
   // The ray runs from 1 above the root to 5 below it. Without a hit the markers stay at the
   // root's height and lie level.
   if (castEffectRay(hit, centre + Point3F(0, 0, 1), centre - Point3F(0, 0, 5), 0xFF)) {
      centre = hit.position;
      normal = normalOr(hit.normal, Point3F(0, 0, 1));
   }
   centre += normal * kGroundLift;
   const Point3F toCharacter = centre - cameraPosition();
   Point3F forward = normalOr(Point3F(toCharacter.x, toCharacter.y, 0), Point3F(0, 1, 0));
   // Removing the part along the normal tilts the forward axis into the ground's plane, so the
   // squares follow a slope. Looking straight down leaves no horizontal direction, and the y axis
   // stands in.
   forward = normalOr(forward - normal * mDot(forward, normal), Point3F(0, 1, 0));
   Point3F right = mCross(forward, normal);
   const float size = mPlayerData && mPlayerData->healthMeterScale != 1.0f ? mPlayerData->healthMeterScale : 1.0f;
   right *= size;
   forward *= size;

   // The two rings turn in opposite directions. Losing the selection sets both back to 0, so the
   // next one starts from the same position.
   if (mSelected) {
      mSelectAngle += kSelectTurnRate * frameSeconds;
      mCounterSelectAngle += kCounterTurnRate * frameSeconds;
   }
   else {
      mSelectAngle = 0.0f;
      mCounterSelectAngle = 0.0f;
   }

   // A square turned by angle about the normal; x0..x1 across it, u0..u1 the texture's part.
   const auto quad = [&](const TextureRef& texture, float angle, float x0, float x1, float u0, float u1,
                         const ColorF& colour) {
      if (!texture)
         return;
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      const Point3F r = right * c + forward * s;
      const Point3F f = forward * c - right * s;
      MarkerQuad q;
      // The quad keeps a pointer to the texture reference, so callers must pass a member rather
      // than a temporary, and the list is to be used before the textures are reloaded.
      q.texture = &texture;
      // The corners go round the square from the -f edge to the +f edge; renderMarkers lists its
      // texture coordinates in the same order.
      q.corners = {centre + r * x0 - f, centre + r * x1 - f, centre + r * x1 + f, centre + r * x0 + f};
      q.u0 = u0;
      q.u1 = u1;
      q.colour = colour;
      quads.push_back(q);
   };
   if (mSelected) {
      ColorF colour = mSelectedFriendly ? kFriendlyColour : kHostileColour;
      colour.alpha = alpha;
      quad(mMarkerTextures[SelectRingCounter], mCounterSelectAngle, -1, 1, 0, 1, colour);
      // Teams other than 1 and 2 get just the turning counter ring when selected.
      if (mCombatTeam == 1 || mCombatTeam == 2)
         quad(mCombatTeam == 2 ? mMarkerTextures[SelectRing] : mMarkerTextures[RingSelect], mSelectAngle, -1, 1, 0, 1,
              colour);
      showHighlight(true, ColorF(colour.red, colour.green, colour.blue, 1.0f), kHighlightWidth);
   }
   else
      showHighlight(server && server->mHighlightRequested, kSelectibleColour, kHighlightWidth);

   // List order is paint order: the bar first, the coloured band over its middle, and the top
   // piece over both.
   if (mCombatTeam == 1) {
      const ColorF plain(1, 1, 1, alpha);
      quad(mMarkerTextures[RingBar], 0, -1, 1, 0, 1, plain);
      if (mHitCounter != 0)
         quad(mMarkerTextures[RingBar], 0, -kBandHalfWidth, kBandHalfWidth, kBandU0, kBandU1, counterColour);
      quad(mMarkerTextures[RingTop], 0, -1, 1, 0, 1, plain);
   }
   return quads;
}

void Player::renderMarkers()
{
   const std::vector<MarkerQuad> quads = buildMarkerQuads(Platform::getGameTimeMs());
   if (quads.empty())
      return;
   gfxPushState();
   gfxSetBlendMode(1);
   // The quads share one plane, so they do not write depth; otherwise the earlier ones could hide
   // parts of those drawn over them.
   gfxSetDepthWrite(0);
   gfxSetCullMode(0);
   gfxSetTextureMode(4);
   for (const MarkerQuad& q : quads) {
      const float uv[4][2] = {{q.u0, 1}, {q.u1, 1}, {q.u1, 0}, {q.u0, 0}};
      gfxSetTexture(q.texture->getHandle(), 0);
      gfxBegin(kGfxQuads, kGfxFormatPCT, 4);
      for (int i = 0; i < 4; ++i) {
         const Point3F& p = q.corners[std::size_t(i)];
         gfxVertex3f(p.x, p.y, p.z);
         gfxColor4f(q.colour.red, q.colour.green, q.colour.blue, q.colour.alpha);
         gfxTexCoord2f(uv[i][0], uv[i][1]);
      }
      gfxEnd();
   }
   gfxPopState();
}

std::vector<ShapeBaseDrawing::Billboard> Player::buildBillboards(std::uint32_t now)
{
   std::vector<ShapeBaseDrawing::Billboard> out;
   if (!mPlayerData)
      return out;
   const Player* server = getServerPlayer();
   const std::int32_t hitPoints = server ? server->getHitPoints() : getHitPoints();
   float alpha = 1.0f;
   // Billboards fade more slowly than the rings: 2500 ms of 10000 leaves alpha at 0.75. After the
   // end they are still built, with alpha 0.
   if (hitPoints < 1) {
      const std::uint32_t elapsed = deathFadeElapsed(now);
      alpha = elapsed >= kBillboardFadeMs ? 0.0f : 1.0f - float(elapsed) / float(kBillboardFadeMs);
   }
   const Point3F scale = getScale();
   const Point3F viewer = cameraPosition();
   for (int i = 0; i < PlayerData::kBillboards; ++i) {
      const char* nodeName = mPlayerData->billboardNodeName[i];
      const TextureRef& texture = mPlayerData->billboardTextures[i];
      if (!nodeName || !*nodeName || !texture)
         continue;
      const std::int32_t node = findShapeNode(nodeName);
      const MatrixF frame = node >= 0 ? getNodeWorldTransform(node) : getRenderTransform();
      Point3F offset = mPlayerData->billboardNodeOffset[i];
      // The offset is scaled in the node's own axes, before the node's frame places it in the
      // world.
      offset.convolve(scale);
      Point3F centre = frame.transformPoint(offset);

      const Point3F toViewer = normalOr(viewer - centre, Point3F(0, -1, 0));
      Point3F right;
      Point3F up;
      // Three ways to orient the square: fixed to the character with an extra turn about z in
      // degrees, upright and turning about z toward the viewer, or facing the viewer fully.
      if (mPlayerData->billboardClampAll[i]) {
         const MatrixF turned = getRenderTransform() *
                                MatrixF::fromAxisAngle(Point3F(0, 0, 1), mDegToRad(mPlayerData->billboardZRotation[i]));
         right = normalOr(turned.getRightVector(), Point3F(1, 0, 0));
         up = normalOr(turned.getUpVector(), Point3F(0, 0, 1));
      }
      else if (mPlayerData->billboardClampZ[i]) {
         const Point3F flat = normalOr(Point3F(toViewer.x, toViewer.y, 0), Point3F(0, -1, 0));
         // For a viewer toward (0, -1, 0) this gives (1, 0, 0), so the square's right is also the
         // viewer's right.
         right = mCross(Point3F(0, 0, 1), flat);
         up = Point3F(0, 0, 1);
      }
      else {
         // A viewer straight above or below makes the cross product vanish, and the x axis is used
         // instead.
         right = normalOr(mCross(Point3F(0, 0, 1), toViewer), Point3F(1, 0, 0));
         up = mCross(toViewer, right);
      }
      Point3F towardCamera = toViewer * mPlayerData->billboardOffsetToCamera[i];
      towardCamera.convolve(scale);
      // The shift is added after the axes were worked out, so moving the square toward the camera
      // does not change the way it faces.
      centre += towardCamera;
      // The axes are half extents: a billboardScaleX of 1 on an unscaled character makes a square
      // 2 units wide.
      right *= mPlayerData->billboardScaleX[i] * scale.x;
      up *= mPlayerData->billboardScaleZ[i] * scale.z;

      ShapeBaseDrawing::Billboard billboard;
      billboard.corners = {centre - right - up, centre + right - up, centre + right + up, centre - right + up};
      ColorF colour(0, 0, 0, alpha);
      if (mPlayerData->billboardOverrideColor[i]) {
         const ColorI& c = mPlayerData->billboardColor[i];
         colour = ColorF(c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f, c.alpha / 255.0f * alpha);
      }
      billboard.colour = toBytes(colour);
      billboard.texture = texture.getHandle();
      out.push_back(billboard);
   }
   return out;
}

void Player::renderBillboards()
{
   for (const ShapeBaseDrawing::Billboard& billboard : buildBillboards(Platform::getGameTimeMs()))
      ShapeBaseDrawing::current().drawBillboard(billboard);
}

void Player::updateScreenPosition()
{
   Player* server = getServerPlayer();
   // Just the controlled player needs its place on screen, because updateInputMove uses it to hold
   // the stick back at the edges.
   if (!server || server != getControlPlayer())
      return;
   auto* view = dynamic_cast<GuiTSCtrl*>(Sim::findObjectByName(StringTable::insert("PlayGui")));
   Point3F screen;
   // If the point cannot be projected, the last known position stays in force.
   if (!view || !view->projectPoint(getRenderTransform().getPosition(), &screen))
      return;
   server->mScreenPosition = Point2F(screen.x, screen.y);
   server->mScreenPositionKnown = true;
}

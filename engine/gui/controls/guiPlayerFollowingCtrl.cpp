/*
 * Places a control over a followed character and draws it there. Scripts choose the object through
 * setControlObject, which consults the installed GuiFollowSubject. onPreRender then reads the
 * character's position through that same reader, projects it and moves the control. onRender draws
 * only after such a placement and uses it up, so the pre-render pass has to come first in each
 * frame.
 */
#include "gui/controls/guiPlayerFollowingCtrl.h"

#include "console/console.h"
#include "console/consoleRegistration.h"
#include "console/consoleTypes.h"
#include "console/mathTypes.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/font/gSurface.h"
#include "gui/controls/guiFollowSubject.h"
#include "gui/core/guiCanvas.h"
#include "platformSDL/platform.h"

IMPLEMENT_CONOBJECT(GuiPlayerFollowingCtrl);

namespace {
// Shared by every following control; null until install() is called, and then nothing can be
// followed.
const GuiFollowSubject* gSubject = nullptr;
constexpr std::int32_t kDepthLessEqual = 4;
} // namespace

const GuiFollowSubject* GuiFollowSubject::get()
{
   return gSubject;
}

void GuiFollowSubject::install(const GuiFollowSubject* subject)
{
   gSubject = subject;
}

void GuiPlayerFollowingCtrl::initPersistFields()
{
   // The registry wants a class's fields after its parent's.
   Parent::initPersistFields();
   addGroup("Following");
   addField("TSControl", TypeString, FieldOf(GuiPlayerFollowingCtrl, mTSControlName));
   addField("offset", TypePoint2F, FieldOf(GuiPlayerFollowingCtrl, mOffset));
   addField("depthTest", TypeBool, FieldOf(GuiPlayerFollowingCtrl, mDepthTest));
   addField("depthBias", TypeF32, FieldOf(GuiPlayerFollowingCtrl, mDepthBias));
   addField("useTopOfBoundingBox", TypeBool, FieldOf(GuiPlayerFollowingCtrl, mUseTopOfBoundingBox));
   addField("heightCap", TypeF32, FieldOf(GuiPlayerFollowingCtrl, mHeightCap));
   addField("minPositionTestY", TypeF32, FieldOf(GuiPlayerFollowingCtrl, mMinPositionTestY));
   addField("maxPositionTestY", TypeF32, FieldOf(GuiPlayerFollowingCtrl, mMaxPositionTestY));
   addField("adjustedScreenY", TypeF32, FieldOf(GuiPlayerFollowingCtrl, mAdjustedScreenY));
   endGroup("Following");
}

void GuiPlayerFollowingCtrl::setControlObject(SimObject* object)
{
   const GuiFollowSubject* subject = GuiFollowSubject::get();
   // With no reader installed even a valid player is refused, so install() has to come before this
   // call. A refused object also ends the current following.
   mPlayer = (object && subject && subject->isPlayer(object)) ? object : nullptr;
}

void GuiPlayerFollowingCtrl::onPreRender()
{
   mLastPreRenderMs = Platform::getGameTimeMs();
   const GuiFollowSubject* subject = GuiFollowSubject::get();
   if (!subject || !mPlayer)
      return;
   // Positions are read from this client object, not from mPlayer itself.
   SimObject* client = subject->getClientObject(mPlayer);
   if (!client)
      return;
   MatrixF m = subject->getRenderTransform(client);
   MatrixF node;
   // The joint matrix is applied on top of the object's transform; without the joint, the object's
   // own origin is used.
   if (subject->getNodeTransform(client, "root_JNT", &node))
      m.mul(node);
   const Point3F t = m.getColumn(3);
   // Only x and y come from the joint. The height comes from the render position, so vertical
   // movement of the joint does not move the control.
   Point3F w(t.x, t.y, subject->getRenderPosition(client).z);
   if (mUseTopOfBoundingBox) {
      const Box3F box = subject->getObjBox(client);
      float h = box.maxExtents.z - box.minExtents.z;
      // A negative cap, the default, means no limit. A box 2.3 high with a cap of 2.0 raises the
      // point by 2.0.
      if (mHeightCap >= 0.0f && mHeightCap < h)
         h = mHeightCap;
      w.z += h;
   }
   // Looked up on first need and then kept. A missing name or an object of another class leaves
   // the pointer null, so the search is repeated next frame.
   if (!mTSControl && *mTSControlName)
      mTSControl = dynamic_cast<GuiTSCtrl*>(Sim::findObjectByName(mTSControlName));
   if (!mTSControl)
      return;
   Point3F s(0.0f, 0.0f, 0.0f);
   // A failed projection does not end the placement: it continues from a zero point, and the depth
   // is then mDepthBias alone.
   if (!mTSControl->projectPoint(w, &s))
      s = Point3F(0.0f, 0.0f, 0.0f);
   Point2F g;
   screenToGlobalPoint(g, Point2F(s.x, s.y));
   g += mOffset;
   const GuiControl* parent = getParentControl();
   const Point2F parentAt = parent ? parent->computeGlobalPosition() : Point2F(0.0f, 0.0f);
   // Centres the control on the point and converts to the parent's coordinates: a point at 400, a
   // width of 100 and a parent at 50 give 300.
   const float x = g.x - (mExtent.x * 0.5f + parentAt.x);
   float y = g.y - (mExtent.y * 0.5f + parentAt.y);
   // The test applies to the top edge in the parent's coordinates. With the default limits 0 and
   // 10000, a y of -12 is replaced by 300.
   if (y < mMinPositionTestY || y > mMaxPositionTestY)
      y = mAdjustedScreenY;
   moveTo(Point2F(x, y));
   mPositioned = true;
   mScreenDepth = mDepthBias + s.z;
}

void GuiPlayerFollowingCtrl::onRender(const Point2F& offset, const RectF& updateRect)
{
   if (!mPositioned)
      return;
   std::int32_t previousWrite = 0, previousFunc = 0;
   if (mDepthTest) {
      // The previous states are kept so that they can be put back after drawing; depth writing is
      // off, so the control is tested against the scene without altering its depth.
      previousWrite = gfxSetDepthWrite(0);
      previousFunc = gfxSetDepthFunc(kDepthLessEqual);
      GSurface::set2DDepth(mScreenDepth);
   }
   Parent::onRender(offset, updateRect);
   if (mDepthTest) {
      // The 2D depth is shared drawing state, so it has to return to 0 before other controls draw.
      GSurface::set2DDepth(0.0f);
      gfxSetDepthFunc(previousFunc);
      gfxSetDepthWrite(previousWrite);
   }
   // Uses up the placement; without a new one from onPreRender the next call draws nothing.
   mPositioned = false;
}

ConsoleMethod(GuiPlayerFollowingCtrl, setControlObject, void, 3, 3, "")
{
   object->setControlObject(Sim::findObjectByPath(argv[2]));
}

ConsoleMethod(GuiPlayerFollowingCtrl, getControlObject, std::int32_t, 2, 2, "")
{
   SimObject* player = object->getControlObject();
   return player ? std::int32_t(player->getId()) : 0;
}

// The canvas: GUI space, layers, update regions and the frame.
#include "gui/core/guiCanvas.h"

#include "console/console.h"
#include "services/scriptNumbers.h"
#include "dgl/device/canvasPointSeam.h"
#include "dgl/font/gSurface.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxResources.h"
#include "dgl/shader/shader.h"
#include "platformSDL/loadingAdjunct.h"
#include "platformSDL/platform.h"
#include "platformSDL/platformInput.h"
#include "platformSDL/video.h"

#include <algorithm>
#include <cstring>

IMPLEMENT_CONOBJECT(GuiCanvas);

GuiCanvas* gCanvas = nullptr;

namespace {

const RectF kCanvasBounds(Point2F(0.0f, 0.0f), Point2F(GuiCanvas::kGuiWidth, GuiCanvas::kGuiHeight));

// Wraps globalToScreenPoint in the by-value form that setCanvasPointMapping takes.
Point2F canvasToWindow(const Point2F& point)
{
   Point2F out;
   globalToScreenPoint(out, point);
   return out;
}


// A control without a name matches nothing; the null test must come first because strcmp needs a
// string.
bool isNamed(const GuiControl* control, const char* name)
{
   return control->getName() && std::strcmp(control->getName(), name) == 0;
}

// The smallest rectangle around both: 10 x 10 at (0, 0) and 10 x 10 at (20, 5) give 30 x 15 at (0,
// 0). An empty rectangle still counts with its position, so callers must handle "nothing yet"
// themselves.
RectF unionOf(const RectF& a, const RectF& b)
{
   const float x = std::min(a.point.x, b.point.x);
   const float y = std::min(a.point.y, b.point.y);
   const float r = std::max(a.point.x + a.extent.x, b.point.x + b.extent.x);
   const float bt = std::max(a.point.y + a.extent.y, b.point.y + b.extent.y);
   return RectF(Point2F(x, y), Point2F(r - x, bt - y));
}

} // namespace

//------------------------------------------------------------------------------ GUI space

std::pair<std::int32_t, std::int32_t> guiWindowSize()
{
   // A windowed mode records the nearest listed entry, which need not be the window's size
   // (a display that lists only its own size): the GUI is laid out in the real drawable.
   const auto [w, h] = Platform::getWindowSize();
   if (w > 0 && h > 0)
      return {w, h};
   const Resolution mode = Video::getResolution();
   return {mode.w, mode.h};
}

// Fits the largest centred rectangle of the given aspect into the safe part of the window. A 1920
// x 1080 window with safe frame 1 and aspect 4:3 gives 1440 x 1080 at (240, 0); 1280 x 1024 with
// 16:9 gives 1280 x 720 at (0, 152). The window height must not be 0, as it is divided by.
RectF computeGuiViewport(float windowW, float windowH, float safeFrame, float aspect)
{
   float w = windowW * safeFrame;
   float h = windowH * safeFrame;
   const float r = w / h;
   if (aspect > r)
      h = w / aspect;
   else if (aspect < r)
      w = aspect * h;
   return RectF(Point2F((windowW - w) * 0.5f, (windowH - h) * 0.5f), Point2F(w, h));
}

void computeGuiViewport(RectF& out)
{
   const auto [w, h] = guiWindowSize();
   out = computeGuiViewport(float(w), float(h), Video::getSafeFrame(), Video::getAspectRatio());
}

void screenToGlobalPoint(Point2F& out, const Point2F& screen)
{
   RectF v;
   computeGuiViewport(v);
   // Takes the point as a fraction of the viewport and scales it to the canvas. With a viewport at
   // x 240 and 1440 wide, window x 960 is (960 - 240) / 1440 = 0.5, the middle. Points in the bars
   // beside the viewport land outside the canvas bounds.
   out.x = ((screen.x - v.point.x) / v.extent.x) * kCanvasBounds.extent.x + kCanvasBounds.point.x;
   out.y = ((screen.y - v.point.y) / v.extent.y) * kCanvasBounds.extent.y + kCanvasBounds.point.y;
}

void globalToScreenPoint(Point2F& out, const Point2F& global)
{
   RectF v;
   computeGuiViewport(v);
   // The inverse of screenToGlobalPoint; both must use the same viewport or mouse and drawing
   // drift apart.
   out.x = ((global.x - kCanvasBounds.point.x) / kCanvasBounds.extent.x) * v.extent.x + v.point.x;
   out.y = ((global.y - kCanvasBounds.point.y) / kCanvasBounds.extent.y) * v.extent.y + v.point.y;
}

//------------------------------------------------------------------------------ life

GuiCanvas::GuiCanvas()
{
   mPosition = kCanvasBounds.point;
   mExtent = kCanvasBounds.extent;
   // No parent wakes the canvas: controls added to it wake at once.
   mAwake = true;
   mHoverStartTime = Platform::getRealTimeMs();
   resetUpdateRegions();
   mCurUpdateRect = RectF();
   setCanvasPointMapping(&canvasToWindow);
}

GuiCanvas::~GuiCanvas()
{
   // The point mapping is shared by the whole program, so only the canvas that gCanvas names
   // removes it. Destroying another canvas leaves it in place.
   if (gCanvas == this) {
      gCanvas = nullptr;
      setCanvasPointMapping(nullptr);
   }
   mFocusControl = nullptr;
   mMouseControl = nullptr;
   mMouseCapturedControl = nullptr;
   mAccelerators.clear();
}

//------------------------------------------------------------------------------ update regions

void GuiCanvas::addUpdateRegion(float x, float y, float w, float h)
{
   const RectF rect(Point2F(x, y), Point2F(w, h));
   // A width of 0 marks "no region yet": the first region replaces it, since a union with the
   // empty rectangle would stretch the result to that rectangle's position.
   mCurUpdateRect = mCurUpdateRect.extent.x == 0.0f ? rect : unionOf(mCurUpdateRect, rect);
}

void GuiCanvas::resetUpdateRegions()
{
   // Filling all three rectangles keeps the union at the full canvas for the next three calls of
   // buildUpdateUnion, because each call drops only the oldest.
   mOldUpdateRects[0] = mOldUpdateRects[1] = mCurUpdateRect = kCanvasBounds;
}

// Joins the current region with those of the two frames before it, then moves each back by one and
// empties the current one for the next frame.
void GuiCanvas::buildUpdateUnion(RectF& out)
{
   out = unionOf(unionOf(mOldUpdateRects[0], mOldUpdateRects[1]), mCurUpdateRect);
   mOldUpdateRects[0] = mOldUpdateRects[1];
   mOldUpdateRects[1] = mCurUpdateRect;
   mCurUpdateRect = RectF();
}

void GuiCanvas::fitChildrenToCanvas()
{
   const auto [w, h] = guiWindowSize();
   // A window without a size leaves the layout as it is.
   if (w == 0 || h == 0)
      return;
   mPosition = kCanvasBounds.point;
   mExtent = kCanvasBounds.extent;
   for (std::size_t i = 0; i < mObjects.size(); ++i) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      // renderFrame comes through here each time, so bounds are set only where they differ, and a
      // settled layout costs just the comparison.
      if (child->getPosition() != kCanvasBounds.point || child->getExtent() != kCanvasBounds.extent) {
         child->setBounds(kCanvasBounds.point, kCanvasBounds.extent);
         resetUpdateRegions();
      }
   }
}

//------------------------------------------------------------------------------ layers

GuiControl* GuiCanvas::getContentControl() const
{
   return mObjects.empty() ? nullptr : static_cast<GuiControl*>(mObjects.front());
}

GuiControl* GuiCanvas::topMostChild() const
{
   return mObjects.empty() ? nullptr : static_cast<GuiControl*>(mObjects.back());
}

// Walks from the top child down. Without wholeStack only the top child registers its keys; with
// it, the walk goes on until a modal child has registered or the bottom is reached, so controls
// below a modal one get no accelerators.
void GuiCanvas::rebuildAccelerators(bool wholeStack)
{
   mAccelerators.clear();
   for (std::size_t i = mObjects.size(); i-- > 0;) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      child->registerAccelerators();
      if (!wholeStack || (child->getControlProfile() && child->getControlProfile()->mModal) || i == 0)
         break;
   }
}

void GuiCanvas::setContentControl(GuiControl* control)
{
   if (!control)
      return;
   SimGroup* guiGroup = Sim::getGuiGroup();
   // Runs backwards because removeObject takes entries out of the list being walked. Only other
   // children of layer 0 leave; dialogs on other layers stay up.
   for (std::size_t i = mObjects.size(); i-- > 0;) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      if (child != control && child->getLayer() == 0) {
         removeObject(child);
         // A screen rebuilt under the shown one's name already holds that name in the GUI
         // group; parking the old one there would delete the new one, so the old one goes.
         SimObject* namesake = child->getName() ? guiGroup->findObject(child->getName()) : nullptr;
         if (namesake && namesake != child && !guiGroup->getAllowDuplicates())
            child->deleteObject();
         else
            guiGroup->addObject(child);
      }
   }
   if (GuiControl* tab = control->findFirstTabable())
      tab->takeFirstResponder();
   // Dialogs may still be on the canvas, so the new screen is added and then moved ahead of the
   // first child: getContentControl takes the front of the list as the content.
   if (getContentControl() != control) {
      addObject(control);
      if (mObjects.size() >= 2)
         reorderObject(control, mObjects.front());
   }
   setDefaultFocus(control, false);
   resetUpdateRegions();
   rebuildAccelerators(true);
   refreshMouseControl();
   fitChildrenToCanvas();
}

void GuiCanvas::pushDialogControl(GuiControl* control, std::int32_t layer)
{
   if (!control)
      return;
   // The layer must be set before the loop below, which sorts the control in by it.
   control->setLayer(layer);
   addObject(control);
   // Keeps the children in rising layer order. Pushing layer 10 onto 0, 10, 20 appends the control
   // and moves it before 20, above the older 10. The loop must stop after the move, because
   // reordering changes the list it is iterating.
   for (SimObject* object : mObjects) {
      auto* child = static_cast<GuiControl*>(object);
      if (child->getLayer() > layer) {
         reorderObject(control, child);
         break;
      }
   }
   control->onDialogPush();
   if (GuiControl* tab = control->findFirstTabable())
      tab->takeFirstResponder();
   setDefaultFocus(control, false);
   resetUpdateRegions();
   rebuildAccelerators(false);
   refreshMouseControl();
}

// Null pops the top child; a control that is not on the canvas is ignored. The popped control goes
// to the GUI group instead of being deleted, so it can be pushed again.
void GuiCanvas::popDialogControl(GuiControl* control)
{
   if (mObjects.empty())
      return;
   if (control && !isMember(control))
      return;
   if (!control)
      control = topMostChild();
   control->onDialogPop();
   removeObject(control);
   Sim::getGuiGroup()->addObject(control);
   if (GuiControl* top = topMostChild()) {
      // Focus goes back to what the uncovered child remembers: first its first responder, then its
      // focus control. The default focus is used only if that leaves the canvas with no focus
      // control.
      if (GuiControl* remembered = top->getFirstResponder())
         remembered->takeFirstResponder();
      changeFocus(top->getFocusControl(), false);
      if (!mFocusControl)
         setDefaultFocus(top, false);
   }
   resetUpdateRegions();
   rebuildAccelerators(false);
   refreshMouseControl();
}

void GuiCanvas::popDialogLayer(std::int32_t layer)
{
   for (std::size_t i = mObjects.size(); i-- > 0;) {
      auto* child = static_cast<GuiControl*>(mObjects[i]);
      // Pops only the topmost child on that layer, and returns at once because popDialogControl
      // has changed the list.
      if (child->getLayer() == layer) {
         popDialogControl(child);
         return;
      }
   }
}

//------------------------------------------------------------------------------ cursor

void GuiCanvas::setCursorEnabled(bool enabled)
{
   mCursorEnabled = enabled;
   // The hook gets the opposite of the cursor state: true when the cursor goes off.
   if (sMovementHook)
      sMovementHook(!enabled);
   // The control under the mouse is told that the mouse left and is then forgotten, so it gets no
   // second leave from here.
   if (!enabled && mMouseControl) {
      mMouseControl->onMouseLeave(mLastEvent);
      mMouseControl = nullptr;
   }
}

void GuiCanvas::setCursorPos(const Point2F& point)
{
   // The point is in window pixels. The last event is kept in GUI space, so it is converted;
   // otherwise the next getCursor call would be asked about the old place.
   mCursorPoint = point;
   Platform::warpMouse(ScriptNumbers::numberToInt32(point.x), ScriptNumbers::numberToInt32(point.y));
   screenToGlobalPoint(mLastEvent.mousePoint, point);
}

void GuiCanvas::setCursorShown(bool shown)
{
   mCursorShown = shown;
   if (sMovementHook)
      sMovementHook(!shown);
}

void GuiCanvas::setCursorColor(float r, float g, float b, float a)
{
   if (mDefaultCursor)
      mDefaultCursor->setColor(r, g, b, a);
}

void GuiCanvas::setCursorAlpha(float a)
{
   if (mDefaultCursor)
      mDefaultCursor->setAlpha(a);
}

void GuiCanvas::setCursorBlend(std::int32_t blend, std::int32_t srcFactor, std::int32_t dstFactor)
{
   if (mDefaultCursor)
      mDefaultCursor->setBlend(blend, srcFactor, dstFactor);
}

void GuiCanvas::setClearColor(float r, float g, float b, float a)
{
   const float in[4] = {r, g, b, a};
   for (int i = 0; i < 4; ++i)
      mClearColor[i] = std::clamp(in[i], 0.0f, 1.0f);
}

//------------------------------------------------------------------------------ frame

void GuiCanvas::swapBuffers()
{
   Video::swapBuffers();
}

void GuiCanvas::repaint()
{
   resetUpdateRegions();
   renderFrame(false, true);
}

void GuiCanvas::renderChild(GuiControl* child)
{
   const RectF rect(mPosition + child->getPosition(), child->getExtent());
   RectF clip = rect;
   // A child wholly outside the canvas is not drawn at all.
   if (!clip.intersect(kCanvasBounds))
      return;
   GSurface::setClipRect(clip);
   // The call returns a value that is put back afterwards, so children draw with mode 0 while the
   // caller's mode survives.
   const std::int32_t cull = gfxSetCullMode(0);
   child->onRender(rect.point, clip);
   gfxSetCullMode(cull);
}

void GuiCanvas::renderFrame(bool preRenderOnly, bool swap)
{
   if (LoadingAdjunct::isRunning())
      return;
   // The swap comes first: it shows what was drawn before this call, and the drawing below appears
   // with the next swap.
   if (swap)
      swapBuffers();
   fitChildrenToCanvas();
   preRenderTree();
   // Asked again because preRenderTree has run since the first test; nothing may be begun on the
   // device while the loading adjunct runs.
   if (LoadingAdjunct::isRunning())
      return;
   gfxBeginFrame();
   if (preRenderOnly)
      return;
   const auto [w, h] = guiWindowSize();
   if (w <= 0 || h <= 0)
      return;

   // Each drawn frame starts from the full bounds, so the cursor regions below can only enlarge
   // the union. The union decides whether anything is drawn; the drawing itself is not clipped to
   // it.
   resetUpdateRegions();
   GuiCursor* cursor = nullptr;
   bool cursorVisible = true;
   // A control that has captured the mouse chooses the cursor ahead of the one under it. The
   // default cursor steps in when neither names one.
   if (GuiControl* asked = mMouseCapturedControl ? mMouseCapturedControl.get() : mMouseControl.get())
      asked->getCursor(cursor, cursorVisible, mLastEvent);
   if (!cursor)
      cursor = mDefaultCursor;
   // Covers the place the cursor was last drawn, with a margin of 2 on each side: at (100, 100)
   // with hot spot (0, 0) and extent 32 x 32, the region is 36 x 36 at (98, 98).
   if (mCursorDrawnLastFrame && mLastCursor) {
      const Point2F p = mLastCursorPoint - mLastCursor->getHotSpot() - Point2F(2.0f, 2.0f);
      const Point2F e = mLastCursor->getExtent() + Point2F(4.0f, 4.0f);
      addUpdateRegion(p.x, p.y, e.x, e.y);
   }
   if (cursorVisible && cursor) {
      const Point2F p = mCursorPoint - cursor->getHotSpot() - Point2F(2.0f, 2.0f);
      const Point2F e = cursor->getExtent() + Point2F(4.0f, 4.0f);
      addUpdateRegion(p.x, p.y, e.x, e.y);
   }
   // Stored only now, since the region above still needed last frame's values.
   mLastCursor = cursor;
   mLastCursorPoint = mCursorPoint;
   mCursorDrawnLastFrame = cursorVisible;

   RectF update;
   buildUpdateUnion(update);
   if (update.intersect(RectF(Point2F(0.0f, 0.0f), Point2F(float(w), float(h))))) {
      gfxSetScissorEnable(0);
      gfxLoadIdentity(0);
      // The clear runs while the viewport is the whole window, so the bars around the GUI are
      // wiped too. The viewport is narrowed to the GUI area only afterwards.
      gfxSetViewport(0.0f, 0.0f, float(w), float(h));
      gfxClear(1 | 2 | 4, mClearColor[0], mClearColor[1], mClearColor[2], mClearColor[3]);

      // Top is 0 and bottom is the GUI height, so y grows downwards.
      gfxSetOrtho(0.0f, kGuiWidth, kGuiHeight, 0.0f, 0.0f, 1.0f);
      RectF viewport;
      computeGuiViewport(viewport);
      gfxSetViewport(viewport.point.x, viewport.point.y, viewport.extent.x, viewport.extent.y);
      gfxLoadIdentity(1);
      gfxLoadIdentity(2);

      GuiControl* content = getContentControl();
      if (content)
         renderChild(content);
      // Of the layer 0 children above the content only the last one found, the topmost, is drawn;
      // those between are skipped. The notice is picked out by name so that it comes after that
      // screen, with the other layers following in list order.
      GuiControl* topLayerZero = nullptr;
      GuiControl* notice = nullptr;
      for (std::size_t i = 1; i < mObjects.size(); ++i) {
         auto* child = static_cast<GuiControl*>(mObjects[i]);
         if (isNamed(child, "LWAchievementNotify"))
            notice = child;
         else if (child->getLayer() == 0)
            topLayerZero = child;
      }
      if (topLayerZero)
         renderChild(topLayerZero);
      if (notice)
         renderChild(notice);
      for (std::size_t i = 1; i < mObjects.size(); ++i) {
         auto* child = static_cast<GuiControl*>(mObjects[i]);
         if (child->getLayer() != 0)
            renderChild(child);
      }
      // Tooltip and cursor come after all the children so that nothing covers them.
      renderHoverTooltip();
      if (mCursorEnabled && mCursorShown && cursorVisible)
         renderCursor(cursor, w, h);
   }
   // Also reached when the update region was empty, because gfxBeginFrame has already run.
   Shader::setActive(nullptr, 0);
   gfxEndFrame();
}

void GuiCanvas::renderHoverTooltip()
{
   if (!mMouseControl)
      return;
   const std::uint32_t now = Platform::getRealTimeMs();
   if (mHoverControl == mMouseControl.get()) {
      const std::uint32_t hover = std::uint32_t(std::max(mMouseControl->getHoverTime(), 0));
      // A tooltip is due if it is already up, if the mouse has rested long enough, or if another
      // one was hidden a short time ago. With a hover time of 500, moving to a neighbour 200 ms
      // after a tooltip closed shows the next one without the wait. Unsigned subtraction keeps the
      // differences right when the millisecond clock wraps.
      const bool due = mTooltipShown || now - mHoverStartTime >= hover || now - mTooltipHiddenTime <= hover;
      if (due) {
         // The position is taken when the tooltip first appears, so it does not follow the mouse.
         // If renderTooltip answers false, the next due frame takes a new position.
         if (!mTooltipShown)
            mHoverPosition = mCursorPoint;
         Point2F at;
         screenToGlobalPoint(at, mHoverPosition);
         mTooltipShown = mMouseControl->renderTooltip(at.x, at.y);
      }
      return;
   }
   // Reached when the mouse is over a different control than before: the closing time is noted for
   // the short wait above, and the hover clock starts again.
   if (mTooltipShown) {
      mTooltipHiddenTime = now;
      mTooltipShown = false;
   }
   mHoverControl = mMouseControl;
   mHoverStartTime = now;
}

void GuiCanvas::renderCursor(GuiCursor* cursor, std::int32_t w, std::int32_t h)
{
   gfxSetScissorEnable(0);
   // The cursor is drawn in window pixels, not GUI units, so projection and viewport are switched
   // to the whole window.
   gfxSetOrtho(0.0f, float(w), float(h), 0.0f, 0.0f, 1.0f);
   gfxSetViewport(0.0f, 0.0f, float(w), float(h));
   // Keeps the hot spot on the window: 1920 pixels across allow x from 0 to 1919.
   const float x = std::clamp(mCursorPoint.x, 0.0f, float(w - 1));
   const float y = std::clamp(mCursorPoint.y, 0.0f, float(h - 1));
   if (cursor) {
      // The hot spot is scaled with the image, so the pointing pixel stays on the mouse position
      // at every window width.
      const float scale = float(w) / kGuiWidth;
      cursor->render(Point2F(x - scale * cursor->getHotSpot().x, y - scale * cursor->getHotSpot().y), Point2F(scale, scale));
      return;
   }
   // No cursor anywhere: a red point marks where it is.
   const std::int32_t textureMode = gfxSetTextureMode(2);
   const float pointSize = gfxSetPointSize(5.0f);
   // Position before colour: the order of the format's fields.
   gfxBegin(kGfxPoints, kGfxFormatPC, 1);
   gfxVertex3f(mCursorPoint.x, mCursorPoint.y, 0.0f);
   gfxColor4f(1.0f, 0.0f, 0.0f, 1.0f);
   gfxEnd();
   // Point size and texture mode go back to the values their setters returned above.
   gfxSetPointSize(pointSize);
   gfxSetTextureMode(textureMode);
}

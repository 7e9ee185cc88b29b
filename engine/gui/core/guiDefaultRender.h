#pragma once
// The engine's default control drawing that the base control's render uses: a border by the
// profile's kind and a filled border. Kinds: 1 a one-pixel outline in the border colour;
// 2 raised (light top-left, dark bottom-right bevel lines); 3 sunken (the same reversed);
// 4 an outline in the border colour around a raised bevel; 5 a filled border (border colour,
// then the fill colour inside by the border thickness); -1 and -2 eight pieces of the
// profile's bitmap array (corners, edges; a ninth piece fills the middle). Kind 0 and other
// kinds draw nothing. A themed bitmap array holds nine pieces per state in that same order
// (corners and edges, then the middle): state 1 is pieces 0..8, state 2 pieces 9..17 and so
// on. Main thread only; nothing fails: missing pieces or texture draw nothing.

#include "math/mColor.h"
#include "math/mRect.h"

#include <cstdint>

class GuiControlProfile;

namespace GuiDefaultRender {
constexpr std::int32_t kPiecesPerState = 9;
void renderBorder(const RectF& rect, const GuiControlProfile& profile);
// The nine pieces of state piece (1 to 4) of the profile's bitmap array over rect.
void renderSizableBitmapBordersFilled(const RectF& rect, std::int32_t piece, const GuiControlProfile& profile);
// A raised box: the profile's fill colour under a light top-left, dark bottom-right bevel.
void renderRaisedBox(const RectF& rect, const GuiControlProfile& profile);
// rect in borderColor, then rect inset by thickness in fillColor.
void renderFilledBorder(const RectF& rect, const ColorI& borderColor, const ColorI& fillColor, float thickness);
// renderFilledBorder in the profile's border and fill colours and its border thickness.
void renderFilledBorderWithProfile(const RectF& rect, const GuiControlProfile& profile);
} // namespace GuiDefaultRender

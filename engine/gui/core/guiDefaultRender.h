#pragma once
// The engine's default control drawing that the base control's render uses: a border by the
// profile's kind and a filled border. Kinds: 1 a one-pixel outline in the border colour;
// 2 raised (light top-left, dark bottom-right bevel lines); 3 sunken (the same reversed);
// 4 an outline in the border colour around a raised bevel; 5 a filled border (border colour,
// then the fill colour inside by the border thickness); -1 and -2 eight pieces of the
// profile's bitmap array (corners, edges; a ninth piece fills the middle). Kind 0 and other
// kinds draw nothing. Main thread only; nothing fails.

#include "math/mColor.h"
#include "math/mRect.h"

class GuiControlProfile;

namespace GuiDefaultRender {
void renderBorder(const RectF& rect, const GuiControlProfile& profile);
// rect in borderColor, then rect inset by thickness in fillColor.
void renderFilledBorder(const RectF& rect, const ColorI& borderColor, const ColorI& fillColor, float thickness);
} // namespace GuiDefaultRender

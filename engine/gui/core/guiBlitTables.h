#pragma once
// The names of the blit settings that the cursor and the bitmap-drawing controls share:
// flip, effect, blend operation and blend factors (numbers as GSurface takes them).

#include "console/consoleTypes.h"

namespace GuiBlit {
const EnumTable& flipTable();
const EnumTable& effectTable();
const EnumTable& blendTable();
const EnumTable& factorTable();
} // namespace GuiBlit

#pragma once
// Console types of the math value types, for persistent fields and bound variables:
//   TypePoint2I "x y", TypePoint2F "x y", TypePoint3F "x y z", TypePoint4F "x y z w",
//   TypeRectI / TypeRectF "x y w h", TypeBox3F "xMin yMin zMin xMax yMax zMax",
//   TypePlaneF "d x y z" (the plane's offset first, then its normal),
//   TypeMatrixPosition "x y z" (the translation of a MatrixF; setting keeps the rotation),
//   TypeMatrixRotation "x y z angle" (axis and angle in degrees of a MatrixF's rotation;
//   setting keeps the translation).
// Each accepts one text of numbers or one text per number. A text that holds fewer numbers
// leaves the rest 0; any other count prints "<type> must be set as ..." and keeps the value.
// Main thread only, like every console type.

#include "console/consoleTypes.h"

DeclareConsoleType(TypePoint2I) DeclareConsoleType(TypePoint2F) DeclareConsoleType(TypePoint3F)
    DeclareConsoleType(TypePoint4F) DeclareConsoleType(TypeRectI) DeclareConsoleType(TypeRectF)
        DeclareConsoleType(TypeBox3F) DeclareConsoleType(TypePlaneF) DeclareConsoleType(TypeMatrixPosition)
            DeclareConsoleType(TypeMatrixRotation)

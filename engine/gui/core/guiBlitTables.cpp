/*
 * Builds four fixed tables that pair setting names with numbers and hands them out by reference,
 * so all callers share the same objects.
 */
#include "gui/core/guiBlitTables.h"

namespace {
const EnumTable::Value kFlips[] = {{0, "none"}, {1, "flipX"}, {2, "flipY"}, {3, "flipXY"}};
const EnumTable::Value kEffects[] = {{0, "none"}, {1, "silhouette"}, {2, "setStencil"}, {3, "testStencil"}};
const EnumTable::Value kBlends[] = {{0, "add"}, {1, "subtract"}, {2, "reverseSubtract"}, {3, "min"}, {4, "max"}};
// 0 and 1 each have two spellings, a word and a digit, so "one" and "1" both stand for 1.
const EnumTable::Value kFactors[] = {{0, "zero"},      {0, "0"},
                                     {1, "one"},       {1, "1"},
                                     {2, "srcAlpha"},  {3, "oneMinusSrcAlpha"},
                                     {4, "dstAlpha"},  {5, "oneMinusDstAlpha"},
                                     {6, "srcColor"},  {7, "oneMinusSrcColor"},
                                     {8, "dstColor"},  {9, "oneMinusDstColor"}};
// The tables are defined after their arrays because objects in one source file are initialised in
// the order they are defined.
const EnumTable kFlipTable(kFlips);
const EnumTable kEffectTable(kEffects);
const EnumTable kBlendTable(kBlends);
const EnumTable kFactorTable(kFactors);
} // namespace

namespace GuiBlit {
const EnumTable& flipTable() { return kFlipTable; }
const EnumTable& effectTable() { return kEffectTable; }
const EnumTable& blendTable() { return kBlendTable; }
const EnumTable& factorTable() { return kFactorTable; }
} // namespace GuiBlit

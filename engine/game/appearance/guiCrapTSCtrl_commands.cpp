// The script face of the appearance view: its five view methods, then the editing commands in
// registration order.
#include "game/appearance/guiCrapTSCtrl.h"

#include "combat/gameState/gameState.h"
#include "console/console.h"
#include "console/consoleRegistration.h"
#include "platformSDL/platformStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Each part carries three tints, and the setters index a three-entry array with this number, so
// the check has to come before that access. Text that isn't a number reaches here as 0 through
// atoi and so means the first tint.
bool validTint(std::int32_t k)
{
   return k >= 0 && k <= 2;
}

// Direction of a cycling command. Script arguments start at argv[2], so setNextNoseType() arrives
// with argc 2 and at 2, and the missing argument counts as forward; only a given argument that
// reads as false steps backward.
bool forwardArg(int argc, const char** argv, int at)
{
   return argc <= at || stringToBool(argv[at]);
}

// Console methods that return text must hand back a string, so a null name becomes the empty one.
const char* text(StringTableEntry name)
{
   return name ? name : "";
}

// The text is written to a console return buffer because a local array would be gone by the time
// the script reads it.
const char* hueText(const ColorHSV& c)
{
   char* out = Con::getReturnBuffer(32);
   std::snprintf(out, 32, "%g", double(c.hue));
   return out;
}

// Hue, saturation and value to the "r g b 255" text, scaled (rounded, held to a byte) when
// a scale is given.
const char* byteColourText(const ColorHSV& c, bool hasScale, float scale)
{
   // The scale works on the converted bytes, not on the HSV value, so hue and saturation play no
   // part in it: 200 100 40 with scale 0.5 gives "100 50 20 255".
   ColorI bytes = ColorF::hsvToRgb(c).toColorI();
   if (hasScale)
      bytes.scale(scale);
   char* out = Con::getReturnBuffer(32);
   std::snprintf(out, 32, "%d %d %d 255", int(bytes.red), int(bytes.green), int(bytes.blue));
   return out;
}

// A tint index outside 0..2 answers as a missing part does.
ColorHSV selectedTint(const CrapSetup& setup, const char* part, std::int32_t k)
{
   return validTint(k) ? setup.getSelectedColorHSV(part, k) : CrapPartType::kUnsetTint;
}

} // namespace

// --- the helpers ------------------------------------------------------------------------------

void GuiCrapTSCtrl::refreshFaceNames()
{
   // Each feature can be selected under either of two part names; the second is asked only when
   // the first has no selection. With neither, the remembered name is the interned empty string,
   // so mFaceNames holds no null after this.
   for (std::size_t f = 0; f < 4; ++f) {
      StringTableEntry name = mCrapSetup.getSelectedVariantName(kFaceParts[f]);
      if (!name)
         name = mCrapSetup.getSelectedVariantName(kSecondFaceParts[f]);
      mFaceNames[f] = name ? name : StringTable::insert("");
   }
}

// Steps from the remembered face name, not from the setup's selection, and stores only the new
// name. The setup gets it when enumerateCrap passes the names to selectVariant. The feature
// indexes the arrays directly, so callers must pass 0 to 3.
void GuiCrapTSCtrl::cycleFace(int feature, bool forward)
{
   const std::size_t f = std::size_t(feature);
   const char* current = faceVariantOf(mFaceNames[f]);
   StringTableEntry next = forward ? mCrapSetup.getNextVariantName(kFaceParts[f], current)
                                   : mCrapSetup.getPreviousVariantName(kFaceParts[f], current);
   mFaceNames[f] = next ? next : StringTable::insert("");
}

// Cycles the hands variants until the gloved state differs from the one at the start. A variant
// counts as gloved when its name contains "Glov", with that exact case. If the selection is bare
// and the next two variants are bare and gloved, the first step changes nothing that matters and
// the second one ends the loop.
void GuiCrapTSCtrl::toggleGloves()
{
   const auto gloved = [this] {
      const char* name = mCrapSetup.getSelectedVariantName("hands");
      return name && std::strstr(name, "Glov") != nullptr;
   };
   const bool wasGloved = gloved();
   const std::int32_t start = mCrapSetup.getSelectedVariantIndex("hands");
   const std::int32_t count = mCrapSetup.getVariantCount("hands");
   // One round at most: a hand part with no variant of the other kind stops where it started.
   for (std::int32_t step = 0; step < count; ++step) {
      // A refused step would be refused again, so the walk ends with the current selection.
      if (!mCrapSetup.cycleVariant("hands", std::uint32_t(mBodyType), true))
         return;
      if (gloved() != wasGloved || mCrapSetup.getSelectedVariantIndex("hands") == start)
         return;
   }
}

// --- the view ---------------------------------------------------------------------------------

ConsoleMethod(GuiCrapTSCtrl, newCrapBodyType, void, 2, 2, "()")
{
   object->loadBody(object->getBodyType(), false);
}

ConsoleMethod(GuiCrapTSCtrl, beginWalkIn, void, 2, 2, "()")
{
   object->beginWalkIn();
}

ConsoleMethod(GuiCrapTSCtrl, setZoom, void, 3, 3, "(speed)")
{
   // Text that isn't a number reads as 0 here, which sets a zoom speed of 0.
   object->setZoomSpeed(float(std::atof(argv[2])));
}

ConsoleMethod(GuiCrapTSCtrl, setRotation, void, 3, 3, "(speed)")
{
   object->setRotationSpeed(float(std::atof(argv[2])));
}

ConsoleMethod(GuiCrapTSCtrl, releaseModels, void, 2, 2, "()")
{
   object->releaseModels();
}

// --- the editing commands ---------------------------------------------------------------------

ConsoleMethod(GuiCrapTSCtrl, setNextEyebrowType, void, 2, 3, "([forward])")
{
   // The feature numbers are shared by the cycling commands, the getters and setCurrentCrapMouth:
   // 0 eyebrows, 1 eyes, 2 nose, 3 mouth. Changing one means changing them all.
   object->cycleFace(0, forwardArg(argc, argv, 2));
}

ConsoleMethod(GuiCrapTSCtrl, setNextEyeType, void, 2, 3, "([forward])")
{
   object->cycleFace(1, forwardArg(argc, argv, 2));
}

ConsoleMethod(GuiCrapTSCtrl, setNextNoseType, void, 2, 3, "([forward])")
{
   object->cycleFace(2, forwardArg(argc, argv, 2));
}

ConsoleMethod(GuiCrapTSCtrl, setNextMouthType, void, 2, 3, "([forward])")
{
   object->cycleFace(3, forwardArg(argc, argv, 2));
}

// Changes the setup's selection at once, unlike the four face commands above, which only change a
// remembered name.
ConsoleMethod(GuiCrapTSCtrl, setNextItemType, void, 3, 4, "(part, [forward])")
{
   object->getCrapSetup().cycleVariant(argv[2], object->getBodyType(), forwardArg(argc, argv, 3));
}

ConsoleMethod(GuiCrapTSCtrl, randomizeCrap, void, 2, 2, "()")
{
   object->getCrapSetup().randomize(object->getBodyType());
   // The remembered names must be read again after the setup changes; otherwise the next
   // enumerateCrap would select the old face over the random one.
   object->refreshFaceNames();
}

ConsoleMethod(GuiCrapTSCtrl, initCrapWithSaveGame, void, 2, 2, "()")
{
   object->getCrapSetup().applyGameState(true);
   // As after randomizing, the face names have to follow the selections that were just applied.
   object->refreshFaceNames();
}

// Not a pure query: it first selects the four remembered face names under both part names, then
// lists the selected variant index of each part in part order. Indices 3, 0 and 12 give " 3 0 12",
// with a leading space.
ConsoleMethod(GuiCrapTSCtrl, enumerateCrap, const char*, 2, 2, "()")
{
   CrapSetup& setup = object->getCrapSetup();
   for (int f = 0; f < 4; ++f) {
      const char* variant = GuiCrapTSCtrl::faceVariantOf(object->getFaceName(f));
      setup.selectVariant(GuiCrapTSCtrl::kFaceParts[f], variant);
      setup.selectVariant(GuiCrapTSCtrl::kSecondFaceParts[f], variant);
   }
   std::string list;
   for (std::int32_t i = 0; i < setup.getPartCount(); ++i) {
      char item[16];
      std::snprintf(item, sizeof item, " %d", int(setup.getSelectedVariantIndex(setup.getPartName(i))));
      // Keeps the text within the 256-byte buffer with its terminator, and stops at a whole item
      // so that no number is cut short. At 253 characters " 7" still fits, while " 12" would make
      // 256 and ends the list.
      if (list.size() + std::strlen(item) > 255)
         break;
      list += item;
   }
   char* out = Con::getReturnBuffer(256);
   std::snprintf(out, 256, "%s", list.c_str());
   return out;
}

// The colours go into the game state, not into the result, which is the empty string on success
// and failure alike. They are stored by part index, so the reader must use the same part order.
ConsoleMethod(GuiCrapTSCtrl, enumerateCrapColors, const char*, 2, 2, "()")
{
   const CrapSetup& setup = object->getCrapSetup();
   GameState* state = GameState::current();
   if (!state) {
      Con::printError("enumerateCrapColors: there is no game state.");
      return "";
   }
   for (std::int32_t i = 0; i < setup.getPartCount(); ++i) {
      const char* part = setup.getPartName(i);
      state->setCrapColors(i, setup.getSelectedColorHSV(part, 0), setup.getSelectedColorHSV(part, 1),
                           setup.getSelectedColorHSV(part, 2));
   }
   return "";
}

ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapItemType, const char*, 3, 3, "(part)")
{
   return text(object->getCrapSetup().getSelectedVariantName(argv[2]));
}

ConsoleMethod(GuiCrapTSCtrl, getPartIndex, int, 3, 3, "(part)")
{
   return object->getCrapSetup().findPart(argv[2]);
}

ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapMouth, const char*, 2, 2, "()")
{
   return text(object->getFaceName(3));
}

// Reads the selection back instead of storing the argument, so the remembered mouth is what the
// setup really has selected, or empty if it has none.
ConsoleMethod(GuiCrapTSCtrl, setCurrentCrapMouth, void, 3, 3, "(name)")
{
   CrapSetup& setup = object->getCrapSetup();
   setup.selectVariant("mouth", argv[2]);
   StringTableEntry selected = setup.getSelectedVariantName("mouth");
   object->setFaceName(3, selected ? selected : StringTable::insert(""));
}

ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapNose, const char*, 2, 2, "()")
{
   return text(object->getFaceName(2));
}

ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapEyes, const char*, 2, 2, "()")
{
   return text(object->getFaceName(1));
}

ConsoleMethod(GuiCrapTSCtrl, getCurrentCrapEyebrows, const char*, 2, 2, "()")
{
   return text(object->getFaceName(0));
}

ConsoleMethod(GuiCrapTSCtrl, toggleGloves, void, 2, 2, "()")
{
   object->toggleGloves();
}

ConsoleMethod(GuiCrapTSCtrl, setCrapItemType, void, 4, 4, "(part, variant)")
{
   object->getCrapSetup().selectVariant(argv[2], argv[3]);
}

// Each body type is one bit, matched without regard to case: "Female1" gives 8. An unknown name
// leaves 0, which is still passed on to getBodyTypeName.
ConsoleMethod(GuiCrapTSCtrl, getBodyTypeString, const char*, 3, 3, "(body type)")
{
   static constexpr struct {
      const char* name;
      std::uint32_t bit;
   } kTypes[] = {{"male1", 1}, {"male2", 2}, {"male3", 4}, {"female1", 8}, {"female2", 16}};
   std::uint32_t bit = 0;
   for (const auto& t : kTypes)
      if (Con::equalsNoCase(argv[2], t.name))
         bit = t.bit;
   return object->getCrapSetup().getBodyTypeName(bit);
}

// The setup takes all three tints together, so they are read, one hue is replaced and all are
// written back. Saturation and value of that tint stay as they were. A bad tint number or a failed
// read changes nothing.
ConsoleMethod(GuiCrapTSCtrl, setItemColorHue, void, 5, 5, "(part, tint, hue)")
{
   const std::int32_t k = std::atoi(argv[3]);
   CrapSetup& setup = object->getCrapSetup();
   ColorHSV tints[3];
   if (!validTint(k) || !setup.getPartColors(argv[2], tints[0], tints[1], tints[2]))
      return;
   tints[k].hue = float(std::atof(argv[4]));
   setup.setPartColors(argv[2], tints[0], tints[1], tints[2]);
}

ConsoleMethod(GuiCrapTSCtrl, setItemColorIRGB, void, 5, 5, "(part, tint, \"r g b\")")
{
   const std::int32_t k = std::atoi(argv[3]);
   CrapSetup& setup = object->getCrapSetup();
   if (!validTint(k) || !setup.hasPart(argv[2]))
      return;
   // Components that sscanf can't read keep their 0, so "200 50" means 200 50 0.
   int r = 0, g = 0, b = 0;
   std::sscanf(argv[4], "%d %d %d", &r, &g, &b);
   ColorHSV tints[3];
   // The two tints that aren't being set are written back with the values read here.
   for (std::int32_t i = 0; i < 3; ++i)
      tints[i] = setup.getSelectedColorHSV(argv[2], i);
   // The clamp must come before the narrowing: 300 becomes 255, where a bare cast to a byte would
   // wrap it to 44.
   const auto byte = [](int v) { return std::uint8_t(std::clamp(v, 0, 255)); };
   tints[k] = ColorI(byte(r), byte(g), byte(b), 255).toHsv();
   setup.setPartColors(argv[2], tints[0], tints[1], tints[2]);
}

ConsoleMethod(GuiCrapTSCtrl, getItemColorHue, const char*, 4, 4, "(part, tint)")
{
   return hueText(selectedTint(object->getCrapSetup(), argv[2], std::atoi(argv[3])));
}

// Looks the colour up by variant name, so the variant needn't be the selected one.
ConsoleMethod(GuiCrapTSCtrl, getItemTypeColorHue, const char*, 5, 5, "(part, variant, tint)")
{
   const std::int32_t k = std::atoi(argv[4]);
   return hueText(validTint(k) ? object->getCrapSetup().getVariantColorHSV(argv[2], argv[3], k)
                               : CrapPartType::kUnsetTint);
}

ConsoleMethod(GuiCrapTSCtrl, getItemColorIRGB, const char*, 4, 5, "(part, tint, [scale])")
{
   const ColorHSV tint = selectedTint(object->getCrapSetup(), argv[2], std::atoi(argv[3]));
   // The 1.0 is only a filler: without a fifth argument the scaling step is skipped altogether.
   return byteColourText(tint, argc > 4, argc > 4 ? float(std::atof(argv[4])) : 1.0f);
}

ConsoleMethod(GuiCrapTSCtrl, getItemTypeColorIRGB, const char*, 5, 6, "(part, variant, tint, [scale])")
{
   const std::int32_t k = std::atoi(argv[4]);
   const ColorHSV tint =
       validTint(k) ? object->getCrapSetup().getVariantColorHSV(argv[2], argv[3], k) : CrapPartType::kUnsetTint;
   return byteColourText(tint, argc > 5, argc > 5 ? float(std::atof(argv[5])) : 1.0f);
}

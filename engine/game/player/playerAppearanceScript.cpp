// The character's appearance through script: random and chosen looks, the face parts, the
// colours of the parts and their variants, and the look stored in the game state.
#include "game/player/player.h"

#include "combat/combatRules.h"
#include "console/console.h"
#include "math/mRandom.h"
#include "platformSDL/platformStrings.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The game state's body type, the exclusion mask of random looks.
std::uint32_t storedBodyType()
{
   // Read afresh on each call, so a random or next look requested after the body type changes uses
   // the new mask.
   StoredAppearance stored;
   CombatRules::current().getStoredAppearance(stored);
   return std::uint32_t(stored.bodyType);
}

// Converts to bytes with full alpha. Each channel is clamped before the cast, because a value
// outside 0..255 would wrap in a byte. The fraction is dropped, not rounded: 0.5 becomes 127.5 and
// then 127.
ColorI toBytes(const ColorHSV& hsv)
{
   const ColorF rgb = ColorF::hsvToRgb(hsv);
   const auto byte = [](float channel) {
      const float v = channel * 255.0f;
      return std::uint8_t(v <= 0.0f ? 0 : v >= 255.0f ? 255 : int(v));
   };
   return ColorI(byte(rgb.red), byte(rgb.green), byte(rgb.blue), 255);
}

// The text goes into a console return buffer, as a local array would be gone when script reads it.
// The longest result, "255 255 255 255", needs 16 bytes with its terminator, well within 32.
const char* formatBytes(const ColorI& colour)
{
   char* buffer = Con::getReturnBuffer(32);
   std::snprintf(buffer, 32, "%d %d %d 255", int(colour.red), int(colour.green), int(colour.blue));
   return buffer;
}

} // namespace

ConsoleMethod(Player, randomCrap, void, 2, 2, "() - a random look for the stored body type.")
{
   // Looks are changed on the server's object; on a ghost the call does nothing.
   if (object->isGhost())
      return;
   CrapSetup& crap = object->getCrap();
   crap.randomize(storedBodyType());
   // Pairs each face part with the player field that holds its variant name, so one loop can fill
   // all four. These draws cover all variants of a part and don't use the body type mask.
   const struct {
      const char* part;
      StringTableEntry* name;
   } faces[] = {{"eyebrows", &object->mEyebrowsName},
                {"eyes", &object->mEyesName},
                {"nose", &object->mNoseName},
                {"mouth", &object->mMouthName}};
   for (const auto& face : faces) {
      const std::int32_t count = crap.getVariantCount(face.part);
      // The upper bound is inclusive, hence count - 1: three variants draw 0, 1 or 2. A part
      // without variants keeps its previous name, which also avoids the invalid range 0..-1.
      if (count > 0)
         *face.name = crap.getVariantName(face.part, MRandomLCG::shared().randI(0, count - 1));
   }
   // One mark after the loop covers both the random parts and the face names.
   object->markAppearanceDirty();
}

ConsoleMethod(Player, setCrap, void, 4, 4, "(part, variant) - shows that variant of the part.")
{
   if (object->isGhost())
      return;
   object->getCrap().selectVariant(argv[2], argv[3]);
   object->markAppearanceDirty();
}

ConsoleMethod(Player, setNextCrapItemType, void, 3, 4, "(part, [forward]) - the next variant of the part.")
{
   if (object->isGhost())
      return;
   // The direction defaults to forward when the argument is left out, that is when argc is 3;
   // passing false reverses it.
   object->getCrap().cycleVariant(argv[2], storedBodyType(), argc < 4 || stringToBool(argv[3]));
   object->markAppearanceDirty();
}

ConsoleMethod(Player, dumpCrap, void, 2, 2, "() - prints the look.")
{
   if (!object->isGhost())
      object->getCrap().dump();
}

ConsoleMethod(Player, getCrapItems, const char*, 2, 2, "() - the part names.")
{
   // Joins the names with single spaces in part order. A part without a name adds no text but
   // keeps its separator.
   const CrapSetup& crap = object->getCrap();
   std::string names;
   for (std::int32_t i = 0; i < crap.getPartCount(); ++i) {
      if (i > 0)
         names += ' ';
      if (StringTableEntry name = crap.getPartName(i))
         names += name;
   }
   // The local string is destroyed on return, so its text is handed to the console instead of
   // returning c_str() directly.
   return Con::returnString(names.c_str());
}

ConsoleMethod(Player, getCurrentCrapItemType, const char*, 3, 3, "(part) - the shown variant.")
{
   StringTableEntry name = object->getCrap().getSelectedVariantName(argv[2]);
   return name ? name : "";
}

ConsoleMethod(Player, getCurrentCrapMouth, const char*, 2, 2, "() - the mouth variant.")
{
   // The four face getters read the player's own fields, which randomCrap fills, and not the
   // selection held by CrapSetup.
   return object->mMouthName ? object->mMouthName : "";
}

ConsoleMethod(Player, getCurrentCrapNose, const char*, 2, 2, "() - the nose variant.")
{
   return object->mNoseName ? object->mNoseName : "";
}

ConsoleMethod(Player, getCurrentCrapEyes, const char*, 2, 2, "() - the eyes variant.")
{
   return object->mEyesName ? object->mEyesName : "";
}

ConsoleMethod(Player, getCurrentCrapEyebrows, const char*, 2, 2, "() - the eyebrows variant.")
{
   return object->mEyebrowsName ? object->mEyebrowsName : "";
}

ConsoleMethod(Player, getItemColorIRGB, const char*, 4, 4, "(part, channel) - the shown colour as bytes.")
{
   // The channel is parsed with atoi, so text that is not a number selects channel 0.
   return formatBytes(toBytes(object->getCrap().getSelectedColorHSV(argv[2], std::atoi(argv[3]))));
}

ConsoleMethod(Player, getItemTypeColorHue, const char*, 5, 5, "(part, variant, channel) - the colour's hue.")
{
   const ColorHSV hsv = object->getCrap().getVariantColorHSV(argv[2], argv[3], std::atoi(argv[4]));
   char* buffer = Con::getReturnBuffer(32);
   // %g prints at most six significant digits, so a hue of one third reads 0.333333.
   std::snprintf(buffer, 32, "%g", double(hsv.hue));
   return buffer;
}

ConsoleMethod(Player, getItemTypeColorIRGB, const char*, 5, 6, "(part, variant, channel, [factor]) - as bytes.")
{
   ColorI colour = toBytes(object->getCrap().getVariantColorHSV(argv[2], argv[3], std::atoi(argv[4])));
   if (argc > 5)
      colour.scale(float(std::atof(argv[5]))); // held to 0..255 per byte
   // formatBytes writes 255 as the fourth number itself, so the factor can only change red, green
   // and blue.
   return formatBytes(colour);
}

ConsoleMethod(Player, SyncCrapWithGameState, void, 2, 2, "() - takes the look stored in the game state.")
{
   object->getCrap().applyGameState(false);
   object->markAppearanceDirty();
}

// Applies the stored look part by part. Entry i of the stored arrays belongs to part i of mCrap,
// so the look depends on the part order staying the same.
void Player::applyStoredAppearance()
{
   StoredAppearance stored;
   // With nothing stored, or no parts in it, the character gets a random look for the body type
   // instead.
   if (!CombatRules::current().getStoredAppearance(stored) || stored.partCount < 1) {
      mCrap.randomize(std::uint32_t(stored.bodyType));
      return;
   }
   // The count comes from stored data, so it is held to kMaxParts before it indexes the arrays.
   const std::int32_t count = std::min(stored.partCount, std::int32_t(StoredAppearance::kMaxParts));
   for (std::int32_t i = 0; i < count; ++i) {
      StringTableEntry part = mCrap.getPartName(i);
      // A missing part is reported and skipped; the remaining parts are still applied.
      if (!part) {
         Con::printError("Error initializing crap parts.");
         continue;
      }
      const std::int32_t variant = stored.variants[i];
      // With four variants, 0 to 3 are accepted; -1 or 4 leaves the part's current variant. The
      // colours below are set in either case.
      if (variant >= 0 && variant < mCrap.getVariantCount(part))
         mCrap.selectVariantByIndex(part, variant);
      mCrap.setPartColors(part, stored.colorR[i], stored.colorG[i], stored.colorB[i]);
   }
}

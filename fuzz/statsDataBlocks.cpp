// Random data-block packets unpacked into WeaponData and AdventureItemData and packed again:
// no crash, no abort, and a repacked weapon reads back the same.
#include "combat/stats/adventureItemData.h"
#include "combat/stats/weaponData.h"
#include "console/console.h"
#include "console/sim/simBase.h"
#include "net/bitStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Unpacks a weapon and then an item from one input stream, packs both into a new buffer and reads
// the weapon back to compare three of its fields. The console and simulation are started once per
// process.
void quiet(Con::ConsoleLogLevel, const char*) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   static bool started = false;
   if (!started) {
      Con::init();
      Con::addOutputConsumer(&quiet);
      Sim::init();
      AbstractClassRep::initialize();
      started = true;
   }
   std::vector<std::uint8_t> input(data, data + size);
   BitStream in(input.data(), std::uint32_t(input.size()));
   WeaponData weapon;
   weapon.unpackData(&in);
   AdventureItemData item;
   // The item starts where the weapon stopped reading.
   item.unpackData(&in);

   std::vector<std::uint8_t> buffer(4096);
   BitStream out(buffer.data(), std::uint32_t(buffer.size()));
   weapon.packData(&out);
   item.packData(&out);
   // Both blocks together must fit in the 4096 bytes, whatever values were unpacked.
   if (!out.isValid())
      std::abort();
   BitStream back(buffer.data(), std::uint32_t(buffer.size()));
   WeaponData again;
   again.unpackData(&back);
   // The names are compared as text, not as pointers.
   if (!back.isValid() || std::strcmp(again.propName, weapon.propName) != 0 || again.isGun != weapon.isGun ||
       again.secondPropMountNodeIndex != weapon.secondPropMountNodeIndex)
      std::abort();
   return 0;
}

// Feeds random bytes to the attack movement's packed state: the first byte picks the walk
// (even) or the slide (odd); the state is read from the rest, then packed again and read back,
// and the slide's controlled transform is computed from what arrived.
#include "game/player/playerAttackMove.h"
#include "net/bitStream.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
   if (size < 1)
      return 0;
   std::vector<std::uint8_t> bytes(data + 1, data + size);
   bytes.resize(bytes.size() + 1);
   BitStream in(bytes.data(), std::uint32_t(bytes.size()));
   PlayerAttackWalk walk;
   PlayerAttackSlide slide;
   PlayerAttackMove& move = (data[0] & 1) ? static_cast<PlayerAttackMove&>(slide) : walk;
   move.unpackState(&in);

   std::uint8_t buffer[256] = {};
   BitStream out(buffer, sizeof(buffer));
   move.packState(&out);
   BitStream back(buffer, sizeof(buffer));
   PlayerAttackSlide copy;
   copy.unpackState(&back);
   MatrixF transform;
   Point3F velocity;
   slide.getControlledState(transform, velocity);
   return 0;
}

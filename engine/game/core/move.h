#pragma once
// Move: one tick of player input, recorded by the client's connection each tick and sent
// to the server, where the control object processes it. The analogue values are quantised
// (clamp) before use on either side, so server and client simulate the very same input.
// A plain 64-byte value; no heap.

#include <cstdint>

class BitStream;

struct Move {
   // Quantised forms that travel: translation in 1/16 steps of [-1, 1], rotations as 16-bit
   // fractions of a turn.
   std::int32_t px = 0, py = 0, pz = 0;
   std::uint32_t pyaw = 0, ppitch = 0, proll = 0;
   // Values the control object reads: translation in [-1, 1], rotations in radians.
   float x = 0.0f, y = 0.0f, z = 0.0f;
   float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;
   std::uint32_t id = 0;
   std::uint32_t sendCount = 0;
   std::uint32_t checksum = 0;
   bool freeLook = false;
   bool trigger[3] = {};

   // Quantises the values into the p* forms.
   void clamp();
   // Rebuilds the values from the p* forms.
   void unclamp();
   // Writes the quantised forms and flags (a zero part takes one bit).
   void pack(BitStream* stream) const;
   // Reads them back and unclamps; a truncated stream leaves a zero move.
   void unpack(BitStream* stream);
};

static_assert(sizeof(Move) == 64, "moves are 64-byte records");

#pragma once
// Pseudo-random generators. MRandomLCG is the engine's generator: the Park-Miller minimal
// standard (seed = 16807 × seed mod 2147483647), whose integer draws lie in 1..2147483646.
// MRandomR250 is a shift-register generator with full 32-bit draws (tool use).
//
// Generators are plain objects with no locking: each instance belongs to one thread.
// MRandomLCG::shared() is the one instance the game's rules draw from (combat rolls,
// appearance choices, particle jitter); it is for the main thread only and starts from seed 1
// until someone seeds it. Nothing here allocates or fails.

#include <cstdint>

class MRandomGenerator {
public:
   virtual ~MRandomGenerator() = default;

   // Restarts the sequence from a seed.
   virtual void setSeed(std::uint32_t seed) = 0;
   // The next raw draw (its range depends on the generator).
   virtual std::int32_t randI() = 0;
   // The next raw draw taken as an unsigned number times 2^-31.
   virtual float randF() { return float(std::uint32_t(randI())) * kTwoToMinus31; }

   // lo + (next draw, unsigned) mod (hi - lo + 1); lo when hi < lo.
   std::int32_t randI(std::int32_t lo, std::int32_t hi)
   {
      if (hi <= lo)
         return lo;
      const std::uint64_t width = std::uint64_t(std::int64_t(hi) - lo) + 1;
      return std::int32_t(std::int64_t(lo) + std::int64_t(std::uint64_t(std::uint32_t(randI())) % width));
   }
   // lo + (hi - lo) × randF().
   float randF(float lo, float hi) { return lo + (hi - lo) * randF(); }
   // A percentage roll: (next draw, unsigned) mod 100, plus 1; always 1..100.
   std::int32_t randPercent() { return std::int32_t(std::uint32_t(randI()) % 100u) + 1; }

protected:
   static constexpr float kTwoToMinus31 = 1.0f / 2147483648.0f;
};

class MRandomLCG final : public MRandomGenerator {
public:
   static constexpr std::uint32_t Modulus = 2147483647u;
   static constexpr std::uint32_t Multiplier = 16807u;

   explicit MRandomLCG(std::uint32_t seed = 1) { setSeed(seed); }

   // The shared instance of the game rules (main thread only).
   static MRandomLCG& shared();

   // The seed is taken modulo 2147483647; a seed that leaves 0 (which would repeat 0
   // forever) starts the sequence as seed 1 does.
   void setSeed(std::uint32_t seed) override
   {
      mSeed = seed % Modulus;
      if (mSeed == 0)
         mSeed = 1;
   }
   // The current state: the last integer draw, or the seed before the first draw.
   std::uint32_t getSeed() const { return mSeed; }

   // The next integer draw, 1..2147483646.
   std::int32_t randI() override
   {
      mSeed = std::uint32_t((std::uint64_t(mSeed) * Multiplier) % Modulus);
      return std::int32_t(mSeed);
   }
   // The next integer draw times 2^-31 as a float, in [0, 1). The few draws whose float
   // product rounds up to 1 give the largest float below 1 instead.
   float randF() override
   {
      const float f = float(randI()) * kTwoToMinus31;
      return f < 1.0f ? f : kBelowOne;
   }
   using MRandomGenerator::randF;
   using MRandomGenerator::randI;

private:
   static constexpr float kBelowOne = 1.0f - 1.0f / 16777216.0f;
   std::uint32_t mSeed = 1;
};

class MRandomR250 final : public MRandomGenerator {
public:
   explicit MRandomR250(std::uint32_t seed = 1) { setSeed(seed); }

   void setSeed(std::uint32_t seed) override;
   // The next 32-bit draw, as a signed value (callers that want 0..2^32-1 cast it).
   std::int32_t randI() override;
   using MRandomGenerator::randF;
   using MRandomGenerator::randI;

private:
   static constexpr int kSize = 250;
   static constexpr int kTap = 103;
   std::uint32_t mBuffer[kSize] = {};
   int mIndex = 0;
};

#pragma once
// ParticlePool<P>: the particles of one data block's kind, made in blocks of 512 and handed
// out from a free list linked through NewParticle::nextFree. The pool only grows: released
// particles go back to the front of the free list and blocks live until the pool does. A live
// particle is one whose emitter is set; the pool's destruction first takes those out of their
// emitters, so no emitter keeps a particle of a data block that is gone.
//
// Main thread only; allocation happens only when the free list is empty.

#include "game/particles/newParticle.h"
#include "game/particles/particleEmitter.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

template <class P>
class ParticlePool {
public:
   static constexpr std::size_t kBlockSize = 512;

   explicit ParticlePool(const NewParticleDataBlock* owner) : mOwner(owner) {}
   ParticlePool(const ParticlePool&) = delete;
   ParticlePool& operator=(const ParticlePool&) = delete;
   ~ParticlePool()
   {
      for (const auto& block : mBlocks)
         for (P& p : *block)
            if (p.emitter)
               p.emitter->forgetParticlesOf(mOwner);
   }

   P* allocate(NewParticleEmitter* emitter)
   {
      if (!mFree)
         grow();
      P* p = static_cast<P*>(mFree);
      mFree = p->nextFree;
      p->nextFree = nullptr;
      p->next = nullptr;
      p->emitter = emitter;
      return p;
   }
   void release(NewParticle* p)
   {
      p->emitter = nullptr;
      p->next = nullptr;
      p->nextFree = mFree;
      mFree = p;
   }

   std::size_t blockCount() const { return mBlocks.size(); }
   std::size_t freeCount() const
   {
      std::size_t n = 0;
      for (const NewParticle* p = mFree; p; p = p->nextFree)
         ++n;
      return n;
   }

private:
   void grow()
   {
      auto block = std::make_unique<std::array<P, kBlockSize>>();
      for (std::size_t i = kBlockSize; i-- > 0;) {
         (*block)[i].nextFree = mFree;
         mFree = &(*block)[i];
      }
      mBlocks.push_back(std::move(block));
   }

   const NewParticleDataBlock* mOwner;
   std::vector<std::unique_ptr<std::array<P, kBlockSize>>> mBlocks;
   NewParticle* mFree = nullptr;
};

// Texture manager: 50,000 lookups by name (hits and misses), padding a 1000 x 1000 image,
// and dropping and rebuilding 500 device textures of mixed sizes and formats, on the GL
// recorder (calls counted, not logged).
#include "dgl/texture/textureManager.h"
#include "core/frameAllocator.h"
#include "dgl/bitmap/gBitmap.h"
#include "dgl/device/gfxDevice.h"
#include "dgl/device/gfxGLRecorder.h"
#include "dgl/device/gfxResources.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr int kLookups = 50000;

// The gl member is constructed before the constructor body runs and destroyed after the destructor
// body ends, so the recorder exists through all set-up and tear-down calls. Tear-down undoes the
// set-up in exactly reverse order.
struct Session {
   GfxGLRecorder gl;
   Session()
   {
      gl.setLogging(false);
      FrameAllocator::init();
      gfxResetDevice();
      gfxResetResources();
      TextureManager::create();
   }
   ~Session()
   {
      TextureManager::destroy();
      gfxResetResources();
      gfxResetDevice();
      FrameAllocator::destroy();
   }
};

// Names as shapes and interfaces use them: folders, mixed case, some with an extension.
std::vector<std::string> textureNames(int count, const char* salt)
{
   static const char* const kFolders[] = {"korub/data/shapes/trees", "korub/data/interiors/keep", "common/ui",
                                          "korub/data/ui/fe", "korub/data/shapes/characters/Varn"};
   static const char* const kSuffixes[] = {"", ".png", ".DDS", "_bump"};
   std::vector<std::string> names;
   // 7919 and 100003 share no factor, so the numbers stay distinct for any i below 100003 and no
   // two names clash, even with the suffix cut off. For i = 1 and an empty salt the name is
   // "korub/data/interiors/keep/Tex7919.png".
   for (int i = 0; i < count; ++i)
      names.push_back(std::string(kFolders[i % 5]) + "/" + salt + "Tex" + std::to_string(i * 7919 % 100003) +
                      kSuffixes[i % 4]);
   return names;
}

GBitmap* makeBitmap(int i)
{
   // The four sizes and formats rotate with the index, so a set of 500 holds 125 of each kind.
   switch (i % 4) {
   case 0:
      return new GBitmap(64, 64, false, GBitmap::RGB);
   case 1:
      return new GBitmap(128, 128, false, GBitmap::RGBA);
   case 2:
      return new GBitmap(256, 256, true, GBitmap::DXT1);
   default:
      return new GBitmap(100, 60, false, GBitmap::RGB); // padded, mips built
   }
}

void registerAll(const std::vector<std::string>& names)
{
   // Names are registered without their extension, while the lookups pass them whole. A name with
   // no dot makes rfind return npos, and substr then keeps the full string. The i % 3 flag has to
   // be computed the same way in BM_LookupHit, or a lookup would ask with a different flag than
   // the one registered.
   for (std::size_t i = 0; i < names.size(); ++i)
      TextureManager::registerTexture(names[i].substr(0, names[i].rfind('.')).c_str(), makeBitmap(int(i)), MeshTexture,
                                      i % 3 == 0);
}

void BM_LookupHit(benchmark::State& state)
{
   Session s;
   const auto names = textureNames(2000, "");
   registerAll(names);
   for (auto _ : state)
      for (int i = 0; i < kLookups; ++i) {
         // 50,000 lookups over 2,000 names ask for each name 25 times per iteration. Taking n
         // rather than i for the flag matters, because n is the index the name was registered
         // under.
         const std::size_t n = std::size_t(i) % names.size();
         benchmark::DoNotOptimize(TextureManager::loadTexture(names[n].c_str(), MeshTexture, n % 3 == 0));
      }
   state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_LookupHit)->Unit(benchmark::kMillisecond);

// Absent names: the dictionary misses and the (empty) archives are asked for both files.
void BM_LookupMiss(benchmark::State& state)
{
   Session s;
   registerAll(textureNames(2000, ""));
   // The salt goes in front of "Tex", so "MissingTex0" can't equal a registered "Tex0" in the same
   // folder.
   const auto missing = textureNames(2000, "Missing");
   for (auto _ : state)
      for (int i = 0; i < kLookups; ++i)
         benchmark::DoNotOptimize(
             TextureManager::loadTexture(missing[std::size_t(i) % missing.size()].c_str(), MeshTexture, false));
   state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_LookupMiss)->Unit(benchmark::kMillisecond);

void BM_PadToPowerOfTwo(benchmark::State& state)
{
   const auto format = GBitmap::BitmapFormat(state.range(0));
   // The source is built once, outside the timing, and every iteration pads the same image. No
   // Session is created here, so padToPowerOfTwo runs without TextureManager::create().
   GBitmap source(1000, 1000, false, format);
   for (auto _ : state) {
      GBitmap* padded = TextureManager::padToPowerOfTwo(&source);
      benchmark::DoNotOptimize(padded->getBits());
      // The padded bitmap is released inside the loop; otherwise each iteration would hold on to
      // another image.
      RefCountedObj::release(padded);
   }
   state.SetBytesProcessed(state.iterations() * std::int64_t(source.getByteSize()));
}
BENCHMARK(BM_PadToPowerOfTwo)
    ->Arg(GBitmap::RGB)
    ->Arg(GBitmap::RGBA)
    ->Arg(GBitmap::Alpha)
    ->Unit(benchmark::kMillisecond);

void BM_ZombifyAndResurrect500(benchmark::State& state)
{
   Session s;
   registerAll(textureNames(500, "Zombie"));
   // The count is taken after registration, so calls made while registering stay out of the
   // figure. The result is GL calls for one drop and rebuild of the whole set, not for one
   // texture.
   const std::uint64_t before = s.gl.callCount();
   for (auto _ : state) {
      TextureManager::makeZombie();
      TextureManager::resurrect();
   }
   state.counters["glCallsPerCycle"] = double(s.gl.callCount() - before) / double(state.iterations());
   state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_ZombifyAndResurrect500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

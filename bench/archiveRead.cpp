// Reading 1 MiB entries through the archive layer against decoding the same bytes directly
// with zlib and liblzma, and ResourceDict lookups over 50,000 entries.
//
// The archive figures should stay within 1.1x of the direct ones; the "ratio" counter of each
// archive case is its time over the direct case's time measured in the same run.

#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/resourceDict.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// 1,048,576 bytes, the unpacked size of each entry. The direct decoders and the output buffers
// rely on it too.
constexpr std::size_t kEntryBytes = 1 << 20;

std::vector<std::uint8_t> sampleData()
{
   // Text-like bytes: compressible, but not trivially.
   std::vector<std::uint8_t> v(kEntryBytes);
   // A fixed seed gives the same bytes in each run, so compressed sizes and timings can be
   // compared between runs.
   std::uint32_t x = 12345;
   for (std::size_t i = 0; i < v.size(); ++i) {
      x = x * 1664525u + 1013904223u;
      // The top byte picks the kind of character: 86 of its 256 values divide by 3, so about a
      // third are drawn from all 26 letters and the rest from ten common characters. Different
      // bits of x pick the character itself.
      v[i] = std::uint8_t((x >> 24) % 3 == 0 ? 'a' + (x >> 16) % 26 : " etaoinshr"[(x >> 8) % 10]);
   }
   return v;
}

// Holds the sample once plain and once per codec, and an archive made from those same buffers.
// Both sides of a comparison therefore decode identical bytes, and the ratio shows only what the
// archive layer adds.
struct Fixture {
   std::vector<std::uint8_t> data = sampleData();
   std::vector<std::uint8_t> deflated, lzma;
   ArchiveMgr mgr{"BenchArchiveMgr"};
   Fixture()
   {
      deflateRaw(data, deflated);
      lzmaEncode(data, lzma);
      ArchiveWriter w;
      w.addRaw("stored.bin", ArchiveFormat::Stored, kEntryBytes, data);
      w.addRaw("zlib.bin", ArchiveFormat::Deflate, kEntryBytes, deflated);
      w.addRaw("lzma.bin", ArchiveFormat::Lzma, kEntryBytes, lzma);
      mgr.mountImage("bench.qxa", w.build());
   }
};

// Built on the first call. The benchmarks call it before starting their clocks, so the encoding is
// never timed.
Fixture& fixture()
{
   static Fixture f;
   return f;
}

// Seconds per iteration of each direct case, for the ratio counters.
std::map<std::string, double>& directTimes()
{
   static std::map<std::string, double> t;
   return t;
}

// Like the other direct decoders, this writes into existing elements, so out must already be
// kEntryBytes long; reserved capacity is not enough.
void directCopy(std::vector<std::uint8_t>& out)
{
   std::memcpy(out.data(), fixture().data.data(), kEntryBytes);
}

void directInflate(std::vector<std::uint8_t>& out)
{
   const auto& in = fixture().deflated;
   z_stream z{};
   // Negative window bits select raw deflate, without zlib's header and checksum, to match what
   // deflateRaw produced.
   inflateInit2(&z, -MAX_WBITS);
   z.next_in = const_cast<Bytef*>(in.data());
   z.avail_in = uInt(in.size());
   z.next_out = out.data();
   z.avail_out = uInt(out.size());
   inflate(&z, Z_SYNC_FLUSH);
   inflateEnd(&z);
}

void directLzma(std::vector<std::uint8_t>& out)
{
   const auto& in = fixture().lzma;
   lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
   // The first 5 bytes are the LZMA properties and the compressed data starts at byte 5. With a
   // null allocator liblzma takes the options from malloc, which is why they are given to free()
   // at the end.
   lzma_properties_decode(&filters[0], nullptr, in.data(), 5);
   auto* opt = static_cast<lzma_options_lzma*>(filters[0].options);
   // A back reference can't reach further than the data written so far, so a dictionary above the
   // 1 MiB entry gains nothing. A declared 8 MiB would be cut to 1 MiB, sparing the allocation.
   opt->dict_size = std::min<std::uint32_t>(opt->dict_size, kEntryBytes);
   lzma_stream s = LZMA_STREAM_INIT;
   if (lzma_raw_decoder(&s, filters) != LZMA_OK)
      std::abort();
   s.next_in = in.data() + 5;
   s.avail_in = in.size() - 5;
   s.next_out = out.data();
   s.avail_out = out.size();
   const lzma_ret rc = lzma_code(&s, LZMA_RUN);
   // A raw stream without an end marker finishes with LZMA_OK rather than LZMA_STREAM_END, so both
   // are accepted. A completely filled output is what shows that the whole entry was decoded.
   if ((rc != LZMA_OK && rc != LZMA_STREAM_END) || s.avail_out != 0)
      std::abort();
   lzma_end(&s);
   free(opt);
}

void BM_Direct(benchmark::State& state, void (*decode)(std::vector<std::uint8_t>&), const char* key)
{
   fixture();
   const auto start = std::chrono::steady_clock::now();
   for (auto _ : state) {
      // The archive path hands out a fresh block per open; do the same here.
      std::vector<std::uint8_t> block(kEntryBytes);
      decode(block);
      benchmark::DoNotOptimize(block.data());
   }
   const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   // The library may call this repeatedly with growing iteration counts; each call overwrites the
   // last, so the longest run's figure remains. BM_Archive looks it up under the same key.
   directTimes()[key] = secs / double(state.iterations());
   state.SetBytesProcessed(std::int64_t(state.iterations()) * kEntryBytes);
}

void BM_Archive(benchmark::State& state, const char* path, const char* key)
{
   Fixture& f = fixture();
   // Allocated once, outside the loop, because opening the entry already accounts for one fresh
   // block per iteration.
   std::vector<std::uint8_t> out(kEntryBytes);
   const auto start = std::chrono::steady_clock::now();
   for (auto _ : state) {
      std::unique_ptr<Stream> s = f.mgr.OpenStream(path);
      if (!s || !s->read(kEntryBytes, out.data())) {
         state.SkipWithError("entry did not read");
         break;
      }
      benchmark::DoNotOptimize(out.data());
   }
   const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   state.SetBytesProcessed(std::int64_t(state.iterations()) * kEntryBytes);
   // There is a ratio only if the direct case ran earlier in this process, so a filter that leaves
   // it out also drops the counter. For example, 550 us against a direct 500 us gives 1.1.
   if (directTimes().count(key) && state.iterations())
      state.counters["ratio"] = (secs / double(state.iterations())) / directTimes()[key];
}

// Benchmarks run in the order they are registered, so each direct case must stay ahead of its
// archive case.
BENCHMARK_CAPTURE(BM_Direct, stored, directCopy, "stored")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Archive, stored, "stored.bin", "stored")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Direct, zlib, directInflate, "zlib")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Archive, zlib, "zlib.bin", "zlib")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Direct, lzma, directLzma, "lzma")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Archive, lzma, "lzma.bin", "lzma")->Unit(benchmark::kMicrosecond);

// Fills the dictionary with 50,000 paths over 97 folders; i = 100 gives data/folder3/file100.png.
// Each miss uses the same folder as its hit and differs only in the file name, so a miss can't be
// told by its folder.
struct DictFixture {
   ResourceDict* dict = new ResourceDict;
   std::vector<std::string> hits, misses;
   DictFixture()
   {
      for (int i = 0; i < 50000; ++i) {
         const std::string p = "data/folder" + std::to_string(i % 97) + "/file" + std::to_string(i) + ".png";
         auto* r = new ResourceObj;
         r->setPath(p);
         dict->insert(r);
         // Gives up the creator's reference, so the dictionary is left holding the object.
         RefCountedObj::release(r);
         hits.push_back(p);
         misses.push_back("data/folder" + std::to_string(i % 97) + "/absent" + std::to_string(i) + ".png");
      }
   }
};

DictFixture& dictFixture()
{
   static DictFixture f;
   return f;
}

void BM_DictLookup(benchmark::State& state, bool hit)
{
   DictFixture& f = dictFixture();
   const std::vector<std::string>& keys = hit ? f.hits : f.misses;
   std::size_t i = 0;
   for (auto _ : state) {
      benchmark::DoNotOptimize(f.dict->find(keys[i]));
      // 7919 shares no factor with 50,000, so the walk visits each key once before repeating. It
      // goes 0, 7919, and so on to 47514, then wraps to 5433, which keeps neighbouring lookups far
      // apart in insertion order.
      i = (i + 7919) % keys.size();
   }
}
BENCHMARK_CAPTURE(BM_DictLookup, hit, true);
BENCHMARK_CAPTURE(BM_DictLookup, miss, false);

} // namespace

BENCHMARK_MAIN();

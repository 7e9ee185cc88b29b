/*
 * Decodes an entry in one pass: the properties block configures a raw liblzma decoder, then
 * EntryInput supplies the remaining stored bytes in chunks. Failures found before decodeChunks
 * return directly, while the outcome of the decoding itself goes through settleDecode.
 */
#include "core/lzmaSubRStream.h"

#include "core/entryInput.h"

#include <lzma.h>

#include <algorithm>
#include <cstdlib>

namespace {
constexpr std::uint32_t kPropsBytes = 5;
constexpr std::uint32_t kChunkBytes = 64 * 1024;
// (4 * 5 + 4) * 9 + 8: the largest lc/lp/pb byte.
constexpr std::uint8_t kMaxPropsByte = 224;

struct Decoder {
   lzma_stream s = LZMA_STREAM_INIT;
   lzma_options_lzma* options = nullptr;
   // Runs on every return after dec is declared. lzma_end accepts a stream still in its initial
   // state and free accepts null, so no return has to check how far the setup came.
   ~Decoder()
   {
      lzma_end(&s);
      std::free(options);
   }
};
} // namespace

DecodeResult LZMASubRStream::decodeWhole(std::uint32_t uncompressedSize)
{
   DecodeResult early;
   if (settledBeforeDecode(uncompressedSize, early))
      return early;
   const std::uint32_t stored = getStoredSize();
   // At least one byte must follow the properties, which also keeps stored - kPropsBytes from
   // wrapping.
   if (stored <= kPropsBytes)
      return DecodeResult::Corrupt;

   std::uint8_t props[kPropsBytes];
   if (!getStream()->read(kPropsBytes, props) || props[0] > kMaxPropsByte)
      return DecodeResult::Corrupt;

   Decoder dec;
   lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, nullptr}, {LZMA_VLI_UNKNOWN, nullptr}};
   const lzma_ret prc = lzma_properties_decode(&filters[0], nullptr, props, kPropsBytes);
   // With no allocator passed, liblzma allocates the options with malloc; dec takes them over
   // before any check can return.
   dec.options = static_cast<lzma_options_lzma*>(filters[0].options);
   if (prc == LZMA_MEM_ERROR)
      return DecodeResult::NoMemory;
   if (prc != LZMA_OK || !dec.options)
      return DecodeResult::Corrupt;
   // No match reaches back further than the output, so the dictionary need not exceed it.
   dec.options->dict_size =
       std::max<std::uint32_t>(LZMA_DICT_SIZE_MIN, std::min<std::uint32_t>(dec.options->dict_size, uncompressedSize));
   const lzma_ret irc = lzma_raw_decoder(&dec.s, filters);
   if (irc == LZMA_MEM_ERROR)
      return DecodeResult::NoMemory;
   if (irc != LZMA_OK)
      return DecodeResult::Corrupt;

   EntryInput input(*getStream(), stored - kPropsBytes, kChunkBytes);
   if (!input.valid() || !allocate(uncompressedSize))
      return DecodeResult::NoMemory;
   return settleDecode(decodeChunks(input, dec.s, buffer(), uncompressedSize, [&] {
      // LZMA_STREAM_END lands in Stop together with the data errors.
      const lzma_ret rc = lzma_code(&dec.s, LZMA_RUN);
      return rc == LZMA_MEM_ERROR ? DecodeStep::NoMemory : rc == LZMA_OK ? DecodeStep::More : DecodeStep::Stop;
   }));
}

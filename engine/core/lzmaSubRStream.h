#pragma once
// LZMASubRStream: an LZMA archive entry (5-byte properties block, then the raw LZMA stream
// without a size field), decoded whole into memory when it is opened. The decoded size comes
// from the archive directory. Attach it to the archive stream positioned at the entry's data,
// set the stored size, then call decodeWhole once. See DecodedEntryStream for the status
// model. Not thread-safe.

#include "core/decodedEntryStream.h"

class LZMASubRStream : public DecodedEntryStream {
public:
   // Decodes exactly uncompressedSize bytes from at most the stored size of source bytes.
   // Corrupt for bad properties, bad or short data; NoMemory when memory runs out.
   DecodeResult decodeWhole(std::uint32_t uncompressedSize);
};

#pragma once
// ZipSubRStream: a raw-deflate archive entry, inflated whole into memory when it is opened.
// Attach it to the archive stream positioned at the entry's data, set the stored size, then
// call inflateWhole once. See DecodedEntryStream for the status model. Not thread-safe.

#include "core/decodedEntryStream.h"

class ZipSubRStream : public DecodedEntryStream {
public:
   // Inflates exactly uncompressedSize bytes from at most the stored size of source bytes.
   // Corrupt for bad or short data (the stream stays not ready); NoMemory when the output
   // block cannot be had.
   DecodeResult inflateWhole(std::uint32_t uncompressedSize);
};

#pragma once
// stream_file: the kit's file object over an engine Stream. The close action decides what
// becomes of the stream (hand it back to its owner, delete it, or nothing); it runs once, at
// close or destruction.

#include "core/stream.h"
#include "swf/swfKit.h"

#include <functional>

namespace gameswf {

class stream_file : public file {
public:
   stream_file(Stream* stream, std::function<void(Stream*)> on_close) : m_stream(stream), m_on_close(std::move(on_close)) {}
   ~stream_file() override { close(); }
   int read_bytes(void* dst, int bytes) override;
   int write_bytes(const void* src, int bytes) override;
   int seek(int position) override;
   int seek_to_end() override;
   int tell() const override;
   bool eof() const override;
   void close() override;

private:
   Stream* m_stream;
   std::function<void(Stream*)> m_on_close;
};

// A file opener for loose files read with FileStream (tools and tests; the game opens
// archive entries).
file* open_loose_file(const char* path);

} // namespace gameswf

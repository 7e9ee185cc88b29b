/*
 * Adapts an engine Stream to the kit's file interface, counting each transfer by how far the
 * stream position moved. Once closed, the object holds no stream: reads and writes return 0, seeks
 * return SEEK_ERROR and eof() is true.
 */
#include "swf/swfFile.h"

#include "core/fileStream.h"

#include <memory>

namespace gameswf {

int stream_file::read_bytes(void* dst, int bytes)
{
   if (!m_stream || bytes <= 0)
      return 0;
   const std::uint32_t before = m_stream->getPosition();
   const std::uint32_t size = m_stream->getStreamSize();
   std::uint32_t n = std::uint32_t(bytes);
   // Cuts the request to what is left: at position 90 of 100, a request for 64 becomes 10. A
   // reported size of 0 sets no limit.
   if (size > 0 && before <= size && n > size - before)
      n = size - before;
   if (n > 0)
      m_stream->read(n, dst);
   return int(m_stream->getPosition() - before);
}

int stream_file::write_bytes(const void* src, int bytes)
{
   if (!m_stream || bytes <= 0)
      return 0;
   const std::uint32_t before = m_stream->getPosition();
   m_stream->write(std::size_t(bytes), src);
   return int(m_stream->getPosition() - before);
}

int stream_file::seek(int position)
{
   if (!m_stream || position < 0 || !m_stream->setPosition(std::uint32_t(position)))
      return SEEK_ERROR;
   return 0;
}

int stream_file::seek_to_end()
{
   if (!m_stream || !m_stream->setPosition(m_stream->getStreamSize()))
      return SEEK_ERROR;
   return 0;
}

int stream_file::tell() const { return m_stream ? int(m_stream->getPosition()) : 0; }

bool stream_file::eof() const { return !m_stream || m_stream->getStatus() == Stream::EOS; }

void stream_file::close()
{
   if (!m_stream)
      return;
   Stream* s = m_stream;
   // Cleared before the callback runs, so a second close(), such as the destructor's, returns
   // early.
   m_stream = nullptr;
   if (m_on_close)
      m_on_close(s);
}

file* open_loose_file(const char* path)
{
   auto stream = std::make_unique<FileStream>();
   if (!path || !stream->open(path, File::Read))
      return nullptr;
   return new stream_file(stream.release(), [](Stream* s) { delete s; });
}

} // namespace gameswf

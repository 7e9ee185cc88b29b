#pragma once
// Stream: the byte stream every reader and writer of the engine goes through (files,
// memory blocks, archive entries, compressed windows). Not thread-safe; one owner at a time.
//
// Status model: Ok until something fails; EOS after a short read (the bytes that were there
// are delivered); IOError after a short write; Closed before open and after close;
// UnknownError after a failed seek or a broken source. A failing call answers false.
//
// Multi-byte values are little-endian on every platform. Strings are written as one length
// byte followed by at most 255 characters (no terminator); long strings with a 32-bit length.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

class Stream {
public:
   enum Status : std::uint32_t { Ok = 0, IOError = 1, EOS = 2, Closed = 4, UnknownError = 5 };
   enum Capability : std::uint32_t { StreamRead = 1u << 0, StreamWrite = 1u << 1, StreamPosition = 1u << 2 };

   virtual ~Stream() = default;

   Status getStatus() const { return mStatus; }
   void setStatus(Status s) { mStatus = s; }
   // Human-readable name of a status, for error lines.
   static const char* getStatusString(Status s);

   virtual bool hasCapability(Capability cap) const = 0;
   // Byte offset from the start; 0 when the stream cannot tell.
   virtual std::uint32_t getPosition() const = 0;
   // Moves to an absolute offset; false (and UnknownError or EOS) when it cannot.
   virtual bool setPosition(std::uint32_t pos) = 0;
   // Total size in bytes; 0 when unknown.
   virtual std::uint32_t getStreamSize() = 0;

   // Reads exactly n bytes into buf; false on a short read (status EOS or an error).
   bool read(std::size_t n, void* buf) { return n == 0 || _read(n, buf); }
   // Writes exactly n bytes; false on a short write (status IOError).
   bool write(std::size_t n, const void* buf) { return n == 0 || _write(n, buf); }

   // Little-endian scalar helpers. A failed read leaves the value 0 and answers false.
   bool read(std::uint8_t* v) { return readLE(v); }
   bool read(std::int8_t* v) { return readLE(v); }
   bool read(std::uint16_t* v) { return readLE(v); }
   bool read(std::int16_t* v) { return readLE(v); }
   bool read(std::uint32_t* v) { return readLE(v); }
   bool read(std::int32_t* v) { return readLE(v); }
   bool read(std::uint64_t* v) { return readLE(v); }
   bool read(float* v);
   bool read(double* v);
   bool read(bool* v);
   bool write(std::uint8_t v) { return writeLE(v); }
   bool write(std::int8_t v) { return writeLE(v); }
   bool write(std::uint16_t v) { return writeLE(v); }
   bool write(std::int16_t v) { return writeLE(v); }
   bool write(std::uint32_t v) { return writeLE(v); }
   bool write(std::int32_t v) { return writeLE(v); }
   bool write(std::uint64_t v) { return writeLE(v); }
   bool write(float v);
   bool write(double v);
   bool write(bool v) { return write(std::uint8_t(v ? 1 : 0)); }

   // Short string: one length byte then the characters; longer texts are cut at 255.
   bool readString(std::string& out);
   bool writeString(const std::string& s);
   // Long string: 32-bit length then the characters. A length past maxLen fails.
   bool readLongString(std::string& out, std::uint32_t maxLen = 1u << 24);
   bool writeLongString(const std::string& s);
   // One line up to "\n" (a preceding "\r" is dropped). False only when nothing could be read.
   bool readLine(std::string& out);
   // Writes the text followed by "\r\n".
   bool writeLine(const std::string& s);
   // Writes the text without a terminator.
   bool writeText(const std::string& s) { return write(s.size(), s.data()); }

   // Copies the rest of this stream into dst; false when either side fails.
   bool copyTo(Stream& dst);

protected:
   virtual bool _read(std::size_t n, void* buf) = 0;
   virtual bool _write(std::size_t n, const void* buf) = 0;

private:
   template <typename T>
   bool readLE(T* v)
   {
      unsigned char b[sizeof(T)] = {};
      const bool ok = read(sizeof(T), b);
      using U = std::make_unsigned_t<T>;
      U u = 0;
      if (ok)
         for (std::size_t i = 0; i < sizeof(T); ++i)
            u = U(u | (U(b[i]) << (8 * i)));
      *v = T(u);
      return ok;
   }
   template <typename T>
   bool writeLE(T v)
   {
      using U = std::make_unsigned_t<T>;
      const U u = U(v);
      unsigned char b[sizeof(T)];
      for (std::size_t i = 0; i < sizeof(T); ++i)
         b[i] = static_cast<unsigned char>(u >> (8 * i));
      return write(sizeof(T), b);
   }

   Status mStatus = Closed;
};

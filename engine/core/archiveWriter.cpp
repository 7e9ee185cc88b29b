/*
 * Codes each added file at once, keeps the stored bytes in memory, and lays the archive out only
 * on request: header, name table, fixed-size records, then the data in record order. build changes
 * no entry, so it can be called again after more files are added. writeFile takes its image from
 * build and puts it on disk through a temporary file.
 */
#include "core/archiveWriter.h"

#include "core/resourcePath.h"

#include <lzma.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace {

// Lowest byte first whatever the host's byte order: 0x0102 is written as 02 01 00 00.
void putLE32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
   for (int i = 0; i < 4; ++i)
      out.push_back(std::uint8_t(v >> (8 * i)));
}

} // namespace

bool deflateRaw(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out)
{
   z_stream z{};
   // Negative window bits select raw deflate, without header or checksum, so the reader must
   // inflate with negative window bits too.
   if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
      return false;
   // deflateBound gives the worst case for these settings, so the single Z_FINISH call below has
   // room to end the stream.
   out.resize(deflateBound(&z, uLong(in.size())));
   z.next_in = const_cast<Bytef*>(in.data());
   z.avail_in = uInt(in.size());
   z.next_out = out.data();
   z.avail_out = uInt(out.size());
   const int rc = deflate(&z, Z_FINISH);
   out.resize(z.total_out);
   deflateEnd(&z);
   return rc == Z_STREAM_END;
}

bool lzmaEncode(std::span<const std::uint8_t> in, std::vector<std::uint8_t>& out)
{
   lzma_options_lzma opt;
   // This call returns true on failure.
   if (lzma_lzma_preset(&opt, 6))
      return false;
   // Small files need no larger dictionary than themselves.
   opt.dict_size = std::max<std::uint32_t>(LZMA_DICT_SIZE_MIN, std::min<std::uint64_t>(opt.dict_size, in.size()));
   lzma_filter filters[2] = {{LZMA_FILTER_LZMA1, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
   lzma_stream s = LZMA_STREAM_INIT;
   if (lzma_raw_encoder(&s, filters) != LZMA_OK)
      return false;
   out.clear();
   // A raw LZMA stream does not carry its own settings, so the decoder needs this byte and the
   // dictionary size. With pb 2, lp 0 and lc 3 the byte is (2 * 5 + 0) * 9 + 3 = 93.
   out.push_back(std::uint8_t((opt.pb * 5 + opt.lp) * 9 + opt.lc));
   putLE32(out, opt.dict_size);
   const std::size_t head = out.size();
   out.resize(head + in.size() + in.size() / 2 + 4096);
   s.next_in = in.data();
   s.avail_in = in.size();
   s.next_out = out.data() + head;
   s.avail_out = out.size() - head;
   lzma_ret rc;
   while ((rc = lzma_code(&s, LZMA_FINISH)) == LZMA_OK) {
      if (s.avail_out == 0) {
         // Resizing may move the block, so next_out is rebuilt from a byte count instead of being
         // kept as a pointer.
         const std::size_t used = out.size() - s.avail_out;
         out.resize(out.size() * 2);
         s.next_out = out.data() + used;
         s.avail_out = out.size() - used;
      }
   }
   out.resize(out.size() - s.avail_out);
   lzma_end(&s);
   return rc == LZMA_STREAM_END;
}

// Names are case-sensitive, and out is left unchanged when the name is unknown.
bool parseCompression(std::string_view name, ArchiveFormat::Compression& out)
{
   if (name == "stored")
      out = ArchiveFormat::Stored;
   else if (name == "zlib")
      out = ArchiveFormat::Deflate;
   else if (name == "lzma")
      out = ArchiveFormat::Lzma;
   else
      return false;
   return true;
}

bool ArchiveWriter::add(std::string_view path, std::span<const std::uint8_t> data, ArchiveFormat::Compression method)
{
   std::vector<std::uint8_t> stored;
   switch (method) {
   case ArchiveFormat::Stored:
      stored.assign(data.begin(), data.end());
      break;
   case ArchiveFormat::Deflate:
      if (!deflateRaw(data, stored))
         return false;
      break;
   case ArchiveFormat::Lzma:
      if (!lzmaEncode(data, stored))
         return false;
      break;
   }
   // Reached only when coding succeeded, so a failed add leaves the entry list as it was.
   addRaw(path, method, std::uint32_t(data.size()), std::move(stored));
   return true;
}

// The fields are not checked against the stored bytes; the record will claim whatever is passed
// in.
void ArchiveWriter::addRaw(std::string_view path, std::uint32_t compression, std::uint32_t uncompressedSize,
                           std::vector<std::uint8_t> stored)
{
   const SplitPath split = splitPath(path);
   mEntries.push_back(
       {std::string(split.folder), std::string(split.file), compression, uncompressedSize, std::move(stored)});
}

std::vector<std::uint8_t> ArchiveWriter::build() const
{
   using namespace ArchiveFormat;
   // Each distinct name is stored once.
   std::vector<std::uint8_t> table;
   std::map<std::string, std::uint32_t> offsets;
   auto nameOffset = [&](const std::string& name) {
      // The table size before appending is the new name's offset. Folder "a" with files "x" and
      // "y" gives offsets 0, 2 and 4, each name ending in a zero byte; folders and files share the
      // table.
      auto [it, fresh] = offsets.try_emplace(name, std::uint32_t(table.size()));
      if (fresh) {
         table.insert(table.end(), name.begin(), name.end());
         table.push_back(0);
      }
      return it->second;
   };
   std::vector<std::pair<std::uint32_t, std::uint32_t>> names;
   for (const Entry& e : mEntries) {
      // The folder is looked up in its own statement because argument evaluation order is
      // unspecified, and the order decides the table layout.
      const std::uint32_t folder = nameOffset(e.folder);
      names.emplace_back(folder, nameOffset(e.file));
   }

   std::vector<std::uint8_t> out;
   putLE32(out, magic());
   putLE32(out, kVersion);
   putLE32(out, std::uint32_t(table.size()));
   putLE32(out, std::uint32_t(mEntries.size()));
   out.insert(out.end(), table.begin(), table.end());
   // Data begins after the 16-byte header, the table and all records. kRecordBytes must match the
   // six 4-byte fields written per entry, or every offset would be wrong.
   std::uint64_t dataOffset = out.size() + std::uint64_t(kRecordBytes) * mEntries.size();
   for (std::size_t i = 0; i < mEntries.size(); ++i) {
      const Entry& e = mEntries[i];
      putLE32(out, names[i].first);
      putLE32(out, names[i].second);
      putLE32(out, e.compression);
      putLE32(out, std::uint32_t(dataOffset));
      putLE32(out, e.uncompressedSize);
      putLE32(out, std::uint32_t(e.stored.size()));
      dataOffset += e.stored.size();
   }
   // Must follow the same order as the loop above, which assigned the offsets by adding up stored
   // sizes.
   for (const Entry& e : mEntries)
      out.insert(out.end(), e.stored.begin(), e.stored.end());
   return out;
}

bool ArchiveWriter::writeFile(const std::string& path, std::string& error) const
{
   const std::vector<std::uint8_t> image = build();
   // build narrows offsets and sizes to 32 bits without checking, so an oversized image is refused
   // here before any file is touched.
   if (image.size() > 0xFFFFFFFFull) {
      error = "archive would exceed 4 GiB";
      return false;
   }
   const std::string temp = path + ".tmp" + std::to_string(::getpid());
   {
      std::ofstream f(temp, std::ios::binary | std::ios::trunc);
      f.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
      // Closing before the test lets a failed final flush show up in the stream state; the
      // destructor would hide it.
      f.close();
      if (!f) {
         error = "cannot write " + temp;
         std::error_code ec;
         std::filesystem::remove(temp, ec); // never throws: a read-only folder is an error, not an abort
         return false;
      }
   }
   std::error_code ec;
   std::filesystem::rename(temp, path, ec);
   if (ec) {
      // The message is built first because the remove below overwrites ec.
      error = "cannot rename " + temp + " to " + path + ": " + ec.message();
      std::filesystem::remove(temp, ec);
      return false;
   }
   return true;
}

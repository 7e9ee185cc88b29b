#pragma once
// Helpers shared by the archive and resource tests: fixture archives made with the writer,
// byte patterns, and the shared console capture, scratch folder and script calls.

#include "core/archiveWriter.h"
#include "core/stream.h"
#include "support/consoleCall.h"
#include "support/consoleCapture.h"
#include "support/tempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace archivetest {

using TestSupport::callScript;
using TestSupport::ConsoleCapture;
using TestSupport::TempFolder;

inline std::vector<std::uint8_t> bytesOf(const std::string& s)
{
   return {s.begin(), s.end()};
}

// Deterministic, somewhat compressible test data.
inline std::vector<std::uint8_t> patternBytes(std::size_t n, std::uint32_t seed = 1)
{
   std::vector<std::uint8_t> v(n);
   std::uint32_t x = seed;
   for (std::size_t i = 0; i < n; ++i) {
      x = x * 1103515245u + 12345u;
      v[i] = std::uint8_t((i % 7 == 0) ? (x >> 16) : 'a' + (i % 13));
   }
   return v;
}

inline std::vector<std::uint8_t> readAll(Stream& s)
{
   std::vector<std::uint8_t> out(s.getStreamSize());
   EXPECT_TRUE(s.read(out.size(), out.data()));
   return out;
}

inline void putLE32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t v)
{
   for (int i = 0; i < 4; ++i)
      image[at + i] = std::uint8_t(v >> (8 * i));
}

} // namespace archivetest

#pragma once
// The texture manager on the GL recorder with a mounted archive of generated images, the
// bitmap readers registered and the manager made through its engine seam.

#include "dgl/bitmap/bitmapFixtures.h"
#include "dgl/device/gfxTestSupport.h"

#include "core/archiveMgr.h"
#include "core/archiveWriter.h"
#include "core/resourceManager.h"
#include "core/resourceTypes.h"
#include "dgl/bitmap/gBitmapResources.h"
#include "dgl/texture/textureManager.h"
#include "dgl/texture/textureSeams.h"

#include <string>
#include <utility>
#include <vector>

namespace texturetest {

using bitmaptest::Bytes;

// An RGB image whose pixel (x, y) is (x, y, x >> 8): every column and row tells itself apart.
inline Bytes patternPng(std::uint32_t w, std::uint32_t h)
{
   bitmaptest::PngDesc d;
   d.width = w;
   d.height = h;
   d.pixels.resize(std::size_t(w) * h * 3);
   for (std::uint32_t y = 0; y < h; ++y)
      for (std::uint32_t x = 0; x < w; ++x) {
         std::uint8_t* p = &d.pixels[(std::size_t(y) * w + x) * 3];
         p[0] = std::uint8_t(x);
         p[1] = std::uint8_t(y);
         p[2] = std::uint8_t(x >> 8);
      }
   return bitmaptest::pngFile(d);
}

inline Bytes solidPng(std::uint32_t w, std::uint32_t h, std::uint8_t value)
{
   bitmaptest::PngDesc d;
   d.width = w;
   d.height = h;
   d.pixels.assign(std::size_t(w) * h * 3, value);
   return bitmaptest::pngFile(d);
}

inline bitmaptest::DdsDesc dxt5(std::uint32_t side)
{
   bitmaptest::DdsDesc d;
   d.width = d.height = side;
   d.pfFlags = 0x4;
   d.fourCC = "DXT5";
   d.bitCount = 0;
   d.r = d.g = d.b = 0;
   return d;
}

// Mounts the files, registers the bitmap types and creates the manager.
inline void startTextures(const std::vector<std::pair<std::string, Bytes>>& files)
{
   ArchiveWriter w;
   for (const auto& [path, bytes] : files)
      ASSERT_TRUE(w.add(path, bytes, ArchiveFormat::Deflate)) << path;
   ASSERT_TRUE(ArchiveMgr::getShared()->mountImage("textures.qxa", w.build()));
   EngineResourceReaders readers;
   addBitmapResourceReaders(readers);
   registerEngineResourceTypes(*ResourceMgr::getShared(), readers);
   TextureSeams::createManager();
}

inline void stopTextures()
{
   TextureSeams::destroyManager();
   ResourceMgr::releaseShared();
   ArchiveMgr::releaseShared();
}

} // namespace texturetest

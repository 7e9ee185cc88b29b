#pragma once
// The resource types the library set-up registers, in their fixed order: ".jpg", ".png",
// ".gif", ".dds", ".dbm", ".bmp", ".bm8" as bitmaps, ".fnt" as fonts, ".dts" as shapes. The
// readers belong to the rendering layer and are handed in here; an extension whose reader is
// not given yet is still registered but loads nothing (its path is remembered as missing).
// Every reader must answer false on bad data, never exit: see resourceManager.h.

#include "core/resourceManager.h"

struct EngineResourceReaders {
   ResourceCreateFn createBitmap = nullptr;
   ResourceLoadFn readJpeg = nullptr;
   ResourceLoadFn readPng = nullptr;
   ResourceLoadFn readGif = nullptr;
   ResourceLoadFn readDds = nullptr;
   ResourceLoadFn readDbm = nullptr;
   ResourceLoadFn readBmp = nullptr;
   ResourceLoadFn readBm8 = nullptr;
   ResourceCreateFn createFont = nullptr;
   ResourceLoadFn readFont = nullptr;
   ResourceCreateFn createShape = nullptr;
   ResourceLoadFn readShape = nullptr;
};

// Registers the nine engine types on the manager in their fixed order.
void registerEngineResourceTypes(ResourceMgr& mgr, const EngineResourceReaders& readers);

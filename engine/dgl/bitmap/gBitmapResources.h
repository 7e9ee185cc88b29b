#pragma once
// The bitmap resource types: a creator of empty GBitmaps and one reader per file extension,
// handed to registerEngineResourceTypes at start-up.

struct EngineResourceReaders;

// Sets createBitmap and the seven bitmap readers; the other members are left as they are.
void addBitmapResourceReaders(EngineResourceReaders& readers);

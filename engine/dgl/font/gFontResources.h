#pragma once
// The ".fnt" resource type: a creator of empty GFonts and the descriptor reader, handed to
// registerEngineResourceTypes at start-up.

struct EngineResourceReaders;

// Sets createFont and readFont; the other members are left as they are.
void addFontResourceReaders(EngineResourceReaders& readers);

#pragma once
// The markup stripper: a short text with the tags of the markup language removed, for names
// and pasted text. At most 63 bytes are kept (never half a character); characters below 32
// are dropped; tags it does not know stay as text. Main thread only (console return buffer).

// A fresh console return buffer of at most 64 bytes; null only for a null text.
const char* stripMLControlChars(const char* text);

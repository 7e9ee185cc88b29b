#pragma once
// Small string services shared across the engine: the engine-wide string copy, the byte-size
// text of memory reports and the list of folder names that directory walks skip.
// duplicateString and formatByteSize are safe on any thread; the skipped-folder list is
// main-thread only (it is filled at start-up and read by the walks).

#include <cstddef>
#include <cstdint>

// A heap copy of text (length + 1 bytes) that the caller frees with std::free; null for null
// text or when the heap is exhausted.
char* duplicateString(const char* text);

// Writes "%.3fM" (from 1048576 bytes), "%.3fK" (from 1024) or the plain count into buffer.
// Returns the characters written; negative when the text had to be cut to fit capacity
// (the buffer then holds the cut, terminated text).
int formatByteSize(char* buffer, std::size_t capacity, std::uint32_t bytes);

// True when the skipped-folder list holds exactly name (case-sensitive); false for null.
bool directoryIsSkipped(const char* name);
// Appends a copy of name to the skipped-folder list; null is ignored.
void addSkippedDirectory(const char* name);
// Empties the skipped-folder list.
void clearSkippedDirectories();

// True when text has at most 10 characters and, after an optional leading "0x" (any case),
// holds only hexadecimal digits (any case; an empty remainder counts). False for null.
bool isHexNumberText(const char* text);
// The hexadecimal digits after an optional "0x" accumulated into a signed 32-bit integer,
// wrapping ("FFFFFFFF" is -1); stops at the first character that is not a digit; 0 for null.
std::int32_t parseHexNumberText(const char* text);

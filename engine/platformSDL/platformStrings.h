#pragma once
// String helpers of the platform layer, over the C runtime in the C locale. Texts are
// NUL-terminated; unless a function says otherwise a null text is a programmer mistake.
// Safe on any thread except tokenizeString (hidden static state, main thread only) and
// randomUnitFloat (the C runtime's shared generator).

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Characters before the terminator.
std::size_t stringLength(const char* text);
// Copies source with its terminator (destination must be large enough); returns destination.
char* copyString(char* destination, const char* source);
// Copies at most n characters; no terminator is added when source is longer. Returns destination.
char* copyStringN(char* destination, const char* source, std::size_t n);
// Appends source with its terminator; returns destination.
char* appendString(char* destination, const char* source);

// -1, 0 or 1; bytes compare as unsigned.
int compareStrings(const char* a, const char* b);
// As compareStrings over at most n characters.
int compareStringsN(const char* a, const char* b, std::size_t n);
// As compareStrings without regard to ASCII case.
int compareStringsNoCase(const char* a, const char* b);
// Both: without regard to case, at most n characters.
int compareStringsNoCaseN(const char* a, const char* b, std::size_t n);

// First occurrence of c; null when absent.
const char* findChar(const char* text, int c);
char* findChar(char* text, int c);
// Last occurrence of c; null when absent.
const char* findLastChar(const char* text, int c);
char* findLastChar(char* text, int c);
// First occurrence of pattern; null when absent.
const char* findSubstring(const char* text, const char* pattern);
char* findSubstring(char* text, const char* pattern);
// First occurrence without regard to case, as a position in text; text itself when pattern is
// empty or either is null; null when absent.
const char* findSubstringNoCase(const char* text, const char* pattern);

// Converts in place and returns text; null passes through.
char* stringToUpper(char* text);
char* stringToLower(char* text);
// Length of the leading run of characters not in set.
std::size_t spanExcludingChars(const char* text, const char* set);
// One token per call, splitting at any character of delimiters (pass null to continue with
// the previous text). Null when no token is left. Main thread only.
char* tokenizeString(char* text, const char* delimiters);

// The leading decimal number; 0 when there is none.
int stringToInt(const char* text);
float stringToFloat(const char* text);
// True for "true" in any case or for a text that reads as a non-zero number; else false.
bool stringToBool(const char* text);
// Hexadecimal digits after an optional 0x/0X, up to the first non-digit; 0 when none.
std::uint32_t hexToInt(const char* text);
// True when text has at most 10 characters and, after an optional 0x, only hexadecimal digits.
bool isHexString(const char* text);

bool isDigitChar(int c);
bool isAlphaChar(int c);
bool isAlphaNumChar(int c);
bool isSpaceChar(int c);

// Bounded formatting: at most size - 1 characters and always a terminator (when size > 0).
// Returns the characters written; negative when the text had to be cut or the format failed.
int formatString(char* buffer, std::size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
int formatStringV(char* buffer, std::size_t size, const char* format, va_list args);
// Plain printf to standard output; returns what printf returns.
int printToStdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Copies the listed texts (ending with a null) one after another into buffer, at most
// size - 1 characters in all, and terminates it. Returns the characters copied.
std::size_t copyStringList(char* buffer, std::size_t size, ...) __attribute__((sentinel));
// In-place sort of count elements of elementSize bytes.
void sortArray(void* base, std::size_t count, std::size_t elementSize, int (*compare)(const void*, const void*));
// sscanf with at most 20 conversions: 0 (and nothing written) when the format has none or
// more than 20 (every "%" not followed by "%" counts one); otherwise what sscanf returns.
int scanString(const char* text, const char* format, ...) __attribute__((format(scanf, 2, 3)));

// A uniform draw in [0, 1] from the C runtime's generator.
float randomUnitFloat();

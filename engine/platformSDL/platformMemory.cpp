/*
 * Forwards heap requests to malloc, free and realloc, and block operations to memcpy, memmove and
 * memset.
 */
#include "platformSDL/platformMemory.h"

#include <cstdlib>
#include <cstring>

void* allocateMemory(std::size_t bytes)
{
   return std::malloc(bytes);
}

void freeMemory(void* block)
{
   std::free(block);
}

void* reallocateMemory(void* block, std::size_t bytes)
{
   return std::realloc(block, bytes);
}

void* copyMemory(void* destination, const void* source, std::size_t bytes)
{
   // With zero bytes the pointers may be null, which memcpy itself does not permit even for an
   // empty copy.
   return bytes ? std::memcpy(destination, source, bytes) : destination;
}

void* moveMemory(void* destination, const void* source, std::size_t bytes)
{
   return bytes ? std::memmove(destination, source, bytes) : destination;
}

void* fillMemory(void* destination, int value, std::size_t bytes)
{
   return bytes ? std::memset(destination, value, bytes) : destination;
}

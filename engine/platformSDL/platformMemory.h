#pragma once
// Heap and raw-memory helpers over the C runtime. Safe on any thread. Every heap block of the
// program that comes from allocateMemory or reallocateMemory goes back through freeMemory.

#include <cstddef>

// A new block of bytes (suitably aligned for any type); null when the heap is exhausted.
void* allocateMemory(std::size_t bytes);
// Releases a block; null is ignored.
void freeMemory(void* block);
// Resizes block (null: a new block); null on failure, when the old block stays valid.
void* reallocateMemory(void* block, std::size_t bytes);
// Copies bytes between blocks that do not overlap; returns destination.
void* copyMemory(void* destination, const void* source, std::size_t bytes);
// Copies bytes between blocks that may overlap; returns destination.
void* moveMemory(void* destination, const void* source, std::size_t bytes);
// Sets bytes of destination to value; returns destination.
void* fillMemory(void* destination, int value, std::size_t bytes);

// Clause arena: one growable array of 32-bit words addressed by 32-bit offsets,
// so that watch entries and reasons stay two words wide.  Nothing is freed in
// place; garbage collection copies the live clauses into a fresh arena.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstdlib>

#include "control.hpp"

namespace velkor {

using CRef = uint32_t;

class RegionAllocator {
 public:
  RegionAllocator() = default;
  ~RegionAllocator() { std::free(r_memory); }
  RegionAllocator(const RegionAllocator&) = delete;
  RegionAllocator& operator=(const RegionAllocator&) = delete;

  // Grows by about 5/8 per step; a capacity that wraps around 2^32 words ends the run.
  void setCapacity(uint32_t min) {
    if (r_capacity >= min) return;
    const uint32_t entry = r_capacity;
    uint32_t c = r_capacity;
    while (c < min) {
      c += ((c >> 1) + (c >> 3) + 2) & ~1u;
      if (c <= entry) {
        r_capacity = c;
        outOfMemory("clause arena exceeds 2^32 words");
      }
    }
    void* memory = std::realloc(r_memory, static_cast<size_t>(c) * sizeof(uint32_t));
    if (memory == nullptr) outOfMemory("clause arena");
    r_memory = static_cast<uint32_t*>(memory);
    r_capacity = c;
  }

  CRef alloc(uint32_t size) {
    assert(size > 0);
    const uint32_t old = r_size;
    const uint32_t grown = r_size + size;
    if (grown < old) outOfMemory("clause arena exceeds 2^32 words");
    setCapacity(grown);
    r_size = grown;
    return old;
  }

  uint32_t& operator[](CRef r) {
    assert(r < r_size);
    return r_memory[r];
  }
  uint32_t* getAdress(CRef r) {
    assert(r < r_size);
    return r_memory + r;
  }

  // Takes over other's memory; other is left empty.
  void moveFrom(RegionAllocator& other) {
    std::free(r_memory);
    r_memory = other.r_memory;
    r_size = other.r_size;
    r_capacity = other.r_capacity;
    r_wasted = other.r_wasted;
    other.r_memory = nullptr;
    other.r_size = other.r_capacity = other.r_wasted = 0;
  }

  uint32_t* r_memory = nullptr;
  uint32_t r_size = 0;
  uint32_t r_capacity = 0;
  uint32_t r_wasted = 0;
};

}  // namespace velkor

// An arena clause: word 0 holds the length (bits 31-1) and the relocated flag
// (bit 0), word 1 the LBD (0 = marked for deletion), words 2-3 a 64-bit literal
// signature, then the literals.  Literals 0 and 1 are the watched ones.
#pragma once

#include <cassert>
#include <cstdint>
#include <cstring>

namespace velkor {

class Clause {
 public:
  static constexpr uint32_t kHeaderWords = 4;

  uint32_t size() const { return m_header >> 1; }
  void setSize(uint32_t n) { m_header = (n << 1) | (m_header & 1u); }
  bool relocated() const { return (m_header & 1u) != 0; }
  void setRelocated(uint32_t target) {
    m_header |= 1u;
    lits()[0] = target;
  }
  uint32_t relocation() const { return lits()[0]; }

  uint32_t getLBD() const { return m_lbd; }
  void setLBD(uint32_t lbd) {
    assert(lbd < (1u << 16));
    m_lbd = lbd;
  }
  bool toDelete() const { return m_lbd == 0; }
  void markDelete() { m_lbd = 0; }
  bool isLearnt() const { return m_lbd > 1; }

  uint64_t signature() const {
    uint64_t s;
    std::memcpy(&s, m_signature, sizeof s);
    return s;
  }
  void setSignature(uint64_t s) { std::memcpy(m_signature, &s, sizeof s); }

  uint32_t* lits() { return reinterpret_cast<uint32_t*>(this) + kHeaderWords; }
  const uint32_t* lits() const { return reinterpret_cast<const uint32_t*>(this) + kHeaderWords; }
  uint32_t& operator[](uint32_t i) { return lits()[i]; }
  uint32_t operator[](uint32_t i) const { return lits()[i]; }
  uint32_t* begin() { return lits(); }
  uint32_t* end() { return lits() + size(); }

  // Writes a fresh header; the words must already be allocated.
  void init(uint32_t length, uint32_t lbd) {
    m_header = length << 1;
    m_lbd = lbd;
    m_signature[0] = m_signature[1] = 0;
  }

  void printLits() const;
  void print() const;

 private:
  uint32_t m_header;
  uint32_t m_lbd;
  uint32_t m_signature[2];
};

static_assert(sizeof(Clause) == 16, "clause header must be four words");

// Bit of a literal in a clause signature; the unsigned mask keeps the shift count in 0..63.
inline uint64_t literalBit(uint32_t lit) { return uint64_t{1} << (lit & 63u); }

}  // namespace velkor

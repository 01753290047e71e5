// The reason of an assignment, in the two-word shape of a watch entry: none,
// a binary clause (the other literal), a ternary clause (the two others) or an
// arena clause (its full 32-bit reference in word 0).
#pragma once

#include <cassert>
#include <cstdint>

#include "watcher.hpp"

namespace velkor {

class Reason {
 public:
  Reason() = default;
  static Reason binary(uint32_t other) { return Reason(other, kind::BINARY); }
  static Reason ternary(uint32_t second, uint32_t third) { return Reason(second, kind::TERNARY | (third & kind::DATA)); }
  static Reason clause(uint32_t ref) { return Reason(ref, kind::CLAUSE); }

  void clear() { m_first = m_data = 0; }
  bool noReason() const { return (m_data & kind::MASK) == kind::NONE; }
  bool isBinary() const { return (m_data & kind::MASK) == kind::BINARY; }
  bool isTernary() const { return (m_data & kind::MASK) == kind::TERNARY; }
  bool isClause() const { return (m_data & kind::MASK) == kind::CLAUSE; }

  uint32_t getFirstLit() const { return m_first; }
  uint32_t getSecondLit() const { return m_data & kind::DATA; }
  uint32_t getClause() const { return m_first; }
  void setClause(uint32_t ref) {
    assert(isClause());
    m_first = ref;
  }

 private:
  Reason(uint32_t first, uint32_t data) : m_first(first), m_data(data) {}
  uint32_t m_first = 0;
  uint32_t m_data = 0;
};

}  // namespace velkor

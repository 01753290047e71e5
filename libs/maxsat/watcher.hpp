// Watch entries: two words.  Word 0 is the other literal (binary), the second
// literal (ternary) or a blocking literal (long clause); word 1 carries the kind
// in bits 31-30 and 30 data bits: the learned flag, the third literal or the
// clause reference.
#pragma once

#include <cassert>
#include <cstdint>

namespace velkor {

namespace kind {
constexpr uint32_t NONE = 0u;
constexpr uint32_t BINARY = 1u << 30;
constexpr uint32_t TERNARY = 2u << 30;
constexpr uint32_t CLAUSE = 3u << 30;
constexpr uint32_t MASK = 3u << 30;
constexpr uint32_t DATA = ~MASK;
}  // namespace kind

class Watcher {
 public:
  Watcher() = default;
  static Watcher binary(uint32_t other, bool learned) { return Watcher(other, kind::BINARY | (learned ? 1u : 0u)); }
  static Watcher ternary(uint32_t second, uint32_t third) { return Watcher(second, kind::TERNARY | (third & kind::DATA)); }
  static Watcher clause(uint32_t blocking, uint32_t ref) { return Watcher(blocking, kind::CLAUSE | (ref & kind::DATA)); }

  uint32_t kindBits() const { return m_data & kind::MASK; }
  bool isBinary() const { return kindBits() == kind::BINARY; }
  bool isTernary() const { return kindBits() == kind::TERNARY; }
  bool isClause() const { return kindBits() == kind::CLAUSE; }

  uint32_t getFirstLit() const { return m_first; }
  uint32_t getSecondLit() const { return m_first; }  // the other literal of a binary entry
  void setFirstLit(uint32_t lit) { m_first = lit; }
  uint32_t getThirdLit() const { return m_data & kind::DATA; }
  void setThirdLit(uint32_t lit) { m_data = kind::TERNARY | (lit & kind::DATA); }
  bool isLearnedBinary() const { return (m_data & 1u) != 0; }
  void setLearnedBinary(bool learned) { m_data = kind::BINARY | (learned ? 1u : 0u); }
  uint32_t clauseRef() const { return m_data & kind::DATA; }
  void setClauseRef(uint32_t ref) { m_data = kind::CLAUSE | (ref & kind::DATA); }

 private:
  Watcher(uint32_t first, uint32_t data) : m_first(first), m_data(data) {}
  uint32_t m_first = 0;
  uint32_t m_data = 0;
};

// Binary entries first (ascending other literal), then ternary, then clause entries.
struct WatchedSorter {
  bool operator()(const Watcher& a, const Watcher& b) const {
    assert(a.kindBits() != kind::NONE && b.kindBits() != kind::NONE);
    if (a.kindBits() != b.kindBits()) return a.kindBits() < b.kindBits();
    if (a.isBinary()) return a.getFirstLit() < b.getFirstLit();
    return false;
  }
};

}  // namespace velkor

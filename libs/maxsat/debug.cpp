// Read-only dumps of the core and preprocessor state and a consistency check
// of the variable range; for debugging.
#include <algorithm>
#include <cassert>
#include <iostream>

#include "preprocessor.hpp"
#include "velkor.hpp"

namespace velkor {

namespace {
// Every dump line ends here; std::endl also flushes std::cout, so lines written before a failing
// assertion still appear.
void endLine() { std::cout << std::endl; }
}  // namespace

// Prints each literal in DIMACS form followed by a space, with no terminating 0, unlike the clause
// lines of printFormula.
void Clause::printLits() const {
  const uint32_t* literals = lits();
  assert(literals != nullptr);
  for (uint32_t i = 0; i < size(); ++i) std::cout << dimacs(literals[i]) << " ";
  endLine();
}

// Prints one line of literals, then a second line with the LBD, the size and the relocation flag
// printed as 1 or 0.
void Clause::print() const {
  printLits();
  std::cout << "lbd: " << getLBD() << " length: " << size() << " reloced: " << (relocated() ? 1 : 0);
  endLine();
}

// A literal is 2*var plus a sign bit, so lit^1 is its complement, and m_assignment marks the
// literals that hold. The result is 1 if lit holds, -1 if its complement holds and 0 otherwise:
// for lit 6 with m_assignment[7] set it is -1. The assertion rejects both literals of a variable
// being set.
int Core::isAssigned(uint32_t lit) const {
  if (m_assignment[lit]) {
    assert(!m_assignment[lit ^ 1]);
    return 1;
  }
  return m_assignment[lit ^ 1] ? -1 : 0;
}

// Gives the same three-way answer as Core::isAssigned, read from the preprocessor's own
// p_assignment.
int Preprocessor::isAssigned(uint32_t lit) const {
  if (p_assignment[lit]) {
    assert(!p_assignment[lit ^ 1]);
    return 1;
  }
  return p_assignment[lit ^ 1] ? -1 : 0;
}

void Core::printClause(const Clause* clause, bool withValues) const {
  assert(clause != nullptr);
  for (uint32_t i = 0; i < clause->size(); ++i) {
    std::cout << dimacs((*clause)[i]) << " ";
    if (withValues) std::cout << "[" << isAssigned((*clause)[i]) << "] ";
  }
  endLine();
}

// Binary clauses exist only as watch entries, each stored under both of its literals; the walk
// starts at literal 2, the first literal of variable 1.
void Core::printFormula(bool withValues) {
  for (uint32_t l = 2; l < m_watches.size(); ++l) {
    for (const Watcher& w : m_watches[l]) {
      // Skips ternary and clause entries and the second copy of each binary: the clause (4 9) sits
      // in m_watches[4] with partner 9 and in m_watches[9] with partner 4, and only the first
      // passes the partner > l test.
      if (!w.isBinary() || w.getSecondLit() <= l) continue;
      const uint32_t o = w.getSecondLit();
      if (!withValues) {
        std::cout << dimacs(l) << " " << dimacs(o) << " 0";
      } else {
        std::cout << dimacs(l) << " " << "[" << isAssigned(l) << "] " << dimacs(o) << " [" << isAssigned(o) << "] "
                  << " 0";
        // UNSAT marks a binary clause whose two literals are both false.
        if (isAssigned(l) == -1 && isAssigned(o) == -1) std::cout << " UNSAT";
      }
      endLine();
    }
  }
  // Longer clauses come from the clause database; allFalse stays true only when no literal is true
  // or unassigned, and it is shown only with values.
  for (CRef ref : m_clauseDatabase) {
    const Clause& c = clause(ref);
    bool allFalse = true;
    for (uint32_t i = 0; i < c.size(); ++i) {
      std::cout << dimacs(c[i]) << " ";
      if (withValues) std::cout << "[" << isAssigned(c[i]) << "] ";
      if (isAssigned(c[i]) != -1) allFalse = false;
    }
    std::cout << "0";
    if (withValues && allFalse) std::cout << " UNSAT";
    endLine();
  }
  endLine();
}

// The header counts come from the facade, while the clauses printed are those of the core selected
// by m_sID.
void Velkor::printFormula(bool withValues) {
  std::cout << "p cnf " << variables() << " " << clauses();
  endLine();
  m_core[m_sID]->printFormula(withValues);
}

// Before p_occur has been sized the list does not exist, and only an empty line is printed.
void Preprocessor::printOccurList(uint32_t lit) {
  if (lit >= p_occur.size()) {
    endLine();
    return;
  }
  for (CRef r : p_occur[lit]) {
    assert(r < p_ca.r_size);
    clause(r).print();
  }
  endLine();
}

// Dumps the per-variable flags, optionally the occurrence and watch sections, then always the
// clause database and the decision stack.
void Preprocessor::printDatabase(bool occurrences, bool watches) {
  const uint32_t n = p_variables;
  // Occurrence lists exist only once a preprocessing run has sized them.
  auto occurSize = [&](uint32_t lit) { return lit < p_occur.size() ? p_occur[lit].size() : size_t{0}; };
  std::cout << "vars: ";
  endLine();
  for (uint32_t v = 1; v <= n; ++v) {
    std::cout << v << " del: " << (p_deleted[v] ? "T" : "F") << " dt: " << (isDontTouch(v) ? "T" : "F");
    endLine();
  }
  if (occurrences) {
    endLine();
    std::cout << "occurence lists: ";
    endLine();
    for (uint32_t v = 1; v <= n; ++v) {
      const std::vector<Watcher>& pos = p_watches[v << 1];
      std::cout << v << ":  (" << pos.size() << ")";
      endLine();
      for (size_t b = 0; b < pos.size(); ++b) {
        // This section asserts that every watch entry is binary, so it suits a state whose longer
        // clauses sit only in occurrence lists.
        assert(p_watches[(v << 1)][b].isBinary());
        std::cout << v << " " << dimacs(pos[b].getSecondLit());
        endLine();
      }
      std::cout << "occur: " << occurSize(v << 1);
      endLine();
      printOccurList(v << 1);
      const std::vector<Watcher>& neg = p_watches[(v << 1) ^ 1];
      std::cout << "-" << v << ": (" << neg.size() << ")";
      endLine();
      for (size_t b = 0; b < neg.size(); ++b) {
        assert(p_watches[(v << 1) ^ 1][b].isBinary());
        std::cout << "-" << v << " " << dimacs(neg[b].getSecondLit());
        endLine();
      }
      std::cout << "occur: " << occurSize((v << 1) ^ 1);
      endLine();
      printOccurList((v << 1) ^ 1);
    }
  }
  if (watches) {
    endLine();
    std::cout << "watch lists: ";
    endLine();
    for (uint32_t v = 1; v <= n; ++v) {
      for (uint32_t k = 2 * v; k <= 2 * v + 1; ++k) {
        std::cout << dimacs(k) << ": (" << p_watches[k].size() << ")";
        endLine();
        for (const Watcher& w : p_watches[k]) {
          if (w.isBinary()) {
            const uint32_t o = w.getSecondLit();
            std::cout << dimacs(k) << " [" << isAssigned(k) << "] " << dimacs(o) << " [" << isAssigned(o) << "] ";
            // SAT is marked when either literal is true; ternary entries get no marker.
            if (isAssigned(k) == 1 || isAssigned(o) == 1) std::cout << "SAT";
          } else if (w.isTernary()) {
            const uint32_t s = w.getFirstLit(), t = w.getThirdLit();
            std::cout << dimacs(k) << " [" << isAssigned(k) << "] " << dimacs(s) << " [" << isAssigned(s) << "] "
                      << dimacs(t) << " [" << isAssigned(t) << "] ";
          } else {
            assert(w.isClause());
            assert(w.clauseRef() < p_ca.r_size);
            const Clause& c = clause(w.clauseRef());
            bool sat = false;
            for (uint32_t i = 0; i < c.size(); ++i) {
              std::cout << dimacs(c[i]) << " [" << isAssigned(c[i]) << "] ";
              sat = sat || isAssigned(c[i]) == 1;
            }
            if (sat) std::cout << "SAT";
          }
          endLine();
        }
      }
    }
  }
  std::cout << "clausedatabase: ";
  endLine();
  for (size_t j = 0; j < p_clauseDatabase.size(); ++j) {
    std::cout << j << ": ";
    clause(p_clauseDatabase[j]).print();
  }
  endLine();
  std::cout << "decisionstack: ";
  endLine();
  // The decision stack is printed from index 1 up to, but not including, p_dsEndIndex.
  for (uint32_t j = 1; j < p_dsEndIndex; ++j) {
    std::cout << j << " " << dimacs(p_decisionStack[j]);
    endLine();
  }
  endLine();
}

// The dump shows the preprocessor's state, not this core's m_watches.
void Core::printDatabase(bool occurrences, bool watches) { m_preprocessor->printDatabase(occurrences, watches); }

// Returns false, printing the variable, at the first watch entry of variables 0..index that names
// a variable above index, or when a later variable up to m_variables still has watch entries. For
// index 5, a binary entry with partner 14 (variable 7) prints "forbidden binary index: 7".
bool Core::checkMaxIndex(uint32_t index) {
  // The size test stops the walk where m_watches ends, so an index above the sized variables does
  // not read past it.
  for (uint32_t i = 0; i <= index && 2 * static_cast<size_t>(i) + 1 < m_watches.size(); ++i) {
    for (uint32_t lit = 2 * i; lit <= 2 * i + 1; ++lit) {
      for (const Watcher& w : m_watches[lit]) {
        if (w.isBinary() && (w.getSecondLit() >> 1) > index) {
          std::cout << "forbidden binary index: " << (w.getSecondLit() >> 1);
          endLine();
          return false;
        }
        // Ternary entries carry their literals inline.
        if (w.isTernary() && ((w.getFirstLit() >> 1) > index || (w.getThirdLit() >> 1) > index)) {
          std::cout << "forbidden n-nary index: " << std::max(w.getFirstLit() >> 1, w.getThirdLit() >> 1);
          endLine();
          return false;
        }
        if (w.isClause()) {
          assert(w.clauseRef() < m_ca.r_size);
          const Clause& c = clause(w.clauseRef());
          for (uint32_t k = 0; k < c.size(); ++k) {
            if ((c[k] >> 1) > index) {
              std::cout << "forbidden n-nary index: " << (c[k] >> 1);
              endLine();
              return false;
            }
          }
        }
      }
    }
  }
  // This loop indexes m_watches up to 2*m_variables+1 without a size test, so it expects the array
  // sized for m_variables.
  for (uint32_t i = index + 1; i <= m_variables; ++i) {
    if (!m_watches[2 * i].empty() || !m_watches[2 * i + 1].empty()) {
      std::cout << "index not empty: " << i;
      endLine();
      return false;
    }
  }
  return true;
}

}  // namespace velkor

// Subsumption and self-subsuming resolution.  A clause subsumed by a learnt
// clause may only go when the learnt clause stays for good: such a subsumer is
// promoted to a problem clause first, since learnt clauses are dropped by
// reduction and by elimination.
#include <cassert>
#include <iostream>

#include "preprocessor.hpp"

namespace velkor {

namespace {
constexpr size_t kMaxSubsumptionClauses = 1000000;
}  // namespace

void Preprocessor::promoteBinary(uint32_t a, uint32_t b) {
  for (uint32_t side = 0; side < 2; ++side) {
    const uint32_t lit = side == 0 ? a : b;
    const uint32_t other = side == 0 ? b : a;
    for (Watcher& w : p_watches[lit]) {
      if (w.isBinary() && w.getSecondLit() == other) w.setLearnedBinary(false);
    }
  }
}

CRef Preprocessor::findSubsumer(const uint32_t* lits, uint32_t size, uint64_t signature, CRef self) {
  for (uint32_t k = 0; k < size; ++k) {
    for (CRef r2 : p_occur[lits[k]]) {
      if (r2 == self) continue;
      const Clause& c2 = clause(r2);
      if (c2.size() > size || c2.toDelete() || (c2.signature() & ~signature) != 0) continue;
      // The first candidate decides: one merge walk over the sorted literals.
      uint32_t i = 0;
      for (uint32_t j = 0; j < c2.size(); ++j) {
        while (i < size && lits[i] < c2[j]) ++i;
        if (i == size || lits[i] != c2[j]) return kNoClause;
        ++i;
      }
      return r2;
    }
  }
  return kNoClause;
}

bool Preprocessor::isSubsumed(CRef ref) { return findSubsumerOf(ref) != kNoClause; }

CRef Preprocessor::findSubsumerOf(CRef ref) {
  const Clause& c = clause(ref);
  return findSubsumer(c.lits(), c.size(), c.signature(), ref);
}

void Preprocessor::checkBinSub(uint32_t checklit, uint32_t other) {
  Statistics& s = *p_stats;
  const uint64_t mask = literalBit(checklit) | literalBit(other);
  bool learned = false;
  for (const Watcher& w : p_watches[checklit]) {
    if (w.isBinary() && w.getSecondLit() == other) {
      learned = w.isLearnedBinary();
      break;
    }
  }
  std::vector<CRef>& list = p_occur[checklit];
  size_t n = list.size();
  for (size_t i = 0; i < n; ++i) {
    const CRef ref = list[i];
    Clause& c1 = clause(ref);
    if (c1.toDelete() || c1.size() == 0 || (c1.signature() & mask) != mask) continue;
    for (uint32_t k = 0; k < c1.size(); ++k) {
      const uint32_t lit = c1[k];
      if (lit == (other ^ 1) && !isDontTouch(other >> 1)) {
        s.m_selfsubsumedLiterals++;
        if (strengthenClause(ref, other ^ 1, false)) {
          // Became binary and left this list: the position holds another clause now.
          --n;
          --i;
          break;
        }
        --k;  // the literals moved up by one
        continue;
      }
      if (lit == other) {
        if (learned && !c1.isLearnt()) {
          promoteBinary(checklit, other);
          learned = false;
        }
        ++s.m_subsumedClauses;
        for (uint32_t l : c1) {
          if (l != checklit) removeFromOccurenceList(l, ref);
        }
        if (c1.size() == 3) {
          --s.m_ternaryClauses;
        } else {
          --s.m_naryClauses;
        }
        c1.markDelete();
        assert(list.size() == n);
        list[i] = list.back();
        list.pop_back();
        --n;
        --i;
        break;
      }
    }
  }
}

bool Preprocessor::subsumption(uint32_t& changeWord, bool incremental) {
  Statistics& s = *p_stats;
  if (verbosity() > 2) std::cout << "c Performing subsumption checks..." << std::endl;
  const uint32_t subsumed0 = s.m_subsumedClauses;
  const uint32_t selfsubsumed0 = s.m_selfsubsumedLiterals;
  for (uint32_t v = incremental ? p_incrementalVar : 1; v <= p_variables; ++v) {
    if (p_deleted[v]) continue;
    for (uint32_t lit = 2 * v; lit <= 2 * v + 1; ++lit) {
      const size_t length = p_watches[lit].size();
      for (size_t k = 0; k < length && k < p_watches[lit].size(); ++k) checkBinSub(lit, p_watches[lit][k].getSecondLit());
    }
  }
  // Every listed clause is examined, so clauses added since an earlier
  // incremental run are covered as well.
  const size_t n = p_clauseDatabase.size();
  if (n != 0 && n <= kMaxSubsumptionClauses) {
    for (size_t i = 0; i < p_clauseDatabase.size(); ++i) {
      const CRef ref = p_clauseDatabase[i];
      if (clause(ref).toDelete()) continue;
      const CRef subsumer = findSubsumerOf(ref);
      if (subsumer == kNoClause) continue;
      Clause& sub = clause(subsumer);
      if (sub.isLearnt() && !clause(ref).isLearnt()) sub.setLBD(1);
      ++s.m_subsumedClauses;
      deleteClause(ref);
    }
  }
  if (s.m_subsumedClauses != subsumed0 || s.m_selfsubsumedLiterals != selfsubsumed0) {
    changeWord |= 2u;
    if (verbosity() > 1) {
      std::cout << "c subsumptions           : " << (s.m_subsumedClauses - subsumed0) << std::endl;
      std::cout << "c selfsubsumptions       : " << (s.m_selfsubsumedLiterals - selfsubsumed0) << std::endl;
    }
  }
  return propagateUnits();
}

}  // namespace velkor

// Constants and equivalences found in pairs of binary clauses, and the
// replacement of a literal by an equivalent one everywhere.
#include <cassert>
#include <iostream>

#include "preprocessor.hpp"

namespace velkor {

namespace {
constexpr uint32_t kMaxBinaryWatches = 200000;
}

bool Preprocessor::findBinaryConsAndEquiv(bool& changed, bool incremental) {
  Statistics& s = *p_stats;
  if (s.m_binaryWatches > kMaxBinaryWatches) return true;
  const uint32_t constants0 = s.m_binaryConstants;
  const uint32_t equivalences0 = s.m_binaryEquivalences;
  for (uint32_t v = incremental ? p_incrementalVar : 1; v <= p_variables; ++v) {
    if (p_deleted[v]) continue;
    const uint32_t pos = 2 * v, neg = 2 * v + 1;
    bool rescan = true;
    while (rescan && !p_deleted[v]) {
      rescan = false;
      for (size_t i = 0; i < p_watches[pos].size() && !rescan; ++i) {
        const uint32_t a = p_watches[pos][i].getSecondLit();
        for (size_t j = 0; j < p_watches[neg].size() && !rescan; ++j) {
          const uint32_t b = p_watches[neg][j].getSecondLit();
          if (b == a) {
            // (v or a) and (-v or a): a holds.
            changed = true;
            ++s.m_binaryConstants;
            assert(isUnassigned(a));
            p_core->addImplication(a);
            if (!propagateUnits()) return false;
            rescan = true;
          } else if (b == (a ^ 1)) {
            // (v or a) and (-v or -a): a is equivalent to -v.
            uint32_t replaced, replacement;
            if (!isDontTouch(a >> 1)) {
              removeBinary(pos, a);
              removeBinary(neg, a ^ 1);
              replaced = a;
              replacement = neg;
            } else if (!isDontTouch(v)) {
              removeBinary(a, pos);
              removeBinary(a ^ 1, neg);
              replaced = neg;
              replacement = a;
            } else {
              continue;
            }
            changed = true;
            ++s.m_binaryEquivalences;
            if (!replaceVariable(replaced, replacement)) {
              if (verbosity() > 1)
                std::cout << "c contradiction after replacement of " << dimacs(replaced) << " with "
                          << dimacs(replacement) << " -> UNSAT" << std::endl;
              return false;
            }
            rescan = true;
          }
        }
      }
    }
  }
  if (verbosity() > 1 && (s.m_binaryConstants != constants0 || s.m_binaryEquivalences != equivalences0)) {
    std::cout << "c binary cons            : " << (s.m_binaryConstants - constants0) << std::endl;
    std::cout << "c binary equiv           : " << (s.m_binaryEquivalences - equivalences0) << std::endl;
  }
  return propagateUnits();
}

bool Preprocessor::replaceVariable(uint32_t toReplace, uint32_t replace) {
  const uint32_t t = toReplace, r = replace;
  assert(!isDontTouch(t >> 1));
  assert((t >> 1) != (r >> 1));
  p_stats->m_binaryWatches -= static_cast<uint32_t>(p_watches[t].size() + p_watches[t ^ 1].size());
  if (!replaceBinaries(t, r) || !replaceBinaries(t ^ 1, r ^ 1)) return false;
  replaceInClauses(t, r);
  replaceInClauses(t ^ 1, r ^ 1);

  const uint32_t s = (t ^ r) & 1u;
  const uint32_t tv = t >> 1, rv = r >> 1;
  p_replacedby[tv] = 2 * rv + s;
  p_replaces[rv].push_back(2 * tv + s);
  // Keep the record flat: whatever tv represented now follows rv.
  while (!p_replaces[tv].empty()) {
    const uint32_t d = p_replaces[tv].back();
    p_replaces[tv].pop_back();
    const uint32_t u = d >> 1;
    assert(p_replaces[u].empty());
    const uint32_t s2 = (d ^ t ^ r) & 1u;
    p_replaces[rv].push_back(2 * u + s2);
    p_replacedby[u] = 2 * rv + s2;
  }
  // Saved clauses of eliminated variables now name the representative.
  for (size_t top = p_elimStack.size(); top > 0;) {
    const uint32_t k = p_elimStack[top - 1];
    const size_t first = top - 1 - k;
    for (size_t i = first; i < top - 1; ++i) {
      const uint32_t e = p_elimStack[i];
      if ((e >> 1) == tv) p_elimStack[i] = 2 * rv + ((e & 1u) ^ s);
    }
    top = first;
  }
  p_deleted[tv] = 1;
  return propagateUnits();
}

bool Preprocessor::replaceBinaries(uint32_t t, uint32_t r) {
  // Copy: addBinary and removeBinary touch other lists only, but t's list is emptied at the end.
  const std::vector<Watcher> entries = p_watches[t];
  for (const Watcher& w : entries) {
    assert(w.isBinary());
    const uint32_t b = w.getSecondLit();
    if (b == r) {
      ++p_stats->m_binaryConstants;
      if (isFalse(r)) return false;
      if (isUnassigned(r)) p_core->addImplication(r);
      removeBinary(r, t);
    } else if (b == (r ^ 1)) {
      // A tautology; its other half was removed by the caller along with the
      // defining clauses.  Drop a leftover half all the same.
      std::vector<Watcher>& partner = p_watches[b];
      for (size_t i = 0; i < partner.size(); ++i) {
        if (partner[i].isBinary() && partner[i].getSecondLit() == t) {
          partner[i] = partner.back();
          partner.pop_back();
          --p_stats->m_binaryWatches;
          break;
        }
      }
    } else {
      addBinary(r, b, w.isLearnedBinary());
      removeBinary(b, t);
    }
  }
  p_watches[t].clear();
  return true;
}

void Preprocessor::replaceInClauses(uint32_t t, uint32_t r) {
  std::vector<CRef>& list = p_occur[t];
  for (size_t i = 0; i < list.size();) {
    const CRef ref = list[i];
    Clause& c = clause(ref);
    if (c.toDelete()) {
      ++i;
      continue;
    }
    uint32_t decider = 0;
    for (uint32_t lit : c) {
      if (lit == r || lit == (r ^ 1)) {
        decider = lit;
        break;
      }
    }
    const size_t before = list.size();
    if (decider == r) {
      strengthenClause(ref, t, true);
    } else if (decider == (r ^ 1)) {
      deleteClause(ref);
    } else {
      for (uint32_t& lit : c) {
        if (lit == t) lit = r;
      }
      sortClause(c);
      p_occur[r].push_back(ref);
    }
    // deleteClause drops the clause from this list too; then the position holds another clause.
    if (list.size() == before) ++i;
  }
  list.clear();
}

}  // namespace velkor

/*
 * Cleans the clause database of a CDCL core at decision level 0 and recounts its statistics.
 * simplify drops reasons and heap entries of level-0 variables, rebuilds each watch list from
 * deduplicated binary entries, shrinks arena clauses by their level-0 false literals and turns
 * two-literal leftovers into binary watch pairs. It can also delete the worse half of the clauses
 * with LBD 3 or more, then reattaches the survivors. It needs an empty propagation queue and ends
 * with collectGarbage; estimateProgress condenses the trail into one weighted number.
 */
#include <algorithm>
#include <cassert>
#include <cstdio>
#include <iostream>

#include "core.hpp"

namespace velkor {

// A binary or ternary reason on either of the first two literals locks the clause whatever clause
// it came from; a clause reason locks it only if it is this clause. Inside simplify, level-0
// reasons are cleared first, so they never lock.
bool Core::isLocked(const Clause& c, CRef ref) const {
  // A clause that may be the reason of its literal 0 or 1 keeps its shape.
  for (uint32_t i = 0; i < 2; ++i) {
    // lit >> 1 gives the variable, and the low bit gives its sign.
    const Reason& r = m_forcing[c[i] >> 1];
    if (r.isBinary() || r.isTernary()) return true;
    if (r.isClause() && r.getClause() == ref) return true;
  }
  return false;
}

void Core::simplify(bool reduce) {
  assert(m_dsEndIndex == m_dsImplIndex);
  ++m_stats.m_simplifications;
  m_stats.m_usedVariables = 0;
  m_stats.m_clauses = 0;
  m_stats.m_learnts = 0;
  m_stats.m_clauseLiterals = 0;
  m_stats.m_learntLiterals = 0;

  // Level-0 facts need no reason and are never decided again.
  for (uint32_t i = 1; i < m_dsEndIndex && m_level[m_decisionStack[i] >> 1] == 0; ++i) {
    // Starts at index 1 and stops at the first literal above level 0, so level-0 literals must
    // form the stack's prefix.
    const uint32_t var = m_decisionStack[i] >> 1;
    m_forcing[var].clear();
    VarHeap<double>* heap = m_varOrder[m_varGroup[var]];
    if (heap->inHeap(var)) heap->remove(var);
  }
  auto fixedAtZero = [&](uint32_t lit) { return !isUnassigned(lit) && m_level[lit >> 1] == 0; };

  // Keep only binary entries; drop those satisfied at level 0 and duplicates.
  for (uint32_t v = 1; v <= m_variables; ++v) {
    if (fixedAtZero(2 * v)) {
      std::vector<Watcher>().swap(m_watches[2 * v]);
      std::vector<Watcher>().swap(m_watches[2 * v + 1]);
      continue;
    }
    ++m_stats.m_usedVariables;
    // Long-clause watchers are dropped here and recreated by attachClause after the clause pass.
    for (uint32_t lit : {2 * v + 1, 2 * v}) {
      std::vector<Watcher>& ws = m_watches[lit];
      m_steps += ws.size();
      size_t kept = 0;
      for (const Watcher& w : ws) {
        if (!w.isBinary()) continue;
        const uint32_t other = w.getSecondLit();
        if (isTrue(other) && m_level[other >> 1] == 0) continue;
        ws[kept++] = w;
      }
      ws.resize(kept);
      // The duplicate scan compares each entry only with the last kept one, so it removes
      // duplicates only where this sort puts them next to each other.
      std::sort(ws.begin(), ws.end(), WatchedSorter());
      kept = 0;
      for (size_t i = 0; i < ws.size(); ++i) {
        if (kept > 0 && ws[kept - 1].getSecondLit() == ws[i].getSecondLit()) {
          if (ws[i].isLearnedBinary()) {
            ++m_stats.m_learnts;
            m_stats.m_learntLiterals += 2;
          } else {
            ++m_stats.m_clauses;
            m_stats.m_clauseLiterals += 2;
          }
          continue;
        }
        ws[kept++] = ws[i];
      }
      ws.resize(kept);
    }
  }

  // Shrink clauses by their level-0 false literals; collect reduction candidates.
  m_steps += m_clauseDatabase.size();
  std::vector<Clause*> candidates;
  for (CRef ref : m_clauseDatabase) {
    Clause& c = clause(ref);
    if (c.toDelete() || isLocked(c, ref)) continue;
    const uint32_t size = c.size();
    uint32_t kept = 0;
    bool satisfied = false;
    // Compacts in place: (x, y, z, w) with y false at level 0 becomes (x, z, w), kept is 3 and one
    // word is wasted.
    for (uint32_t i = 0; i < size; ++i) {
      const uint32_t lit = c[i];
      if (fixedAtZero(lit)) {
        if (isTrue(lit)) {
          satisfied = true;
          break;
        }
        continue;
      }
      c[kept++] = lit;
    }
    if (satisfied) {
      c.markDelete();
      continue;
    }
    assert(kept >= 2);
    if (kept >= 3) {
      if (kept < size) {
        m_ca.r_wasted += size - kept;
        c.setSize(kept);
      }
      // The LBD cannot exceed the literal count, so an LBD of 6 with 4 literals left becomes 4.
      if (kept < c.getLBD()) c.setLBD(kept);
      // LBD 1 counts as an original clause below, and LBD 2 clauses are never reduction
      // candidates.
      if (reduce && c.getLBD() >= 3) candidates.push_back(&c);
      continue;
    }
    // Two literals left: the clause lives on as a binary watch pair.
    bool exists = false;
    for (const Watcher& w : m_watches[c[0]]) {
      if (w.isBinary() && w.getSecondLit() == c[1]) {
        exists = true;
        break;
      }
    }
    if (!exists) {
      const bool learned = c.getLBD() > 1;
      m_watches[c[0]].push_back(Watcher::binary(c[1], learned));
      m_watches[c[1]].push_back(Watcher::binary(c[0], learned));
    }
    m_ca.r_wasted += size - 2;  // the remaining words are counted when the clause leaves the list
    c.setSize(2);
    // For a five-literal clause this adds 3 words now and 2 plus the header when the compaction
    // loop removes it.
    c.markDelete();
  }

  uint32_t reduced = 0;
  if (reduce && !candidates.empty()) {
    // Highest LBD first, larger size breaking ties; with 7 candidates the first 3 are deleted.
    std::sort(candidates.begin(), candidates.end(), [](const Clause* a, const Clause* b) {
      if (a->getLBD() != b->getLBD()) return a->getLBD() > b->getLBD();
      return a->size() > b->size();
    });
    reduced = static_cast<uint32_t>(candidates.size() / 2);
    for (uint32_t i = 0; i < reduced; ++i) candidates[i]->markDelete();
  }
  *m_control->m_notices << "c simplify #" << m_stats.m_simplifications << ": " << reduced << " clauses deleted"
                        << std::endl;

  // A deleted entry is replaced by the last one and i stays put, so the moved entry is checked;
  // list order is not kept.
  for (size_t i = 0; i < m_clauseDatabase.size();) {
    Clause& c = clause(m_clauseDatabase[i]);
    if (c.toDelete()) {
      m_ca.r_wasted += c.size() + Clause::kHeaderWords;
      m_clauseDatabase[i] = m_clauseDatabase.back();
      m_clauseDatabase.pop_back();
      continue;
    }
    attachClause(m_clauseDatabase[i], false);
    if (c.getLBD() <= 1) {
      ++m_stats.m_clauses;
      m_stats.m_clauseLiterals += c.size();
    } else {
      ++m_stats.m_learnts;
      m_stats.m_learntLiterals += c.size();
    }
    ++i;
  }
  // saveStatus copies the leading binary entries of each list and relies on this order placing
  // them first.
  for (uint32_t v = 1; v <= m_variables; ++v) {
    std::sort(m_watches[2 * v + 1].begin(), m_watches[2 * v + 1].end(), WatchedSorter());
    std::sort(m_watches[2 * v].begin(), m_watches[2 * v].end(), WatchedSorter());
  }
  collectGarbage();
}

void Core::collectGarbage() {
  // Compacts only when over 20% is wasted: with r_size 1000, 201 wasted words trigger it and 200
  // do not.
  if (!(static_cast<double>(m_ca.r_wasted) > 0.2 * static_cast<double>(m_ca.r_size))) return;
  RegionAllocator fresh;
  fresh.setCapacity(m_ca.r_size - m_ca.r_wasted);
  relocateClauses(fresh);
  if (m_control->m_verbosity > 1) {
    std::cout << "c Garbage collection: " << static_cast<uint32_t>(4u * m_ca.r_size) << " bytes => "
              << static_cast<uint32_t>(4u * fresh.r_size) << " bytes\n";
  }
  m_ca.moveFrom(fresh);
}

void Core::estimateProgress() {
  double progress = 0.0;
  double factor = 1.0;
  // Each level's trail segment is weighted by base^level: with 100 variables, 30 literals at level
  // 0 and 10 at level 1 give 30 + 10/101, about 30.1.
  const double base = 1.0 / (static_cast<double>(m_variables) + 1.0);
  for (uint32_t i = 0; i <= m_decisionLevel; ++i) {
    const uint32_t start = m_levelStart[i];
    const uint32_t end = i < m_decisionLevel ? m_levelStart[i + 1] : m_dsEndIndex;
    progress += static_cast<double>(end - start) * factor;
    factor *= base;
  }
  m_stats.m_progress = progress;
}

}  // namespace velkor

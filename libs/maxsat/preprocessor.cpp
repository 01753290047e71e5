/*
 * Builds the preprocessor's working view of the core's clause store and runs its simplest
 * simplifications on it. The constructor binds references to the core's members, so every edit
 * here changes the core directly. preparePreprocessing must run first: it sizes the per-variable
 * arrays, cuts the watch lists down to binary entries, and sorts each long clause and lists it
 * under each of its literals. propagateUnits then consumes the unprocessed part of the trail,
 * deleting satisfied clauses and shortening the others through strengthenClause.
 * findMonotoneAndDcVariables fixes pure literals and retires unused variables until nothing
 * changes, and the binary and occurrence helpers keep the statistics counters in step with each
 * edit.
 */
#include "preprocessor.hpp"

#include <algorithm>
#include <cassert>
#include <iostream>

namespace velkor {

// Each reference member aliases the matching core member. p_uplaHeap only receives the address of
// p_occurCount here; its size is set later by resizeVariableArrays.
Preprocessor::Preprocessor(Core* core)
    : p_core(core),
      p_control(core->m_control),
      p_emptyClause(core->m_emptyClause),
      p_variables(core->m_variables),
      p_dsImplIndex(core->m_dsImplIndex),
      p_dsEndIndex(core->m_dsEndIndex),
      p_decisionLevel(core->m_decisionLevel),
      p_assignment(core->m_assignment),
      p_level(core->m_level),
      p_decisionStack(core->m_decisionStack),
      p_model(core->m_model),
      p_forcing(core->m_forcing),
      p_deleted(core->m_deleted),
      p_clauseDatabase(core->m_clauseDatabase),
      p_watches(core->m_watches),
      p_ca(core->m_ca),
      p_uplaHeap(&p_occurCount),
      p_stats(&core->m_stats) {
  assert(p_control != nullptr);
}

void Preprocessor::setDontTouch(uint32_t var, bool mark) {
  assert(var <= p_variables);
  // Growing is driven by p_variables, not var, so the assert ensures the marked index fits after
  // the resize.
  if (p_donttouch.size() <= var) resizeVariableArrays();
  p_donttouch[var] = mark ? 1 : 0;
}

// A variable beyond the array was never marked, so it reads as not don't-touch.
bool Preprocessor::isDontTouch(uint32_t var) const { return var < p_donttouch.size() && p_donttouch[var] != 0; }

// Variable-indexed arrays get n + 1 slots with slot 0 unused. Literal-indexed p_occur gets 2n + 2
// slots. For example, n = 5 gives 6 and 12 slots, and the top literal is 11.
void Preprocessor::resizeVariableArrays() {
  const size_t n = p_variables;
  p_replacedby.resize(n + 1, 0);
  p_donttouch.resize(n + 1, 0);
  p_replaces.resize(n + 1);
  p_occurCount.resize(n + 1, 0);
  p_uplaHeap.reset(static_cast<uint32_t>(n));
  p_occur.resize(2 * n + 2);
}

void Preprocessor::reset() {
  // The size test covers a reset before any resize. Swapping with an empty vector releases the
  // memory, which clear would keep.
  for (uint32_t v = 1; v <= p_variables && 2 * v + 1 < p_occur.size(); ++v) {
    std::vector<CRef>().swap(p_occur[2 * v]);
    std::vector<CRef>().swap(p_occur[2 * v + 1]);
  }
  p_maxLoops = 1000000;
  p_unitIndex = 1;
  p_doSubsumption = p_doUpla = p_doVarElim = true;
  Statistics& s = *p_stats;
  s.m_binaryConstants = s.m_binaryEquivalences = s.m_uplaConstants = s.m_uplaEquivalences = 0;
  s.m_varEliminations = s.m_monotoneVariables = s.m_dcVariables = s.m_subsumedClauses = 0;
  s.m_selfsubsumedLiterals = s.m_unitPropagations = 0;
  s.m_binaryWatches = 0;
}

// The result is the OR of literalBit over the literals, so it does not depend on literal order and
// can be recomputed after any edit.
uint64_t Preprocessor::computeSignature(const uint32_t* lits, uint32_t size) {
  uint64_t signature = 0;
  for (uint32_t i = 0; i < size; ++i) signature |= literalBit(lits[i]);
  return signature;
}

void Preprocessor::sortClause(Clause& c) {
  std::sort(c.begin(), c.end());
  c.setSignature(computeSignature(c.lits(), c.size()));
}

// Removal swaps in the last entry without advancing i, so the moved entry is tested too; list
// order is not kept until the final sort.
void Preprocessor::stripToBinaries(uint32_t var) {
  for (uint32_t lit = 2 * var; lit <= 2 * var + 1; ++lit) {
    std::vector<Watcher>& ws = p_watches[lit];
    for (size_t i = 0; i < ws.size();) {
      if (!ws[i].isBinary()) {
        ws[i] = ws.back();
        ws.pop_back();
      } else {
        ++i;
      }
    }
    std::sort(ws.begin(), ws.end(), WatchedSorter());
  }
}

void Preprocessor::printCountBlock() {
  const Statistics& s = *p_stats;
  std::cout << "c #Used variables        : " << s.m_usedVariables << std::endl;
  // Each binary clause has one entry under each of its two literals, hence the halving.
  std::cout << "c #Bin clauses           : " << s.m_binaryWatches / 2 << std::endl;
  std::cout << "c #Ternary clauses       : " << s.m_ternaryClauses << std::endl;
  std::cout << "c #N-nary clauses        : " << s.m_naryClauses << std::endl;
  std::cout << "c #Total clauses         : " << (s.m_binaryWatches / 2 + s.m_ternaryClauses + s.m_naryClauses)
            << std::endl;
  std::cout << "c ----------------------------" << std::endl;
}

void Preprocessor::preparePreprocessing(preprotype type) {
  resizeVariableArrays();
  Statistics& s = *p_stats;
  s.m_usedVariables = s.m_binaryWatches = s.m_ternaryClauses = s.m_naryClauses = 0;
  for (uint32_t v = 1; v <= p_variables; ++v) {
    std::vector<CRef>().swap(p_occur[2 * v]);
    std::vector<CRef>().swap(p_occur[2 * v + 1]);
    // Variables with no watch entries are neither counted nor undeleted.
    if (p_watches[2 * v].empty() && p_watches[2 * v + 1].empty()) continue;
    ++s.m_usedVariables;
    // A variable that still has watch entries is live again for this run.
    p_deleted[v] = 0;
    stripToBinaries(v);
    // The count is taken after stripping, so only binary entries are counted, two per clause.
    s.m_binaryWatches += static_cast<uint32_t>(p_watches[2 * v].size() + p_watches[2 * v + 1].size());
  }
  for (CRef ref : p_clauseDatabase) {
    Clause& c = clause(ref);
    if (c.size() == 3) {
      ++s.m_ternaryClauses;
    } else {
      ++s.m_naryClauses;
    }
    assert(!c.toDelete());
    sortClause(c);
    // The occurrence lists were emptied above, so each clause is listed exactly once per literal.
    for (uint32_t lit : c) p_occur[lit].push_back(ref);
  }
  if (verbosity() > 1) {
    std::cout << "c ----------------------------" << std::endl;
    assert(type <= INCREMENTAL);
    static const char* const kTitles[] = {"c Before Preprocessing ", "c Before Inprocessing ",
                                          "c Before Incremental Preprocessing "};
    // The type indexes the three titles, which is why the assert limits it to INCREMENTAL.
    std::cout << kTitles[type] << std::endl;
    printCountBlock();
  }
}

// Each unprocessed true literal is handled in four steps. Binaries containing it are satisfied,
// long clauses containing it are deleted, binaries containing its negation force their partner,
// and long clauses containing its negation lose that literal.
bool Preprocessor::propagateUnits() {
  assert(p_decisionLevel == 0);
  Statistics& s = *p_stats;
  uint32_t count = 0;
  while (p_dsImplIndex != p_dsEndIndex) {
    const uint32_t lit = p_decisionStack[p_dsImplIndex++];
    const uint32_t neg = lit ^ 1;
    assert(isTrue(lit));
    // Both lists are about to be emptied entirely, so their entries are subtracted at once;
    // removeBinary takes off the partner entries one by one.
    s.m_binaryWatches -= static_cast<uint32_t>(p_watches[lit].size() + p_watches[neg].size());
    // A variable that occurs nowhere costs no work and is only marked below.
    if (!(p_watches[lit].empty() && p_watches[neg].empty() && p_occur[lit].empty() && p_occur[neg].empty())) {
      ++s.m_unitPropagations;
      --s.m_usedVariables;
      ++count;
      // Satisfied binary clauses vanish from the partner lists.
      for (const Watcher& w : p_watches[lit]) removeBinary(w.getSecondLit(), lit);
      p_watches[lit].clear();
      while (!p_occur[lit].empty()) {
        const CRef c1 = p_occur[lit].back();
        p_occur[lit].pop_back();
        Clause& c = clause(c1);
        if (c.size() == 3) {
          --s.m_ternaryClauses;
        } else {
          --s.m_naryClauses;
        }
        for (uint32_t l : c) {
          // The list of lit itself is being popped here, so only the other lists are searched.
          if (l != lit) removeFromOccurenceList(l, c1);
        }
        // The clause stays in p_clauseDatabase until the sweep at the end of this method.
        c.markDelete();
      }
      // Binary clauses with the false literal imply their partner.
      std::vector<Watcher>& implied = p_watches[neg];
      for (const Watcher& w : implied) {
        const uint32_t b = w.getSecondLit();
        // Both literals of this binary are false, so the formula has no model.
        if (isFalse(b)) {
          if (verbosity() > 1) std::cout << "c contradiction in unit propagation with " << dimacs(b) << " -> UNSAT" << std::endl;
          return false;
        }
        // An already true partner needs no assignment, but the satisfied binary is still removed.
        if (isUnassigned(b)) p_core->addImplication(b);
        removeBinary(b, neg);
      }
      implied.clear();
      while (!p_occur[neg].empty()) {
        const CRef c1 = p_occur[neg].back();
        p_occur[neg].pop_back();
        // The entry was popped already, so strengthenClause is told not to search the list for it.
        if (!clause(c1).toDelete()) strengthenClause(c1, neg, true);
      }
    }
    // The variable is fixed at the top level, so it leaves the formula.
    p_deleted[lit >> 1] = 1;
    p_level[lit >> 1] = 0;
  }
  // Compaction swaps in the last reference, so database order is not kept. Each dropped clause's
  // arena words, its size plus kHeaderWords, are counted as wasted.
  for (size_t i = 0; i < p_clauseDatabase.size();) {
    Clause& c = clause(p_clauseDatabase[i]);
    if (c.toDelete()) {
      p_ca.r_wasted += c.size() + Clause::kHeaderWords;
      p_clauseDatabase[i] = p_clauseDatabase.back();
      p_clauseDatabase.pop_back();
      continue;
    }
    ++i;
  }
  if (verbosity() > 1 && count > 0) std::cout << "c unit propagations      : " << count << std::endl;
  return true;
}

bool Preprocessor::findMonotoneAndDcVariables(bool& changed, bool incremental) {
  Statistics& s = *p_stats;
  const uint32_t monotone0 = s.m_monotoneVariables;
  const uint32_t dc0 = s.m_dcVariables;
  bool again;
  do {
    again = false;
    for (uint32_t v = incremental ? p_incrementalVar : 1; v <= p_variables; ++v) {
      // Assigned, retired and don't-touch variables are never fixed here.
      if (p_deleted[v] || isDontTouch(v) || !isUnassigned(2 * v)) continue;
      const bool posFree = p_watches[2 * v].empty() && p_occur[2 * v].empty();
      const bool negFree = p_watches[2 * v + 1].empty() && p_occur[2 * v + 1].empty();
      if (posFree && negFree) {
        p_deleted[v] = 1;
        ++s.m_dcVariables;
      } else if (posFree) {
        // Only the negative literal occurs, so making it true satisfies every clause of the
        // variable.
        p_core->addImplication(2 * v + 1);
        ++s.m_monotoneVariables;
      } else if (negFree) {
        p_core->addImplication(2 * v);
        ++s.m_monotoneVariables;
      } else {
        continue;
      }
      changed = true;
      again = true;
    }
    // Propagation deletes the clauses made true, which may leave further literals pure; another
    // pass follows.
    if (!propagateUnits()) return false;
  } while (again);
  if (verbosity() > 1 && s.m_monotoneVariables != monotone0) {
    std::cout << "c monotone lits          : " << (s.m_monotoneVariables - monotone0) << std::endl;
    std::cout << "c dc lits                : " << (s.m_dcVariables - dc0) << std::endl;
  }
  return propagateUnits();
}

bool Preprocessor::strengthenClause(CRef ref, uint32_t lit, bool occurrenceHandled) {
  Clause& c = clause(ref);
  const uint32_t size = c.size();
  uint32_t kept = 0;
  bool found = false;
  for (uint32_t i = 0; i < size; ++i) {
    if (c[i] == lit) {
      found = true;
      continue;
    }
    c[kept++] = c[i];
  }
  assert(found);
  (void)found;
  bool binary = false;
  if (size == 3) {
    // For example, the ternary (a b c) strengthened by b becomes the binary (a c), kept as learnt
    // when the clause's LBD exceeds 1.
    addBinary(c[0], c[1], c.getLBD() > 1);
    // With size 2, deleteClause walks only the two remaining literals and still books the clause
    // as ternary.
    c.setSize(2);
    // The literal is gone from the clause already; deleteClause leaves its list to the caller.
    if (!occurrenceHandled) removeFromOccurenceList(lit, ref);
    deleteClause(ref);
    return true;
  }
  // One arena word is no longer used by the clause.
  ++p_ca.r_wasted;
  c.setSize(size - 1);
  c.setSignature(computeSignature(c.lits(), c.size()));
  // A clause shrinking from four literals to three moves between the counters.
  if (size - 1 == 3) {
    ++p_stats->m_ternaryClauses;
    --p_stats->m_naryClauses;
  }
  if (!occurrenceHandled) removeFromOccurenceList(lit, ref);
  return binary;
}

bool Preprocessor::addBinary(uint32_t a, uint32_t b, bool learned) {
  // Only the shorter list is scanned for an existing copy, because both halves are always added
  // together.
  const bool searchA = p_watches[a].size() <= p_watches[b].size();
  const std::vector<Watcher>& list = searchA ? p_watches[a] : p_watches[b];
  const uint32_t wanted = searchA ? b : a;
  for (const Watcher& w : list) {
    if (w.isBinary() && w.getSecondLit() == wanted) {
      // A problem clause must not live on only as a learnt one, which
      // elimination ignores and drops.
      if (!learned && w.isLearnedBinary()) promoteBinary(a, b);
      return false;
    }
  }
  // Both halves carry the same learned flag; the counter rises by 2, one per entry.
  p_watches[a].push_back(Watcher::binary(b, learned));
  p_watches[b].push_back(Watcher::binary(a, learned));
  p_stats->m_binaryWatches += 2;
  return true;
}

// Only the first matching entry is removed, and list order is not kept.
void Preprocessor::removeBinary(uint32_t lit, uint32_t other) {
  std::vector<Watcher>& ws = p_watches[lit];
  for (size_t i = 0; i < ws.size(); ++i) {
    if (ws[i].isBinary() && ws[i].getSecondLit() == other) {
      ws[i] = ws.back();
      ws.pop_back();
      --p_stats->m_binaryWatches;
      return;
    }
  }
  assert(false && "binary entry to remove is missing");
}

// The last entry moves into position, and position and length are stepped back. A caller's loop
// that increments position therefore revisits the moved entry. For example, position 3 with length
// 6 becomes 2 and 5, and the next step looks at index 3 again.
void Preprocessor::removeWatcherAt(uint32_t lit, uint32_t& position, uint32_t& length) {
  std::vector<Watcher>& ws = p_watches[lit];
  ws[position] = ws.back();
  ws.pop_back();
  --position;
  --length;
  --p_stats->m_binaryWatches;
}

void Preprocessor::removeFromOccurenceList(uint32_t lit, CRef ref) {
  std::vector<CRef>& list = p_occur[lit];
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i] == ref) {
      list[i] = list.back();
      list.pop_back();
      return;
    }
  }
  assert(false && "clause missing from occurrence list");
}

void Preprocessor::deleteClause(CRef ref) {
  Clause& c = clause(ref);
  // Sizes up to 3 are booked as ternary, matching the size 2 case left by strengthenClause.
  if (c.size() <= 3) {
    --p_stats->m_ternaryClauses;
  } else {
    --p_stats->m_naryClauses;
  }
  for (uint32_t lit : c) {
    // Lists may already have dropped the clause when the caller walks one of them.
    std::vector<CRef>& list = p_occur[lit];
    for (size_t i = 0; i < list.size(); ++i) {
      if (list[i] == ref) {
        list[i] = list.back();
        list.pop_back();
        break;
      }
    }
  }
  // Physical removal from p_clauseDatabase is left to a later sweep such as the one in
  // propagateUnits.
  c.markDelete();
}

}  // namespace velkor

// Bounded variable elimination by clause distribution, the records that let
// models of the simplified clause set be completed, and the hand-back of the
// clause set to the core's watch lists.
//
// Elimination stack: records of k literals followed by the count k.  Eliminating
// v pushes one record per saved clause (its first literal is L, the saved
// literal of v) and then the unit record {-L, 1}.
#include <algorithm>
#include <cassert>
#include <iostream>

#include "preprocessor.hpp"

namespace velkor {

namespace {
// Holds a variable with its estimated elimination cost; lower costs are tried first.
struct Candidate {
  uint32_t var;
  int32_t cost;
};
// Orders by cost, then by variable index so equal costs always sort the same way: {7,-3} precedes
// {2,0}, and {2,5} precedes {7,5}.
struct CandidateLess {
  bool operator()(const Candidate& a, const Candidate& b) const {
    return a.cost != b.cost ? a.cost < b.cost : a.var < b.var;
  }
};
// This cost is given to variables with more than 20 occurrences, far above any cost those small
// lists can yield, so they sort last.
constexpr int32_t kTooManyOccurrences = 10000000;
}  // namespace

// Computes the cost as resolvent literals minus removed literals: each binary of var removes 2,
// each long clause its size, and resolvents count only for problem clauses (LBD 1). Tautologies
// add nothing because the count helpers return 0 for them, and a binary-binary pair adds 2 unless
// its partners are complementary. With one binary (v a) and one (-v b), b not -a, the cost is
// -2*2+2 = -2. The cap of 20 keeps the pairwise loops short.
int32_t Preprocessor::estimateCosts2(uint32_t var) {
  assert(var <= p_variables);
  const uint32_t pos = 2 * var, neg = 2 * var + 1;
  const size_t bp = p_watches[pos].size(), bn = p_watches[neg].size();
  const size_t op = p_occur[pos].size(), on = p_occur[neg].size();
  if (bp + bn + op + on > 20) return kTooManyOccurrences;
  int32_t cost = -2 * static_cast<int32_t>(bp + bn);
  for (CRef r1 : p_occur[pos]) {
    const Clause& c1 = clause(r1);
    assert(!c1.toDelete());
    cost -= static_cast<int32_t>(c1.size());
    if (c1.getLBD() != 1) continue;
    for (const Watcher& w : p_watches[neg]) cost += static_cast<int32_t>(countMergeClauses(c1, pos, w.getSecondLit()));
    for (CRef r2 : p_occur[neg]) {
      const Clause& c2 = clause(r2);
      if (c2.getLBD() == 1) cost += static_cast<int32_t>(countResolventSize(c1, c2, pos));
    }
  }
  for (CRef r2 : p_occur[neg]) {
    const Clause& c2 = clause(r2);
    assert(!c2.toDelete());
    cost -= static_cast<int32_t>(c2.size());
    if (c2.getLBD() != 1) continue;
    for (const Watcher& w : p_watches[pos]) cost += static_cast<int32_t>(countMergeClauses(c2, neg, w.getSecondLit()));
  }
  for (const Watcher& a : p_watches[pos]) {
    for (const Watcher& b : p_watches[neg]) {
      if (b.getSecondLit() != (a.getSecondLit() ^ 1)) cost += 2;
    }
  }
  return cost;
}

// Gives an upper bound from counts alone: opv and onv count each sign's clauses, spv and snv their
// literals, and a pair yields at most |c1|-1+|c2|-1 literals. Two positive binaries and one
// negative ternary give (4-2)*1+2*(3-1)-4-3 = -1, matching the two real 3-literal resolvents minus
// the 7 removed literals.
int32_t Preprocessor::estimateCosts(uint32_t var) {
  const uint32_t pos = 2 * var, neg = 2 * var + 1;
  const int64_t bp = static_cast<int64_t>(p_watches[pos].size()), bn = static_cast<int64_t>(p_watches[neg].size());
  const int64_t opv = static_cast<int64_t>(p_occur[pos].size()) + bp;
  const int64_t onv = static_cast<int64_t>(p_occur[neg].size()) + bn;
  if (opv == 0 && onv == 0) return 1000000000;
  int64_t spv = 2 * bp, snv = 2 * bn;
  for (CRef r : p_occur[pos]) spv += clause(r).size();
  for (CRef r : p_occur[neg]) snv += clause(r).size();
  assert(spv >= 2 * opv && snv >= 2 * onv);
  return static_cast<int32_t>((spv - opv) * onv + opv * (snv - onv) - spv - snv);
}

// Returns the size of the resolvent of c1 (which holds pivot) with the binary (pivot^1 lit), or 0
// when c1 holds lit^1. It expects c1 sorted: literals below lit are counted, lit itself merges,
// and at the first larger literal the rest is added at once. A literal and its complement differ
// only in the lowest bit and sit side by side when sorted, so the tautology test meets lit^1
// before the walk stops. For c1 {4 6 10}, pivot 4 and lit 8 the result is 3, for {6 8 10}.
uint32_t Preprocessor::countMergeClauses(const Clause& c1, uint32_t pivot, uint32_t lit) {
  assert(!c1.toDelete());
  const uint32_t size = c1.size();
  if (size == 0) return 1;
  uint32_t count = 1;
  uint32_t i = 0;
  while (i < size) {
    uint32_t x = c1[i];
    if (x == pivot) {
      ++i;
      if (i >= size) break;
      x = c1[i];
    }
    if (x == (lit ^ 1)) return 0;
    if (x < lit) {
      ++count;
      ++i;
    } else if (x == lit) {
      ++i;
    } else {
      break;
    }
  }
  return count + size - i;
}

// Merge-walks two sorted clauses, skipping pivot in c1 and pivot^1 in c2, returning 0 on a
// complementary pair, and adding what is left of either clause when the other ends. A literal
// found in both advances both walks without adding to the count. For {4 6} and {5 9} with pivot 4
// the result is 2; for {4 6} and {5 7} it is 0, since 7 is 6^1.
uint32_t Preprocessor::countResolventSize(const Clause& c1, const Clause& c2, uint32_t pivot) {
  const uint32_t n1 = c1.size(), n2 = c2.size();
  uint32_t count = 0, i = 0, j = 0;
  while (i < n1 && j < n2) {
    if (c1[i] == pivot && ++i >= n1) break;
    if (c2[j] == (pivot ^ 1) && ++j >= n2) break;
    const uint32_t x = c1[i], y = c2[j];
    if (x == (y ^ 1)) return 0;
    if (x < y) {
      ++i;
      ++count;
    } else if (x > y) {
      ++j;
      ++count;
    } else {
      ++i;
      ++j;
    }
  }
  return count + (n1 - i) + (n2 - j);
}

// Builds in out the sorted resolvent of c1, which holds lit^1, with the binary (lit other): lit^1
// is dropped and other goes in once at its sorted place. out is left empty when c1 holds other^1,
// which callers read as a tautology. For c1 {5 8 12}, lit 4 and other 10 the result is {8 10 12}.
void Preprocessor::mergeClauses(const Clause& c1, uint32_t lit, uint32_t other, std::vector<uint32_t>& out) {
  assert(isUnassigned(other));
  out.clear();
  bool placed = false;
  for (uint32_t x : const_cast<Clause&>(c1)) {
    assert(isUnassigned(x));
    if (x == (other ^ 1)) {
      out.clear();
      return;
    }
    if (!placed && x > other) {
      out.push_back(other);
      placed = true;
    }
    if (x == (lit ^ 1) || x == other) continue;
    out.push_back(x);
  }
  if (!placed) out.push_back(other);
}

// Joins both clauses without the pivot pair, sorts, then removes duplicates in place; after
// sorting a complement sits next to its literal, so one neighbour test finds tautologies. {4 6}
// and {5 7} with pivot 4 give {6 7}, which is then emptied.
void Preprocessor::mergeClauses(const Clause& c1, const Clause& c2, uint32_t pivot, std::vector<uint32_t>& out) {
  out.clear();
  for (uint32_t x : const_cast<Clause&>(c1)) {
    assert(isUnassigned(x));
    if (x != pivot) out.push_back(x);
  }
  for (uint32_t y : const_cast<Clause&>(c2)) {
    assert(isUnassigned(y));
    if (y != (pivot ^ 1)) out.push_back(y);
  }
  std::sort(out.begin(), out.end());
  if (out.size() <= 1) return;
  size_t kept = 1;
  for (size_t i = 1; i < out.size(); ++i) {
    if (out[i] == out[kept - 1]) continue;
    if (out[i] == (out[kept - 1] ^ 1)) {
      out.clear();
      return;
    }
    out[kept++] = out[i];
  }
  out.resize(kept);
}

// Sorts and normalises lits in place at level 0. It returns true with lits cleared for a satisfied
// or tautological clause, and false with p_emptyClause set when every literal is false. Otherwise
// a unit becomes an implication, a binary a problem binary, and a longer clause is stored with LBD
// 1 in the occurrence lists and the database.
bool Preprocessor::addClausePrepro(std::vector<uint32_t>& lits) {
  assert(!p_emptyClause && p_decisionLevel == 0 && !lits.empty());
  std::sort(lits.begin(), lits.end());
  assert(lits.front() > 1 && (lits.back() >> 1) <= p_variables);
  size_t kept = 0;
  uint32_t last = 0;
  for (uint32_t lit : lits) {
    if (isTrue(lit) || lit == (last ^ 1)) {
      lits.clear();
      return true;
    }
    // Sorting puts duplicates and complements next to each other, so comparing with the last kept
    // literal finds both; last starts at 0, which no literal (all above 1) equals.
    if (isFalse(lit) || lit == last) continue;
    lits[kept++] = lit;
    last = lit;
  }
  if (kept == 0) {
    p_emptyClause = true;
    return false;
  }
  lits.resize(kept);
  if (kept == 1) {
    p_core->addImplication(lits[0]);
    return true;
  }
  if (kept == 2) {
    addBinary(lits[0], lits[1], false);
    return true;
  }
  if (kept == 3) {
    ++p_stats->m_ternaryClauses;
  } else {
    ++p_stats->m_naryClauses;
  }
  // LBD 1 is what this file treats as a problem clause, one that elimination resolves on and
  // saves.
  const CRef ref = p_core->allocClause(lits.data(), static_cast<uint32_t>(kept), 1);
  clause(ref).setSignature(computeSignature(lits.data(), static_cast<uint32_t>(kept)));
  for (uint32_t lit : lits) p_occur[lit].push_back(ref);
  p_clauseDatabase.push_back(ref);
  return true;
}

// Expects lits sorted and tries binary subsumers first: for each literal l, each watch partner b
// that the signature may contain is looked up in lits, and the scan stops past b since lits
// ascends. Only then are long clauses tried.
bool Preprocessor::isResolventSubsumed(const std::vector<uint32_t>& lits, uint64_t signature) {
  for (uint32_t l : lits) {
    for (const Watcher& w : p_watches[l]) {
      const uint32_t b = w.getSecondLit();
      if ((signature & literalBit(l)) == 0 || (signature & literalBit(b)) == 0) continue;
      for (size_t k = 0; k < lits.size() && lits[k] <= b; ++k) {
        if (lits[k] != b) continue;
        // The resolvent is a problem clause: its subsumer must stay.
        if (w.isLearnedBinary()) promoteBinary(l, b);
        return true;
      }
    }
  }
  return isSubsumedByClause(lits, signature);
}

bool Preprocessor::isSubsumedByClause(const std::vector<uint32_t>& lits, uint64_t signature) {
  const CRef subsumer = findSubsumer(lits.data(), static_cast<uint32_t>(lits.size()), signature, kNoClause);
  if (subsumer == kNoClause) return false;
  // The resolvent is a problem clause: its subsumer must stay.
  Clause& c2 = clause(subsumer);
  if (c2.isLearnt()) c2.setLBD(1);
  return true;
}

// Removes every clause of var: each binary is first taken from its partner's list, and the while
// loop relies on deleteClause removing the clause from p_occur[lit], since the loop never pops the
// list itself.
void Preprocessor::deleteVariable(uint32_t var) {
  assert(!isDontTouch(var));
  for (uint32_t lit = 2 * var; lit <= 2 * var + 1; ++lit) {
    for (const Watcher& w : p_watches[lit]) removeBinary(w.getSecondLit(), lit);
    p_stats->m_binaryWatches -= static_cast<uint32_t>(p_watches[lit].size());
    p_watches[lit].clear();
  }
  for (uint32_t lit = 2 * var; lit <= 2 * var + 1; ++lit) {
    while (!p_occur[lit].empty()) deleteClause(p_occur[lit].back());
  }
  p_deleted[var] = 1;
  --p_stats->m_usedVariables;
  if (isUnassigned(2 * var)) {
    // A placeholder value keeps the search off this variable; model completion overwrites it.
    p_core->addImplication(2 * var);
    // The last stack entry, where the new implication is expected, is swapped to p_dsImplIndex and
    // the index is advanced past it; varElimination propagates only while p_dsImplIndex differs
    // from p_dsEndIndex.
    std::swap(p_decisionStack[p_dsImplIndex], p_decisionStack[p_dsEndIndex - 1]);
    ++p_dsImplIndex;
  }
}

// Saves what restoreEliminatedVariables needs. L is the sign with fewer occurrences (ties pick the
// positive literal), and every binary and every LBD-1 clause holding L is pushed with L first,
// then the unit record {-L 1} on top. Restoring reads the top first, so var defaults to -L and
// becomes L only if a saved clause is otherwise false. With 1 occurrence of 6 and 3 of 7, L is 6.
void Preprocessor::preserveModel(uint32_t var) {
  const uint32_t pos = 2 * var, neg = 2 * var + 1;
  const uint32_t L = p_watches[pos].size() + p_occur[pos].size() <= p_watches[neg].size() + p_occur[neg].size() ? pos : neg;
  for (const Watcher& w : p_watches[L]) {
    p_elimStack.push_back(L);
    p_elimStack.push_back(w.getSecondLit());
    p_elimStack.push_back(2);
  }
  for (CRef r : p_occur[L]) {
    const Clause& c = clause(r);
    if (c.getLBD() > 1) continue;
    const size_t start = p_elimStack.size();
    for (uint32_t i = 0; i < c.size(); ++i) p_elimStack.push_back(c[i]);
    // L takes the first place of the record.
    for (size_t k = start; k < p_elimStack.size(); ++k) {
      if (p_elimStack[k] == L) {
        std::swap(p_elimStack[k], p_elimStack[start]);
        break;
      }
    }
    p_elimStack.push_back(c.size());
  }
  p_elimStack.push_back(L ^ 1);
  p_elimStack.push_back(1);
}

// Scores and sorts the candidates once; each round takes the first candidate whose cost is at most
// p_elimMaxCost and whose current occurrence count is at most p_elimMaxOccurrences. It saves that
// variable's model records, builds every non-tautological resolvent of its problem clauses,
// deletes it and adds the resolvents that no present clause subsumes. Costs stay stale until a
// rescoring, which happens after more than 1023 further eliminations, after new units, and when no
// candidate fits. Sets bit 8 of changeWord and returns false on a contradiction.
bool Preprocessor::varElimination(uint32_t& changeWord, bool incremental) {
  Statistics& s = *p_stats;
  if (verbosity() > 2) std::cout << "c Performing variable elimination..." << std::endl;
  const uint32_t e0 = s.m_varEliminations;
  uint32_t rescoreMark = e0 + 1023;
  std::vector<Candidate> candidates;
  for (uint32_t v = incremental ? p_incrementalVar : 1; v <= p_variables; ++v) {
    if (p_deleted[v] || isDontTouch(v)) continue;
    candidates.push_back({v, estimateCosts2(v)});
  }
  std::sort(candidates.begin(), candidates.end(), CandidateLess());
  bool eliminatedSincePass = false;
  bool forceRescoring = false;
  std::vector<std::vector<uint32_t>> resolvents;
  std::vector<uint32_t> resolvent;

  while (!candidates.empty()) {
    if (forceRescoring || s.m_varEliminations > rescoreMark) {
      forceRescoring = false;
      rescoreMark = s.m_varEliminations + 1023;
      size_t kept = 0;
      for (const Candidate& c : candidates) {
        if (!p_deleted[c.var]) candidates[kept++] = {c.var, estimateCosts2(c.var)};
      }
      candidates.resize(kept);
      std::sort(candidates.begin(), candidates.end(), CandidateLess());
      if (candidates.empty()) break;
    }
    size_t chosen = candidates.size();
    for (size_t i = 0; i < candidates.size(); ++i) {
      const uint32_t v = candidates[i].var;
      if (p_deleted[v] || candidates[i].cost > p_elimMaxCost) continue;
      const size_t occurrences =
          p_watches[2 * v].size() + p_watches[2 * v + 1].size() + p_occur[2 * v].size() + p_occur[2 * v + 1].size();
      if (occurrences <= p_elimMaxOccurrences) {
        chosen = i;
        break;
      }
    }
    // When nothing fits and something was eliminated since the last rescoring, costs may have
    // dropped, so the candidates are rescored once more; otherwise the loop stops.
    if (chosen == candidates.size()) {
      if (!eliminatedSincePass) break;
      eliminatedSincePass = false;
      forceRescoring = true;
      continue;
    }
    const uint32_t v = candidates[chosen].var;
    candidates.erase(candidates.begin() + static_cast<std::ptrdiff_t>(chosen));

    const uint32_t pos = 2 * v, neg = 2 * v + 1;
    ++s.m_varEliminations;
    changeWord |= 8u;
    // Must run before deleteVariable, which clears the lists read here.
    preserveModel(v);
    // Resolvents of problem clauses only; learnt ones are implied and may go.
    resolvents.clear();
    for (const Watcher& wa : p_watches[pos]) {
      if (wa.isLearnedBinary()) continue;
      const uint32_t a = wa.getSecondLit();
      for (const Watcher& wb : p_watches[neg]) {
        if (wb.isLearnedBinary()) continue;
        const uint32_t b = wb.getSecondLit();
        if (b == (a ^ 1)) continue;
        if (b == a) {
          resolvents.push_back({a});
        } else {
          resolvents.push_back({a, b});
        }
      }
      for (CRef r2 : p_occur[neg]) {
        const Clause& c2 = clause(r2);
        assert(!c2.toDelete());
        if (c2.getLBD() > 1) continue;
        mergeClauses(c2, pos, a, resolvent);
        if (!resolvent.empty()) resolvents.push_back(resolvent);
      }
    }
    for (CRef r1 : p_occur[pos]) {
      const Clause& c1 = clause(r1);
      assert(!c1.toDelete());
      if (c1.getLBD() > 1) continue;
      for (const Watcher& wb : p_watches[neg]) {
        if (wb.isLearnedBinary()) continue;
        mergeClauses(c1, neg, wb.getSecondLit(), resolvent);
        if (!resolvent.empty()) resolvents.push_back(resolvent);
      }
      for (CRef r2 : p_occur[neg]) {
        const Clause& c2 = clause(r2);
        if (c2.getLBD() > 1) continue;
        mergeClauses(c1, c2, pos, resolvent);
        if (!resolvent.empty()) resolvents.push_back(resolvent);
      }
    }
    // The resolvents were copied out, so the variable's clauses can go before the resolvents are
    // added.
    deleteVariable(v);
    for (std::vector<uint32_t>& r : resolvents) {
      // Units and binaries go straight in; addClausePrepro fails only on an empty clause.
      if (r.size() <= 2) {
        if (!addClausePrepro(r)) {
          if (verbosity() > 1) std::cout << "c contradiction with resolved unit or binary clause -> UNSAT" << std::endl;
          return false;
        }
        continue;
      }
      std::sort(r.begin(), r.end());
      const uint64_t signature = computeSignature(r.data(), static_cast<uint32_t>(r.size()));
      if (isResolventSubsumed(r, signature)) continue;
      if (!addClausePrepro(r)) {
        if (verbosity() > 1) std::cout << "c contradiction with resolved clause -> UNSAT" << std::endl;
        return false;
      }
    }
    eliminatedSincePass = true;
    // Units added above are still pending; they are propagated and the candidates rescored before
    // the next choice.
    if (p_dsImplIndex != p_dsEndIndex) {
      forceRescoring = true;
      if (!propagateUnits()) return false;
    }
  }
  if (verbosity() > 1 && s.m_varEliminations != e0)
    std::cout << "c variable eliminations  : " << (s.m_varEliminations - e0) << std::endl;
  return propagateUnits();
}

// Replacement and elimination values depend on each other, so the two passes alternate until a
// replacement pass changes nothing.
void Preprocessor::restoreModel() {
  restoreReplacedVariables();
  do {
    restoreEliminatedVariables();
  } while (restoreReplacedVariables());
}

// p_model[x] is 2x or 2x+1, the literal of x that holds, or 0 when unset. Each replaced variable
// takes its representative's sign XOR its recorded sign: with p_model[4] = 9 and record 13, x = 6
// gets 12+(1^1) = 12, true. Returns whether any value changed.
bool Preprocessor::restoreReplacedVariables() {
  bool changed = false;
  for (uint32_t v = 1; v <= p_variables && v < p_replaces.size(); ++v) {
    assert(p_deleted[v] || !isUnassigned(2 * v));
    // A representative that ended in no clause still decides the values of the
    // variables it replaced; give it one so that theirs is consistent with it.
    if (!p_replaces[v].empty() && p_model[v] == 0) {
      p_model[v] = 2 * v;
      changed = true;
    }
    for (uint32_t d : p_replaces[v]) {
      const uint32_t x = d >> 1;
      assert(p_replaces[x].empty());
      const uint32_t value = 2 * x + ((p_model[v] & 1u) ^ (d & 1u));
      if (p_model[x] != value) changed = true;
      p_model[x] = value;
    }
  }
  return changed;
}

// Reads records newest first, from the count word to the record start; a record none of whose
// literals holds sets its first literal. Because later eliminations are read first, their
// variables already hold final values when an earlier variable's records are tested.
bool Preprocessor::restoreEliminatedVariables() {
  bool changed = false;
  size_t top = p_elimStack.size();
  while (top > 0) {
    const uint32_t k = p_elimStack[top - 1];
    const size_t first = top - 1 - k;
    bool satisfied = false;
    for (size_t i = top - 1; i-- > first;) {
      if (p_model[p_elimStack[i] >> 1] == p_elimStack[i]) {
        satisfied = true;
        break;
      }
    }
    if (!satisfied) {
      const uint32_t lit = p_elimStack[first];
      if (p_model[lit >> 1] != lit) changed = true;
      p_model[lit >> 1] = lit;
    }
    top = first;
  }
  return changed;
}

// Drops replacement data of variables begin..end (earlier variables are asserted not to refer to
// them) and every elimination record that mentions them.
void Preprocessor::clearRestoreData(uint32_t begin, uint32_t end) {
  auto inRange = [&](uint32_t lit) { return (lit >> 1) >= begin && (lit >> 1) <= end; };
  for (uint32_t v = 0; v <= end && v < p_replaces.size(); ++v) {
    if (v >= begin) {
      p_replaces[v].clear();
      p_replacedby[v] = 0;
    } else {
      assert(p_replacedby[v] == 0 || !inRange(p_replacedby[v]));
      for (uint32_t d : p_replaces[v]) {
        assert(!inRange(d));
        (void)d;
      }
    }
  }
  // Walk the records from the top; a unit record over the range removes its
  // whole elimination group (the clause records below it down to the next unit record).
  std::vector<uint8_t> removeWord(p_elimStack.size(), 0);
  size_t top = p_elimStack.size();
  bool droppingGroup = false;
  while (top > 0) {
    const uint32_t k = p_elimStack[top - 1];
    const size_t first = top - 1 - k;
    bool remove = false;
    // Only unit records have count 1, since saved clauses have at least two literals; a unit over
    // the range starts dropping its group and any other unit stops it. With stack {6 10 2}{7 1}
    // and range 5..5, unit 7 (variable 3) is outside, but {6 10 2} is removed because 10 belongs
    // to variable 5.
    if (k == 1) {
      droppingGroup = inRange(p_elimStack[first]);
      remove = droppingGroup;
    } else {
      remove = droppingGroup;
      for (size_t i = first; i < top - 1 && !remove; ++i) remove = inRange(p_elimStack[i]);
    }
    if (remove) std::fill(removeWord.begin() + static_cast<std::ptrdiff_t>(first), removeWord.begin() + static_cast<std::ptrdiff_t>(top), 1);
    top = first;
  }
  size_t kept = 0;
  for (size_t i = 0; i < p_elimStack.size(); ++i) {
    if (!removeWord[i]) p_elimStack[kept++] = p_elimStack[i];
  }
  p_elimStack.resize(kept);
}

// Attaches each database clause to the core's watch lists; clauses marked for deletion must be
// gone by now.
void Preprocessor::updateWatches(bool print) {
  for (CRef ref : p_clauseDatabase) {
    assert(!clause(ref).toDelete());
    p_core->attachClause(ref, false);
  }
  if (print && verbosity() > 1) printCountBlock();
}

}  // namespace velkor

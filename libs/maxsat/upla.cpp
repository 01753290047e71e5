// Unit propagation look-ahead: probe both polarities of a variable with the
// core's propagation; failed literals, common implications and equivalences
// follow from comparing the two sets of implied literals.
#include <algorithm>
#include <cassert>
#include <iostream>

#include "preprocessor.hpp"

namespace velkor {

namespace {
// Limit on long clauses plus binary clauses. Binary watches are halved because each binary is
// watched from both literals. Above the limit, upla returns true without probing.
constexpr size_t kMaxUplaClauses = 300000;
}

// Makes lit true with no reason and pushes it on the trail. lit > 1 excludes variable 0; the
// literal's variable is lit >> 1.
void Preprocessor::addUnit(uint32_t lit) {
  assert(lit > 1 && isUnassigned(lit));
  p_assignment[lit] = 1;
  p_forcing[lit >> 1].clear();
  p_decisionStack[p_dsEndIndex++] = lit;
}

// Pops the trail down to and including lit, unassigning and dropping reasons on the way; lit must
// be on the trail. p_dsImplIndex is reset to the new end, so the next deduce starts from the
// restored trail.
void Preprocessor::backtrackUPLA(uint32_t lit) {
  for (;;) {
    const uint32_t top = p_decisionStack[--p_dsEndIndex];
    if (top == lit) break;
    p_assignment[top] = 0;
    p_forcing[top >> 1].clear();
  }
  assert(p_forcing[lit >> 1].noReason());
  p_assignment[lit] = 0;
  p_dsImplIndex = p_dsEndIndex;
}

// Failed-literal probing. For each variable v taken from the heap, ¬v (2v+1) and then v (2v) are
// propagated and their implied literals collected. If both fail, the result is false; if one
// fails, the other polarity becomes a fact. A literal implied by both becomes a fact. When v
// implies p and ¬v implies ¬p, the binaries (v ∨ ¬p) and (¬v ∨ p) are added and the two variables
// are merged after the loop. The value 4 is or-ed into changeWord on each change.
bool Preprocessor::upla(uint32_t& changeWord, bool incremental) {
  Statistics& s = *p_stats;
  if (p_clauseDatabase.size() + s.m_binaryWatches / 2 > kMaxUplaClauses) return true;
  if (verbosity() > 2) std::cout << "c Performing UPLA..." << std::endl;
  updateWatches(false);

  std::vector<uint8_t> queued(static_cast<size_t>(p_variables) + 1, 0);
  const uint32_t constants0 = s.m_uplaConstants;
  const uint32_t equivalences0 = s.m_uplaEquivalences;
  p_uplaHeap.reset(p_variables);
  // Incremental runs count and queue only variables from p_incrementalVar on. Variables with no
  // watch or occurrence entries are never probed.
  for (uint32_t v = incremental ? p_incrementalVar : 1; v <= p_variables; ++v) {
    if (p_deleted[v]) continue;
    p_occurCount[v] = static_cast<uint32_t>(p_watches[2 * v].size() + p_watches[2 * v + 1].size() +
                                            p_occur[2 * v].size() + p_occur[2 * v + 1].size());
    if (p_occurCount[v] > 0) p_uplaHeap.insert(v);
  }
  const uint32_t s0 = p_dsImplIndex;
  uint32_t refill = p_dsEndIndex;
  std::vector<uint32_t> negative, positive;
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  bool ok = true;

  while (ok) {
    if (p_uplaHeap.empty()) {
      // No facts have been found since the last refill, so nothing more needs probing.
      if (refill >= p_dsEndIndex) break;
      // Only variables of clauses touched by the new constants are probed again.
      for (uint32_t i = refill; i < p_dsEndIndex; ++i) {
        const uint32_t d = p_decisionStack[i];
        p_forcing[d >> 1].clear();
        for (CRef ref : p_occur[d ^ 1]) {
          for (uint32_t x : clause(ref)) {
            const uint32_t xv = x >> 1;
            // queued keeps a variable from being added twice in one refill; its entry is cleared
            // when the variable is popped.
            if (!queued[xv] && isUnassigned(x) && !p_uplaHeap.inHeap(xv)) {
              p_uplaHeap.insert(xv);
              queued[xv] = 1;
            }
          }
        }
      }
      refill = p_dsEndIndex;
      if (p_uplaHeap.empty()) break;
    }
    const uint32_t v = p_uplaHeap.removeMax();
    queued[v] = 0;
    if (!isUnassigned(2 * v)) continue;

    addUnit(2 * v + 1);
    // j is the first slot after the probe literal, so both lists hold only implied literals. After
    // backtracking, the positive probe lands on the same slot.
    const uint32_t j = p_dsEndIndex;
    const bool okNeg = p_core->deduce();
    negative.assign(p_decisionStack.begin() + j, p_decisionStack.begin() + p_dsEndIndex);
    backtrackUPLA(2 * v + 1);
    // With nothing implied by ¬v there can be no common or opposite implication, so the positive
    // probe is skipped.
    if (okNeg && negative.empty()) continue;

    addUnit(2 * v);
    const bool okPos = p_core->deduce();
    positive.assign(p_decisionStack.begin() + j, p_decisionStack.begin() + p_dsEndIndex);
    backtrackUPLA(2 * v);

    if (!okNeg && !okPos) {
      if (verbosity() > 1) std::cout << "c UPLA: both polarities of " << v << " are conflicting!" << std::endl;
      ok = false;
      break;
    }
    if (!okNeg || !okPos) {
      // okPos true here means ¬v failed, so v (2v) becomes a fact; otherwise ¬v does.
      p_core->addImplication(okPos ? 2 * v : 2 * v + 1);
      ++s.m_uplaConstants;
      if (!p_core->deduce()) {
        ok = false;
        break;
      }
      changeWord |= 4u;
      continue;
    }
    for (uint32_t p : positive) {
      // p may already be assigned by a fact found earlier in this same loop.
      if (!isUnassigned(p) || isDontTouch(p >> 1) || negative.empty()) continue;
      for (uint32_t c : negative) {
        if (c == p) {
          changeWord |= 4u;
          ++s.m_uplaConstants;
          // p is implied by both polarities; if ¬p is already true, the formula is contradictory.
          if (isTrue(p ^ 1)) {
            ok = false;
            break;
          }
          if (isUnassigned(p)) p_core->addImplication(p);
        } else if (c == (p ^ 1)) {
          const bool first = addBinary(2 * v, p ^ 1, false);
          const bool second = addBinary(2 * v + 1, p, false);
          if (first || second) {
            pairs.emplace_back(2 * v, p);
            changeWord |= 4u;
          }
        }
      }
      if (!ok) break;
    }
    if (!ok) break;
    if (!p_core->deduce()) {
      ok = false;
      break;
    }
  }

  // Back to the preprocessor's view: binary lists only, sorted clauses.
  p_dsImplIndex = s0;
  // Facts found here are level-0 facts; their reasons may name clauses that
  // unit propagation is about to delete.
  for (uint32_t i = s0; i < p_dsEndIndex; ++i) p_forcing[p_decisionStack[i] >> 1].clear();
  for (CRef ref : p_clauseDatabase) {
    Clause& c = clause(ref);
    if (!c.toDelete()) std::sort(c.begin(), c.end());
  }
  for (uint32_t v = 1; v <= p_variables; ++v) {
    if (!p_watches[2 * v].empty() || !p_watches[2 * v + 1].empty()) stripToBinaries(v);
  }
  if (!ok) return false;
  if (!propagateUnits()) return false;
  // Equivalences are applied only after propagation. If propagation deleted one side, the deleted
  // variable is marked as replaced by the other side's literal. Otherwise both binaries are
  // removed and p is replaced by f.
  for (const auto& pair : pairs) {
    const uint32_t f = pair.first, p = pair.second;
    if (p_deleted[f >> 1] || p_deleted[p >> 1]) {
      if (p_deleted[f >> 1] && !p_deleted[p >> 1]) p_replacedby[f >> 1] = p;
      if (!p_deleted[f >> 1] && p_deleted[p >> 1]) p_replacedby[p >> 1] = f;
      continue;
    }
    removeBinary(f ^ 1, p);
    removeBinary(f, p ^ 1);
    ++s.m_uplaEquivalences;
    if (!replaceVariable(p, f)) return false;
  }
  if (verbosity() > 1 && (s.m_uplaConstants != constants0 || s.m_uplaEquivalences != equivalences0)) {
    std::cout << "c upla constants         : " << (s.m_uplaConstants - constants0) << std::endl;
    std::cout << "c upla equivalences      : " << (s.m_uplaEquivalences - equivalences0) << std::endl;
  }
  return propagateUnits();
}

}  // namespace velkor

// Unweighted partial MaxSAT: every soft clause K gets a fresh trigger t and is
// added as the hard clause K OR t; a sorting network counts the true triggers
// and the searches bound that count through single network outputs.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <iostream>

#include "velkor.hpp"

namespace velkor {

namespace {
// Literals and model entries of 0 print as 0 instead of going through dimacs, so unassigned
// variables show up as 0 in the verbose trace.
long long signedLiteral(uint32_t lit) { return lit == 0 ? 0 : dimacs(lit); }
}  // namespace

// Appends the trigger literals to the caller's clause in place, so the caller sees the extended
// clause afterwards. The stored record keeps only the original literals, copied before any trigger
// is added. Literals are encoded as 2·var plus a sign bit, so 2·t is the positive trigger literal.
bool Velkor::addSoftClause(std::vector<uint32_t>& clause) {
  std::vector<uint32_t> copy = clause;
  // The soft clause's own variables are flagged with setDontTouch like the triggers;
  // countSatisfiedSoftClauses later reads these variables' model values.
  for (uint32_t lit : copy) setDontTouch(lit >> 1, true);
  if (m_control->getIncrementalMode() != 0) {
    // One trigger per stack level is shared by all soft clauses of that level and created on first
    // use. maxSolve assumes its negation for every level up to m_stacksize, which leaves K OR t
    // active during the search; outside it, the clause can be satisfied through this literal.
    if (m_globalPropertyTrigger[m_stacksize] == 0) {
      m_globalPropertyTrigger[m_stacksize] = newVariable();
      setDontTouch(m_globalPropertyTrigger[m_stacksize], true);
    }
    clause.push_back(2 * m_globalPropertyTrigger[m_stacksize]);
  }
  const uint32_t t = newVariable();
  setDontTouch(t, true);
  clause.push_back(2 * t);
  assert(m_stacksize < m_softstack.size());
  SoftClause record;
  record.s_triggerlit = 2 * t;
  record.s_clause = std::move(copy);
  m_softclauses.push_back(std::move(record));
  // Records the 1-based index of the first soft clause added at this stack level. 0 means none
  // yet, and maxSolve asserts against that before building the network.
  if (m_softstack[m_stacksize] == 0) m_softstack[m_stacksize] = static_cast<uint32_t>(m_softclauses.size());
  return addClause(clause, 1);
}

// Returns how many soft clauses of the part the model satisfies. Unless readOnly, it also stores
// each trigger's model value in s_lastAssignment.
uint32_t Velkor::countSatisfiedSoftClauses(const std::vector<uint32_t>& model, Trigger& part, bool readOnly) {
  uint32_t count = 0;
  for (SoftClause& sc : part.t_softclauses) {
    const uint32_t l = sc.s_triggerlit;
    const uint32_t m = model[l >> 1];
    if (!readOnly) sc.s_lastAssignment = m;
    // A true trigger relaxes the clause, yet the clause still counts when some original literal is
    // true. The stored assignment then becomes the negated trigger, since the trigger could as
    // well have been false.
    if (m == l) {
      for (uint32_t x : sc.s_clause) {
        if (model[x >> 1] == x) {
          ++count;
          if (!readOnly) sc.s_lastAssignment = l + 1;
          break;
        }
      }
      continue;
    }
    // With m_fixOtherParts, a read-only count credits only clauses whose trigger is true and one
    // of whose literals holds.
    if (readOnly && m_fixOtherParts) continue;
    // A false trigger means the hard clause K OR t forced K itself. An unassigned trigger (0) is
    // not counted.
    if (m != 0) {
      assert(model[l >> 1] == (l ^ 1));
      ++count;
    }
  }
  return count;
}

// Zero for either bound means unset, and maxSolve then skips that bound. Precondition: low <=
// high.
void Velkor::setMaxBounds(uint32_t low, uint32_t high) {
  assert(low <= high);
  m_lowerBound = low;
  m_upperBound = high;
}

// Counts each literal's occurrences in the original soft clauses, skipping variables beyond
// m_lastIndex; the array holds both literals of variables 0..m_lastIndex. A variable gets strategy
// 3 (or 2 when positive is false) only if its positive literal occurs more often, e.g. 2 against
// 1. Ties and all other variables get 0.
void Velkor::setPolarityBySoftClauses(bool positive) {
  std::vector<uint32_t> occurrences(2 * static_cast<size_t>(m_lastIndex) + 2, 0);
  for (const SoftClause& sc : m_softclauses) {
    for (uint32_t lit : sc.s_clause) {
      if ((lit >> 1) <= m_lastIndex) ++occurrences[lit];
    }
  }
  for (uint32_t v = 1; v <= m_lastIndex; ++v) {
    const uint32_t strategy = occurrences[2 * v] > occurrences[2 * v + 1] ? (positive ? 3 : 2) : 0;
    setDecisionStrategyForVariable(strategy, v);
  }
}

// An assumption lasts only for the searches that receive the list, so this path always succeeds. A
// unit clause stays for good and returns false when it makes the clause set unsatisfiable.
bool Velkor::bound(uint32_t lit, bool asAssumption, std::vector<uint32_t>& assumptions) {
  if (asAssumption) {
    assumptions.push_back(lit);
    return true;
  }
  return addUnitClause(lit);
}

// Soft clauses are invalidated only in incremental mode, and only when asked.
void Velkor::finishMaxSolve(bool invalidate) {
  if (invalidate && m_control->getIncrementalMode() != 0) invalidateSoftClauses();
  m_control->m_maxSolving = false;
}

uint32_t Velkor::maxSolve(uint32_t& optimum, uint32_t mode) { return maxSolve(std::vector<uint32_t>(), optimum, mode); }

// Returns 10 with a model and the violated count in optimum, 20 when no model meets the hard
// clauses, assumptions and bounds, or 0 otherwise, as on the CPU limit. Modes 0, 1 and 2 search
// downward, upward and by bisection over the network outputs. Modes 4 and 5 run the upward search
// over the network already built, and mode 4 also turns off cost output and inprocessing.
uint32_t Velkor::maxSolve(const std::vector<uint32_t>& externalAssumptions, uint32_t& optimum, uint32_t mode) {
  assert(mode < 6);
  if (mode == 3) {
    std::cout << "mode 3 currently not supported" << std::endl;
    return 0;
  }
  if (m_core[m_sID]->m_emptyClause) return 20;
  if (m_triggervar == 0) {
    m_triggervar = newVariable();
    addUnitClause(2 * m_triggervar);
  }
  m_control->startTimer(userCpuTime());
  m_control->m_maxSolving = true;

  const uint32_t incrementalMode = m_control->getIncrementalMode();
  const bool incremental = incrementalMode != 0;
  assert(externalAssumptions.empty() || (m_control->getIncrementalMode() != 0) || mode > 2);
  if (incremental) {
    for (uint32_t lit : externalAssumptions) setDontTouch(lit >> 1, true);
  }
  const uint32_t n = static_cast<uint32_t>(m_softclauses.size());
  // Without soft clauses this is a plain satisfiability call on the external assumptions.
  if (n == 0) {
    const uint32_t r = solve(externalAssumptions);
    m_control->m_maxSolving = false;
    return r;
  }
  const uint32_t verbosity = m_control->m_verbosity;
  if (verbosity > 1) {
    std::cout << "c softclauses: " << n << std::endl;
    std::cout << "c hardclauses: " << (clauses() - n) << std::endl;
  }
  if (m_usePreprocessing) preprocess(INCREMENTAL);

  bool mode4 = false;
  if (mode <= 2) {
    const uint32_t q = m_softstack[m_stacksize];
    assert(m_softstack[m_stacksize] > 0);
    // A network already built covers the soft clauses it was built over; only
    // the soft clauses added since get a new part, which is then merged in.
    const uint32_t covered =
        m_currentTriggerParts.empty() ? 0 : static_cast<uint32_t>(m_currentTriggerParts.front().t_softclauses.size());
    if (covered < n) {
      // Example: with q = 1, covered = 3 and n = 5, the new part starts at 0-based index 3, that
      // is, at soft clauses four and five.
      m_partialTriggerParts.push_back(makePart(q - 1 + covered, n, n - q - 1));
      createNextPartialMaximizer();
      // The old network and the new part are merged. The merged trigger replaces both, so
      // afterwards the front part covers every soft clause.
      if (m_currentTriggerParts.size() > 1) {
        assert(m_currentTriggerParts.size() == 2);
        Trigger front = std::move(m_currentTriggerParts.front());
        m_currentTriggerParts.pop_front();
        Trigger next = std::move(m_currentTriggerParts.front());
        m_currentTriggerParts.pop_front();
        mergePartTrigger(front, next);
        m_currentTriggerParts.push_front(std::move(next));
      }
      if (verbosity > 1) printNetworkStatistics();
    }
  } else {
    mode4 = mode == 4;
    mode = 1;
  }

  setDecisionStrategy(0, 0);
  setDecisionStrategy(0, 1);
  // Group mode 1 puts the original variables in group 1, mode 2 assigns every variable a random
  // group 0 or 1, and mode 3 puts only the variables added beyond m_lastIndex in group 1.
  if (m_varGroupMode == 1) {
    for (uint32_t v = 1; v <= m_lastIndex; ++v) setVarGroup(v, 1);
  } else if (m_varGroupMode == 2) {
    for (uint32_t v = 1; v <= variables(); ++v) setVarGroup(v, static_cast<uint32_t>(std::rand() % 2));
  } else if (m_varGroupMode == 3) {
    for (uint32_t v = m_lastIndex + 1; v <= variables(); ++v) setVarGroup(v, 1);
  }
  for (const SoftClause& sc : m_softclauses) {
    setDontTouch(sc.s_triggerlit >> 1, true);
    // Triggers get decision strategy 2 for the downward search and 3 for all other modes.
    setDecisionStrategyForVariable(mode == 0 ? 2 : 3, sc.s_triggerlit >> 1);
  }

  Trigger& part = m_currentTriggerParts.front();
  // N can exceed the part's soft clause count, which is why the verbose trace below tells the two
  // kinds of output apart.
  const std::vector<uint32_t> out = part.t_triggers;
  const uint32_t N = static_cast<uint32_t>(out.size());
  std::vector<uint32_t>& solverModel = model();
  std::vector<uint32_t> collected = externalAssumptions;
  // Inprocessing spacing is 5% of the outputs, truncated: N = 50 gives 2. Any N below 20 gives 0,
  // which makes the upward search inprocess before every solve.
  const uint32_t interval = static_cast<uint32_t>(N * 0.05);
  if (m_usePreprocessing) preprocess(INCREMENTAL);

  // With four threads, each core gets its own fixed configuration by index. A core with fewer than
  // two variable groups first reorders its variables.
  if (m_threads == 4) {
    static const uint32_t lubyShift[4] = {8, 12, 6, 6};
    static const uint32_t strategy[4] = {2, 0, 0, 2};
    static const uint32_t restart[4] = {0, 0, 1, 1};
    static const double decay[4] = {1.05, 1.1, 1.05, 1.2};
    static const bool flag[4] = {true, false, true, true};
    for (uint32_t k = 0; k < 4; ++k) {
      Core& c = *m_core[k];
      if (c.m_noOfVarGroups < 2) c.updateVarorder(1);
      c.m_lubyShift = lubyShift[k];
      c.m_decisionStrategy[1] = strategy[k];
      c.m_restartStrategy = restart[k];
      c.m_decay = decay[k];
      c.m_configFlag = flag[k];
    }
  }

  // Bounds become assumptions where they must not outlive this call.
  const bool boundAsAssumption = incremental || (mode4 && !m_incompleteMode);
  // A lower bound that cannot be added leaves the clause set unsatisfiable, hence 20.
  if (m_lowerBound != 0 && m_lowerBound <= N) {
    if (!bound(2 * out[m_lowerBound - 1] + 1, boundAsAssumption, collected)) {
      m_control->m_maxSolving = false;
      return 20;
    }
  }
  if (m_upperBound != 0 && m_upperBound <= N) {
    const bool rst = bound(2 * out[N - m_upperBound], boundAsAssumption, collected);
    assert(rst);
    (void)rst;
  }
  if (verbosity > 3) {
    // Fills the model so the trace has values to print.
    trivialAssignment();
    std::cout << "current trigger: " << std::endl;
    for (uint32_t k = 0; k < N; ++k) {
      const uint32_t v = out[k];
      if (k < part.t_softclauses.size()) {
        std::cout << " " << k << " " << v << " [" << signedLiteral(solverModel[v]) << "] " << " clause: ";
        for (uint32_t lit : part.t_softclauses[k].s_clause) std::cout << signedLiteral(lit) << " ";
        std::cout << " trigger: " << signedLiteral(part.t_softclauses[k].s_triggerlit) << std::endl;
      } else if (verbosity > 4) {
        std::cout << " " << k << " " << v << " [" << signedLiteral(solverModel[v]) << "] " << std::endl;
      }
    }
  }
  if (incremental) {
    // Negating the shared trigger of every level activates the soft clauses of all levels, not
    // just the current one.
    for (uint32_t i = 0; i <= m_stacksize; ++i) {
      assert(m_globalPropertyTrigger[i] != 0);
      collected.push_back(2 * m_globalPropertyTrigger[i] + 1);
    }
  }
  auto printCost = [&](uint32_t cost) {
    if (verbosity >= 1) std::cout << "o " << cost << std::endl;
    if (verbosity > 1) std::cout << "c " << (userCpuTime() - m_control->m_startTime) << "s" << std::endl;
  };
  const bool inprocess = m_maxInprocessing && !mode4;

  // Upward search: every model raises the demanded count past its own satisfied count, until the
  // solver refutes it or the count reaches N. If the first call is already unsatisfiable, result
  // stays 20 and optimum becomes n.
  if (mode == 1) {
    uint32_t pos = 0;
    uint32_t result = 20;
    uint32_t nextInprocessing = interval;
    for (;;) {
      if (inprocess && pos >= nextInprocessing) {
        // A nonzero result from inprocessing (20, unsatisfiable) ends the search with the last
        // count.
        if (preprocess(INPROCESS)) break;
        nextInprocessing = pos + interval;
      }
      const uint32_t r = solve(collected);
      if (r == 20) break;
      if (r == 0) {
        assert(userCpuTime() - m_control->getCPULimit() > 0.0);
        assert(m_control->getCPULimit() > 0.0);
        finishMaxSolve(true);
        return 0;
      }
      result = 10;
      pos = countSatisfiedSoftClauses(solverModel, part, false);
      assert(pos <= n);
      if (!mode4) printCost(n - pos);
      if (pos == N) break;
      // At most n - pos - 1 violated from now on.  The cap is an assumption even
      // outside incremental mode: as a unit clause it would outlive this call and
      // leave the clause set unsatisfiable for every later search.
      collected.push_back(2 * out[pos] + 1);
    }
    optimum = n - pos;
    // Here only incremental mode 1 invalidates the soft clauses; on the CPU-limit path they are
    // invalidated in any incremental mode.
    finishMaxSolve(incrementalMode == 1);
    return result;
  }

  // Downward search: each step allows one more violated clause than the step before. With no lower
  // bound and N = n, it first asks for 0 violated (negated out[n-1]). A model returns optimum 0; a
  // refutation makes out[n-1] hold, and the next step allows 1 violated.
  if (mode == 0) {
    uint32_t e = m_lowerBound != 0 ? n - m_lowerBound - 1 : N;
    const uint32_t runOut = m_upperBound != 0 ? N - m_upperBound - 1 : N;
    uint32_t o = n - e;
    long long nextInprocessing = static_cast<long long>(N) - interval;
    for (;;) {
      assert(e > 0);
      const uint32_t idx = e - 1;
      if (inprocess && static_cast<long long>(idx) <= nextInprocessing) {
        preprocess(INPROCESS);
        nextInprocessing = static_cast<long long>(idx) - interval;
      }
      if (verbosity >= 1) std::cout << "c checking o = " << o << "..." << std::endl;
      collected.push_back(2 * out[idx] + 1);
      uint32_t r = solve(collected);
      if (r == 10) {
        optimum = n - e;
        finishMaxSolve(incrementalMode == 1);
        return 10;
      }
      if (r == 0) {
        assert(m_control->getCPULimit() > 0.0);
        finishMaxSolve(true);
        return 0;
      }
      // A refuted bound means its output must be true. The assumption is therefore flipped to the
      // positive literal, or, outside incremental use, turned into a unit clause.
      if (incremental || (mode4 && !m_incompleteMode)) {
        assert(!collected.empty());
        collected.back() ^= 1;
      } else {
        collected.pop_back();
        if (!addUnitClause(2 * out[idx])) {
          finishMaxSolve(incrementalMode == 1);
          return 0;
        }
      }
      ++o;
      // Once index 0 is refuted, no output is left to test. optimum takes the value derived from
      // the upper bound, and a final search runs on the gathered assumptions.
      if (idx == 0) {
        optimum = runOut;
        r = solve(collected);
        if (r == 0) assert(m_control->getCPULimit() > 0.0);
        finishMaxSolve(incrementalMode == 1);
        return 0;
      }
      e = idx;
    }
  }

  // mode 2: binary search between the best known count and the probed upper end.
  uint32_t r = solve(collected);
  if (r == 20) {
    m_control->m_maxSolving = false;
    return 20;
  }
  if (r == 0) {
    assert(m_control->getCPULimit() > 0.0);
    finishMaxSolve(incrementalMode == 1);
    return 0;
  }
  std::vector<uint32_t> best = solverModel;
  uint32_t lo = countSatisfiedSoftClauses(solverModel, part, false);
  uint32_t cost = n - lo;
  const uint32_t result = 10;
  uint32_t hi = 0;
  // hi is one past the highest index whose negated output the deduction accepts, or 0 when none
  // does.
  for (uint32_t i = N; i-- > 0;) {
    collected.push_back(2 * out[i] + 1);
    const bool ok = deduceAssumptions(collected);
    collected.pop_back();
    if (ok) {
      hi = i + 1;
      break;
    }
  }
  // Midpoint rounded down and clamped at 0: lo = 3 and hi = 8 give 5, and lo = hi = 0 gives 0
  // rather than wrapping.
  auto mid = [&]() -> uint32_t {
    const long long sum = static_cast<long long>(hi) + static_cast<long long>(lo) - 1;
    return sum < 0 ? 0 : static_cast<uint32_t>(sum / 2);
  };
  auto printBounds = [&]() {
    if (verbosity > 1) std::cout << "c known bounds: (" << (N - hi) << " / " << (N - lo) << ")" << std::endl;
  };
  printCost(cost);
  printBounds();
  const bool keepAsAssumption = incremental || (mode4 && !m_incompleteMode);
  // Caps on the violated count stay assumptions (see the downward search);
  // lower bounds are implied by the clause set and may become unit clauses.
  if (lo != 0) collected.push_back(2 * out[lo - 1] + 1);
  if (hi < N) {
    const bool rst = bound(2 * out[hi], keepAsAssumption, collected);
    assert(rst);
    (void)rst;
  }
  if (inprocess && (lo != 0 || hi < N)) preprocess(INPROCESS);
  uint32_t m = mid();
  while (lo < hi) {
    if (verbosity > 1) std::cout << "c TRY with " << (N - 1 - m) << std::endl;
    // Each probe asks for at most N - 1 - m violated. A model raises lo to its count, which the
    // assertion requires to exceed the old lo. A refutation flips the output to positive and
    // lowers hi to m.
    collected.push_back(2 * out[m] + 1);
    r = solve(collected);
    if (r == 10) {
      best = solverModel;
      if (verbosity > 1) std::cout << "c Found with " << (N - 1 - m) << std::endl;
      const uint32_t nxtmin = countSatisfiedSoftClauses(solverModel, part, false);
      assert(nxtmin > lo);
      lo = nxtmin;
      cost = n - lo;
      printCost(cost);
    } else if (r == 20) {
      if (verbosity > 1) std::cout << "c Failed with " << (N - 1 - m) << std::endl;
      assert(!collected.empty());
      collected.back() ^= 1;
      hi = m;
    } else if (r == 0) {
      assert(m_control->getCPULimit() > 0.0);
      finishMaxSolve(true);
      return 0;
    } else {
      assert(false);
    }
    // Outside incremental use, the flipped output, a fact the refutation proved, becomes a unit
    // clause.
    if (!keepAsAssumption && r == 20) {
      const uint32_t lit = collected.back();
      collected.pop_back();
      const bool rst = addUnitClause(lit);
      assert(rst);
      (void)rst;
    }
    if (inprocess && preprocess(INPROCESS)) break;
    m = mid();
    printBounds();
  }
  // When soft clauses remain violated, a last search must succeed under the assumptions plus the
  // best model's original-variable values. The loop stops at best's size as well as at
  // m_lastIndex.
  if (cost != 0) {
    std::vector<uint32_t> fix = collected;
    for (uint32_t v = 1; v <= m_lastIndex && v < best.size(); ++v) {
      if (best[v] != 0) fix.push_back(best[v]);
    }
    const uint32_t currentresult = solve(fix);
    assert(currentresult == 10 && result == 10);
    (void)currentresult;
  }
  // The last search (or the upper-end probe, which leaves only implied values)
  // need not have produced the best model; the caller gets the best one.
  solverModel = best;
  // optimum is the violated count of the best model.
  optimum = cost;
  finishMaxSolve(true);
  return result;
}

}  // namespace velkor

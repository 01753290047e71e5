// Partial MaxSAT over split sorters: one network per part of the soft clauses,
// solved with the downward search while the other parts are held, merged
// pairwise by depth until one network covers every soft clause.
#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <iostream>

#include "velkor.hpp"

namespace velkor {

// With m_maxPartWidth set, the width is n when it fits, otherwise ceil(n/b) for the smallest power
// of two b ≥ 2 with m_maxPartWidth*b ≥ n: n 1000 and maximum 300 give b 4 and width 250, four
// parts. m_singlePart overrides with n, and a zero m_maxPartWidth keeps the current width.
void Velkor::updateSplittedWidth() {
  const uint32_t n = static_cast<uint32_t>(m_softclauses.size());
  if (m_maxPartWidth != 0) {
    if (n <= m_maxPartWidth) {
      m_splittedWidth = n;
    } else {
      uint64_t b = 2;
      while (static_cast<uint64_t>(m_maxPartWidth) * b < n) b *= 2;
      m_splittedWidth = static_cast<uint32_t>((n + b - 1) / b);
    }
  }
  if (m_singlePart) m_splittedWidth = n;
}

void Velkor::setSplittedWidth(uint32_t width) {
  // A zero width would keep the part loop of maxSolvePartial from advancing.
  assert(width > 0);
  m_splittedWidth = width;
}

void Velkor::setSortSoftClauses(uint32_t val) {
  // 0 keeps the order; 1 to 3 select the orders applied in checkAllConflictingSoftclauses.
  assert(val < 4);
  m_sortSoftClauses = val;
}

// Runs only in m_cscMode 2. Parts are consecutive ranges of m_softclauses, so this order decides
// which soft clauses share a part: 1 sorts by s_impliedTrue descending, 2 ascending (the
// descending sort over reverse iterators), and 3 shuffles with std::rand.
void Velkor::checkAllConflictingSoftclauses() {
  if (m_cscMode != 2) return;
  const uint32_t verbosity = m_control->m_verbosity;
  if (verbosity > 1) std::cout << "c " << "checkAllConflictingSoftclauses" << " " << m_softclauses.size() << std::endl;
  uint32_t bypasses = 0, unsats = 0;
  probeSoftClauses(m_softclauses, bypasses, unsats, nullptr, nullptr);
  if (verbosity > 1) std::cout << "c find overall " << bypasses << " bypasses and " << unsats << " unsats" << std::endl;
  auto byImpliedTrue = [](const SoftClause& a, const SoftClause& b) { return a.s_impliedTrue > b.s_impliedTrue; };
  if (m_sortSoftClauses == 1) {
    std::sort(m_softclauses.begin(), m_softclauses.end(), byImpliedTrue);
  } else if (m_sortSoftClauses == 2) {
    std::sort(m_softclauses.rbegin(), m_softclauses.rend(), byImpliedTrue);
  } else if (m_sortSoftClauses == 3) {
    for (size_t i = 1; i < m_softclauses.size(); ++i)
      std::swap(m_softclauses[i], m_softclauses[static_cast<size_t>(std::rand()) % (i + 1)]);
  }
}

// With m_fixOtherParts, sets the front part's last assignments to all ones and adds assumptions
// that hold every other part. A current part's soft clause is held at its last assigned literal if
// it has one, else at its trigger literal; pending parts are always held at their trigger
// literals.
void Velkor::setSoftTrigger(std::vector<uint32_t>& assumptions) {
  if (!m_fixOtherParts) return;
  for (SoftClause& sc : m_currentTriggerParts.front().t_softclauses) sc.s_lastAssignment = ~0u;
  for (size_t p = 1; p < m_currentTriggerParts.size(); ++p) {
    for (const SoftClause& sc : m_currentTriggerParts[p].t_softclauses) {
      if (sc.s_lastAssignment != 0) {
        assert(sc.s_lastAssignment > 0);
        assumptions.push_back(sc.s_lastAssignment);
      } else {
        assumptions.push_back(sc.s_triggerlit);
      }
    }
  }
  for (const Trigger& part : m_partialTriggerParts) {
    for (const SoftClause& sc : part.t_softclauses) {
      assert(sc.s_lastAssignment == 0);
      assumptions.push_back(sc.s_triggerlit);
    }
  }
}

// Sums the satisfied soft clauses of the non-front parts in the current model and stores total
// minus each part's count as that part's t_optimum. The third argument is true for parts shallower
// than the front and for all pending parts.
uint32_t Velkor::countSatisfiedOtherParts() {
  const std::vector<uint32_t>& solverModel = model();
  const uint32_t total = static_cast<uint32_t>(m_softclauses.size());
  const uint32_t frontDepth = m_currentTriggerParts.front().t_depth;
  uint32_t sum = 0;
  for (size_t p = 1; p < m_currentTriggerParts.size(); ++p) {
    Trigger& part = m_currentTriggerParts[p];
    const uint32_t d = countSatisfiedSoftClauses(solverModel, part, part.t_depth < frontDepth);
    part.t_optimum = total - d;
    sum += d;
  }
  for (Trigger& part : m_partialTriggerParts) {
    const uint32_t d = countSatisfiedSoftClauses(solverModel, part, true);
    part.t_optimum = total - d;
    sum += d;
  }
  return sum;
}

// Prints only at verbosity above 1; the summed part size never exceeds the soft clause count, as
// asserted.
void Velkor::printPartsLine() {
  if (m_control->m_verbosity <= 1) return;
  std::cout << "c ";
  size_t sum = 0;
  for (const Trigger& part : m_currentTriggerParts) {
    std::cout << part.t_softclauses.size() << " (" << part.t_depth << "), ";
    sum += part.t_softclauses.size();
  }
  std::cout << " (" << sum << "," << m_softclauses.size() << ")" << std::endl;
  assert(sum <= m_softclauses.size());
}

// Brings pending parts in one by one and solves each time with the front part free and the others
// held, until none is pending. Returns 10 when all have been solved, 20 on unsatisfiability and 0
// when the CPU limit stops maxSolve, and 10 at once if nothing is pending. Mode becomes 5 once the
// front part covers every soft clause.
uint32_t Velkor::calcFirstDepth(uint32_t& result, uint32_t& optimum, uint32_t& best, std::vector<uint32_t>& assumptions,
                                uint32_t mode) {
  const uint32_t total = static_cast<uint32_t>(m_softclauses.size());
  const uint32_t verbosity = m_control->m_verbosity;
  if (m_partialTriggerParts.empty()) return 10;
  for (;;) {
    createNextPartialMaximizer();
    if (verbosity > 1) printNetworkStatistics();
    // Works on a copy, so the caller's list collects only the bound literals, not the fixings that
    // setSoftTrigger adds.
    std::vector<uint32_t> a = assumptions;
    setSoftTrigger(a);
    printPartsLine();
    Trigger& front = m_currentTriggerParts.front();
    if (front.t_softclauses.size() >= total) mode = 5;
    if (m_maxInprocessing) preprocess(INPROCESS);
    uint32_t h = total;
    const uint32_t r = maxSolve(a, h, mode);
    m_control->m_maxSolving = true;
    Trigger& solved = m_currentTriggerParts.front();
    ++solved.t_depth;
    solved.t_optimum = h;
    if (r == 10) {
      result = 10;
      optimum = h - countSatisfiedOtherParts();
      // With total 10 and h 7 the bound is the negated trigger at index 2, and with a single part
      // the unit clause asserts the trigger at index 3.
      if (h != total) assumptions.push_back(2 * solved.t_triggers[total - h - 1] + 1);
      if (optimum < best) {
        best = optimum;
        if (verbosity >= 1) std::cout << "o " << best << std::endl;
        if (verbosity > 1) std::cout << "c " << (userCpuTime() - m_control->m_startTime) << "s" << std::endl;
      }
      if (m_currentTriggerParts.size() == 1 && total - h < solved.t_triggers.size() && mode != 5) {
        const bool rst = addUnitClause(2 * solved.t_triggers[total - h]);
        assert(rst);
        (void)rst;
      }
    } else if (r == 20) {
      m_control->m_maxSolving = false;
      return 20;
    } else {
      assert(m_control->getCPULimit() > 0.0);
      if (m_control->getIncrementalMode() == 1) invalidateSoftClauses();
      m_control->m_maxSolving = false;
      return 0;
    }
    if (m_partialTriggerParts.empty()) return 10;
  }
}

uint32_t Velkor::maxSolvePartial(uint32_t& optimum, uint32_t mode) {
  return maxSolvePartial(std::vector<uint32_t>(), optimum, mode);
}

// Mode 0 alternates between bringing in a pending part and merging the two front parts; mode 1
// first runs calcFirstDepth and then merges from the back, depth by depth. After each solve the
// cost is h minus the other parts' satisfied count, and "o" lines print improvements. Returns 10,
// 20 or 0 as maxSolve does, after clearing m_maxSolving and, in incremental mode, invalidating the
// soft clauses.
uint32_t Velkor::maxSolvePartial(const std::vector<uint32_t>& externalAssumptions, uint32_t& optimum, uint32_t mode) {
  assert(mode < 2);
  assert(!m_incompleteMode || (mode == 1));
  const bool incremental = m_control->getIncrementalMode() != 0;
  auto invalidate = [&]() {
    if (m_control->getIncrementalMode() != 0) invalidateSoftClauses();
  };
  if (m_core[m_sID]->m_emptyClause) {
    invalidate();
    return 20;
  }
  if (m_control->m_incrementalMode == 1) m_control->m_incrementalMode = 2;
  const uint32_t verbosity = m_control->m_verbosity;

  const double start = userCpuTime();
  m_control->startTimer(start);
  m_control->m_maxSolving = true;
  // Variables of external assumptions must survive preprocessing.
  for (uint32_t lit : externalAssumptions) setDontTouch(lit >> 1, true);
  uint32_t total = static_cast<uint32_t>(m_softclauses.size());
  optimum = total + 1;
  // The trigger variable is created once and asserted true.
  if (m_triggervar == 0) {
    m_triggervar = newVariable();
    addUnitClause(2 * m_triggervar);
  }
  if (verbosity > 1) {
    std::cout << "c softclauses: " << total << std::endl;
    std::cout << "c hardclauses: " << (clauses() - total) << std::endl;
  }
  checkAllConflictingSoftclauses();
  updateSplittedWidth();
  uint32_t width = m_splittedWidth;
  // Splits the soft clauses into consecutive ranges of width, the last one possibly shorter: 10
  // soft clauses of width 4 give [0,4), [4,8), [8,10). The list is then reversed.
  for (uint32_t k = 0; static_cast<uint64_t>(k) * m_splittedWidth < total; ++k) {
    width = m_splittedWidth;
    const size_t first = static_cast<size_t>(k) * width;
    m_partialTriggerParts.push_back(makePart(first, std::min<size_t>(first + width, total), width));
  }
  std::reverse(m_partialTriggerParts.begin(), m_partialTriggerParts.end());
  // With no soft clauses only a plain solve is run.
  if (total == 0) {
    const uint32_t r = solve(externalAssumptions);
    m_control->m_maxSolving = false;
    invalidate();
    return r;
  }
  if (verbosity > 1) std::cout << "c start solving depth " << 0 << " width: " << width << std::endl;

  const uint32_t S = total;
  uint32_t result = 0;
  uint32_t running = S;
  auto fail = [&](uint32_t r) {
    m_control->m_maxSolving = false;
    invalidate();
    return r;
  };
  // Mode is 5 once the front part covers every soft clause, else 4.
  auto innerMode = [&]() { return m_currentTriggerParts.front().t_softclauses.size() >= S ? 5u : 4u; };
  // Returns the negated trigger at index S - t_optimum - 1; callers check that t_optimum is below
  // S first. S 10 and t_optimum 7 give index 2.
  auto boundOf = [&](const Trigger& part) { return 2 * part.t_triggers[S - part.t_optimum - 1] + 1; };

  if (mode == 0) {
    for (;;) {
      // Merges when the second part is no deeper than the front or nothing is pending; the merged
      // part returns to the front with a bound from its optimum, and S minus that optimum is added
      // to running.
      if (m_currentTriggerParts.size() >= 2 &&
          (m_currentTriggerParts[1].t_depth <= m_currentTriggerParts[0].t_depth || m_partialTriggerParts.empty())) {
        Trigger a = std::move(m_currentTriggerParts[0]);
        Trigger b = std::move(m_currentTriggerParts[1]);
        m_currentTriggerParts.pop_front();
        m_currentTriggerParts.pop_front();
        mergePartTrigger(a, b);
        running += S - b.t_optimum;
        if (b.t_optimum != S) b.t_boundLiteral = boundOf(b);
        m_currentTriggerParts.push_front(std::move(b));
      } else if (!m_partialTriggerParts.empty()) {
        createNextPartialMaximizer();
        if (verbosity > 1) printNetworkStatistics();
      }
      // The assumptions are the bound literals of the current parts, then the fixings, then the
      // external ones.
      std::vector<uint32_t> list;
      for (const Trigger& part : m_currentTriggerParts) {
        if (part.t_boundLiteral != 0) list.push_back(part.t_boundLiteral);
      }
      setSoftTrigger(list);
      printPartsLine();
      const uint32_t inner = innerMode();
      if (m_maxInprocessing) preprocess(INPROCESS);
      list.insert(list.end(), externalAssumptions.begin(), externalAssumptions.end());
      uint32_t h = S;
      const uint32_t r = maxSolve(list, h, inner);
      m_control->m_maxSolving = true;
      Trigger& front = m_currentTriggerParts.front();
      front.t_optimum = h;
      if (r == 10) {
        result = 10;
        running = h - countSatisfiedOtherParts();
        if (running < optimum) {
          optimum = running;
          if (verbosity >= 1) std::cout << "o " << optimum << std::endl;
          if (verbosity > 1) std::cout << "c " << (userCpuTime() - start) << "s" << std::endl;
        }
        if (h < S) front.t_boundLiteral = 2 * front.t_triggers[S - h - 1] + 1;
        if (verbosity > 1) std::cout << "c partial optimum: " << running << std::endl;
      } else if (r == 20) {
        return fail(20);
      } else {
        assert(m_control->getCPULimit() > 0.0);
        return fail(0);
      }
      // A single part that does not yet cover every soft clause gets its next trigger asserted as
      // a unit clause.
      if (m_currentTriggerParts.size() == 1 && front.t_softclauses.size() < S && S - h < front.t_triggers.size()) {
        const bool rst = addUnitClause(2 * front.t_triggers[S - h]);
        assert(rst);
        (void)rst;
      }
      // The loop ends once the front part holds every soft clause.
      if (front.t_softclauses.size() >= S) {
        assert((m_currentTriggerParts.size() == 1) && m_partialTriggerParts.empty());
        break;
      }
    }
  } else {
    std::vector<uint32_t> assumptions = externalAssumptions;
    const uint32_t r = calcFirstDepth(result, running, optimum, assumptions, 4);
    if (r == 20) return fail(20);
    if (r == 0) {
      assert(m_control->getCPULimit() > 0.0);
      return fail(0);
    }
    std::vector<uint32_t> bounds;
    if (m_currentTriggerParts.size() != 1 && !m_incompleteMode) {
      uint32_t depth = 0;
      bool newDepth = false;
      // Takes parts from the back: two of equal depth are merged and the result goes to the front,
      // and an unmatched part is deepened by one and moved to the front alone. The first merge at
      // a deeper level resets bounds, running and every last assignment.
      while (m_currentTriggerParts.size() > 1) {
        Trigger a = std::move(m_currentTriggerParts.back());
        m_currentTriggerParts.pop_back();
        if (m_currentTriggerParts.back().t_depth == a.t_depth) {
          if (depth < a.t_depth) {
            if (verbosity > 1) std::cout << "c overall optimum for depth " << depth + 1 << ": " << running << std::endl;
            ++depth;
            newDepth = true;
            bounds.clear();
            running = S;
            for (Trigger& part : m_currentTriggerParts)
              for (SoftClause& sc : part.t_softclauses) sc.s_lastAssignment = 0;
            for (SoftClause& sc : a.t_softclauses) sc.s_lastAssignment = 0;
          }
          Trigger b = std::move(m_currentTriggerParts.back());
          m_currentTriggerParts.pop_back();
          mergePartTrigger(a, b);
          if (b.t_optimum < S) bounds.push_back(boundOf(b));
          m_currentTriggerParts.push_front(std::move(b));
        } else {
          ++a.t_depth;
          m_currentTriggerParts.push_front(std::move(a));
        }
        assert(!m_currentTriggerParts.empty());
        std::vector<uint32_t> copy = bounds;
        setSoftTrigger(copy);
        printPartsLine();
        const uint32_t inner = innerMode();
        if (m_maxInprocessing) preprocess(INPROCESS);
        copy.insert(copy.end(), externalAssumptions.begin(), externalAssumptions.end());
        uint32_t h = S;
        const uint32_t currentresult = maxSolve(copy, h, inner);
        m_control->m_maxSolving = true;
        const uint32_t partialoptimum = h;
        assert(currentresult != 20);
        assert(currentresult == 20 || partialoptimum <= S);
        Trigger& front = m_currentTriggerParts.front();
        front.t_optimum = h;
        if (currentresult == 10) {
          result = 10;
          running = h - countSatisfiedOtherParts();
          if (verbosity > 1) std::cout << "c current optimum: " << running << std::endl;
          // Improvements print only in mode 4, that is, before one part covers every soft clause.
          if (inner == 4 && verbosity >= 1 && running < optimum) {
            optimum = running;
            std::cout << "o " << optimum << std::endl;
            if (verbosity > 1) std::cout << "c " << (userCpuTime() - m_control->m_startTime) << "s" << std::endl;
          }
          if (h != S) bounds.push_back(2 * front.t_triggers[S - h - 1] + 1);
          // The unit clause is added only after the first solve at a new depth.
          if (newDepth && inner == 4 && S - h < front.t_triggers.size()) {
            const bool rst = addUnitClause(2 * front.t_triggers[S - h]);
            assert(rst);
            (void)rst;
          }
          newDepth = false;
        } else if (currentresult == 0) {
          assert(m_control->getCPULimit() > 0.0);
          return fail(0);
        }
      }
    }
  }
  // The optimum returned is the last running value, not the best one printed.
  optimum = running;
  if (verbosity > 1) std::cout << "c comparator: " << m_comparator << " skipped: " << m_skipped << std::endl;
  (void)incremental;
  return fail(result);
}

// Tries flipping variables up to the trigger variable of the last soft clause. Variables that make
// a soft clause true while its trigger literal is false in the model are kept as they are. The
// rest, by ascending soft-clause occurrences, are flipped one by one in a full assumption list and
// keep the flip only when deduceAssumptions succeeds. Returns the front part's satisfied count on
// the new model.
uint32_t Velkor::improveModel(std::vector<uint32_t>& solverModel) {
  if (m_softclauses.empty()) return 0;
  const uint32_t V = m_softclauses.back().s_triggerlit >> 1;
  std::vector<uint32_t> p(static_cast<size_t>(V) + 1, 0);
  // Unset variables are taken as positive.
  for (uint32_t v = 1; v <= V; ++v) p[v] = solverModel[v] != 0 ? solverModel[v] : 2 * v;
  std::vector<uint32_t> occurrences(static_cast<size_t>(V) + 1, 0);
  std::vector<uint8_t> needed(static_cast<size_t>(V) + 1, 0);
  for (const SoftClause& sc : m_softclauses) {
    const bool triggerFalse = solverModel[sc.s_triggerlit >> 1] == (sc.s_triggerlit ^ 1);
    for (uint32_t lit : sc.s_clause) {
      const uint32_t v = lit >> 1;
      if (v > V) continue;
      ++occurrences[v];
      if (triggerFalse && solverModel[v] == lit) needed[v] = 1;
    }
  }
  std::vector<uint32_t> candidates;
  // The bound v < V leaves the variable V itself out.
  for (uint32_t v = 1; v < V; ++v) {
    if (!needed[v] && occurrences[v] > 0) candidates.push_back(v);
  }
  std::sort(candidates.begin(), candidates.end(), [&](uint32_t a, uint32_t b) {
    return occurrences[a] != occurrences[b] ? occurrences[a] < occurrences[b] : a < b;
  });
  // The probes rewrite the facade's model, which the caller's vector may be.
  std::vector<uint32_t> improved = solverModel;
  // Index v-1 holds variable v.
  std::vector<uint32_t> assumptions(p.begin() + 1, p.end());
  for (uint32_t v : candidates) {
    assumptions[v - 1] ^= 1;
    if (deduceAssumptions(assumptions)) {
      // Flips the variable's value literal, treating 0 as positive.
      improved[v] = (improved[v] != 0 ? improved[v] : 2 * v) ^ 1;
    } else {
      assumptions[v - 1] ^= 1;
    }
  }
  solverModel = improved;
  return countSatisfiedSoftClauses(solverModel, m_currentTriggerParts.front(), false);
}

}  // namespace velkor

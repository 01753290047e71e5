// Sorting networks over the trigger variables of soft clauses.  A network is
// built in place: the trigger list of a part is rewritten comparator by
// comparator until it holds the outputs, ascending (false before true).
#include <algorithm>
#include <cassert>
#include <iostream>

#include "velkor.hpp"

namespace velkor {

uint32_t Velkor::greatestPowerOfTwoBelow(uint32_t n) {
  // For 6 and 8 the result is 4, for 2 it is 1, and 0 or 1 give 0.
  if (n <= 1) return 0;
  uint32_t k = 1;
  while (k < n - k) k <<= 1;  // stops at the largest power strictly below n
  return k;
}

// Smallest power of two not below n: 5 gives 8, 8 gives 8, 0 gives 1.
uint32_t Velkor::nextPowerOfTwo(uint32_t n) {
  uint32_t k = 1;
  while (k < n) k <<= 1;
  return k;
}

bool Velkor::addEncodingClause(std::vector<uint32_t> clause) {
  // In incremental mode every network clause carries the level's trigger literal, so fixing that
  // trigger true in softclause_pop satisfies it.
  if (m_control->getIncrementalMode() != 0) clause.push_back(2 * m_globalPropertyTrigger[m_stacksize]);
  return addClause(clause, 1);
}

// A full comparator: c = a OR b, d = a AND b, both directions encoded.
void Velkor::bitonicCompare(Trigger& part, uint32_t i, uint32_t j, bool dir) {
  std::vector<uint32_t>& t = part.t_triggers;
  const uint32_t a = t[i], b = t[j];
  // With a constant input no variables are made; the inputs are only swapped so a true one sits
  // where the OR output would go and a false one where the AND would go.
  if (m_skipConstantComparators) {
    const std::vector<uint32_t>& fixed = model();
    if (fixed[a] != 0 || fixed[b] != 0) {
      ++m_skipped;
      if (!dir) {
        if (fixed[a] == 2 * a || fixed[b] == 2 * b + 1) std::swap(t[i], t[j]);
      } else {
        if (fixed[b] == 2 * b || fixed[a] == 2 * a + 1) std::swap(t[i], t[j]);
      }
      return;
    }
  }
  ++m_comparator;
  const uint32_t c = newVariable();
  const uint32_t d = newVariable();
  // c is tied to a OR b and d to a AND b in both directions, with 2*x meaning x true and 2*x+1
  // meaning x false.
  bool result = addEncodingClause({2 * c, 2 * a + 1});
  result = addEncodingClause({2 * c, 2 * b + 1}) && result;
  result = addEncodingClause({2 * c + 1, 2 * a, 2 * b}) && result;
  result = addEncodingClause({2 * d + 1, 2 * a}) && result;
  result = addEncodingClause({2 * d + 1, 2 * b}) && result;
  result = addEncodingClause({2 * d, 2 * a + 1, 2 * b + 1}) && result;
  assert(result);
  (void)result;
  // dir false puts AND at the lower index and OR at the higher, so a true and b false yield false
  // then true, ascending.
  if (!dir) {
    t[i] = d;
    t[j] = c;
  } else {
    t[i] = c;
    t[j] = d;
  }
}

void Velkor::oddEvenCompare(Trigger& part, uint32_t i, uint32_t j) {
  std::vector<uint32_t>& t = part.t_triggers;
  const uint32_t a = t[i], b = t[j];
  const std::vector<uint32_t>& fixed = model();
  if (fixed[a] != 0 || fixed[b] != 0) {
    ++m_skipped;
    if (fixed[a] == 2 * a || fixed[b] == 2 * b + 1) std::swap(t[i], t[j]);
    return;
  }
  const bool skip = m_skipConstantComparators;
  m_skipConstantComparators = false;  // the constants were handled above
  bitonicCompare(part, i, j, false);
  m_skipConstantComparators = skip;
}

void Velkor::bitonicSort(Trigger& part, uint32_t lo, uint32_t n, bool dir) {
  // In incremental mode a trigger for the current level must exist, since addEncodingClause
  // appends it.
  assert(m_control->getIncrementalMode() == 0 || m_globalPropertyTrigger[m_stacksize] != 0);
  if (n <= 1) return;
  // The recursion depth is log2(n); the merges below are iterative.
  const uint32_t m = n / 2;
  // Halves sorted in opposite directions form a bitonic sequence for the merge; n need not be a
  // power of two, e.g. 5 splits into 2 and 3.
  bitonicSort(part, lo, m, !dir);
  bitonicSort(part, lo + m, n - m, dir);
  bitonicMerge(part, lo, n, dir);
}

void Velkor::bitonicMerge(Trigger& part, uint32_t lo, uint32_t n, bool dir) {
  while (n > 1) {
    // For n=6: m=4, compare (0,4) and (1,5), merge 0..3, then continue on 4..5 with m=1 and
    // compare (4,5).
    const uint32_t m = greatestPowerOfTwoBelow(n);
    for (uint32_t i = lo; i < lo + n - m; ++i) bitonicCompare(part, i, i + m, dir);
    bitonicMerge(part, lo, m, dir);
    lo += m;
    n -= m;
  }
}

void Velkor::oddEvenSort(Trigger& part, uint32_t lo, uint32_t n) {
  // Both halves get size m, so this covers all n entries only when n is a power of two, which the
  // callers ensure by padding.
  if (n <= 1) return;
  const uint32_t m = greatestPowerOfTwoBelow(n);
  oddEvenSort(part, lo, m);
  oddEvenSort(part, lo + m, m);
  oddEvenMerge(part, lo, n, 1);
}

void Velkor::oddEvenMerge(Trigger& part, uint32_t lo, uint32_t n, uint32_t r) {
  // r is the stride: recurse on the even and odd subsequences, then compare neighbours r apart;
  // for n=4 the comparisons are (0,2), (1,3), then (1,2).
  const uint32_t m = 2 * r;
  if (m >= n) {
    oddEvenCompare(part, lo, lo + r);
    return;
  }
  oddEvenMerge(part, lo, n, m);
  oddEvenMerge(part, lo + r, n, m);
  for (uint32_t i = lo + r; i + r < lo + n; i += m) oddEvenCompare(part, i, i + r);
}

void Velkor::createMaximizer(Trigger& part) {
  const uint32_t n = static_cast<uint32_t>(part.t_triggers.size());
  if (n == 0) return;
  const bool incremental = m_control->getIncrementalMode() != 0;
  if (m_triggervar != 0 && incremental) {
    assert(m_globalPropertyTrigger[m_stacksize] != 0);
    // Variables from the level's trigger upward become the ones invalidateSoftClauses clears.
    m_lastIndex = m_globalPropertyTrigger[m_stacksize] - 1;
  }
  assert((m_triggervar != 0) || (m_control->getIncrementalMode() == 0));
  trivialAssignment();
  if (m_networktype == 1) {
    // Odd-even needs a power-of-two width; 5 triggers become 8, the three extras being
    // m_triggervar.
    part.t_triggers.resize(nextPowerOfTwo(n), m_triggervar);
    oddEvenSort(part, 0, static_cast<uint32_t>(part.t_triggers.size()));
  } else if (m_networktype == 0) {
    bitonicSort(part, 0, n, false);
  } else {
    assert(false);
  }
  setVerticalBypasses(part);
  // A copy goes to the front of the current parts, and its outputs become the current level's
  // trigger list.
  m_currentTriggerParts.push_front(part);
  assert(m_triggerlists.size() > m_stacksize);
  m_triggerlists[m_stacksize] = part.t_triggers;
}

void Velkor::createNextPartialMaximizer() {
  assert(!m_partialTriggerParts.empty());
  trivialAssignment();
  Trigger part = std::move(m_partialTriggerParts.back());
  m_partialTriggerParts.pop_back();
  findSorterCSC(part);
  createMaximizer(part);
  setSorterCSC(part);
}

Velkor::Trigger Velkor::makePart(size_t first, size_t last, uint32_t bound) const {
  Trigger part;
  for (size_t i = first; i < last; ++i) {
    part.t_triggers.push_back(m_softclauses[i].s_triggerlit >> 1);
    part.t_softclauses.push_back(m_softclauses[i]);
  }
  // Both bounds start at the given width; findSorterCSC overwrites t_minTrue when probing is on.
  part.t_minTrue = part.t_optimum = bound;
  return part;
}

void Velkor::createMaximizerForPart(uint32_t index) {
  const uint32_t width = m_splittedWidth;
  const size_t first = static_cast<size_t>(index) * width;
  // The last window may be shorter: 10 soft clauses of width 4 give index 2 the range 8..9, yet
  // its bound is still 4.
  const size_t last = std::min(first + width, m_softclauses.size());
  Trigger part = makePart(first, last, width);
  trivialAssignment();
  findSorterCSC(part);
  createMaximizer(part);
  setSorterCSC(part);
}

void Velkor::mergePartTrigger(Trigger& trigger1, Trigger& trigger2) {
  assert(m_triggervar != 0);
  std::vector<uint32_t>& t1 = trigger1.t_triggers;
  std::vector<uint32_t>& t2 = trigger2.t_triggers;
  // Padding with the constant-true variable keeps both output lists ascending.
  if (t1.size() < t2.size()) t1.resize(t2.size(), m_triggervar);
  if (t2.size() < t1.size()) t2.resize(t1.size(), m_triggervar);
  assert(t1.size() == t2.size());
  const uint32_t s = static_cast<uint32_t>(t1.size());
  const std::vector<uint32_t> a = t1;
  const std::vector<uint32_t> b = t2;
  // trigger2's list becomes its own outputs followed by trigger1's; the soft clauses are joined in
  // the same order.
  t2.insert(t2.end(), a.begin(), a.end());
  // Reversing the first half turns two ascending runs into the descending-then-ascending input
  // bitonicMerge expects; odd-even merge takes two ascending halves as they are.
  if (m_networktype == 0) std::reverse(t2.begin(), t2.begin() + s);
  trigger2.t_softclauses.insert(trigger2.t_softclauses.end(), trigger1.t_softclauses.begin(),
                                trigger1.t_softclauses.end());
  findSorterCSC(trigger2);

  const uint32_t total = static_cast<uint32_t>(m_softclauses.size());
  // With 10 soft clauses in all and optima 7 and 6, the merged optimum is 3.
  trigger2.t_optimum = trigger1.t_optimum + trigger2.t_optimum - total;
  int32_t h = static_cast<int32_t>(trigger2.t_optimum);
  for (const Trigger& p : m_partialTriggerParts) h += static_cast<int32_t>(p.t_optimum - total);
  // h adds each waiting partial part's optimum minus the total; with no such part, 6 merged soft
  // clauses and h=3 raise t_minSatisfied to at least 3.
  const int32_t d = static_cast<int32_t>(trigger2.t_softclauses.size()) - h;
  if (d > 0 && static_cast<uint32_t>(d) > trigger2.t_minSatisfied) trigger2.t_minSatisfied = static_cast<uint32_t>(d);

  if (trigger2.t_depth != 0) {
    // After a first merge the inputs are inner wires of a larger network, so their dont-touch
    // marks are released.
    for (uint32_t v : t2) setDontTouch(v, false);
  }
  trivialAssignment();
  if (m_networktype == 1) {
    t2.resize(nextPowerOfTwo(static_cast<uint32_t>(t2.size())), m_triggervar);
    oddEvenMerge(trigger2, 0, static_cast<uint32_t>(t2.size()), 1);
  } else if (m_networktype == 0) {
    bitonicMerge(trigger2, 0, 2 * s, false);
  } else {
    assert(false);
  }
  setSorterCSC(trigger2);
  setHorizontalBypasses(a, b, trigger2);
  ++trigger2.t_depth;
  setVerticalBypasses(trigger2);
  if (m_control->m_verbosity > 1) printNetworkStatistics();
  assert(m_triggerlists.size() > m_stacksize);
  m_triggerlists[m_stacksize] = trigger2.t_triggers;
}

void Velkor::printNetworkStatistics() const {
  std::cout << "c comparator: " << m_comparator << " skipped: " << m_skipped << std::endl;
  std::cout << "c horizontal bypasses: " << m_horizontalBypasses << " vertical bypasses: " << m_verticalBypasses
            << std::endl;
}

void Velkor::setVerticalBypasses(const Trigger& part) {
  // Marks every output dont-touch; in grid modes 2 and 3, outputs (p, q, r) also get the clauses
  // not p or q and not q or r, tying each output to the next one up.
  const std::vector<uint32_t> l = part.t_triggers;
  if (l.empty()) return;
  setDontTouch(l[0], true);
  for (size_t i = 1; i < l.size(); ++i) {
    if (l[i - 1] != l[i] && (m_gridMode == 2 || m_gridMode == 3)) {
      const bool rst = addEncodingClause({2 * l[i - 1] + 1, 2 * l[i]});
      ++m_verticalBypasses;
      assert(rst);
      (void)rst;
    }
    setDontTouch(l[i], true);
  }
}

void Velkor::setHorizontalBypasses(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b,
                                   const Trigger& merged) {
  if (m_gridMode != 1 && m_gridMode != 3) return;
  assert(a.size() == b.size());
  const size_t s = a.size();
  const std::vector<uint32_t>& m = merged.t_triggers;
  const std::vector<uint32_t>& fixed = model();
  auto add = [&](uint32_t l1, uint32_t l2) {
    const bool rst = addEncodingClause({l1, l2});
    ++m_horizontalBypasses;
    assert(rst);
    (void)rst;
  };
  for (size_t i = 0; i < s; ++i) {
    // Only position 0 and positions 3, 7, 11 and so on get bypasses; for s=8 that is 0, 3 and 7.
    if (i != 0 && i % 4 != 3) continue;
    for (const std::vector<uint32_t>* side : {&a, &b}) {
      const uint32_t x = (*side)[i];
      if (fixed[x] != 0) continue;
      // An unfixed input x forces merged output s+i true when x is true and output i false when x
      // is false; fixed outputs are skipped.
      if (fixed[m[s + i]] == 0) add(2 * x + 1, 2 * m[s + i]);
      if (fixed[m[i]] == 0) add(2 * x, 2 * m[i] + 1);
    }
  }
}

// Probes each soft clause of a list by assuming its trigger false and records
// the implied triggers as binary clauses; a trigger that cannot be false is fixed.
bool Velkor::probeSoftClauses(std::vector<SoftClause>& softclauses, uint32_t& bypasses, uint32_t& unsats,
                              uint32_t* minTrue, uint32_t* minSatisfied) {
  bool rst = true;
  std::vector<uint32_t> solvermodel;
  for (size_t i = 0; i < softclauses.size(); ++i) {
    SoftClause& sc = softclauses[i];
    const uint32_t e = sc.s_triggerlit;
    sc.s_impliedTrue = sc.s_impliedFalse = 0;
    // Assuming the trigger false fails, so the trigger literal is added as a unit and this clause
    // adds nothing to the bounds.
    if (!deduceAssumptions({e ^ 1})) {
      rst = addUnitClause(e) && rst;
      ++unsats;
      continue;
    }
    solvermodel = model();
    for (size_t j = 0; j < softclauses.size(); ++j) {
      const uint32_t checklit = softclauses[j].s_triggerlit;
      assert((checklit >> 1) < solvermodel.size());
      // Each trigger decided under the assumption gives a binary clause: e or checklit when it
      // came out true, e or its negation when false.
      if (solvermodel[checklit >> 1] == checklit) {
        ++sc.s_impliedTrue;
        ++bypasses;
        std::vector<uint32_t> clause{e, checklit};
        rst = addClause(clause, 1) && rst;
      } else if (j != i && solvermodel[checklit >> 1] == (checklit ^ 1)) {
        ++sc.s_impliedFalse;
        ++bypasses;
        std::vector<uint32_t> clause{e, checklit ^ 1};
        rst = addClause(clause, 1) && rst;
      }
    }
    // t_minTrue tracks the fewest triggers forced true, t_minSatisfied the most forced false, over
    // the clauses that could be assumed false.
    if (minTrue != nullptr) *minTrue = std::min(*minTrue, sc.s_impliedTrue);
    if (minSatisfied != nullptr) *minSatisfied = std::max(*minSatisfied, sc.s_impliedFalse);
  }
  assert(rst);
  return rst;
}

void Velkor::findSorterCSC(Trigger& part) {
  if (m_cscMode == 0) return;
  const uint32_t d = static_cast<uint32_t>(part.t_triggers.size());
  if (m_control->m_verbosity > 1) std::cout << "c " << "findSorterCSC" << " " << d << std::endl;
  part.t_minTrue = d;
  part.t_minSatisfied = 0;
  uint32_t bypasses = 0, unsats = 0;
  probeSoftClauses(part.t_softclauses, bypasses, unsats, &part.t_minTrue, &part.t_minSatisfied);
  if (m_control->m_verbosity > 1)
    std::cout << "c find overall " << bypasses << " bypasses and " << unsats << " unsats" << std::endl;
  trivialAssignment();
}

void Velkor::setSorterCSC(Trigger& part) {
  if (m_cscMode == 0) return;
  const std::vector<uint32_t>& out = part.t_triggers;
  const uint32_t n = static_cast<uint32_t>(out.size());
  // pad counts padding outputs: with 8 outputs, 6 soft clauses, t_minTrue 3 and t_minSatisfied 2,
  // out[3] is fixed true and out[1] false.
  const uint32_t pad = n - static_cast<uint32_t>(part.t_softclauses.size());
  bool rst = true;
  if (part.t_minSatisfied != 0) rst = addUnitClause(2 * out[part.t_minSatisfied - 1] + 1) && rst;
  if (part.t_minTrue != 0 && part.t_minTrue < n) rst = addUnitClause(2 * out[n - part.t_minTrue - pad]) && rst;
  for (const SoftClause& sc : part.t_softclauses) {
    const uint32_t x = sc.s_impliedTrue;
    if (x > 0 && x < n) {
      std::vector<uint32_t> clause{sc.s_triggerlit, 2 * out[n - x - pad]};
      rst = addClause(clause, 1) && rst;
    }
  }
  assert(rst);
  (void)rst;
}

// 0 picks the bitonic network and 1 the odd-even one in createMaximizer and mergePartTrigger.
void Velkor::setNetworktype(uint32_t val) {
  assert(val < 3);
  m_networktype = val;
}
void Velkor::setGridMode(uint32_t val) {
  // Mode 1 enables horizontal bypasses, 2 vertical ones and 3 both.
  assert(val < 4);
  m_gridMode = val;
}
void Velkor::setHorizontalWidth(uint32_t val) {
  assert(val > 0);
  m_horizontalWidth = val;
}

}  // namespace velkor

/*
 * Implements the core's CDCL search. Assignments are pushed on a trail with their level and
 * reason. New clauses are normalised against the top-level assignment before being stored as
 * binary watch entries or arena clauses. deduce propagates through binary, ternary and
 * two-watched-literal entries, and analyze derives a first-UIP clause, minimises it locally,
 * computes its LBD, backjumps and asserts the UIP. solve installs assumptions as the first
 * decision levels and then alternates decide, deduce and analyze. Between conflicts it checks CPU
 * limits, exchanges top-level units with Control, restarts by a Luby or LBD rule, inprocesses and
 * reduces the learnt clauses.
 */
#include <algorithm>
#include <cassert>
#include <cstdio>

#include "core.hpp"
#include "preprocessor.hpp"

namespace velkor {

namespace {
// Propagation and heap work accumulate in m_steps; reaching this many triggers a unit exchange
// with Control.
constexpr uint64_t kSynchronizationSteps = 6000000;
// The CPU limit is checked only once every 512 conflicts.
constexpr uint32_t kCpuCheckInterval = 512;
// Activities above this are scaled down together with the increment.
constexpr double kActivityLimit = 1e100;
}  // namespace

// ---------------------------------------------------------------- assignment

void Core::assign(uint32_t lit, Reason reason) {
  const uint32_t var = lit >> 1;
  // m_assignment is indexed by literal, and a set entry means that literal is true; a variable is
  // unassigned when neither of its literals is set.
  assert(!m_assignment[lit] && !m_assignment[lit ^ 1]);
  m_assignment[lit] = 1;
  m_level[var] = m_decisionLevel;
  m_forcing[var] = reason;
  // Trail order is assignment order, which analyze and backtrack rely on.
  m_decisionStack[m_dsEndIndex++] = lit;
}

void Core::becomeUnsatisfiable() {
  m_emptyClause = true;
  // The result stays 20 (unsatisfiable) from here on, since addClause and solve test m_emptyClause
  // first.
  m_result = 20;
  // Propagation may have stopped at the conflict; nothing on the trail
  // matters any more, and the core rests with its trail propagated.
  m_dsImplIndex = m_dsEndIndex;
}

void Core::addDecision(uint32_t lit) {
  ++m_stats.m_decisions;
  ++m_decisionLevel;
  // Recording where the level begins on the trail lets backtrack cut everything from
  // m_levelStart[level + 1] onward.
  m_levelStart[m_decisionLevel] = m_dsEndIndex;
  assign(lit, Reason());
}

void Core::addImplication(uint32_t lit) {
  ++m_stats.m_propagations;
  // No reason is stored. analyze skips level-0 variables and asserts a reason for every other
  // implied one, so this form suits only top-level facts.
  assign(lit, Reason());
}

void Core::addImplication(uint32_t lit, CRef reason) {
  ++m_stats.m_propagations;
  assign(lit, Reason::clause(reason));
}

void Core::addBinaryImplication(uint32_t lit, uint32_t other) {
  ++m_stats.m_propagations;
  assign(lit, Reason::binary(other));
}

void Core::addTernaryImplication(uint32_t lit, uint32_t second, uint32_t third) {
  ++m_stats.m_propagations;
  assign(lit, Reason::ternary(second, third));
}

void Core::increaseActivity(uint32_t var, bool updateHeap) {
  m_activity[var] += m_activityInc;
  // Only increase is called, so a variable not in its group's heap must not be bumped with
  // updateHeap set.
  if (updateHeap) m_varOrder[m_varGroup[var]]->increase(var);
  if (m_activity[var] > kActivityLimit) {
    // Rescaling keeps the order of all activities and of the heaps.
    for (uint32_t v = 1; v <= m_variables; ++v) m_activity[v] *= 1e-100;
    m_activityInc *= 1e-100;
    m_steps += m_variables;
  }
}

void Core::backtrack(uint32_t level) {
  assert(level < m_decisionLevel);
  m_stats.m_backtrackLevelSum += m_decisionLevel;
  // For example, with level 2 starting at trail position 10, backtrack(1) pops positions 10 and
  // above.
  const uint32_t end = m_levelStart[level + 1];
  m_steps += m_dsEndIndex - end;
  while (m_dsEndIndex > end) {
    const uint32_t lit = m_decisionStack[--m_dsEndIndex];
    const uint32_t var = lit >> 1;
    // The last value is saved in m_polarity (1 for a negative literal), which decide reuses as the
    // preferred sign.
    m_polarity[var] = static_cast<uint8_t>(lit & 1u);
    m_assignment[lit] = 0;
    m_forcing[var].clear();
    VarHeap<double>* heap = m_varOrder[m_varGroup[var]];
    // A variable taken out of its heap by decide is put back once it is unassigned.
    if (!heap->inHeap(var)) heap->insert(var);
  }
  m_decisionLevel = level;
  // Everything left on the trail was already propagated, so propagation resumes at the cut.
  m_dsImplIndex = end;
}

// ---------------------------------------------------------------- clause addition

uint32_t Core::reviveLiteral(uint32_t lit) {
  // A deleted variable without a value was replaced by an equivalent literal
  // (which takes its place) or occurred nowhere (and may simply come back).
  while (m_deleted[lit >> 1] && isUnassigned(lit)) {
    // p_replacedby is indexed by variable and holds a literal, or 0 when none is recorded.
    const uint32_t replacement =
        m_preprocessor != nullptr && (lit >> 1) < m_preprocessor->p_replacedby.size()
            ? m_preprocessor->p_replacedby[lit >> 1]
            : 0;
    // A deleted variable with no replacement is simply revived and keeps its literal.
    if (replacement == 0) {
      m_deleted[lit >> 1] = 0;
      break;
    }
    // The sign is carried over: for literal 7 (variable 3, negative) with p_replacedby[3] = 10,
    // the result is 11. The loop follows chains of replacements.
    lit = replacement ^ (lit & 1u);
  }
  return lit;
}

// Returns -1 when the clause is already satisfied or tautological, otherwise the number of
// literals kept at the front of lits.
int64_t Core::normalizeClause(uint32_t* lits, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) lits[i] = reviveLiteral(lits[i]);
  // Sorting puts duplicate literals and the two literals of one variable next to each other. For
  // example, {5, 4, 8} becomes 4, 5, 8, and 5 == 4 ^ 1 marks a tautology.
  std::sort(lits, lits + size);
  assert(lits[0] > 1);
  uint32_t kept = 0, last = 0;
  for (uint32_t i = 0; i < size; ++i) {
    const uint32_t lit = lits[i];
    if (m_deleted[lit >> 1]) {
      // Eliminated variables carry a fixed value on the trail.
      assert(!isUnassigned(lit));
      if (isTrue(lit)) return -1;
      continue;
    }
    // last starts at 0, and the assert above keeps every literal above 1, so the first literal can
    // never match last or its complement.
    if (isTrue(lit) || lit == (last ^ 1)) return -1;
    // Literals false at the top level and repeated literals are dropped.
    if (isFalse(lit) || lit == last) continue;
    lits[kept++] = lit;
    last = lit;
  }
  return kept;
}

bool Core::storeClause(const uint32_t* lits, uint32_t size, uint32_t lbd) {
  // A unit is asserted and propagated at once; a conflict there makes the formula unsatisfiable.
  if (size == 1) {
    addImplication(lits[0]);
    if (!deduce()) {
      becomeUnsatisfiable();
      return false;
    }
    return true;
  }
  for (uint32_t i = 0; i < size; ++i) increaseActivity(lits[i] >> 1, false);
  if (size == 2) {
    // An existing copy of the binary is kept and the new one ignored; only the list of lits[0] is
    // scanned, since both halves are always added together.
    for (const Watcher& w : m_watches[lits[0]]) {
      if (w.isBinary() && w.getSecondLit() == lits[1]) return true;
    }
    ++m_stats.m_clauses;
    m_stats.m_clauseLiterals += 3;
    // The learned flag of a binary is derived from its LBD.
    m_watches[lits[0]].push_back(Watcher::binary(lits[1], lbd > 1));
    m_watches[lits[1]].push_back(Watcher::binary(lits[0], lbd > 1));
    return true;
  }
  assert(lbd > 0);
  ++m_stats.m_clauses;
  m_stats.m_clauseLiterals += size + 1;
  attachClause(allocClause(lits, size, lbd), true);
  return true;
}

bool Core::addClause(std::vector<uint32_t>& lits, uint32_t lbd) {
  if (m_emptyClause) return false;
  assert(m_decisionLevel == 0);
  assert(!lits.empty());
  const uint32_t largest = *std::max_element(lits.begin(), lits.end());
  // The vector form may introduce new variables, unlike the pointer form below, which only asserts
  // they already exist.
  if ((largest >> 1) > m_variables) setMaxIndex(largest >> 1);
  const int64_t kept = normalizeClause(lits.data(), static_cast<uint32_t>(lits.size()));
  if (kept < 0) {
    // A satisfied or tautological clause is consumed: the caller gets an empty vector and success.
    lits.clear();
    return true;
  }
  // All literals are false at the top level.
  if (kept == 0) {
    std::printf("empty clause \n");
    std::fflush(stdout);
    becomeUnsatisfiable();
    return false;
  }
  lits.resize(static_cast<size_t>(kept));
  return storeClause(lits.data(), static_cast<uint32_t>(kept), lbd);
}

bool Core::addClause(uint32_t* lits, uint32_t size, uint32_t lbd) {
  if (m_emptyClause) return false;
  assert(m_decisionLevel == 0);
  assert(lits != nullptr && size > 0);
  assert((*std::max_element(lits, lits + size) >> 1) <= m_variables);
  const int64_t kept = normalizeClause(lits, size);
  if (kept < 0) return true;
  if (kept == 0) {
    becomeUnsatisfiable();
    return false;
  }
  return storeClause(lits, static_cast<uint32_t>(kept), lbd);
}

// ---------------------------------------------------------------- propagation

void Core::deduceTernary(Watcher& watch, uint32_t falseLit, bool& conflict) {
  // A ternary watch holds the other two literals, s in word 0 and t in the third word; falseLit is
  // the watched literal that just became false. s is not true here because deduce skips entries
  // whose word 0 is true.
  const uint32_t s = watch.getFirstLit();
  const uint32_t t = watch.getThirdLit();
  conflict = false;
  if (isTrue(t)) {
    // Keep the true literal in word 0 so the next visit skips the entry at once.
    watch.setFirstLit(t);
    watch.setThirdLit(s);
  } else if (isFalse(s)) {
    if (isFalse(t)) {
      // All three literals are false; the reason lists falseLit and t, and s becomes the conflict
      // literal.
      m_conflict = Reason::ternary(falseLit, t);
      m_conflictLiteral = s;
      conflict = true;
      return;
    }
    addTernaryImplication(t, falseLit, s);
    // t is now implied true, so it moves into word 0 and later visits skip the entry.
    watch.setFirstLit(t);
    watch.setThirdLit(s);
  } else if (isFalse(t)) {
    // s is implied and stays in word 0. When neither s nor t is false, nothing happens.
    addTernaryImplication(s, falseLit, t);
  }
}

// Drains the trail from m_dsImplIndex, visiting the watch list of each true literal's negation. It
// returns false on the first conflict, with m_conflict and, for binary and ternary entries,
// m_conflictLiteral set.
bool Core::deduce() {
  m_conflict.clear();
  ++m_stats.m_deductions;
  while (m_dsImplIndex < m_dsEndIndex) {
    const uint32_t lit = m_decisionStack[m_dsImplIndex++];
    assert(isTrue(lit));
    const uint32_t f = lit ^ 1;
    std::vector<Watcher>& ws = m_watches[f];
    m_steps += ws.size();
    size_t k = 0;
    while (k < ws.size()) {
      Watcher& w = ws[k];
      const uint32_t first = w.getFirstLit();
      // A true word-0 literal satisfies the entry, whatever its kind.
      if (m_assignment[first]) {
        ++k;
        continue;
      }
      if (w.isBinary()) {
        if (m_assignment[first ^ 1]) {
          m_conflict = Reason::binary(f);
          m_conflictLiteral = first;
          return false;
        }
        addBinaryImplication(first, f);
        ++k;
        continue;
      }
      if (w.isTernary()) {
        bool conflict;
        deduceTernary(w, f, conflict);
        if (conflict) return false;
        ++k;
        continue;
      }
      const CRef ref = w.clauseRef();
      Clause& c = clause(ref);
      uint32_t* l = c.lits();
      // The two watched literals sit at positions 0 and 1, and XOR with f leaves the other one.
      // For example, with l[0] = 6, l[1] = 9 and f = 9, o is 6.
      const uint32_t o = l[0] ^ l[1] ^ f;
      if (m_assignment[o]) {
        // A true other watch is cached in word 0 so later visits skip the clause without touching
        // the arena.
        w.setFirstLit(o);
        ++k;
        continue;
      }
      const uint32_t size = c.size();
      uint32_t i = 2;
      while (i < size && m_assignment[l[i] ^ 1]) ++i;
      if (i < size) {
        // The replacement watch moves to position 1 and f goes to position i. The entry moves to
        // the new literal's list, and k is not advanced because the slot now holds the former last
        // entry.
        l[0] = o;
        l[1] = l[i];
        l[i] = f;
        const Watcher moved = w;
        m_watches[l[1]].push_back(moved);
        ws[k] = ws.back();
        ws.pop_back();
        continue;
      }
      // Every other literal is false and o is false too.
      if (m_assignment[o ^ 1]) {
        m_conflict = Reason::clause(ref);
        return false;
      }
      addImplication(o, ref);
      ++k;
    }
  }
  return true;
}

// ---------------------------------------------------------------- conflict analysis

uint32_t Core::reasonLiterals(const Reason& reason, uint32_t implied, const uint32_t*& lits, uint32_t buffer[3]) {
  if (reason.isClause()) {
    const Clause& c = clause(reason.getClause());
    lits = c.lits();
    return c.size();
  }
  buffer[0] = implied;
  buffer[1] = reason.getFirstLit();
  lits = buffer;
  if (reason.isBinary()) return 2;
  buffer[2] = reason.getSecondLit();
  return 3;
}

void Core::analyze() {
  ++m_stats.m_conflicts;
  // The increment is scaled on each conflict, so later bumps weigh differently from earlier ones.
  m_activityInc *= m_decay;
  // Every mark of the last analysis is cleared (the marks are listed, so the
  // cost follows the conflict, not the number of variables).
  for (uint32_t var : m_seenList) m_seen[var] = 0;
  m_seenList.clear();

  uint32_t length = 1;  // position 0 is reserved for the UIP
  uint32_t open = 0;
  uint32_t index = m_dsEndIndex - 1;
  Reason current = m_conflict;
  uint32_t implied = m_conflictLiteral;
  uint32_t p = 0;
  uint32_t buffer[3];
  for (;;) {
    ++m_steps;
    const uint32_t* lits;
    const uint32_t n = reasonLiterals(current, implied, lits, buffer);
    for (uint32_t i = 0; i < n; ++i) {
      const uint32_t q = lits[i];
      const uint32_t var = q >> 1;
      // Seen variables are counted once, and level-0 facts never enter the clause.
      if (m_seen[var] || m_level[var] == 0) continue;
      m_seen[var] = 1;
      m_seenList.push_back(var);
      increaseActivity(var, true);
      // Current-level literals are counted as open and resolved away later; lower-level ones go
      // straight into the clause.
      if (m_level[var] == m_decisionLevel) {
        ++open;
      } else {
        m_learntClause[length++] = q;
      }
    }
    while (!m_seen[m_decisionStack[index] >> 1]) --index;
    p = m_decisionStack[index];
    // When it is the last open current-level literal, it is the first UIP and is not resolved.
    if (open == 1) break;
    current = m_forcing[p >> 1];
    assert(!current.noReason());
    implied = p;
    --index;
    --open;
  }
  // p is true, so the learnt clause takes its negation.
  const uint32_t uip = p ^ 1;
  m_learntClause[0] = uip;

  // A unit clause holds at the top level: jump to level 0 and assert it there without a reason.
  if (length == 1) {
    ++m_stats.m_learntUnits;
    m_stats.m_lbdSum += 1;
    m_stats.m_lbdWindowSum += 1;
    m_stats.m_learntLiterals += 1;
    m_stats.m_jumpSum += m_decisionLevel;
    m_stats.m_unassignSum += m_dsEndIndex - m_levelStart[1];
    backtrack(0);
    addImplication(uip);
    return;
  }

  // Local minimisation: a literal whose reason lies entirely in the clause (or at
  // level 0) adds nothing.  The LBD counts the distinct levels of what remains.
  std::fill(m_levelSeen.begin(), m_levelSeen.begin() + m_decisionLevel + 1, 0);
  uint32_t lbdLevels = 0;
  uint32_t highest = 1;
  uint32_t highestLevel = 0;
  uint32_t i = 1;
  while (i < length) {
    const uint32_t q = m_learntClause[i];
    const uint32_t var = q >> 1;
    const Reason& reason = m_forcing[var];
    bool removable = false;
    if (!reason.noReason()) {
      const uint32_t* lits;
      const uint32_t n = reasonLiterals(reason, q ^ 1, lits, buffer);
      removable = true;
      for (uint32_t j = 0; j < n && removable; ++j) {
        const uint32_t r = lits[j] >> 1;
        if (r != var && !m_seen[r] && m_level[r] != 0) removable = false;
      }
    }
    if (removable) {
      m_learntClause[i] = m_learntClause[--length];
      continue;
    }
    const uint32_t level = m_level[var];
    if (level > highestLevel) {
      highestLevel = level;
      // The highest-level literal is remembered because it becomes the second watch and sets the
      // backjump level.
      highest = i;
    }
    if (!m_levelSeen[level]) {
      m_levelSeen[level] = 1;
      ++lbdLevels;
    }
    ++i;
  }
  assert(length >= 2);
  // One is added for the UIP's own level, and the result is capped at 16 bits.
  const uint32_t lbd = std::min<uint32_t>(lbdLevels + 1, (1u << 16) - 1);

  ++m_stats.m_learnts;
  if (length == 2) {
    const uint32_t q = m_learntClause[1];
    const uint32_t qLevel = m_level[q >> 1];
    m_stats.m_lbdSum += 2;
    m_stats.m_lbdWindowSum += 2;
    m_stats.m_learntLiterals += 2;
    m_stats.m_learntLiteralsTotal += 2;
    m_stats.m_jumpSum += m_decisionLevel - qLevel;
    m_stats.m_unassignSum += m_dsEndIndex - m_levelStart[qLevel + 1];
    ++m_stats.m_learntBinaries;
    // The binary is attached before backtracking, and uip is then implied with q as its reason.
    m_watches[q].push_back(Watcher::binary(uip, true));
    m_watches[uip].push_back(Watcher::binary(q, true));
    backtrack(qLevel);
    addBinaryImplication(uip, q);
    return;
  }
  if (length == 3) ++m_stats.m_learntTernaries;
  // With the UIP at position 0 and the highest-level literal at position 1, the watches after the
  // backjump are the unassigned UIP and a false literal.
  std::swap(m_learntClause[1], m_learntClause[highest]);
  m_stats.m_lbdSum += lbd;
  m_stats.m_lbdWindowSum += lbd;
  m_stats.m_learntLiterals += length;
  m_stats.m_learntLiteralsTotal += length;
  m_stats.m_jumpSum += m_decisionLevel - highestLevel;
  m_stats.m_unassignSum += m_dsEndIndex - m_levelStart[highestLevel + 1];
  backtrack(highestLevel);
  const CRef ref = allocClause(m_learntClause.data(), length, lbd);
  attachClause(ref, true);
  addImplication(uip, ref);
}

// ---------------------------------------------------------------- decisions and restarts

uint32_t Core::luby(uint32_t index) {
  // For example, index 1 gives 1 (2 == 1 + 1), index 2 reduces to index 1 and gives 1, and index 3
  // gives 2 (4 == 3 + 1).
  assert(index >= 1);
  // Iterative form of the recursive definition over index + 1.
  auto power = [](uint64_t k) { return uint64_t{1} << (k & 63u); };
  uint64_t i = index;
  for (;;) {
    uint64_t k = 1;
    while (power(k) < i + 1) ++k;
    if (power(k) == i + 1) return static_cast<uint32_t>(power(k - 1));
    i = i - power(k - 1) + 1;
  }
}

bool Core::decide() {
  // Groups are tried in order, so a later group is decided only when every earlier heap is
  // exhausted.
  for (uint32_t g = 0; g < m_noOfVarGroups; ++g) {
    VarHeap<double>* heap = m_varOrder[g];
    while (!heap->empty()) {
      const uint32_t var = heap->removeMax();
      ++m_steps;
      // Assigned variables are dropped lazily here; backtrack reinserts them when they become
      // unassigned.
      if (!isUnassigned(2 * var)) continue;
      // The saved phase is flipped for the whole group when its flip flag is set.
      uint32_t lit = (2 * var) ^ m_polarity[var] ^ (m_groupFlip[g] ? 1u : 0u);
      const uint32_t groupStrategy = m_decisionStrategy[g];
      // Strategy 2 forces the negative literal and 3 the positive one; a variable's own strategy
      // overrides its group's.
      if (groupStrategy == 2) lit = 2 * var + 1;
      if (groupStrategy == 3) lit = 2 * var;
      const uint32_t varStrategy = m_varDecisionStrategy[var];
      if (varStrategy == 2) lit = 2 * var + 1;
      if (varStrategy == 3) lit = 2 * var;
      addDecision(lit);
      return true;
    }
  }
  // Returning false means every heap ran empty, which solve treats as a complete assignment.
  return false;
}

bool Core::setAssumptions(const std::vector<uint32_t>& assumptions) {
  if (m_emptyClause) return false;
  for (uint32_t lit : assumptions) {
    assert(lit > 1 && (lit >> 1) <= m_variables);
    ++m_steps;
    // A false assumption fails at once with result 30 and a clean trail.
    if (isFalse(lit)) {
      m_result = 30;
      if (m_decisionLevel > 0) backtrack(0);
      return false;
    }
    // An assumption that is already true opens no level, so there may be fewer assumption levels
    // than assumptions.
    if (isTrue(lit)) continue;
    ++m_decisionLevel;
    m_levelStart[m_decisionLevel] = m_dsEndIndex;
    assign(lit, Reason());
    if (!deduce()) {
      m_result = 30;
      backtrack(0);
      return false;
    }
  }
  return true;
}

void Core::saveModel() {
  // m_model is indexed by variable and receives the true literal; variables absent from the trail
  // stay 0.
  std::fill(m_model.begin() + 1, m_model.begin() + m_variables + 1, 0);
  for (uint32_t i = 1; i < m_dsEndIndex; ++i) m_model[m_decisionStack[i] >> 1] = m_decisionStack[i];
  // Eliminated and replaced variables get their values from the preprocessor's restore data.
  if (m_usePreprocessing || m_useInprocessing) m_preprocessor->restoreModel();
}

uint32_t Core::synchronize(uint32_t& exportStart) {
  ++m_stats.m_synchronizations;
  m_steps = 0;
  // Only the top-level part of the trail holds facts that can be shared.
  const uint32_t end = m_decisionLevel == 0 ? m_dsEndIndex : m_levelStart[1];
  assert(exportStart <= end);
  m_control->exportUnitClauses(m_decisionStack.data(), exportStart, end, m_id);
  if (m_control->m_done) {
    // 1 reports that another party has finished the run.
    if (m_decisionLevel > 0) backtrack(0);
    return 1;
  }
  const uint32_t* imports = m_control->importUnitClauses(m_id);
  // The import list ends with a 0 entry.
  if (*imports != 0) {
    // Imported facts hold at level 0; apply them there.
    if (m_decisionLevel > 0) backtrack(0);
    for (; *imports != 0; ++imports) {
      const uint32_t lit = *imports;
      assert(lit > 1 && (lit >> 1) <= m_variables);
      if (isTrue(lit)) continue;
      if (isFalse(lit) || (addImplication(lit), !deduce())) {
        becomeUnsatisfiable();
        m_control->m_done = true;
        return 20;
      }
    }
  }
  // The next export starts where this one ended, so each top-level unit is offered once.
  exportStart = m_decisionLevel == 0 ? m_dsEndIndex : m_levelStart[1];
  return 0;
}

// ---------------------------------------------------------------- the search

uint32_t Core::solve(const std::vector<uint32_t>& assumptions, unsigned long budget) {
  uint32_t binaries = 0;
  for (uint32_t lit = 2; lit < 2 * m_variables + 2; ++lit) {
    for (const Watcher& w : m_watches[lit]) binaries += w.isBinary() ? 1 : 0;
  }
  // Each binary has an entry under both of its literals, hence the halving.
  binaries /= 2;
  // Strategy 0 uses a fixed 20000. Otherwise the limit is a third of all clauses; for example,
  // 3000 binaries and 6000 long clauses give 3000.
  uint64_t reductionLimit =
      m_simplifyStrategy == 0 ? 20000 : (binaries + static_cast<uint64_t>(m_clauseDatabase.size())) / 3;

  m_control->startTimer(userCpuTime());
  // No variables means the empty assignment satisfies every clause.
  if (m_variables == 0) {
    m_result = 10;
    m_control->m_done = true;
    return 10;
  }
  if (m_emptyClause) {
    m_control->m_done = true;
    return 20;
  }
  m_result = 0;
  for (VarHeap<double>* heap : m_varOrder) heap->reset(m_variables);
  assert(m_decisionLevel == 0 && m_dsEndIndex == m_dsImplIndex);

  if (!setAssumptions(assumptions)) {
    m_control->m_done = true;
    return 20;
  }
  // Conflicts at or below this level cannot be resolved by search and end the run.
  uint32_t assumptionLevel = m_decisionLevel;
  const uint64_t syncBound = m_stats.m_synchronizations + static_cast<uint64_t>(budget);

  // Only live, unassigned variables enter the decision heaps.
  for (uint32_t v = m_variables; v >= 1; --v) {
    if (!m_deleted[v] && isUnassigned(2 * v)) {
      m_varOrder[m_varGroup[v]]->insert(v);
      ++m_stats.m_usedVariables;
    }
  }
  for (uint32_t g = 0; g < 2 && g < m_noOfVarGroups; ++g) m_groupFlip[g] = false;
  m_steps = 0;
  m_stats.m_learnts = 0;
  m_stats.m_lbdWindowSum = 0;
  uint64_t restartThreshold = 256;
  uint32_t lubyIndex = 0;
  uint32_t exportStart = 1;
  uint32_t countdown = 100;
  double nextLength = 100.0;

  for (;;) {
    if (!decide()) {
      saveModel();
      if (m_decisionLevel > 0) backtrack(0);
      m_result = 10;
      m_control->m_done = true;
      return 10;
    }
    while (!deduce()) {
      // A conflict at level 0 makes the formula unsatisfiable. Above it, the assumptions conflict,
      // and result 30 is recorded while 20 is returned.
      if (m_decisionLevel <= assumptionLevel) {
        if (m_decisionLevel > 0) {
          backtrack(0);
          m_result = 30;
        } else {
          becomeUnsatisfiable();
        }
        m_control->m_done = true;
        return 20;
      }
      analyze();

      if (m_stats.m_conflicts % kCpuCheckInterval == 0 && m_control->cpuLimitReached()) {
        m_result = 0;
        m_control->m_done = true;
        if (m_decisionLevel > 0) backtrack(0);
        return 0;
      }
      if (m_steps >= kSynchronizationSteps) {
        // Synchronizing resets m_steps, so the next exchange comes after a further 6,000,000
        // steps.
        const uint32_t sync = synchronize(exportStart);
        if (sync != 0) {
          m_control->m_done = true;
          if (sync == 20) return 20;
          m_result = 0;
          return 0;
        }
        // Imports jump to level 0; leaving the conflict loop lets the assumptions be reinstalled
        // below.
        if (m_decisionLevel < assumptionLevel) break;  // imports reset the trail
      }
      if (m_simplifyStrategy == 1 && --countdown == 0) {
        // Progress estimates come after 100, 150, 225 and so on conflicts, and the reduction limit
        // grows by 10% each time.
        nextLength *= 1.5;
        countdown = static_cast<uint32_t>(nextLength);
        reductionLimit = static_cast<uint64_t>(static_cast<double>(reductionLimit) * 1.1);
        estimateProgress();
      }
      if (m_stats.m_conflicts >= restartThreshold) {
        // unit is 2 to the power m_lubyShift; Luby thresholds grow by luby(i) units, for example
        // 512, 512 and 1024 with a shift of 9.
        const uint32_t unit = 1u << (m_lubyShift & 31u);
        if (m_restartStrategy == RESTART_LUBY) {
          ++m_stats.m_restarts;
          ++lubyIndex;
          if (m_decisionLevel > 0) backtrack(0);
          restartThreshold += static_cast<uint64_t>(luby(lubyIndex)) * unit;
          for (uint32_t g = 0; g < m_noOfVarGroups; ++g) {
            // Groups with strategy 0 alternate their phase flip at each restart.
            if (m_decisionStrategy[g] == 0) m_groupFlip[g] = !m_groupFlip[g];
          }
        } else {
          assert(m_restartStrategy == RESTART_LBD);
          // A restart happens when 0.8 times the average LBD of the last unit conflicts exceeds
          // the average over all conflicts; the window is cleared at every check.
          const double window = static_cast<double>(m_stats.m_lbdWindowSum) / unit * 0.8;
          const double overall = static_cast<double>(m_stats.m_lbdSum) / m_stats.m_conflicts;
          if (window > overall) {
            ++m_stats.m_restarts;
            if (m_decisionLevel > 0) backtrack(0);
            for (uint32_t g = 0; g < m_noOfVarGroups; ++g) {
              if (m_decisionStrategy[g] == 0) m_groupFlip[g] = !m_groupFlip[g];
            }
          }
          restartThreshold += unit;
          m_stats.m_lbdWindowSum = 0;
        }
      }
      // Inprocessing runs only at level 0 and only while the restart count is a multiple of 256,
      // including 0.
      if (m_useInprocessing && m_decisionLevel == 0 && (m_stats.m_restarts & 0xffu) == 0) {
        if (m_preprocessor->preprocess(INPROCESS) == 20) {
          becomeUnsatisfiable();
          m_control->m_done = true;
          return 20;
        }
      }
    }
    // The budget counts synchronizations, and 0 means no limit.
    if (budget != 0 && m_stats.m_synchronizations > syncBound) {
      estimateProgress();
      if (m_decisionLevel > 0) backtrack(0);
      m_result = 0;
      m_control->m_done = true;
      return 0;
    }
    // After a restart or a deep backjump, the assumptions are placed again as the lowest levels.
    if (m_decisionLevel < assumptionLevel) {
      if (!setAssumptions(assumptions)) {
        m_control->m_done = true;
        return 20;
      }
      assumptionLevel = m_decisionLevel;
    }
    // m_stats.m_learnts counts learnt clauses since this solve began; under strategy 0 the limit
    // grows by 10% after each reduction.
    if (m_stats.m_learnts >= reductionLimit) {
      simplify(true);
      if (m_simplifyStrategy == 0) reductionLimit = static_cast<uint64_t>(static_cast<double>(reductionLimit) * 1.1);
    }
  }
}

}  // namespace velkor

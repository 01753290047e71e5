/*
 * Facade over one Core and Preprocessor pair per thread, all sharing a single Control. Setters
 * broadcast to every core or preprocessor and queries read the core chosen by m_sID, while clause
 * addition, solving, preprocessing, snapshots and reset work on core 0 alone. Binary clauses exist
 * only as binary watchers on both of their literals, and longer clauses live in m_clauseDatabase.
 * Counting and export therefore combine the two and must not count a binary twice. Loops over the
 * trail start at index 1, and clearVariables, getConflictClauses and trivialAssignment assert
 * decision level 0.
 */
#include "velkor.hpp"

#include <cassert>
#include <iostream>

namespace velkor {

// threads must be nonzero. Each core is created with its index and the shared Control and is
// linked to its own preprocessor in both directions. The trigger, softstack and trigger-list
// containers start with one zero element, which reset restores.
Velkor::Velkor(uint32_t threads) : m_threads(threads) {
  assert(m_threads != 0);
  m_control = new Control(threads);
  m_results.assign(threads, 0);
  for (uint32_t k = 0; k < threads; ++k) {
    Core* core = new Core(k, m_control);
    Preprocessor* preprocessor = new Preprocessor(core);
    core->m_preprocessor = preprocessor;
    m_core.push_back(core);
    m_preprocessor.push_back(preprocessor);
  }
  m_globalPropertyTrigger.assign(1, 0);
  m_softstack.assign(1, 0);
  m_triggerlists.assign(1, {});
}

// Cores are deleted before their preprocessors, then the shared Control.
Velkor::~Velkor() {
  for (uint32_t k = 0; k < m_threads; ++k) {
    delete m_core[k];
    delete m_preprocessor[k];
  }
  delete m_control;
}

// ---------------------------------------------------------------- variables

uint32_t Velkor::newVariable() {
  // All cores must agree on the variable count. The new index is one past that count, so 5
  // variables give 6.
  for (uint32_t t = 1; t < m_threads; ++t) assert(m_core[t]->variables() == m_core[t - 1]->variables());
  const uint32_t max = m_core[m_sID]->variables() + 1;
  assert(max > 0);
  for (Core* core : m_core) {
    if (core->variables() <= max) core->setMaxIndex(max);
  }
  return max;
}

// Only grows: a core already above max is left as it is.
void Velkor::setMaxIndex(uint32_t max) {
  assert(max > 0);
  for (Core* core : m_core) {
    if (core->variables() <= max) core->setMaxIndex(max);
  }
}

uint32_t Velkor::variables() const { return m_core[m_sID]->variables(); }

bool Velkor::isDeleted(uint32_t var) const { return m_core[m_sID]->isDeleted(var); }

// Group structures are created on demand in each core before the variable is put into the group.
void Velkor::setVarGroup(uint32_t var, uint32_t group) {
  for (Core* core : m_core) {
    assert(var > 0 && var <= core->m_variables);
    if (group >= core->m_noOfVarGroups) core->updateVarorder(group);
    core->m_varGroup[var] = group;
  }
}

// Removes variables begin..end from every core, each of which must be at decision level 0 with
// nothing left to propagate. Long clauses touching the range are marked, and per-variable data and
// watch lists of the range are reset. All long watchers and all binaries into the range are
// dropped; deleted clauses then leave the database and survivors are attached again. Finally range
// literals leave the trail. The variable count shrinks only when end is the last variable: 10
// variables with 7..10 cleared leave 6.
void Velkor::clearVariables(uint32_t begin, uint32_t end) {
  auto inRange = [&](uint32_t lit) { return (lit >> 1) >= begin && (lit >> 1) <= end; };
  for (uint32_t k = 0; k < m_threads; ++k) {
    Core& c = *m_core[k];
    assert(begin <= end);
    assert(c.m_dsEndIndex == c.m_dsImplIndex);
    assert(c.m_decisionLevel == 0);
    // Every literal on the trail is a level-0 fact, which needs no reason; the
    // clauses about to go may be the reasons of some of them.
    for (uint32_t i = 1; i < c.m_dsEndIndex; ++i) c.m_forcing[c.m_decisionStack[i] >> 1].clear();
    for (CRef ref : c.m_clauseDatabase) {
      Clause& cl = c.clause(ref);
      bool hit = false;
      for (uint32_t i = 0; i < cl.size() && !hit; ++i) hit = inRange(cl[i]);
      if (!hit) continue;
      assert(c.m_forcing[cl[0] >> 1].noReason());
      assert(c.m_forcing[cl[1] >> 1].noReason());
      cl.markDelete();
    }
    for (uint32_t i = 1; i <= c.m_variables; ++i) {
      if (i >= begin && i <= end) {
        c.m_deleted[i] = 0;
        if (m_preprocessor[k]->p_donttouch.size() > i) m_preprocessor[k]->p_donttouch[i] = 0;
        c.m_activity[i] = 0.0;
        c.m_varDecisionStrategy[i] = 0;
        c.m_varGroup[i] = 0;
        c.m_level[i] = 0;
        std::vector<Watcher>().swap(c.m_watches[2 * i]);
        std::vector<Watcher>().swap(c.m_watches[2 * i + 1]);
      }
      for (uint32_t lit = 2 * i; lit <= 2 * i + 1; ++lit) {
        std::vector<Watcher>& ws = c.m_watches[lit];
        for (size_t j = 0; j < ws.size();) {
          // Every long watcher goes here, including those of kept clauses, because attachClause
          // below rebuilds them. Swap-with-back removal does not keep list order.
          if (!ws[j].isBinary() || inRange(ws[j].getSecondLit())) {
            ws[j] = ws.back();
            ws.pop_back();
          } else {
            ++j;
          }
        }
      }
    }
    for (size_t j = 0; j < c.m_clauseDatabase.size();) {
      Clause& cl = c.clause(c.m_clauseDatabase[j]);
      if (cl.toDelete()) {
        // The clause's words are counted as wasted in the allocator rather than freed here.
        c.m_ca.r_wasted += cl.size() + Clause::kHeaderWords;
        c.m_clauseDatabase[j] = c.m_clauseDatabase.back();
        c.m_clauseDatabase.pop_back();
        continue;
      }
      c.attachClause(c.m_clauseDatabase[j], false);
      ++j;
    }
    m_preprocessor[k]->clearRestoreData(begin, end);
    // Slot 0 of the trail is kept; surviving literals are compacted in order behind it.
    uint32_t kept = 1;
    for (uint32_t i = 1; i < c.m_dsEndIndex; ++i) {
      const uint32_t lit = c.m_decisionStack[i];
      const uint32_t var = lit >> 1;
      if (var >= begin && var <= end) {
        assert(!c.m_assignment[c.m_decisionStack[i] ^ 1]);
        assert(c.m_forcing[var].noReason());
        c.m_assignment[lit] = 0;
        continue;
      }
      c.m_decisionStack[kept++] = lit;
    }
    c.m_dsEndIndex = c.m_dsImplIndex = kept;
    if (end == c.m_variables) c.m_variables = begin - 1;
  }
}

// ---------------------------------------------------------------- clauses

bool Velkor::addClause(std::vector<uint32_t>& clause, uint32_t lbd) { return m_core[0]->addClause(clause, lbd); }

// Unlike the vector overload, this one records 1 or 0 in m_results[0].
bool Velkor::addClause(uint32_t* lits, uint32_t size, uint32_t lbd) {
  const bool ok = m_core[0]->addClause(lits, size, lbd);
  m_results[0] = ok ? 1 : 0;
  return ok;
}

bool Velkor::addUnitClause(uint32_t lit) {
  std::vector<uint32_t> unit{lit};
  return addClause(unit, 1);
}

// ---------------------------------------------------------------- solving

uint32_t Velkor::solve(const std::vector<uint32_t>& assumptions) {
  // Results of all threads are cleared and m_sID is reset to 0, but only core 0 solves, with
  // second argument 0 as in the final run of solveSATzilla.
  std::fill(m_results.begin(), m_results.end(), 0);
  m_sID = 0;
  m_control->m_done = false;
  m_results[0] = m_core[0]->solve(assumptions, 0);
  return m_results[0];
}

uint32_t Velkor::solve() { return solve(std::vector<uint32_t>()); }

// Propagates the assumptions on core 0 without searching. It returns false on an existing empty
// clause, or when the assumptions conflict, in which case it also sets m_done. Otherwise the model
// holds, per variable, the literal assigned on the trail and 0 elsewhere, and the core is back at
// level 0. With no variables it returns true with an all-zero model.
bool Velkor::deduceAssumptions(const std::vector<uint32_t>& assumptions) {
  assert(m_threads == 1);
  m_sID = 0;
  Core& c = *m_core[0];
  std::fill(c.m_model.begin(), c.m_model.end(), 0);
  for (VarHeap<double>* heap : c.m_varOrder) heap->reset(c.m_variables);
  if (c.m_emptyClause) {
    assert(c.m_result == 20);
    return false;
  }
  if (c.m_variables == 0) return true;
  assert(c.m_decisionLevel == 0);
  if (!c.setAssumptions(assumptions)) {
    m_control->m_done = true;
    return false;
  }
  for (uint32_t i = 1; i < c.m_dsEndIndex; ++i) c.m_model[c.m_decisionStack[i] >> 1] = c.m_decisionStack[i];
  if (c.m_decisionLevel > 0) c.backtrack(0);
  return true;
}

bool Velkor::deduceAssumptions() { return deduceAssumptions(std::vector<uint32_t>()); }

void Velkor::simplify() {
  for (Core* core : m_core) core->simplify(false);
}

std::vector<uint32_t>& Velkor::model() { return m_core[m_sID]->m_model; }

// Keeps only level-0 facts: entries 1..variables are zeroed and the trail literals are written
// back by variable.
void Velkor::trivialAssignment() {
  Core& c = *m_core[m_sID];
  assert(c.m_decisionLevel == 0);
  std::fill(c.m_model.begin() + 1, c.m_model.begin() + c.m_variables + 1, 0);
  for (uint32_t i = 1; i < c.m_dsEndIndex; ++i) c.m_model[c.m_decisionStack[i] >> 1] = c.m_decisionStack[i];
}

uint32_t Velkor::lastResult() const { return m_core[m_sID]->m_result; }

// ---------------------------------------------------------------- preprocessing

bool Velkor::preprocess(preprotype type) {
  std::fill(m_results.begin(), m_results.end(), 0);
  for (Core* core : m_core) core->m_usePreprocessing = true;
  m_sID = 0;
  m_control->m_done = false;
  m_results[0] = m_preprocessor[0]->preprocess(type);
  return m_results[0] != 0;
}

void Velkor::setDontTouch(uint32_t var, bool mark) {
  for (Preprocessor* p : m_preprocessor) {
    assert(var <= p->p_variables);
    // The preprocessor's variable arrays are enlarged first when the don't-touch array is too
    // short.
    if (p->p_donttouch.size() <= p->p_variables) p->resizeVariableArrays();
    p->setDontTouch(var, mark);
  }
}

bool Velkor::isDontTouch(uint32_t var) const {
  const Preprocessor& p = *m_preprocessor[0];
  assert(var <= p.p_variables);
  // Returns false while the don't-touch array has not been sized for all variables.
  if (p.p_donttouch.size() < p.p_variables) return false;
  return p.isDontTouch(var);
}

// ---------------------------------------------------------------- database access

void Velkor::getClauseDatabase(std::vector<std::vector<uint32_t>>& out) {
  Core& c = *m_core[m_sID];
  for (uint32_t v = 1; v <= c.m_variables; ++v) {
    for (uint32_t lit = 2 * v; lit <= 2 * v + 1; ++lit) {
      for (const Watcher& w : c.m_watches[lit]) {
        if (w.isBinary() && (w.getSecondLit() >> 1) < v) out.push_back({lit, w.getSecondLit()});
      }
    }
  }
  for (CRef ref : c.m_clauseDatabase) {
    const Clause& lits = c.clause(ref);
    assert(!lits.toDelete());
    out.emplace_back(lits.lits(), lits.lits() + lits.size());
  }
}

// Long clauses with LBD above 1 are reduced by the level-0 assignment: satisfied ones are skipped
// and false literals dropped. Learnt binaries follow with LBD 2, each reported once from the
// literal with the smaller variable.
std::vector<std::pair<std::vector<uint32_t>, uint32_t>> Velkor::getConflictClauses() {
  Core& c = *m_core[m_sID];
  assert(c.m_decisionLevel == 0);
  std::vector<std::pair<std::vector<uint32_t>, uint32_t>> result;
  for (CRef ref : c.m_clauseDatabase) {
    const Clause& clause = c.clause(ref);
    if (clause.getLBD() <= 1) continue;
    std::vector<uint32_t> lits;
    bool satisfied = false;
    for (uint32_t pos = 0; pos < clause.size(); ++pos) {
      assert((clause[pos] >> 1) <= c.m_variables);
      assert(!c.m_deleted[clause[pos] >> 1]);
      if (c.isTrue(clause[pos])) {
        satisfied = true;
        break;
      }
      if (!c.isFalse(clause[pos])) lits.push_back(clause[pos]);
    }
    if (!satisfied) result.emplace_back(std::move(lits), clause.getLBD());
  }
  for (uint32_t v = 1; v <= c.m_variables; ++v) {
    for (uint32_t lit = 2 * v; lit <= 2 * v + 1; ++lit) {
      const std::vector<Watcher>& watches = c.m_watches[lit];
      for (size_t i = 0; i < watches.size(); ++i) {
        if (!watches[i].isBinary() || !watches[i].isLearnedBinary()) continue;
        if ((watches[i].getSecondLit() >> 1) <= v) continue;
        assert(!c.m_deleted[watches[i].getSecondLit() >> 1]);
        result.push_back({{lit, watches[i].getSecondLit()}, 2});
      }
    }
  }
  return result;
}

// ---------------------------------------------------------------- snapshots and reset

void Velkor::saveStatus() { m_core[0]->saveStatus(); }
void Velkor::loadStatus() { m_core[0]->loadStatus(); }
void Velkor::clearStatus() { m_core[0]->clearStatus(); }

// Empties core 0 and the facade's soft-clause and trigger state; other cores are untouched. The
// allocator's size and waste counters are zeroed together with the clause list. The variable order
// heaps are sized with the old variable count before that count is set to 0.
void Velkor::reset() {
  std::cout << "reset" << std::endl;
  Core& c = *m_core[0];
  c.m_ca.r_size = 0;
  c.m_ca.r_wasted = 0;
  c.m_clauseDatabase.clear();
  for (uint32_t g = 0; g < c.m_noOfVarGroups; ++g) {
    c.m_varOrder[g]->reset(c.m_variables);
    c.m_decisionStrategy[g] = 0;
  }
  for (uint32_t v = 1; v <= c.m_variables; ++v) {
    c.m_assignment[2 * v] = c.m_assignment[2 * v + 1] = 0;
    c.m_level[v] = 0;
    c.m_levelStart[v] = 1;
    c.m_activity[v] = 0.0;
    c.m_polarity[v] = 1;
    c.m_varGroup[v] = 0;
    c.m_forcing[v].clear();
    std::vector<Watcher>().swap(c.m_watches[2 * v]);
    std::vector<Watcher>().swap(c.m_watches[2 * v + 1]);
  }
  c.m_emptyClause = false;
  c.m_stats = Statistics();
  c.m_activityInc = 1.0;
  c.m_decisionLevel = 0;
  c.m_dsEndIndex = c.m_dsImplIndex = 1;
  c.m_decay = 1.05;
  c.m_configFlag = false;
  c.m_lubyShift = 8;
  c.m_steps = 0;
  c.m_variables = 0;
  m_results[0] = 0;

  m_softclauses.clear();
  m_partialTriggerParts.clear();
  m_currentTriggerParts.clear();
  m_lowerBound = m_upperBound = 0;
  m_lastIndex = 0;
  m_stacksize = 0;
  m_comparator = m_skipped = m_horizontalBypasses = m_verticalBypasses = 0;
  m_triggervar = 0;
  m_globalPropertyTrigger.assign(1, 0);
  m_softstack.assign(1, 0);
  m_triggerlists.assign(1, {});

  m_control->m_timerStarted = false;
  m_control->m_maxSolving = false;
}

// ---------------------------------------------------------------- settings

void Velkor::setDecisionStrategy(uint32_t val, uint32_t group) {
  // Strategy values run 0..3, and groups are created on demand in each core.
  assert(val < 4);
  for (Core* core : m_core) {
    if (group >= core->m_noOfVarGroups) core->updateVarorder(group);
    core->m_decisionStrategy[group] = val;
  }
}

void Velkor::setDecisionStrategyForVariable(uint32_t val, uint32_t var) {
  for (Core* core : m_core) {
    assert(val < 4 && var <= core->m_variables);
    core->m_varDecisionStrategy[var] = val;
  }
}

void Velkor::setRestartStrategy(restartstrategy val) {
  // Only restart strategies 0 and 1 are accepted.
  assert(static_cast<int32_t>(val) < 2);
  for (Core* core : m_core) core->setRestartStrategy(val);
}

void Velkor::setLubyShift(uint32_t shift) {
  for (Core* core : m_core) core->m_lubyShift = shift;
}
void Velkor::setDecay(double decay) {
  for (Core* core : m_core) core->m_decay = decay;
}
void Velkor::setSimplifyStrategy(uint32_t strategy) {
  for (Core* core : m_core) core->m_simplifyStrategy = strategy;
}
void Velkor::setTernary(bool ternary) {
  for (Core* core : m_core) core->m_ternary = ternary;
}
void Velkor::setConfigFlag(bool flag) {
  for (Core* core : m_core) core->m_configFlag = flag;
}
void Velkor::setCPULimit(double seconds) { m_control->m_cpuLimit = seconds; }
void Velkor::setIncrementalMode(uint32_t mode) { m_control->m_incrementalMode = mode; }
void Velkor::setVerbosity(uint32_t verbosity) { m_control->m_verbosity = verbosity; }
void Velkor::setNoticeStream(std::ostream& notices) { m_control->m_notices = &notices; }
void Velkor::setPreprocessing(bool on) {
  m_usePreprocessing = on;
  for (Core* core : m_core) core->m_usePreprocessing = on;
}
void Velkor::setInprocessing(bool on) {
  for (Core* core : m_core) core->m_useInprocessing = on;
}
void Velkor::setMaxInprocessing(bool on) { m_maxInprocessing = on; }
void Velkor::setUPLA(bool on) {
  for (Preprocessor* p : m_preprocessor) p->p_doUpla = on;
}
void Velkor::setSubsumption(bool on) {
  for (Preprocessor* p : m_preprocessor) p->p_doSubsumption = on;
}
void Velkor::setVarElimination(bool on) {
  for (Preprocessor* p : m_preprocessor) p->p_doVarElim = on;
}
void Velkor::setVarElimLimits(uint32_t occurrences, int32_t cost) {
  for (Preprocessor* p : m_preprocessor) {
    p->p_elimMaxOccurrences = occurrences;
    p->p_elimMaxCost = cost;
  }
}
void Velkor::setPreproLoops(uint32_t loops) {
  for (Preprocessor* p : m_preprocessor) p->p_maxLoops = loops;
}

// ---------------------------------------------------------------- statistics

uint32_t Velkor::clauses() const {
  const Core& c = *m_core[m_sID];
  uint64_t binaries = 0;
  for (uint32_t lit = 2; lit < 2 * c.m_variables + 2; ++lit) {
    for (const Watcher& w : c.m_watches[lit]) binaries += w.isBinary() ? 1 : 0;
  }
  return static_cast<uint32_t>(binaries / 2 + c.m_clauseDatabase.size());
}

// Each binary counts once per watching literal, so it adds its 2 literals.
uint64_t Velkor::literals() const {
  Core& c = *m_core[m_sID];
  uint64_t count = 0;
  for (uint32_t lit = 2; lit < 2 * c.m_variables + 2; ++lit) {
    for (const Watcher& w : c.m_watches[lit]) count += w.isBinary() ? 1 : 0;
  }
  for (CRef ref : c.m_clauseDatabase) count += c.clause(ref).size();
  return count;
}

uint32_t Velkor::decisions() const { return m_core[m_sID]->m_stats.m_decisions; }
uint32_t Velkor::deductions() const { return m_core[m_sID]->m_stats.m_deductions; }
uint64_t Velkor::propagations() const { return m_core[m_sID]->m_stats.m_propagations; }
uint32_t Velkor::conflicts() const { return m_core[m_sID]->m_stats.m_conflicts; }
uint32_t Velkor::restarts() const { return m_core[m_sID]->m_stats.m_restarts; }
uint32_t Velkor::simplifications() const { return m_core[m_sID]->m_stats.m_simplifications; }
uint32_t Velkor::learntUnits() const { return m_core[m_sID]->m_stats.m_learntUnits; }
uint32_t Velkor::learntBinaries() const { return m_core[m_sID]->m_stats.m_learntBinaries; }
uint32_t Velkor::learntTernaries() const { return m_core[m_sID]->m_stats.m_learntTernaries; }
uint32_t Velkor::synchronizations() const { return m_core[m_sID]->m_stats.m_synchronizations; }
uint32_t Velkor::inprocessings() const { return m_core[m_sID]->m_stats.m_inprocessings; }

namespace {
// No conflicts gives 0 rather than a division by zero.
double perConflict(uint64_t sum, uint32_t conflicts) {
  return conflicts == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(conflicts);
}
}  // namespace

double Velkor::avgLBD() const { return perConflict(m_core[m_sID]->m_stats.m_lbdSum, conflicts()); }
double Velkor::avgLearntLength() const {
  return perConflict(m_core[m_sID]->m_stats.m_learntLiteralsTotal, conflicts());
}
// Uses the same +1 denominator as the lvl feature in readFeatures, so zero conflicts and restarts
// give the raw sum over 1.
double Velkor::avgBacktrackLevel() const {
  const Statistics& s = m_core[m_sID]->m_stats;
  return static_cast<double>(s.m_backtrackLevelSum) /
         (static_cast<double>(s.m_conflicts) + static_cast<double>(s.m_restarts) + 1.0);
}
double Velkor::avgJumpDistance() const { return perConflict(m_core[m_sID]->m_stats.m_jumpSum, conflicts()); }
double Velkor::avgUnassignments() const { return perConflict(m_core[m_sID]->m_stats.m_unassignSum, conflicts()); }

}  // namespace velkor

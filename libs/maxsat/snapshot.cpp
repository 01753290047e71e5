// Snapshots of a core, used by the configuration trials to start every probe
// from the same state.
#include <algorithm>
#include <cassert>
#include <cstring>

#include "core.hpp"

namespace velkor {

// Folds level-0 facts in through simplify, then copies heaps, scalar settings, vars+1 entries of
// every per-variable array and 2*vars of the literal-indexed one. Only binary watch entries are
// stored; long clauses live in the arena copy and are reattached on load.
void Core::saveStatus() {
  SavedStatus& s = m_status;
  // Frees the previous snapshot's lists before simplify and the copy below.
  for (auto& list : s.binaries) std::vector<Watcher>().swap(list);
  simplify(false);  // leaves every watch list sorted, binary entries first

  s.decisionStrategy.resize(m_noOfVarGroups);
  s.groupFlip.resize(m_noOfVarGroups);
  for (uint32_t g = 0; g < m_noOfVarGroups; ++g) {
    m_varOrder[g]->saveStatus();
    s.decisionStrategy[g] = m_decisionStrategy[g];
    s.groupFlip[g] = m_groupFlip[g];
  }
  s.stats = m_stats;
  s.steps = m_steps;
  s.variables = m_variables;
  s.decisionLevel = m_decisionLevel;
  s.dsEndIndex = m_dsEndIndex;
  s.dsImplIndex = m_dsImplIndex;
  s.varDecisionStrategy = m_varDecisionStrategy;
  s.lubyShift = m_lubyShift;
  s.activityInc = m_activityInc;
  s.restartStrategy = m_restartStrategy;
  s.decay = m_decay;
  s.simplifyStrategy = m_simplifyStrategy;
  s.emptyClause = m_emptyClause;
  s.configFlag = m_configFlag;

  const size_t vars = static_cast<size_t>(m_variables) + 1;
  s.level.assign(m_level.begin(), m_level.begin() + vars);
  s.activity.assign(m_activity.begin(), m_activity.begin() + vars);
  s.polarity.assign(m_polarity.begin(), m_polarity.begin() + vars);
  s.model.assign(m_model.begin(), m_model.begin() + vars);
  s.decisionStack.assign(m_decisionStack.begin(), m_decisionStack.begin() + vars);
  s.levelStart.assign(m_levelStart.begin(), m_levelStart.begin() + vars);
  s.varGroup.assign(m_varGroup.begin(), m_varGroup.begin() + vars);
  s.forcing.assign(m_forcing.begin(), m_forcing.begin() + vars);
  s.assignment.assign(m_assignment.begin(), m_assignment.begin() + 2 * vars);
  s.binaries.resize(2 * vars);
  // Literals 0 and 1 belong to variable 0, which the variable loops skip.
  for (size_t lit = 2; lit < 2 * vars; ++lit) {
    std::vector<Watcher>& saved = s.binaries[lit];
    saved.clear();
    for (const Watcher& w : m_watches[lit]) {
      // break, not continue: relies on simplify's sort putting binary entries first.
      if (!w.isBinary()) break;
      saved.push_back(w);
    }
  }
  // loadStatus rebuilds an arena holding these same words, so the saved clause references are
  // reused unchanged.
  s.arena.assign(m_ca.r_memory, m_ca.r_memory + m_ca.r_size);
  s.arenaCapacity = m_ca.r_capacity;
  s.arenaWasted = m_ca.r_wasted;
  s.clauseDatabase = m_clauseDatabase;
  s.valid = true;
}

// Needs a snapshot from saveStatus. Undoes everything since then: watches of variables created
// afterwards are freed, the variable count is set back, and the arena and clause list are replaced
// wholesale.
void Core::loadStatus() {
  SavedStatus& s = m_status;
  assert(s.valid);
  m_clauseDatabase.clear();
  // Runs with the current variable count, before setMaxIndex, so lists of later variables are
  // freed too.
  for (uint32_t lit = 2; lit < 2 * m_variables + 2; ++lit) std::vector<Watcher>().swap(m_watches[lit]);

  for (uint32_t g = 0; g < m_noOfVarGroups; ++g) {
    m_varOrder[g]->loadStatus();
    m_decisionStrategy[g] = s.decisionStrategy[g];
    m_groupFlip[g] = s.groupFlip[g];
  }
  m_stats = s.stats;
  m_steps = s.steps;
  m_decisionLevel = s.decisionLevel;
  m_dsEndIndex = s.dsEndIndex;
  m_dsImplIndex = s.dsImplIndex;
  m_varDecisionStrategy = s.varDecisionStrategy;
  m_lubyShift = s.lubyShift;
  m_activityInc = s.activityInc;
  m_restartStrategy = s.restartStrategy;
  m_decay = s.decay;
  m_simplifyStrategy = s.simplifyStrategy;
  m_emptyClause = s.emptyClause;
  m_configFlag = s.configFlag;

  // Comes before the copies, which write the saved number of entries into the live arrays.
  setMaxIndex(s.variables);
  std::copy(s.level.begin(), s.level.end(), m_level.begin());
  std::copy(s.activity.begin(), s.activity.end(), m_activity.begin());
  std::copy(s.polarity.begin(), s.polarity.end(), m_polarity.begin());
  std::copy(s.model.begin(), s.model.end(), m_model.begin());
  std::copy(s.decisionStack.begin(), s.decisionStack.end(), m_decisionStack.begin());
  std::copy(s.levelStart.begin(), s.levelStart.end(), m_levelStart.begin());
  std::copy(s.varGroup.begin(), s.varGroup.end(), m_varGroup.begin());
  std::copy(s.forcing.begin(), s.forcing.end(), m_forcing.begin());
  std::copy(s.assignment.begin(), s.assignment.end(), m_assignment.begin());
  for (size_t lit = 2; lit < s.binaries.size(); ++lit) m_watches[lit] = s.binaries[lit];

  RegionAllocator restored;
  restored.setCapacity(static_cast<uint32_t>(s.arena.size()) + 1);
  // An empty snapshot skips alloc and memcpy and restores an empty arena.
  if (!s.arena.empty()) restored.alloc(static_cast<uint32_t>(s.arena.size()));
  if (!s.arena.empty()) std::memcpy(restored.r_memory, s.arena.data(), s.arena.size() * sizeof(uint32_t));
  restored.r_wasted = s.arenaWasted;
  m_ca.moveFrom(restored);
  m_clauseDatabase = s.clauseDatabase;
  // Binary watches came from s.binaries; this recreates the watchers of the long clauses.
  for (CRef ref : m_clauseDatabase) attachClause(ref, false);
}

// Releases all snapshot memory, each heap's saved state included; loadStatus asserts validity, so
// it cannot run again until the next saveStatus.
void Core::clearStatus() {
  SavedStatus& s = m_status;
  for (VarHeap<double>* heap : m_varOrder) heap->clearStatus();
  std::vector<std::vector<Watcher>>().swap(s.binaries);
  std::vector<uint8_t>().swap(s.assignment);
  std::vector<uint8_t>().swap(s.polarity);
  std::vector<uint32_t>().swap(s.model);
  std::vector<uint32_t>().swap(s.level);
  std::vector<uint32_t>().swap(s.decisionStack);
  std::vector<uint32_t>().swap(s.levelStart);
  std::vector<uint32_t>().swap(s.varGroup);
  std::vector<double>().swap(s.activity);
  std::vector<Reason>().swap(s.forcing);
  std::vector<uint32_t>().swap(s.arena);
  std::vector<CRef>().swap(s.clauseDatabase);
  s.valid = false;
}

}  // namespace velkor

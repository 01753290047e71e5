// Soft-clause context levels for incremental MaxSAT: every clause of a level's
// encoding carries the level's property-trigger literal, so the encoding is
// active while the search assumes the trigger false and gone once it is true.
#include <cassert>
#include <cstdlib>
#include <iostream>

#include "velkor.hpp"

namespace velkor {

// Opens one context level; the per-level vectors grow only the first time this depth is reached,
// since pop zeroes a slot without shrinking, and the asserts require the new slot to be empty.
void Velkor::softclause_push() {
  std::cout << "softclause_push" << " " << variables() << std::endl;
  ++m_stacksize;
  const uint32_t c = m_stacksize;
  if (c >= m_globalPropertyTrigger.size()) {
    m_globalPropertyTrigger.resize(c + 1, 0);
    m_softstack.push_back(0);
    m_triggerlists.resize(c + 1);
    assert(m_softstack.size() == (m_stacksize + 1));
  }
  assert(m_softstack[m_stacksize] == 0);
  assert(m_globalPropertyTrigger[m_stacksize] == 0);
}

// Closes the top level: fixes its trigger true so every clause encoded for it is satisfied, fixes
// the triggers of the level's soft clauses, prunes fixed soft clauses from the current part and
// restores the enclosing level's outputs.
void Velkor::softclause_pop() {
  std::cout << "softclause_pop" << std::endl;
  if (m_stacksize == 0) {
    std::cout << "ERROR: try to pop non-existing context" << std::endl;
    std::exit(0);
  }
  for (size_t i = 1; i <= m_stacksize; ++i) assert(m_softstack[i] > m_softstack[i - 1]);
  addUnitClause(2 * m_globalPropertyTrigger[m_stacksize]);
  assert(m_softstack[m_stacksize] > 0);
  // With a level start of 5 and 7 soft clauses, the loop pops three and leaves 4.
  while (m_softclauses.size() >= m_softstack[m_stacksize]) {
    const bool rst = addUnitClause(m_softclauses.back().s_triggerlit);
    assert(rst);
    (void)rst;
    m_softclauses.pop_back();
  }
  if (!m_currentTriggerParts.empty()) {
    assert(m_currentTriggerParts.size() == 1);
    trivialAssignment();
    Trigger& part = m_currentTriggerParts.front();
    const std::vector<uint32_t>& fixed = model();
    for (size_t i = 0; i < part.t_softclauses.size();) {
      const uint32_t trigger = part.t_softclauses[i].s_triggerlit;
      // Swap-and-pop removal; i is not advanced, so the moved entry is checked too.
      if (fixed[trigger >> 1] == trigger) {
        std::cout << "delete softclause with triggervar " << (trigger >> 1) << std::endl;
        part.t_softclauses[i] = part.t_softclauses.back();
        part.t_softclauses.pop_back();
        continue;
      }
      ++i;
    }
    assert(!m_triggerlists[m_stacksize].empty());
    part.t_triggers = m_triggerlists[m_stacksize - 1];
    m_core[m_sID]->simplify(false);
  }
  m_globalPropertyTrigger[m_stacksize] = 0;
  m_softstack[m_stacksize] = 0;
  m_triggerlists[m_stacksize].clear();
  --m_stacksize;
}

// Incremental mode only. Releases dont-touch marks on soft-clause literals, drops all soft clauses
// and parts, clears every variable above m_lastIndex and points each preprocessor's incremental
// start just past the kept variables and clauses.
void Velkor::invalidateSoftClauses() {
  assert(m_control->getIncrementalMode() > 0);
  for (const SoftClause& sc : m_softclauses) {
    assert(m_lastIndex < (sc.s_triggerlit >> 1));
    for (uint32_t lit : sc.s_clause) setDontTouch(lit >> 1, false);
  }
  m_softclauses.clear();
  m_partialTriggerParts.clear();
  m_currentTriggerParts.clear();
  assert(m_lastIndex < m_globalPropertyTrigger[m_stacksize]);
  m_globalPropertyTrigger[m_stacksize] = 0;
  if (m_lastIndex + 1 <= variables()) clearVariables(m_lastIndex + 1, variables());
  if (m_lastIndex > 0) setMaxIndex(m_lastIndex);
  // m_triggervar is reset if it was among the cleared variables.
  if (m_triggervar > m_lastIndex) m_triggervar = 0;
  for (uint32_t k = 0; k < m_threads; ++k) {
    m_preprocessor[k]->p_incrementalVar = m_lastIndex + 1;
    m_preprocessor[k]->p_incrementalClause = static_cast<uint32_t>(m_core[k]->m_clauseDatabase.size()) + 1;
  }
  assert(m_core[m_sID]->checkMaxIndex(m_lastIndex));
}

}  // namespace velkor

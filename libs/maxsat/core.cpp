/*
 * Sets up a core's memory layout and its clause bookkeeping. The constructor prepares the arena,
 * the decision heap of group 0 and arrays for index 0. allocClause writes a clause into the arena,
 * and attachClause makes it visible to propagation through the watch lists. setMaxIndex and
 * updateVarorder grow the per-variable and per-group data. relocateClauses copies every clause
 * reachable from watches, reasons and the database into a new arena for garbage collection.
 */
#include <cassert>
#include <cstring>

#include "core.hpp"

namespace velkor {

namespace {
// The constructor's arena: the first capacity of the growth sequence above 2^20 words.
constexpr uint32_t kInitialArenaWords = 1u << 20;
}  // namespace

Core::Core(uint32_t id, Control* control) : m_id(id), m_control(control) {
  assert(m_control != nullptr);
  m_ca.setCapacity(kInitialArenaWords);
  m_varOrder.push_back(new VarHeap<double>(&m_activity));
  m_decisionStrategy.push_back(0);
  m_groupFlip.push_back(false);
  // Index 0 makes m_assignment non-empty, so later setMaxIndex calls with enough capacity take the
  // cheap path.
  setMaxIndex(0);
}

// The core owns every group heap, including those added by updateVarorder.
Core::~Core() {
  for (VarHeap<double>* heap : m_varOrder) {
    assert(heap != nullptr);
    delete heap;
  }
}

bool Core::isDeleted(uint32_t var) const {
  assert(var <= m_capacity);
  return m_deleted[var] != 0;
}

// The clause takes its literal count plus the four header words, so 5 literals take 9 words; the
// reference is the offset of the header.
CRef Core::allocClause(const uint32_t* lits, uint32_t size, uint32_t lbd) {
  const CRef ref = m_ca.alloc(size + Clause::kHeaderWords);
  Clause& c = clause(ref);
  c.init(size, lbd);
  std::memcpy(c.lits(), lits, size * sizeof(uint32_t));
  return ref;
}

void Core::attachClause(CRef ref, bool listed) {
  Clause& c = clause(ref);
  const uint32_t l0 = c[0], l1 = c[1];
  // In ternary mode a 3-literal clause is watched on all three literals, each watcher carrying the
  // other two. These watchers hold no arena reference, and relocateClauses skips them.
  if (m_ternary && c.size() == 3) {
    const uint32_t l2 = c[2];
    m_watches[l0].push_back(Watcher::ternary(l2, l1));
    m_watches[l1].push_back(Watcher::ternary(l2, l0));
    m_watches[l2].push_back(Watcher::ternary(l1, l0));
  } else {
    // Only literals 0 and 1 are watched, each watcher carrying the other literal along with the
    // clause reference.
    m_watches[l0].push_back(Watcher::clause(l1, ref));
    m_watches[l1].push_back(Watcher::clause(l0, ref));
  }
  if (listed) m_clauseDatabase.push_back(ref);
}

void Core::setMaxIndex(uint32_t max) {
  // When capacity suffices, only the variable count changes; shrinking never releases memory.
  if (m_capacity >= max && !m_assignment.empty()) {
    m_variables = max;
    return;
  }
  // Slots run from 0 to max, and literal arrays are twice that size. For max 10 there are 11
  // variable slots and 22 literal slots.
  const size_t vars = static_cast<size_t>(max) + 1;
  m_level.resize(vars, 0);
  m_activity.resize(vars, 0.0);
  m_polarity.resize(vars, 1);
  m_forcing.resize(vars);
  m_model.resize(vars, 0);
  m_levelStart.resize(vars, 1);
  m_varDecisionStrategy.resize(vars, 0);
  m_varGroup.resize(vars, 0);
  m_deleted.resize(vars, 0);
  m_decisionStack.resize(vars, 0);
  m_learntClause.resize(vars, 0);
  m_seen.resize(vars, 0);
  m_levelSeen.resize(vars, 0);
  m_seenList.reserve(vars);  // conflict analysis then never allocates
  m_assignment.resize(2 * vars, 0);
  m_watches.resize(2 * vars);
  m_variables = max;
  m_capacity = max;
}

// The group must be new. From 1 group, updateVarorder(3) creates heaps for groups 1 to 3 and sets
// the group count to 4.
void Core::updateVarorder(uint32_t group) {
  assert(group >= m_noOfVarGroups);
  m_varOrder.resize(group + 1, nullptr);
  m_decisionStrategy.resize(group + 1, 0);
  m_groupFlip.resize(group + 1, false);
  m_status.decisionStrategy.resize(group + 1, 0);
  m_status.groupFlip.resize(group + 1, false);
  for (uint32_t g = m_noOfVarGroups; g <= group; ++g) m_varOrder[g] = new VarHeap<double>(&m_activity);
  m_noOfVarGroups = group + 1;
}

void Core::relocateClauses(RegionAllocator& to) {
  // A clause is copied the first time a reference to it is met; later references
  // read the forwarding address left in its first literal slot.
  auto relocate = [&](CRef ref) -> CRef {
    Clause& c = clause(ref);
    if (c.relocated()) return c.relocation();
    const uint32_t size = c.size();
    const CRef target = to.alloc(size + Clause::kHeaderWords);
    Clause& copy = *reinterpret_cast<Clause*>(to.getAdress(target));
    copy.init(size, c.getLBD());
    std::memcpy(copy.lits(), c.lits(), size * sizeof(uint32_t));
    c.setRelocated(target);
    return target;
  };
  // Variables start at 1, and literals 2v and 2v+1 are the two signs of variable v.
  for (uint32_t v = 1; v <= m_variables; ++v) {
    for (uint32_t lit = 2 * v; lit <= 2 * v + 1; ++lit) {
      for (Watcher& w : m_watches[lit]) {
        if (w.isClause()) w.setClauseRef(relocate(w.clauseRef()));
      }
    }
  }
  // Trail positions start at 1, and a literal shifted right by one is its variable.
  for (uint32_t i = 1; i < m_dsEndIndex; ++i) {
    Reason& r = m_forcing[m_decisionStack[i] >> 1];
    if (r.isClause()) r.setClause(relocate(r.getClause()));
  }
  // The database is handled last, so clauses already moved through a watch or a reason only have
  // their references updated.
  for (CRef& ref : m_clauseDatabase) ref = relocate(ref);
}

}  // namespace velkor

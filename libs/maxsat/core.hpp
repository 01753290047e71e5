// The CDCL core: clause arena, watch lists with inline binary and ternary
// clauses, trail, decision heaps per variable group, learning, restarts and
// learnt-clause reduction.  All state of one core lives here; the techniques
// are split over core.cpp (layout, attachment, relocation), simplify.cpp
// (level-0 cleaning, reduction, garbage collection), snapshot.cpp, search.cpp
// (clause addition, propagation, analysis, the search loop) and debug.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "allocator.hpp"
#include "clause.hpp"
#include "control.hpp"
#include "reason.hpp"
#include "varheap.hpp"
#include "watcher.hpp"

namespace velkor {

class Preprocessor;

using restartstrategy = uint32_t;
constexpr restartstrategy RESTART_LUBY = 0;
constexpr restartstrategy RESTART_LBD = 1;

struct Statistics {
  uint32_t m_decisions = 0;
  uint32_t m_deductions = 0;
  uint64_t m_propagations = 0;
  uint32_t m_usedVariables = 0;
  uint32_t m_conflicts = 0;
  uint32_t m_learntUnits = 0;
  uint32_t m_learntBinaries = 0;
  uint32_t m_learntTernaries = 0;
  uint32_t m_clauses = 0;
  uint32_t m_learnts = 0;
  uint32_t m_restarts = 0;
  uint32_t m_simplifications = 0;
  uint32_t m_inprocessings = 0;
  uint32_t m_synchronizations = 0;
  double m_progress = 0.0;
  uint64_t m_lbdSum = 0;
  uint64_t m_lbdWindowSum = 0;
  uint64_t m_clauseLiterals = 0;
  uint64_t m_learntLiterals = 0;
  uint64_t m_learntLiteralsTotal = 0;
  uint64_t m_backtrackLevelSum = 0;
  uint64_t m_jumpSum = 0;
  uint64_t m_unassignSum = 0;
  // Written only by the preprocessor.
  uint32_t m_binaryConstants = 0;
  uint32_t m_binaryEquivalences = 0;
  uint32_t m_uplaConstants = 0;
  uint32_t m_uplaEquivalences = 0;
  uint32_t m_varEliminations = 0;
  uint32_t m_monotoneVariables = 0;
  uint32_t m_dcVariables = 0;
  uint32_t m_subsumedClauses = 0;
  uint32_t m_selfsubsumedLiterals = 0;
  uint32_t m_unitPropagations = 0;
  uint32_t m_binaryWatches = 0;
  uint32_t m_ternaryClauses = 0;
  uint32_t m_naryClauses = 0;
};

// Everything saveStatus records so that loadStatus can return to it.
struct SavedStatus {
  bool valid = false;
  Statistics stats;
  uint64_t steps = 0;
  uint32_t variables = 0;
  uint32_t decisionLevel = 0;
  uint32_t dsEndIndex = 1;
  uint32_t dsImplIndex = 1;
  std::vector<uint32_t> decisionStrategy;
  std::vector<uint32_t> varDecisionStrategy;
  uint32_t lubyShift = 8;
  restartstrategy restartStrategy = 0;
  uint32_t simplifyStrategy = 0;
  double activityInc = 1.0;
  double decay = 1.05;
  bool emptyClause = false;
  bool configFlag = false;
  std::vector<bool> groupFlip;
  std::vector<uint8_t> assignment;
  std::vector<uint8_t> polarity;
  std::vector<uint32_t> model;
  std::vector<uint32_t> level;
  std::vector<uint32_t> decisionStack;
  std::vector<uint32_t> levelStart;
  std::vector<uint32_t> varGroup;
  std::vector<double> activity;
  std::vector<std::vector<Watcher>> binaries;
  std::vector<Reason> forcing;
  std::vector<uint32_t> arena;
  uint32_t arenaCapacity = 0;
  uint32_t arenaWasted = 0;
  std::vector<CRef> clauseDatabase;
};

class Core {
 public:
  Core(uint32_t id, Control* control);
  ~Core();
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // --- layout (core.cpp)
  void attachClause(CRef ref, bool listed);
  void setMaxIndex(uint32_t max);
  void updateVarorder(uint32_t group);
  void relocateClauses(RegionAllocator& to);
  uint32_t variables() const { return m_variables; }
  bool isDeleted(uint32_t var) const;
  Clause& clause(CRef ref) { return *reinterpret_cast<Clause*>(m_ca.getAdress(ref)); }
  CRef allocClause(const uint32_t* lits, uint32_t size, uint32_t lbd);

  // --- cleaning and snapshots (simplify.cpp, snapshot.cpp)
  void simplify(bool reduce);
  void collectGarbage();
  void estimateProgress();
  void saveStatus();
  void loadStatus();
  void clearStatus();

  // --- clauses and search (search.cpp)
  bool addClause(std::vector<uint32_t>& lits, uint32_t lbd);
  bool addClause(uint32_t* lits, uint32_t size, uint32_t lbd);
  uint32_t solve(const std::vector<uint32_t>& assumptions, unsigned long budget);
  bool deduce();
  void analyze();
  void backtrack(uint32_t level);
  void addDecision(uint32_t lit);
  void addImplication(uint32_t lit);
  void addImplication(uint32_t lit, CRef reason);
  void addBinaryImplication(uint32_t lit, uint32_t other);
  void addTernaryImplication(uint32_t lit, uint32_t second, uint32_t third);
  void deduceTernary(Watcher& watch, uint32_t falseLit, bool& conflict);
  bool setAssumptions(const std::vector<uint32_t>& assumptions);
  void increaseActivity(uint32_t var, bool updateHeap);
  static uint32_t luby(uint32_t index);
  void setRestartStrategy(restartstrategy strategy) { m_restartStrategy = strategy; }

  // --- debugging (debug.cpp)
  int isAssigned(uint32_t lit) const;
  void printClause(const Clause* clause, bool withValues) const;
  void printFormula(bool withValues);
  void printDatabase(bool occurrences, bool watches);
  bool checkMaxIndex(uint32_t index);

  bool isTrue(uint32_t lit) const { return m_assignment[lit] != 0; }
  bool isFalse(uint32_t lit) const { return m_assignment[lit ^ 1] != 0; }
  bool isUnassigned(uint32_t lit) const { return !m_assignment[lit] && !m_assignment[lit ^ 1]; }

  uint32_t m_id;
  Control* m_control;
  RegionAllocator m_ca;
  bool m_emptyClause = false;
  uint32_t m_result = 0;
  uint32_t m_variables = 0;
  uint32_t m_capacity = 0;
  Statistics m_stats;
  std::vector<uint8_t> m_assignment;
  std::vector<uint32_t> m_level;
  std::vector<double> m_activity;
  std::vector<uint8_t> m_polarity;
  std::vector<Reason> m_forcing;
  Reason m_conflict;
  std::vector<std::vector<Watcher>> m_watches;
  std::vector<VarHeap<double>*> m_varOrder;
  std::vector<uint32_t> m_varGroup;
  uint32_t m_noOfVarGroups = 1;
  double m_activityInc = 1.0;
  uint32_t m_decisionLevel = 0;
  std::vector<uint32_t> m_decisionStack;
  std::vector<uint32_t> m_levelStart;
  uint32_t m_dsEndIndex = 1;
  uint32_t m_dsImplIndex = 1;
  std::vector<uint32_t> m_decisionStrategy;
  std::vector<uint32_t> m_varDecisionStrategy;
  bool m_configFlag = false;
  std::vector<uint8_t> m_seen;
  std::vector<uint8_t> m_levelSeen;
  uint32_t m_conflictLiteral = 0;
  std::vector<uint32_t> m_learntClause;
  double m_decay = 1.05;
  uint32_t m_lubyShift = 8;
  std::vector<bool> m_groupFlip;
  restartstrategy m_restartStrategy = RESTART_LUBY;
  uint32_t m_simplifyStrategy = 0;
  uint64_t m_steps = 0;
  std::vector<uint32_t> m_model;
  std::vector<CRef> m_clauseDatabase;
  bool m_ternary = false;
  SavedStatus m_status;
  Preprocessor* m_preprocessor = nullptr;
  bool m_usePreprocessing = false;
  bool m_useInprocessing = false;
  std::vector<uint8_t> m_deleted;

 private:
  std::vector<uint32_t> m_seenList;  // variables marked in m_seen by the last analysis

  void assign(uint32_t lit, Reason reason);
  void becomeUnsatisfiable();
  uint32_t reviveLiteral(uint32_t lit);
  // Sorts, drops false and repeated literals in place; -1 when the clause is
  // satisfied or tautological, otherwise the number of literals kept.
  int64_t normalizeClause(uint32_t* lits, uint32_t size);
  // Adds a normalised clause of at least one literal; false on a conflict.
  bool storeClause(const uint32_t* lits, uint32_t size, uint32_t lbd);
  // Literals of a reason or conflict other than the implied one.
  uint32_t reasonLiterals(const Reason& reason, uint32_t implied, const uint32_t*& lits, uint32_t buffer[3]);
  bool decide();
  void saveModel();
  bool isLocked(const Clause& c, CRef ref) const;
  // Unit exchange between cores; returns 0 to continue, otherwise the result to return.
  uint32_t synchronize(uint32_t& exportStart);
};

}  // namespace velkor

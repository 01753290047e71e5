// velkor: a CDCL SAT solver with unweighted partial MaxSAT over sorting
// networks.  Velkor is the one class callers use.
//
// Literals are 2*v (v true) and 2*v+1 (v false) over variables from 1; results
// are 10 (satisfiable), 20 (unsatisfiable) and 0 (no verdict: a limit or stop).
//
// The facade is split by concern: velkor.cpp (construction, clauses, solving,
// settings, statistics, database access), maxvelkor.cpp (soft clauses and the
// MaxSAT searches), sorting_network.cpp (networks over the triggers),
// softclause_context.cpp (incremental levels), maxsat_partial.cpp (the
// partial search) and trials.cpp (configuration trials).
#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "core.hpp"
#include "control.hpp"
#include "preprocessor.hpp"

namespace velkor {

class Velkor {
 public:
  struct SoftClause {
    uint32_t s_triggerlit = 0;
    std::vector<uint32_t> s_clause;
    uint32_t s_lastAssignment = 0;
    uint32_t s_impliedFalse = 0;
    uint32_t s_impliedTrue = 0;
  };

  // One sorting network over a part of the soft clauses.  t_triggers holds the
  // trigger variables of the part, and once the network is built its outputs,
  // ascending: output k is true exactly when at least N-k inputs are true.
  struct Trigger {
    std::vector<uint32_t> t_triggers;
    std::vector<SoftClause> t_softclauses;
    uint32_t t_minTrue = 0;
    uint32_t t_minSatisfied = 0;
    uint32_t t_optimum = 0;
    uint32_t t_depth = 0;
    uint32_t t_boundLiteral = 0;
  };

  explicit Velkor(uint32_t threads);
  ~Velkor();
  Velkor(const Velkor&) = delete;
  Velkor& operator=(const Velkor&) = delete;

  // --- variables
  uint32_t newVariable();
  void setMaxIndex(uint32_t max);
  uint32_t variables() const;
  void clearVariables(uint32_t begin, uint32_t end);
  void setVarGroup(uint32_t var, uint32_t group);
  bool isDeleted(uint32_t var) const;

  // --- clauses
  bool addClause(std::vector<uint32_t>& clause, uint32_t lbd);
  bool addClause(uint32_t* lits, uint32_t size, uint32_t lbd);
  bool addUnitClause(uint32_t lit);

  // --- solving and models
  uint32_t solve(const std::vector<uint32_t>& assumptions);
  uint32_t solve();
  bool deduceAssumptions(const std::vector<uint32_t>& assumptions);
  bool deduceAssumptions();
  void simplify();
  std::vector<uint32_t>& model();
  void trivialAssignment();
  uint32_t lastResult() const;
  uint32_t getSolverId() const { return m_sID; }
  uint32_t lastIndex() const { return m_lastIndex; }

  // --- preprocessing
  bool preprocess(preprotype type);
  void setDontTouch(uint32_t var, bool mark);
  bool isDontTouch(uint32_t var) const;

  // --- database access
  void getClauseDatabase(std::vector<std::vector<uint32_t>>& out);
  std::vector<std::pair<std::vector<uint32_t>, uint32_t>> getConflictClauses();

  // --- snapshots and reset
  void saveStatus();
  void loadStatus();
  void clearStatus();
  void reset();

  // --- settings
  void setDecisionStrategy(uint32_t val, uint32_t group);
  void setDecisionStrategyForVariable(uint32_t val, uint32_t var);
  void setRestartStrategy(restartstrategy val);
  void setLubyShift(uint32_t shift);
  void setDecay(double decay);
  void setSimplifyStrategy(uint32_t strategy);
  void setTernary(bool ternary);
  void setConfigFlag(bool flag);
  void setCPULimit(double seconds);
  void setIncrementalMode(uint32_t mode);
  void setVerbosity(uint32_t verbosity);
  // The stream of the lines printed at every verbosity; standard output by default.
  void setNoticeStream(std::ostream& notices);
  void setPreprocessing(bool on);
  void setInprocessing(bool on);
  void setMaxInprocessing(bool on);
  void setUPLA(bool on);
  void setSubsumption(bool on);
  void setVarElimination(bool on);
  void setVarElimLimits(uint32_t occurrences, int32_t cost);
  void setPreproLoops(uint32_t loops);

  // --- statistics of the reporting core
  uint32_t clauses() const;
  uint64_t literals() const;
  uint32_t decisions() const;
  uint32_t deductions() const;
  uint64_t propagations() const;
  uint32_t conflicts() const;
  uint32_t restarts() const;
  uint32_t simplifications() const;
  uint32_t learntUnits() const;
  uint32_t learntBinaries() const;
  uint32_t learntTernaries() const;
  uint32_t synchronizations() const;
  uint32_t inprocessings() const;
  double avgLBD() const;
  double avgLearntLength() const;
  double avgBacktrackLevel() const;
  double avgJumpDistance() const;
  double avgUnassignments() const;

  // --- configuration trials (trials.cpp)
  void getDataRegressionAnalysis();
  uint32_t solveSATzilla();

  // --- debugging (debug.cpp)
  void printFormula(bool withValues);

  // --- MaxSAT (maxvelkor.cpp)
  bool addSoftClause(std::vector<uint32_t>& clause);
  uint32_t maxSolve(const std::vector<uint32_t>& externalAssumptions, uint32_t& optimum, uint32_t mode);
  uint32_t maxSolve(uint32_t& optimum, uint32_t mode);
  uint32_t countSatisfiedSoftClauses(const std::vector<uint32_t>& model, Trigger& part, bool readOnly);
  void setMaxBounds(uint32_t low, uint32_t high);
  void setLowerBound(uint32_t low) { m_lowerBound = low; }
  void setUpperBound(uint32_t high) { m_upperBound = high; }
  void setVarGroupMode(uint32_t mode) { m_varGroupMode = mode; }
  void setIncompleteMode(bool on) { m_incompleteMode = on; }
  void setPolarityBySoftClauses(bool positive);

  // --- sorting networks (sorting_network.cpp)
  void createMaximizer(Trigger& part);
  void createNextPartialMaximizer();
  void createMaximizerForPart(uint32_t index);
  void mergePartTrigger(Trigger& trigger1, Trigger& trigger2);
  void bitonicSort(Trigger& part, uint32_t lo, uint32_t n, bool dir);
  void bitonicMerge(Trigger& part, uint32_t lo, uint32_t n, bool dir);
  void bitonicCompare(Trigger& part, uint32_t i, uint32_t j, bool dir);
  void oddEvenSort(Trigger& part, uint32_t lo, uint32_t n);
  void oddEvenMerge(Trigger& part, uint32_t lo, uint32_t n, uint32_t r);
  void oddEvenCompare(Trigger& part, uint32_t i, uint32_t j);
  void setVerticalBypasses(const Trigger& part);
  void setHorizontalBypasses(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, const Trigger& merged);
  void findSorterCSC(Trigger& part);
  void setSorterCSC(Trigger& part);
  void setNetworktype(uint32_t val);
  void setGridMode(uint32_t val);
  void setHorizontalWidth(uint32_t val);
  void setCSCMode(uint32_t val) { m_cscMode = val; }
  void setSkipConstantComparators(bool on) { m_skipConstantComparators = on; }
  static uint32_t greatestPowerOfTwoBelow(uint32_t n);
  static uint32_t nextPowerOfTwo(uint32_t n);

  // --- soft-clause contexts (softclause_context.cpp)
  void softclause_push();
  void softclause_pop();
  void invalidateSoftClauses();

  // --- partial MaxSAT (maxsat_partial.cpp)
  uint32_t maxSolvePartial(const std::vector<uint32_t>& externalAssumptions, uint32_t& optimum, uint32_t mode);
  uint32_t maxSolvePartial(uint32_t& optimum, uint32_t mode);
  uint32_t calcFirstDepth(uint32_t& result, uint32_t& optimum, uint32_t& best, std::vector<uint32_t>& assumptions,
                          uint32_t mode);
  void setSoftTrigger(std::vector<uint32_t>& assumptions);
  uint32_t countSatisfiedOtherParts();
  void checkAllConflictingSoftclauses();
  uint32_t improveModel(std::vector<uint32_t>& model);
  void updateSplittedWidth();
  void setSplittedWidth(uint32_t width);
  void setMaxPartWidth(uint32_t width) { m_maxPartWidth = width; }
  void setSinglePart(bool on) { m_singlePart = on; }
  void setFixOtherParts(bool on) { m_fixOtherParts = on; }
  void setSortSoftClauses(uint32_t val);

  // Read access for inspection.
  Core& core(uint32_t index = 0) { return *m_core[index]; }
  Preprocessor& preprocessor(uint32_t index = 0) { return *m_preprocessor[index]; }
  Control& control() { return *m_control; }
  const std::vector<SoftClause>& softClauses() const { return m_softclauses; }
  const std::deque<Trigger>& currentTriggerParts() const { return m_currentTriggerParts; }
  uint32_t comparators() const { return m_comparator; }
  uint32_t skippedComparators() const { return m_skipped; }
  uint32_t triggerVariable() const { return m_triggervar; }

 private:
  // Adds a clause of the MaxSAT encoding (with the level literal in incremental
  // mode); returns the core's answer.
  bool addEncodingClause(std::vector<uint32_t> clause);
  bool addEncodingClause(std::initializer_list<uint32_t> lits) { return addEncodingClause(std::vector<uint32_t>(lits)); }
  // The bound literal as an assumption or as a unit clause; false when a unit was rejected.
  bool bound(uint32_t lit, bool asAssumption, std::vector<uint32_t>& assumptions);
  void finishMaxSolve(bool invalidate);
  // A part over the soft clauses [first, last) whose t_minTrue and t_optimum are bound.
  Trigger makePart(size_t first, size_t last, uint32_t bound) const;
  void printNetworkStatistics() const;
  void printPartsLine();
  bool probeSoftClauses(std::vector<SoftClause>& softclauses, uint32_t& bypasses, uint32_t& unsats,
                        uint32_t* minTrue, uint32_t* minSatisfied);
  void applyConfiguration(uint32_t index);

  uint32_t m_threads;
  Control* m_control;
  std::vector<Core*> m_core;
  std::vector<Preprocessor*> m_preprocessor;
  bool m_usePreprocessing = false;

  // MaxSAT state
  std::vector<SoftClause> m_softclauses;
  std::vector<Trigger> m_partialTriggerParts;
  std::deque<Trigger> m_currentTriggerParts;
  uint32_t m_triggervar = 0;
  uint32_t m_networktype = 0;
  uint32_t m_gridMode = 0;
  uint32_t m_horizontalWidth = 4;
  uint32_t m_cscMode = 0;
  bool m_skipConstantComparators = false;
  uint32_t m_comparator = 0;
  uint32_t m_skipped = 0;
  uint32_t m_horizontalBypasses = 0;
  uint32_t m_verticalBypasses = 0;
  uint32_t m_lowerBound = 0;
  uint32_t m_upperBound = 0;
  uint32_t m_varGroupMode = 0;
  bool m_incompleteMode = false;
  uint32_t m_splittedWidth = 32;
  uint32_t m_maxPartWidth = 0;
  bool m_singlePart = false;
  uint32_t m_sortSoftClauses = 0;
  bool m_fixOtherParts = false;

  uint32_t m_sID = 0;
  std::vector<uint32_t> m_results;
  uint32_t m_lastIndex = 0;
  bool m_maxInprocessing = false;
  uint32_t m_stacksize = 0;
  std::vector<uint32_t> m_globalPropertyTrigger;
  std::vector<uint32_t> m_softstack;
  std::vector<std::vector<uint32_t>> m_triggerlists;
};

}  // namespace velkor

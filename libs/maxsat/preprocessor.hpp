// Clause-level preprocessor of one core.  It owns no clauses: it works on the
// core's arena, clause list, watch lists and trail through references, and adds
// occurrence lists, don't-touch marks and the data that completes models.
//
// While a run is in progress (from preparePreprocessing to updateWatches) the
// watch lists hold binary clauses only, every longer clause is listed in the
// occurrence list of each of its literals with its literals sorted and its
// signature filled, and a deleted clause has LBD 0.
//
// Preprocessing keeps satisfiability, not equivalence: pure literals are
// fixed and eliminated variables carry a placeholder value until model
// completion.  Clauses added afterwards must therefore not mention such
// variables; callers mark every variable that later clauses or assumptions
// will use with setDontTouch first (the MaxSAT layer does so for soft-clause,
// trigger and network variables).  Replaced variables and variables that
// occurred nowhere are handled by the core when a later clause names them.
//
// The techniques are split by file: preprocessor.cpp (view, units, pure
// literals, basic edits), elimination.cpp (variable elimination, model
// completion, hand-back), equivalence.cpp (binary constants, replacement),
// subsumption.cpp, upla.cpp (look-ahead) and prepro_driver.cpp (rounds).
#pragma once

#include <cstdint>
#include <vector>

#include "core.hpp"

namespace velkor {

using preprotype = uint32_t;
constexpr preprotype PREPROCESS = 0;
constexpr preprotype INPROCESS = 1;
constexpr preprotype INCREMENTAL = 2;

class Preprocessor {
 public:
  explicit Preprocessor(Core* core);

  void setDontTouch(uint32_t var, bool mark);
  bool isDontTouch(uint32_t var) const;
  void resizeVariableArrays();
  void reset();

  // --- driver (prepro_driver.cpp)
  uint32_t preprocess(preprotype type);
  bool fastPreprocess(bool& changed, bool incremental);

  // --- view and basic simplifications (preprocessor.cpp)
  void preparePreprocessing(preprotype type);
  bool propagateUnits();
  bool findMonotoneAndDcVariables(bool& changed, bool incremental);
  bool strengthenClause(CRef ref, uint32_t lit, bool occurrenceHandled);
  bool addBinary(uint32_t a, uint32_t b, bool learned);
  void removeBinary(uint32_t lit, uint32_t other);
  void removeWatcherAt(uint32_t lit, uint32_t& position, uint32_t& length);
  void removeFromOccurenceList(uint32_t lit, CRef ref);
  void deleteClause(CRef ref);

  // --- equivalences (equivalence.cpp)
  bool findBinaryConsAndEquiv(bool& changed, bool incremental);
  bool replaceVariable(uint32_t toReplace, uint32_t replace);
  bool replaceBinaries(uint32_t toReplace, uint32_t replace);
  void replaceInClauses(uint32_t toReplace, uint32_t replace);

  // --- subsumption (subsumption.cpp)
  bool subsumption(uint32_t& changeWord, bool incremental);
  void checkBinSub(uint32_t checklit, uint32_t other);
  bool isSubsumed(CRef ref);

  // --- look-ahead (upla.cpp)
  bool upla(uint32_t& changeWord, bool incremental);
  void addUnit(uint32_t lit);
  void backtrackUPLA(uint32_t lit);

  // --- elimination and models (elimination.cpp)
  bool varElimination(uint32_t& changeWord, bool incremental);
  int32_t estimateCosts2(uint32_t var);
  int32_t estimateCosts(uint32_t var);
  uint32_t countMergeClauses(const Clause& c1, uint32_t pivot, uint32_t lit);
  uint32_t countResolventSize(const Clause& c1, const Clause& c2, uint32_t pivot);
  void mergeClauses(const Clause& c1, uint32_t lit, uint32_t other, std::vector<uint32_t>& out);
  void mergeClauses(const Clause& c1, const Clause& c2, uint32_t pivot, std::vector<uint32_t>& out);
  bool addClausePrepro(std::vector<uint32_t>& lits);
  bool isResolventSubsumed(const std::vector<uint32_t>& lits, uint64_t signature);
  bool isSubsumedByClause(const std::vector<uint32_t>& lits, uint64_t signature);
  void deleteVariable(uint32_t var);
  void preserveModel(uint32_t var);
  void restoreModel();
  bool restoreReplacedVariables();
  bool restoreEliminatedVariables();
  void clearRestoreData(uint32_t begin, uint32_t end);
  void updateWatches(bool print);

  // --- debugging (debug.cpp)
  int isAssigned(uint32_t lit) const;
  void printOccurList(uint32_t lit);
  void printDatabase(bool occurrences, bool watches);

  Core* p_core;
  Control* p_control;
  bool& p_emptyClause;
  uint32_t& p_variables;
  uint32_t& p_dsImplIndex;
  uint32_t& p_dsEndIndex;
  uint32_t& p_decisionLevel;
  std::vector<uint8_t>& p_assignment;
  std::vector<uint32_t>& p_level;
  std::vector<uint32_t>& p_decisionStack;
  std::vector<uint32_t>& p_model;
  std::vector<Reason>& p_forcing;
  std::vector<uint8_t>& p_deleted;
  std::vector<CRef>& p_clauseDatabase;
  std::vector<std::vector<Watcher>>& p_watches;
  RegionAllocator& p_ca;
  std::vector<std::vector<CRef>> p_occur;
  std::vector<uint32_t> p_replacedby;
  std::vector<uint8_t> p_donttouch;
  std::vector<uint32_t> p_occurCount;
  VarHeap<uint32_t> p_uplaHeap;
  std::vector<std::vector<uint32_t>> p_replaces;
  std::vector<uint32_t> p_elimStack;
  uint32_t p_incrementalVar = 1;
  uint32_t p_incrementalClause = 1;
  uint32_t p_maxLoops = 1000000;
  uint32_t p_unitIndex = 1;
  bool p_doSubsumption = true;
  bool p_doUpla = true;
  bool p_doVarElim = true;
  uint32_t p_elimMaxOccurrences = 10;
  int32_t p_elimMaxCost = 0;
  Statistics* p_stats;

 private:
  Clause& clause(CRef ref) { return *reinterpret_cast<Clause*>(p_ca.getAdress(ref)); }
  bool isTrue(uint32_t lit) const { return p_assignment[lit] != 0; }
  bool isFalse(uint32_t lit) const { return p_assignment[lit ^ 1] != 0; }
  bool isUnassigned(uint32_t lit) const { return !p_assignment[lit] && !p_assignment[lit ^ 1]; }
  uint32_t verbosity() const { return p_control->m_verbosity; }
  static uint64_t computeSignature(const uint32_t* lits, uint32_t size);
  void sortClause(Clause& c);
  void printCountBlock();
  static constexpr CRef kNoClause = ~CRef{0};
  // A listed clause (other than self) whose literals all occur in the sorted
  // literals given; only the first candidate that passes the size and
  // signature tests is compared.  kNoClause when there is none.
  CRef findSubsumer(const uint32_t* lits, uint32_t size, uint64_t signature, CRef self);
  CRef findSubsumerOf(CRef ref);
  // Clears the learned flag of both halves of the binary clause (a or b).
  void promoteBinary(uint32_t a, uint32_t b);
  // Binary lists are stripped to binary entries and sorted, as the view requires.
  void stripToBinaries(uint32_t var);
};

// DIMACS form of a literal.
inline long long dimacs(uint32_t lit) {
  return (lit & 1u) ? -static_cast<long long>(lit >> 1) : static_cast<long long>(lit >> 1);
}

}  // namespace velkor

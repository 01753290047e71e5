// The preprocessing driver: rounds of look-ahead, elimination and subsumption,
// each followed by the fast pass (pure literals, binary constants and
// equivalences), until nothing changes.
#include <cassert>
#include <iostream>

#include "preprocessor.hpp"

namespace velkor {

bool Preprocessor::fastPreprocess(bool& changed, bool incremental) {
  assert(p_dsImplIndex == p_dsEndIndex);
  if (!findMonotoneAndDcVariables(changed, incremental)) return false;
  return findBinaryConsAndEquiv(changed, incremental);
}

uint32_t Preprocessor::preprocess(preprotype type) {
  assert(p_decisionLevel == 0);
  assert(type <= INCREMENTAL);
  if (p_emptyClause) return 20;
  Statistics& s = *p_stats;
  if (type == INPROCESS) {
    ++s.m_inprocessings;
    if (verbosity() > 1) std::cout << "c Inprocessing No. " << s.m_inprocessings << std::endl;
  }
  const double t0 = userCpuTime();
  p_control->startTimer(t0);
  const uint32_t before[10] = {s.m_binaryConstants, s.m_binaryEquivalences, s.m_uplaConstants,
                               s.m_uplaEquivalences, s.m_varEliminations, s.m_monotoneVariables,
                               s.m_dcVariables, s.m_subsumedClauses, s.m_selfsubsumedLiterals,
                               s.m_unitPropagations};
  preparePreprocessing(type);
  if (p_control->m_incrementalMode != 0) p_unitIndex = 1;
  p_dsImplIndex = p_unitIndex;
  const bool incremental = type == INCREMENTAL;

  uint32_t result = 0;
  uint32_t rounds = 0;
  bool roundsEntered = false;
  bool stoppedAtLimit = false;
  bool changed = false;
  if (!propagateUnits() || !fastPreprocess(changed, incremental)) {
    result = 20;
  } else {
    uint32_t w = 30;  // bit 1 subsumption, bit 2 look-ahead, bit 3 elimination, bit 4 first round
    roundsEntered = true;
    // Runs one technique and its fast pass; false leaves the rounds (result or limit set).
    auto step = [&](bool enabled, uint32_t bit, bool (Preprocessor::*technique)(uint32_t&, bool)) -> int {
      if (!enabled) return 1;
      if (w == 0) return 0;
      if (!(this->*technique)(w, incremental)) {
        result = 20;
        return -1;
      }
      bool b = (w & bit) != 0;
      if (!fastPreprocess(b, incremental)) {
        result = 20;
        return -1;
      }
      changed = changed || b;
      if (p_control->cpuLimitReached()) {
        stoppedAtLimit = true;
        return -1;
      }
      return 1;
    };
    for (;;) {
      w &= ~4u;
      ++rounds;
      changed = false;
      const bool uplaNow = p_doUpla && (type != INPROCESS || s.m_inprocessings % 16 == 8);
      int go = step(uplaNow, 4u, &Preprocessor::upla);
      if (go <= 0) break;
      w &= ~8u;
      go = step(p_doVarElim, 8u, &Preprocessor::varElimination);
      if (go <= 0) break;
      w &= ~2u;
      const bool subsumeNow = p_doSubsumption && (type != INPROCESS || s.m_inprocessings % 8 == 4);
      go = step(subsumeNow, 2u, &Preprocessor::subsumption);
      if (go <= 0) break;
      w &= ~16u;
      if (!changed || rounds > p_maxLoops || p_control->m_done) break;
    }
  }
  if (result == 20) {
    // The clause set is left in the preprocessor's view (long clauses unwatched),
    // so the core must never search it again: it is unsatisfiable for good.
    p_control->m_done = true;
    p_emptyClause = true;
    p_core->m_result = 20;
  }
  if (!stoppedAtLimit) {
    if (type == INCREMENTAL && roundsEntered) {
      p_incrementalVar = p_variables + 1;
      p_incrementalClause = static_cast<uint32_t>(p_clauseDatabase.size()) + 1;
    }
    if (verbosity() > 1) {
      static const char* const kTitles[] = {"c After Preprocessing ", "c After Inprocessing ",
                                            "c After Incremental Preprocessing "};
      static const char* const kLabels[] = {"c binary constants       : ", "c binary equivalances    : ",
                                            "c upla constants         : ", "c upla equivalances      : ",
                                            "c variable eliminations  : ", "c monotone variables     : ",
                                            "c dc variables           : ", "c subsumed clauses       : ",
                                            "c selfsubsumed literals  : ", "c unit propagations      : "};
      const uint32_t after[10] = {s.m_binaryConstants, s.m_binaryEquivalences, s.m_uplaConstants,
                                  s.m_uplaEquivalences, s.m_varEliminations, s.m_monotoneVariables,
                                  s.m_dcVariables, s.m_subsumedClauses, s.m_selfsubsumedLiterals,
                                  s.m_unitPropagations};
      std::cout << "c -----------------------------" << std::endl;
      std::cout << kTitles[type] << std::endl;
      std::cout << (type == INPROCESS ? "c inpro loops            : " : "c prepro loops           : ") << rounds
                << std::endl;
      for (int i = 0; i < 10; ++i)
        std::cout << kLabels[i] << (after[i] - before[i]) << " (" << after[i] << ")" << std::endl;
      std::cout << "c pre/inpro time         : " << (userCpuTime() - t0) << "s" << std::endl;
    }
  }
  // Stopping at the CPU limit still hands the clause set back: without watch
  // entries the longer clauses would be invisible to the search.
  if (result == 0) {
    updateWatches(!stoppedAtLimit);
    p_core->collectGarbage();
    p_unitIndex = p_dsEndIndex;
  }
  return result;
}

}  // namespace velkor

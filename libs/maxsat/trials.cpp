// Configuration trials: short probes of ten built-in search configurations,
// each started from the same snapshot of core 0.
#include <cassert>
#include <iostream>

#include "velkor.hpp"

namespace velkor {

namespace {
// One search setting that applyConfiguration copies onto core 0; polarity must stay below 4 and
// restart below 2, as the asserts there check.
struct Configuration {
  uint32_t polarity;
  restartstrategy restart;
  uint32_t lubyShift;
  double decay;
  bool configFlag;
};

// Addressed only by index 0..9; both trial loops run exactly ten times, so the table size and
// those loop bounds have to change together.
constexpr Configuration kConfigurations[10] = {
    {0, 0, 8, 1.05, true},  {1, 0, 5, 1.1, true},   {0, 1, 8, 1.05, true},  {1, 1, 5, 1.1, true},
    {2, 0, 6, 1.2, false},  {1, 0, 8, 1.05, false}, {2, 1, 6, 1.5, true},   {3, 1, 10, 1.3, false},
    {0, 1, 12, 1.15, false}, {1, 0, 9, 1.03, true}};

// Both probe lengths go in as the second argument of Core::solve; the chosen configuration's final
// run passes 0 there instead.
constexpr unsigned long kShortProbe = 10;
constexpr unsigned long kLongProbe = 12000;

// Statistics of core 0 after a probe, as the estimate reads them.
struct Features {
  // readFeatures value-initialises this struct, so lbd, len, jmp and una stay 0.0 when the probe
  // had no conflicts.
  double vars, dec, ded, prop, conf, rst, lu, lb, lt, lbd, len, jmp, una, lvl, cls, lits, prog, syn;
};
}  // namespace

// index must be below 10. Only core 0 changes: the decision strategy of group 0, the restart
// strategy, the Luby shift, the decay and the flag.
void Velkor::applyConfiguration(uint32_t index) {
  Core& c = *m_core[0];
  const Configuration& config = kConfigurations[index];
  // setDecisionStrategy uses the same guard: the group structures are created before
  // m_decisionStrategy[0] is written.
  if (c.m_noOfVarGroups == 0) c.updateVarorder(0);
  assert(config.polarity < 4);
  c.m_decisionStrategy[0] = config.polarity;
  assert(config.restart < 2);
  c.m_restartStrategy = config.restart;
  c.m_lubyShift = config.lubyShift;
  c.m_decay = config.decay;
  c.m_configFlag = config.configFlag;
}

namespace {
Features readFeatures(const Velkor& facade, const Core& c) {
  const Statistics& s = c.m_stats;
  Features f{};
  f.vars = c.m_variables;
  f.dec = s.m_decisions;
  f.ded = s.m_deductions;
  f.prop = static_cast<double>(s.m_propagations);
  f.conf = s.m_conflicts;
  f.rst = s.m_restarts;
  f.lu = s.m_learntUnits;
  f.lb = s.m_learntBinaries;
  f.lt = s.m_learntTernaries;
  if (s.m_conflicts != 0) {
    f.lbd = static_cast<double>(s.m_lbdSum) / f.conf;
    f.len = static_cast<double>(s.m_learntLiteralsTotal) / f.conf;
    f.jmp = static_cast<double>(s.m_jumpSum) / f.conf;
    f.una = static_cast<double>(s.m_unassignSum) / f.conf;
  }
  // The +1 keeps this defined when there were no conflicts and no restarts. A sum of 30 with 4
  // conflicts and 1 restart gives 30/6 = 5.
  f.lvl = static_cast<double>(s.m_backtrackLevelSum) / (f.conf + f.rst + 1.0);
  f.cls = facade.clauses();
  f.lits = static_cast<double>(facade.literals());
  f.prog = s.m_progress;
  f.syn = s.m_synchronizations;
  return f;
}
}  // namespace

// Each configuration starts from the snapshot taken here. A short probe that stays undecided
// (result 0) supplies the features. The snapshot is then restored and the same configuration runs
// the long probe, and the features are printed only if that run decides. The last printed field is
// read after the long run; every other field is read after the short one.
void Velkor::getDataRegressionAnalysis() {
  assert(m_threads == 1);
  Core& c = *m_core[0];
  c.saveStatus();
  for (uint32_t i = 0; i < 10; ++i) {
    std::cout << "c checking configuration " << i << "..." << std::endl;
    applyConfiguration(i);
    m_control->m_done = false;
    if (c.solve(std::vector<uint32_t>(), kShortProbe) == 0) {
      const Features f = readFeatures(*this, c);
      c.loadStatus();
      applyConfiguration(i);
      m_control->m_done = false;
      if (c.solve(std::vector<uint32_t>(), kLongProbe) != 0) {
        std::cout << "c stats, config " << i << ": " << f.vars << " " << f.dec << " " << f.ded << " " << f.conf << " "
                  << f.rst << " " << f.lbd << " " << f.len << " " << f.lvl << " " << f.lu << " " << f.lb << " "
                  << f.lt << " " << f.jmp << " " << f.una << " " << f.cls << " " << f.prop << " " << (f.vars / f.cls)
                  << " " << (f.cls / f.vars) << " " << (f.dec / f.conf) << " " << (f.prop / f.dec) << " "
                  << (f.prop / f.conf) << " " << f.lits << " " << f.prog << " " << c.m_stats.m_synchronizations
                  << std::endl;
      }
    }
    // Restored on every path, so the next configuration again begins at the snapshot.
    c.loadStatus();
  }
}

// Probes every configuration for kShortProbe from one snapshot and scores it with a fixed linear
// estimate of the synchronizations it needs. The lowest score is then run from the snapshot with
// second argument 0, and its result is also stored in m_results[0].
uint32_t Velkor::solveSATzilla() {
  assert(m_threads == 1);
  Core& c = *m_core[0];
  c.saveStatus();
  double bestEstimate = 0.0;
  uint32_t best = 0;
  for (uint32_t i = 0; i < 10; ++i) {
    applyConfiguration(i);
    m_control->m_done = false;
    const uint32_t r = c.solve(std::vector<uint32_t>(), kShortProbe);
    // A probe that already decides returns at once, without restoring the snapshot, so core 0
    // keeps that probe's state.
    if (r != 0) return r;
    const Features f = readFeatures(*this, c);
    const double q = 1331 + 0.005751 * f.vars + 0.1513 * f.dec - 0.1443 * f.ded + 0.006215 * f.conf -
                     2.212 * f.rst + 68.37 * f.lbd - 5.974 * f.len + 0.6625 * f.lvl - 3.101 * f.lu + 0.2448 * f.lb +
                     0.4939 * f.lt + 201.7 * f.jmp + 0.3228 * f.una - 0.0006741 * f.cls - 0.0002868 * f.prop +
                     7254 * (f.vars / f.cls) + 87.86 * (f.cls / f.vars) - 238.9 * (f.dec / f.conf) +
                     3.342 * (f.prop / f.dec) - 0.1866 * (f.prop / f.conf);
    // The estimate never goes below the synchronizations the probe already performed: q = 40 with
    // 55 seen gives 55.
    const double estimate = f.syn > q ? f.syn : q;
    if (m_control->m_verbosity > 0)
      std::cout << "c estimated #synchronizations required by configuration " << i << ": " << estimate << std::endl;
    // Index 0 seeds the best. The strict comparison keeps the earlier configuration on ties.
    if (i == 0 || estimate < bestEstimate) {
      bestEstimate = estimate;
      best = i;
    }
    // Restored after every probe, the last one included, so the final solve also begins at the
    // snapshot.
    c.loadStatus();
  }
  if (m_control->m_verbosity > 0) std::cout << "c most promising configuration: " << best << std::endl;
  applyConfiguration(best);
  m_control->m_done = false;
  const uint32_t result = c.solve(std::vector<uint32_t>(), 0);
  if (m_control->m_verbosity > 0)
    std::cout << "c estimated / real #synchronizations: " << (c.m_stats.m_synchronizations / bestEstimate)
              << std::endl;
  m_results[0] = result;
  return result;
}

}  // namespace velkor

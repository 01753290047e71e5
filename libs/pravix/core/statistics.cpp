/*
 * Prints the run's statistics as a text report. Statistics::print lays a snapshot of a record out
 * as titled groups of labelled lines, each holding either a count or a time.
 * Manager::printStatistics puts the manager's current node, dead and variable totals in front of
 * that report, then appends the reports of the FRAIG and rewriting engines.
 */
#include "pravix/statistics.hpp"

#include "core/manager.hpp"

#include <ostream>
#include <string>

namespace pravix {

namespace {
// One report row: isTime picks which of count or time is printed, and the other is left zero.
struct Line {
    const char* label;
    bool isTime;
    std::uint64_t count;
    double time;
};
} // namespace

// Takes the record as a parameter so any Statistics value can be printed, not only the global
// instance.
std::ostream& Statistics::print(std::ostream& os, const Statistics& record) {
    // All values are read before the first line is written.
    const Statistics s = record;
    // c and t build count and time rows, so each group's list reads as label and value pairs.
    auto c = [](const char* l, std::uint64_t v) { return Line{l, false, v, 0}; };
    auto t = [](const char* l, double v) { return Line{l, true, 0, v}; };
    struct Group {
        const char* title;
        std::vector<Line> lines;
    };
    // The order of groups and of rows within each group is the order of the printed report.
    const std::vector<Group> groups = {
        {"node creation",
         {c("  max nodes: ", s.maxNodes), c("  max dead: ", s.maxDead), c("  created: ", s.created),
          c("  deleted: ", s.deleted), c("  referenced: ", s.referenced), c("  dereferenced: ", s.dereferenced),
          c("  reclaimed: ", s.reclaimed), c("  garbage collections: ", s.garbageCollections),
          t("  gc time: ", s.gcTime)}},
        {"caches",
         {c("  unique table hits: ", s.uniqueTableHits), c("  computed table hits (and): ", s.computedTableHitsAnd),
          c("  computed table hits (cofactor): ", s.computedTableHitsCofactor),
          c("  computed table misses (and): ", s.computedTableMissesAnd),
          c("  computed table misses (cofactor): ", s.computedTableMissesCofactor),
          c("  computed table insertions: ", s.computedTableInsertions),
          c("  computed table collisions: ", s.computedTableCollisions)}},
        {"and operations",
         {c("  and calls: ", s.andCalls), c("  constant operand: ", s.constantOperand),
          c("  trivial operands 1: ", s.trivialOperands1), c("  trivial operands 15: ", s.trivialOperands15),
          c("  trivial operands 2a: ", s.trivialOperands2a), c("  trivial operands 2b: ", s.trivialOperands2b),
          c("  result by strashing: ", s.resultByStrashing), c("  result known: ", s.resultKnown),
          c("  result by SAT: ", s.resultBySat), c("  result by SAT (zero):  ", s.resultBySatZero),
          c("  new node: ", s.newNode)}},
        {"sat",
         {c("  checks: ", s.satChecks), c("  equivalence: ", s.satEquivalence), c("  resets: ", s.satResets),
          c("  max vars: ", s.satMaxVars), t("  time: ", s.satTime), t("  max time: ", s.satMaxTime),
          t("  creation time: ", s.satCreationTime)}},
        {"simulation",
         {c("  zero: ", s.simZero), c("  random added: ", s.simRandomAdded), c("  counterex: ", s.counterExamples),
          c("  counterex merges: ", s.counterExampleMerges), c("  updates: ", s.simUpdates),
          t("  update time: ", s.simUpdateTime), t("  zero update time: ", s.simZeroUpdateTime),
          t("  temp sim update time: ", s.tempSimUpdateTime)}},
        {"node replacements",
         {c("  positive: ", s.replacementsPositive), c("  inverted: ", s.replacementsInverted),
          t("  time: ", s.replacementTime)}},
        {"bdd sweeping",
         {c("  bdd calls: ", s.bddCalls), c("  success: ", s.bddSuccess), c("  skipped: ", s.bddSkipped),
          c("  limit: ", s.bddLimit), t("  bdd time: ", s.bddTime), t("  aig time: ", s.aigTime)}},
        {"redundancy checks",
         {c("  combined: ", s.redundancyCombined), c("  single: ", s.redundancySingle),
          c("  detected: ", s.redundancyDetected), t("  time: ", s.redundancyTime)}},
        {"highlevel operations",
         {c("  cofactor: ", s.cofactor), c("  compose: ", s.compose), c("  quantification: ", s.quantification)}},
    };
    os << "pravix package statistics" << std::endl << std::string(24, '=') << std::endl << std::endl;
    for (const Group& g : groups) {
        const std::string title = g.title;
        // The underline is as long as the title, so "caches" gets six dashes.
        os << title << std::endl << std::string(title.size(), '-') << std::endl;
        for (const Line& l : g.lines) {
            os << l.label;
            // Times go out as doubles in the stream's current floating format, and counts as
            // unsigned integers.
            if (l.isTime)
                os << l.time;
            else
                os << l.count;
            os << std::endl;
        }
        // A blank line separates each group from the next.
        os << std::endl;
    }
    return os;
}

// The first three rows are the manager's live totals; the rows that follow come from the global
// Statistics record, which every manager in the process updates.
void Manager::printStatistics(std::ostream& os) {
    os << std::string(45, '#') << std::endl;
    os << "nodes            " << _nodeCount << std::endl;
    os << "dead             " << _dead << std::endl;
    os << "variables        " << _variables.size() << std::endl;
    // The shared singleton is passed, so the figures cover every manager and not only this one.
    Statistics::print(os, Statistics::instance());
    os << std::endl;
    os << "fraig_manager:" << std::endl;
    os << "\nfraig_manager:\n";
    _fraigManager.printStatistics(os);
    os << "\nrewriting_manager:\n";
    _rewritingManager.printStatistics(os);
}

} // namespace pravix

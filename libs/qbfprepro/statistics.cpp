// Printers of the instance's counters and of single variables and clauses.
#include "instance.hpp"

#include <ostream>
#include <string>

namespace qbf {

namespace {

// A line of 74 colons that opens each statistics block.
const std::string rule(74, ':');

} // namespace

void Instance::printSummary(std::ostream& out) const
{
    // The unit count is the size of the pending _unit list. Binary clauses are counted by
    // countBinaryClauses, with each clause counted once although it is stored twice.
    out << "c #var=" << _nActiveVariables << " #unit=" << _unit.size() << " #binary=" << countBinaryClauses()
        << " #nary=" << _nClauses << std::endl;
}

void Instance::printSuccessStatistics(std::ostream& out) const
{
    // Name and value pairs, printed in this order. A counter missing from the table is never
    // printed, so a new counter needs its own entry here.
    const std::pair<const char*, std::uint64_t> counters[] = {
        {"success_unit_propagation", success_unit_propagation},
        {"success_equivalence_reduction", success_equivalence_reduction},
        {"success_equivalence_reduction_simple", success_equivalence_reduction_simple},
        {"success_binary_contradictions", success_binary_contradictions},
        {"success_similar_clauses", success_similar_clauses},
        {"success_for_all_reduction", success_for_all_reduction},
        {"success_upla", success_upla},
        {"success_binary_subsumption", success_binary_subsumption},
        {"success_monotone", success_monotone},
        {"success_transitive_contradictions", success_transitive_contradictions},
        {"success_find_constants_by_sat", success_find_constants_by_sat},
        {"success_self_subsumption", success_self_subsumption},
        {"success_resolution", success_resolution},
        {"success_merge_gates", success_merge_gates},
        {"success_shift_gates", success_shift_gates},
        {"success_compress_levels", success_compress_levels},
        {"success_eminimate_all", success_eminimate_all},
        {"success_remove_duplicates", success_remove_duplicates},
        {"success_subsumption", success_subsumption},
        {"success_implication_chains", success_implication_chains},
    };
    out << rule << "\n";
    // One "name value" line per counter, followed by a blank line.
    for (const auto& counter : counters) out << counter.first << ' ' << counter.second << "\n";
    out << std::endl;
}

void Instance::printTimeStatistics(std::ostream& out) const
{
    // The same layout as the success table, but with the double values of the time counters in the
    // same order.
    const std::pair<const char*, double> counters[] = {
        {"time_unit_propagation", time_unit_propagation},
        {"time_equivalence_reduction", time_equivalence_reduction},
        {"time_equivalence_reduction_simple", time_equivalence_reduction_simple},
        {"time_binary_contradictions", time_binary_contradictions},
        {"time_similar_clauses", time_similar_clauses},
        {"time_for_all_reduction", time_for_all_reduction},
        {"time_upla", time_upla},
        {"time_binary_subsumption", time_binary_subsumption},
        {"time_monotone", time_monotone},
        {"time_transitive_contradictions", time_transitive_contradictions},
        {"time_find_constants_by_sat", time_find_constants_by_sat},
        {"time_self_subsumption", time_self_subsumption},
        {"time_resolution", time_resolution},
        {"time_merge_gates", time_merge_gates},
        {"time_shift_gates", time_shift_gates},
        {"time_compress_levels", time_compress_levels},
        {"time_eliminate_all", time_eliminate_all},
        {"time_remove_duplicates", time_remove_duplicates},
        {"time_subsumption", time_subsumption},
        {"time_implication_chains", time_implication_chains},
    };
    out << rule << "\n";
    for (const auto& counter : counters) out << counter.first << ' ' << counter.second << "\n";
    out << std::endl;
}

void Instance::dumpVariable(std::ostream& out, int v) const
{
    const LiteralInfo& p = info(lit(v));
    const LiteralInfo& n = info(negate(lit(v)));
    // The variable's number is printed twice. act, used and value come from the positive literal's
    // record only.
    out << "variable " << v << " (" << v << ")\n"
        << "act   " << (p.active() ? 1 : 0) << "\n"
        << "used  " << (p._used ? 1 : 0) << "\n"
        << "value " << p._value << "\n";
    // The equivalent literal is printed in DIMACS form, or X when the variable has not been
    // replaced.
    if (p._equivalent != nullptr)
        out << "equiv " << dimacs(p._equivalent->_index) << "\n";
    else
        out << "equiv X\n";
    // Implication and n-ary clause counts of both polarities, in the same labels that load and
    // checkConsistency print on error.
    out << "impl+ " << p._nImplications << "\n"
        << "impl- " << n._nImplications << "\n"
        << "cls+  " << p._nNaryClauses << "\n"
        << "cls-  " << n._nNaryClauses << "\n";
}

void Instance::printClauseWithLevels(std::ostream& out, const Clause* clause) const
{
    out << "{";
    for (std::uint64_t i = 0; i < clause->_size; ++i) {
        const int l = clause->_lits[i];
        // Each literal is printed in DIMACS form, directly followed by its quantor and level with
        // no separator between them.
        out << ' ' << dimacs(l) << info(l)._quantor << info(l)._level;
    }
    out << " }";
}

} // namespace qbf

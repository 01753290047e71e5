// Unit, pure and irrelevant variables of the matrix.
//
// The syntactic pass reads the graph's structure: one traversal gives each
// variable's occurrence polarities, one walk over the top-level conjunction
// gives the unit literals. The semantic pass decides the same questions
// exactly, one variable at a time, from its two cofactors.
//
// Structure is not support: graph reduction may replace a node by an
// equivalent one whose cone still mentions variables that have left the
// formula (they cannot change its value). Such occurrences are ignored, so a
// removed variable always reads as irrelevant.
#include "base/assertion.hpp"
#include "core/henkinsolver.hpp"

#include <iostream>

std::map<unsigned, Henkinsolver::PureStatus> Henkinsolver::checkPureVariables(const pravix::EdgeRef& f) const
{
    std::map<unsigned, PureStatus> result;
    // Every variable from 1 to maxIndex() starts as IRRELEVANT, and the keys arrive in ascending
    // order, so the hint at end() makes each insertion constant time. A variable that never occurs
    // keeps this status, and so does a deleted one.
    for (unsigned var = 1; var <= maxIndex(); ++var) result.emplace_hint(result.end(), var, PureStatus::IRRELEVANT);

    for (const pravix::Literal& occurrence : f.variablePolarities()) {
        const auto solver_var = aigvar2solvervar.find(occurrence.variable);
        // Copies made for a refutation check lie above maxIndex(); an input no
        // longer mapped belonged to a finished check.
        if (solver_var == aigvar2solvervar.end() ||
            (solver_var->second <= maxIndex() && isDeleted(solver_var->second)))
            continue;
        // operator[] can add keys above maxIndex() for mapped copies, so the result is not limited
        // to the range filled above.
        PureStatus& status = result[solver_var->second];
        // Polarities merge in one direction only. For example, a positive occurrence and then a
        // negative one go from IRRELEVANT to POSITIVE to BOTH, and BOTH never changes back.
        if (!occurrence.negated)
            status = status == PureStatus::NEGATIVE || status == PureStatus::BOTH ? PureStatus::BOTH
                                                                                   : PureStatus::POSITIVE;
        else
            status = status == PureStatus::POSITIVE || status == PureStatus::BOTH ? PureStatus::BOTH
                                                                                   : PureStatus::NEGATIVE;
    }
    return result;
}

std::map<unsigned, unsigned> Henkinsolver::checkUnitVariables(const pravix::EdgeRef& f) const
{
    std::map<unsigned, unsigned> result;
    for (const pravix::Literal& unit : f.conjunctionLiterals()) {
        const auto found = aigvar2solvervar.find(unit.variable);
        if (found == aigvar2solvervar.end()) continue;
        // A negated conjunct is stored as 1 and a plain one as 0. If one variable has several
        // conjuncts, the last one read wins.
        result[found->second] = unit.negated ? 1u : 0u;
    }
    return result;
}

void Henkinsolver::fixPureVariable(unsigned var, bool positive, bool universal, bool skolem,
                                   std::vector<pravix::EdgeRef>& literals)
{
    if (skolem && !universal) pushSkolemUnitPure(var, positive);
    // An existential takes the value that helps the matrix and a universal the value that hurts
    // it. For example, a positive existential gets var, a positive universal gets !var, and a
    // negative universal gets var. Skolem records are made for existentials only.
    literals.push_back(var2aig[var].notIf(positive == universal));
    ++(universal ? num_all_pure : num_exist_pure);
}

// The result is true only when a pure variable was fixed or a universal unit ends the search.
// Irrelevant variables and existential units are removed without setting it.
bool Henkinsolver::quantifyAllVarPureSyntactic()
{
    const bool verbose = getOption(CoreOption::VERBOSE);
    const bool skolem = getOption(CoreOption::SKOLEM_ENABLED);
    if (verbose) std::cout << "Searching for variables that are syntactically pure ... " << std::flush;
    h_unitpure_timer.start();

    bool changed = false;
    std::vector<pravix::EdgeRef> literals;
    for (const auto& pure : checkPureVariables(h_aig)) {
        const unsigned var = pure.first;
        // The deleted check comes first because erased variables still have a slot in the map and
        // read as IRRELEVANT.
        if (isDeleted(var) || pure.second == PureStatus::BOTH) continue;
        const bool universal = isUniversal(var);
        if (pure.second == PureStatus::IRRELEVANT) {
            if (verbose) std::cout << var << "[i] ... ";
            if (skolem && !universal) pushSkolemUnitPure(var, true);
            // Variables are erased at once, but h_aig keeps their literals until the single
            // cofactor at the end. checkUnitVariables therefore still sees the old matrix.
            eraseVar(var);
            ++num_irrelevant;
            continue;
        }
        const bool positive = pure.second == PureStatus::POSITIVE;
        if (verbose) std::cout << var << (positive ? "[p+] ... " : "[p-] ... ");
        fixPureVariable(var, positive, universal, skolem, literals);
        eraseVar(var);
        changed = true;
    }
    if (verbose)
        std::cout << "finished." << std::endl << "Searching for variables that are syntactically unit... " << std::flush;

    for (const auto& unit : checkUnitVariables(h_aig)) {
        const unsigned var = unit.first;
        if (isDeleted(var)) continue;
        // If the matrix implies a literal of a universal, it is false under the other value of
        // that universal. The whole formula is then false.
        if (isUniversal(var)) {
            // The matrix implies a literal of a universal variable.
            h_aig = h_aig_obj->constantFalse();
            solution_status = UNSAT;
            h_unitpure_timer.stop();
            return true;
        }
        // Stored value 0 marks a positive conjunct, so the variable becomes true.
        const bool value = unit.second == 0;
        literals.push_back(var2aig[var].notIf(!value));
        if (skolem) pushSkolemUnitPure(var, value);
        ++num_unit;
        eraseVar(var);
        if (verbose) std::cout << var << (value ? "[u+] ... " : "[u-] ... ");
    }
    if (verbose) std::cout << "finished." << std::endl;
    // With no literal to apply, the cofactor is skipped and h_aig stays unchanged.
    if (literals.empty()) {
        h_unitpure_timer.stop();
        return changed;
    }

    if (verbose) std::cout << "Eliminating pure and unit vars ... " << std::flush;
    h_aig = h_aig.cofactor(literals);
    if (verbose) std::cout << "finished." << std::endl;
    h_unitpure_timer.stop();
    return changed;
}

bool Henkinsolver::quantifyAllVarPureSemantic()
{
    const bool verbose = getOption(CoreOption::VERBOSE);
    if (verbose) std::cout << "Searching for variables that are semantically unit or pure ... " << std::flush;
    h_unitpure_timer.start();
    bool changed = false;
    // Variables are checked in ascending order, and each success replaces h_aig. Later variables
    // are therefore tested on the reduced matrix.
    for (unsigned var = 1; var <= maxIndex(); ++var)
        if (!isDeleted(var) && checkVarPureSemantic(var)) changed = true;
    h_unitpure_timer.stop();
    if (verbose) std::cout << "... finished." << std::endl;
    return changed;
}

bool Henkinsolver::checkVarPureSemantic(unsigned var)
{
    const pravix::EdgeRef& input = var2aig[var];
    // The cofactor with input gives var = 1 (f1), and the one with !input gives var = 0 (f0).
    return eliminateVarPureSemantic(h_aig.cofactor(input), h_aig.cofactor(!input), var);
}

bool Henkinsolver::eliminateVarPureSemantic(pravix::EdgeRef f1, pravix::EdgeRef f0, unsigned var)
{
    const bool verbose = getOption(CoreOption::VERBOSE);
    const bool skolem = getOption(CoreOption::SKOLEM_ENABLED);
    const bool universal = isUniversal(var);
    const bool existential = isExistential(var);
    const auto tag = [&](const char* text) {
        if (verbose) std::cout << var << text;
    };
    const auto record = [&](bool value) {
        if (skolem && existential) pushSkolemUnitPure(var, value);
    };

    pravix::EdgeRef g;
    const bool f1_false = f1.isZeroSemantic();
    const bool f0_false = f0.isZeroSemantic();
    // The order of these cases matters. If both cofactors are false, the matrix is false whatever
    // var is, and that holds even for a variable that is neither universal nor existential.
    if (f1_false && f0_false) {
        ++num_unit;
        g = h_aig_obj->constantFalse();
        solution_status = UNSAT;
    } else if (universal && (f1_false || f0_false)) {
        tag("[uu] ");
        ++num_unit;
        g = h_aig_obj->constantFalse();
        solution_status = UNSAT;
    } else if (existential && f1_false) {
        tag("[eu-] ");
        ++num_unit;
        g = f0;
        record(false);
    } else if (existential && f0_false) {
        tag("[eu+] ");
        ++num_unit;
        g = f1;
        record(true);
    } else if (f0.equivalent(f1)) {
        ++num_irrelevant;
        g = f1;
        record(true);
    } else if ((universal || existential) && (f1 & !f0).isZeroSemantic()) {
        // f1 implies f0: the matrix is antitone in var.
        tag(universal ? "[up-] " : "[ep-] ");
        // In the antitone case, the universal keeps f1 (var = 1, the smaller cofactor) and the
        // existential keeps f0 (var = 0, the larger one).
        ++(universal ? num_all_pure : num_exist_pure);
        g = universal ? f1 : f0;
        record(false);
    } else if ((universal || existential) && ((!f1) & f0).isZeroSemantic()) {
        tag(universal ? "[up+] " : "[ep+] ");
        ++(universal ? num_all_pure : num_exist_pure);
        g = universal ? f0 : f1;
        record(true);
    } else {
        // Nothing applies, so var and h_aig are left as they were.
        return false;
    }
    // Both UNSAT cases also reach this point: var is erased and h_aig becomes constant false.
    eraseVar(var);
    h_aig = g;
    return true;
}

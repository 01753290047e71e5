// The elimination loop: existential quantification of the variables that
// depend on every remaining universal, and universal expansion of the
// universal variable the quantification order chooses, until the matrix is
// constant or (for the cycle-removing orders) the prefix has become linear.
#include "base/assertion.hpp"
#include "core/henkinsolver.hpp"
#include "core/skolem.hpp"
#include "core/var_select.hpp"

#include <iostream>

// A decided status is returned at once. The graph is built from the clauses only on the first
// call. The four dependency-elimination methods share solveDepElim, and VAR_NUM uses solveVarElim.
Henkinsolver::SatValue Henkinsolver::solve()
{
    if (solution_status != UNKNOWN) return solution_status;
    if (!h_aig_valid) {
        h_aig = buildAIGFromClauses();
        if (getOption(CoreOption::VERBOSE))
            std::cout << "DQBF problem with " << getNumExistentials() << " existential and " << getNumUnivVars()
                      << " universal variables, " << h_aig.nodeCount() << " AIG nodes and " << getNumDependencies()
                      << " dependencies remains to be solved." << std::endl;
        // An empty clause list is decided while building.
        if (solution_status != UNKNOWN) return solution_status;
    }
    switch (h_elim_method) {
    case DEP_EXACT:
    case DEP_LP:
    case DEP_COST:
    case VAR_COST:
        return solveDepElim();
    case VAR_NUM:
        return solveVarElim();
    }
    return solution_status;
}

namespace {

// Maps the quantification order to a variable selector over the given tables. Both cycle-removing
// orders wrap a dependency-size selector as their inner selector.
std::unique_ptr<NextVariableSelection> makeHeuristic(Henkinsolver::QuantOrder order,
                                                     const std::vector<bool>& deleted,
                                                     const std::vector<bool>& universal,
                                                     const DependencySets& dependencies)
{
    switch (order) {
    case Henkinsolver::NAIVE:
        return std::make_unique<NaiveVariableSelection>(deleted, universal);
    case Henkinsolver::SORT_BY_DEP_LIST:
        return std::make_unique<DependencySizeVariableSelection>(deleted, universal, dependencies);
    case Henkinsolver::RANDOM:
        return std::make_unique<RandomVariableSelection>(deleted, universal, 0);
    case Henkinsolver::CYCLE_ELIM_HEUR:
        return std::make_unique<CycleRemoverQBFVariableSelection>(
            deleted, universal, dependencies,
            std::make_unique<DependencySizeVariableSelection>(deleted, universal, dependencies));
    case Henkinsolver::CYCLE_ELIM_EXACT:
        return std::make_unique<CycleRemoverQBFVariableSelectionExact>(
            deleted, universal, dependencies,
            std::make_unique<DependencySizeVariableSelection>(deleted, universal, dependencies));
    }
    // Reached only for an order value outside the listed cases.
    CORVEL_ASSERT(false);
    return nullptr;
}

}  // namespace

// Does nothing unless UNIT_PURE is set. PURE_SYNTACTIC picks the syntactic check over the semantic
// one.
void Henkinsolver::unitPurePass()
{
    if (!getOption(CoreOption::UNIT_PURE)) return;
    if (getOption(CoreOption::PURE_SYNTACTIC))
        quantifyAllVarPureSyntactic();
    else
        quantifyAllVarPureSemantic();
}

// The timer starts on entry and is stopped on every return path.
Henkinsolver::SatValue Henkinsolver::solveVarElim()
{
    h_dqbf_elim_timer.start();
    unitPurePass();
    // A matrix already false after the first unit/pure pass is decided before any selector is
    // built.
    if (solution_status == UNKNOWN && h_aig.isZeroSemantic()) solution_status = UNSAT;
    if (solution_status != UNKNOWN) {
        h_dqbf_elim_timer.stop();
        return solution_status;
    }

    const std::unique_ptr<NextVariableSelection> heuristic =
        makeHeuristic(h_quant_order, h_deleted, h_universal, h_dependencies);
    heuristic->setVerbose(getOption(CoreOption::VERBOSE));
    if (getOption(CoreOption::VERBOSE))
        std::cout << "Heuristic for quantification order: " << heuristic->getName() << std::endl;

    // Set only when the selector runs out, as opposed to the loop ending on a decided status.
    bool exhausted = false;
    while (true) {
        // Each round quantifies the fully dependent existentials, applies unit/pure, tests for a
        // constant matrix, then expands one universal. The selector is asked again before
        // choosing, because the erasures in between change the tables it reads.
        if (!heuristic->moreVariablesToQuantify()) {
            exhausted = true;
            break;
        }
        solution_status = quantifyExist(h_aig);
        if (solution_status != UNKNOWN) break;
        unitPurePass();
        if (solution_status != UNKNOWN) break;
        if (h_aig.isOneSemantic()) {
            solution_status = SAT;
            break;
        }
        if (h_aig.isZeroSemantic()) {
            solution_status = UNSAT;
            break;
        }
        if (!heuristic->moreVariablesToQuantify()) {
            exhausted = true;
            break;
        }
        const unsigned var = heuristic->getNextVariableToQuantify();
        solution_status = quantifyHenkin(h_aig, var);
        // Counted even when quantifyHenkin returns early for a deleted variable.
        ++done_all_quant;
        if (solution_status != UNKNOWN) break;
    }

    // With a cycle-removing order, running out means the prefix is now linear, so the status is
    // QBF rather than decided. Otherwise no universal may be left.
    if (exhausted) {
        if (h_quant_order == CYCLE_ELIM_HEUR || h_quant_order == CYCLE_ELIM_EXACT) {
            solution_status = QBF;
        } else if (h_aig.isZeroSemantic()) {
            solution_status = UNSAT;
        } else {
            CORVEL_ASSERT(getNumUnivVars() == 0);
            solution_status = SAT;
            // The existentials left are not quantified; with no universal
            // left, one model of the matrix gives their Skolem values.
            if (getOption(CoreOption::SKOLEM_ENABLED)) recordSatisfyingAssignment(h_aig);
        }
    }
    h_dqbf_elim_timer.stop();
    return solution_status;
}

// Quantifies all existentials that depend on every remaining universal, in one in-place call on f.
// It then erases them from the prefix and sets SAT or UNSAT if f has become constant. It does
// nothing once the status is decided or when no such existential exists.
Henkinsolver::SatValue Henkinsolver::quantifyExist(pravix::EdgeRef& f)
{
    CORVEL_ASSERT(consistency_of_prefix_lists());
    if (solution_status != UNKNOWN) return solution_status;
    const std::vector<unsigned> vars = getFullyDependentExistentials();
    if (vars.empty()) return solution_status;

    // The Skolem record is built from f before bddQuantifyInplace changes it.
    if (getOption(CoreOption::SKOLEM_ENABLED))
        skolem_data.push_back(std::make_unique<SkolemQExist>(vars.begin(), vars.end(), f, aigvar2solvervar,
                                                              getOption(CoreOption::SKOLEM_INTERPOLATION),
                                                              getOption(CoreOption::SKOLEM_FACTORING), notices()));

    std::vector<pravix::EdgeRef> edges;
    edges.reserve(vars.size());
    for (const unsigned var : vars) edges.push_back(var2aig[var]);
    h_aig_obj->bddQuantifyInplace(f, edges, true, true, false, -1.0, nullptr);
    done_exist_quant += static_cast<std::uint32_t>(vars.size());

    const bool verbose = getOption(CoreOption::VERBOSE);
    if (verbose) std::cout << "Eliminated existential variables ";
    for (const unsigned var : vars) {
        if (verbose) std::cout << var << ' ';
        eraseVar(var);
    }
    if (verbose) std::cout << std::endl;

    if (f.isOneSemantic())
        solution_status = SAT;
    else if (f.isZeroSemantic())
        solution_status = UNSAT;
    CORVEL_ASSERT(consistency_of_prefix_lists());
    return solution_status;
}

// Universal expansion of u: f becomes f[u=0] ∧ f[u=1] with each existential depending on u
// replaced by a fresh copy. Example: u = 3 with dependents {5, 7} and maxIndex() = 10 gives copies
// 11 and 12. The tables grow to 12 entries.
Henkinsolver::SatValue Henkinsolver::quantifyHenkin(pravix::EdgeRef& f, unsigned varToQuant)
{
    CORVEL_ASSERT(1 <= varToQuant && varToQuant <= maxIndex());
    CORVEL_ASSERT(isUniversal(varToQuant));
    CORVEL_ASSERT(consistency_of_prefix_lists());
    // A QBF status does not stop the expansion; only SAT and UNSAT do.
    if (solution_status == SAT || solution_status == UNSAT) return solution_status;
    if (isDeleted(varToQuant)) return solution_status;

    const pravix::EdgeRef input = var2aig[varToQuant];
    pravix::EdgeRef f1 = f.cofactor(input);
    pravix::EdgeRef f0 = f.cofactor(!input);
    // The pure check on the two cofactors may delete u itself, in which case no expansion happens.
    if (getOption(CoreOption::UNIT_PURE)) {
        eliminateVarPureSemantic(f1, f0, varToQuant);
        if (isDeleted(varToQuant)) return solution_status;
    }

    std::set<unsigned> dependents;
    // The universal's set holds its dependent existentials. Erasing u from theirs first means the
    // copies inherit dependency sets without u.
    dependents.swap(h_dependencies[varToQuant]);
    for (const unsigned e : dependents) h_dependencies[e].erase(varToQuant);
    h_deleted[varToQuant] = true;
    CORVEL_ASSERT(h_dependencies[varToQuant].empty());

    // Read before the tables grow, so copies are numbered from the old maxIndex() + 1.
    const unsigned first_copy = maxIndex() + 1;
    // With no dependents nothing is copied, and f is simply the conjunction of the two cofactors.
    if (!dependents.empty()) updateDatastructure(maxIndex() + static_cast<unsigned>(dependents.size()));

    const bool skolem = getOption(CoreOption::SKOLEM_ENABLED);
    std::vector<pravix::EdgeRef> old_edges;
    std::vector<pravix::EdgeRef> new_edges;
    std::vector<unsigned> originals;
    std::vector<unsigned> copies;
    unsigned current_variable_index = first_copy;
    for (const unsigned exist_var_to_copy : dependents) {
        // The copy gets the original's dependency set, which no longer contains u.
        addVariableE(current_variable_index, h_dependencies[exist_var_to_copy]);
        old_edges.push_back(var2aig[exist_var_to_copy]);
        new_edges.push_back(var2aig[current_variable_index]);
        if (skolem) {
            CORVEL_ASSERT(exist_var_to_copy != current_variable_index);
            originals.push_back(exist_var_to_copy);
            copies.push_back(current_variable_index);
        }
        ++current_variable_index;
    }

    // The existentials keep their meaning where u is false; their copies
    // stand for them where u is true.
    f1 = f1.compose(old_edges, new_edges);
    f = f0 & f1;
    f0.release();
    f1.release();
    // The graph is compacted after the conjunction, before the constant tests.
    h_aig_obj->rewrite();
    h_aig_obj->makeFRAIG(30.0);

    if (f.isOneSemantic())
        solution_status = SAT;
    else if (f.isZeroSemantic())
        solution_status = UNSAT;
    if (getOption(CoreOption::VERBOSE)) std::cout << "Eliminated universal variable " << varToQuant << "." << std::endl;
    CORVEL_ASSERT(consistency_of_prefix_lists());
    // The record pairs each original with its copy, index by index, in the order the dependents
    // were visited.
    if (skolem)
        skolem_data.push_back(std::make_unique<SkolemQHenkin>(varToQuant, std::move(originals), std::move(copies)));
    return solution_status;
}

// Fast refutation: a QBF that is true whenever the DQBF is. The matrix is
// taken in k copies over copies of the variables, under the linear prefix
// (every existential sees at least its own universals), together with
// consistency constraints: two copies of an existential must agree unless
// the copies of some universal it depends on differ. A false QBF proves the
// DQBF false; any other answer leaves it undecided.
#include "backend/qbf_solver.hpp"
#include "base/assertion.hpp"
#include "base/literals.hpp"
#include "core/henkinsolver.hpp"

#include <iostream>

Henkinsolver::SatValue Henkinsolver::fastRefutation(unsigned k)
{
    return h_aig_valid ? fastRefutationAIG(k) : fastRefutationCNF(k);
}

namespace {

void reportRefutation(bool verbose, const char* what, unsigned k, bool refuted)
{
    if (!verbose) return;
    std::cout << what << " with k = " << k << (refuted ? " showed unsatisfiability." : " was inconclusive.")
              << std::endl;
}

}  // namespace

Henkinsolver::SatValue Henkinsolver::fastRefutationCNF(unsigned k)
{
    CORVEL_ASSERT(solution_status == UNKNOWN);
    CORVEL_ASSERT(h_aig_obj != nullptr);
    CORVEL_ASSERT(consistency_of_prefix_lists());
    CORVEL_ASSERT(!h_aig_valid);
    CORVEL_ASSERT(k >= 1);
    h_refutation_timer.start();
    const std::vector<unsigned> prefix = createQBFPrefix();

    // copies[v][c] is the variable of copy c of v; copy 0 is v itself.
    unsigned fresh = static_cast<unsigned>(h_universal.size());
    std::vector<std::vector<unsigned>> copies(h_universal.size());
    for (unsigned v = 1; v <= maxIndex(); ++v) {
        if (isDeleted(v)) continue;
        copies[v].push_back(v);
        for (unsigned c = 1; c < k; ++c) copies[v].push_back(fresh++);
    }
    const auto copyLit = [&copies](unsigned lit, unsigned c) {
        const unsigned var = copies[litToVar(lit)][c];
        CORVEL_ASSERT(var != 0);
        return varToLit(var, isNegated(lit));
    };

    std::vector<std::pair<unsigned, bool>> declarations;
    for (const unsigned v : prefix)
        for (unsigned c = 0; c < k; ++c) declarations.emplace_back(copies[v][c], isExistential(v));

    std::vector<Clause> clauses;
    clauses.reserve(static_cast<std::size_t>(k) * h_clauses.size());
    for (unsigned c = 0; c < k; ++c) {
        for (const Clause& clause : h_clauses) {
            Clause copy;
            copy.reserve(clause.size());
            for (const unsigned lit : clause) copy.push_back(copyLit(lit, c));
            clauses.push_back(std::move(copy));
        }
    }

    // aux[v][pair index]: for an existential v "its copies i and j agree", for
    // a universal "its copies i and j differ"; pairs i < j in lexicographic
    // order.
    std::vector<std::vector<unsigned>> aux(h_universal.size());
    for (unsigned v = 1; v <= maxIndex(); ++v) {
        if (isDeleted(v)) continue;
        const bool universal = isUniversal(v);
        for (unsigned i = 0; i < k; ++i) {
            for (unsigned j = i + 1; j < k; ++j) {
                const unsigned a = fresh++;
                aux[v].push_back(a);
                const unsigned x = copies[v][i], y = copies[v][j];
                const auto lit = [](unsigned var, bool negated) { return varToLit(var, negated); };
                // a <=> (x == y) for an existential, a <=> (x != y) for a universal.
                clauses.push_back({lit(x, false), lit(y, false), lit(a, universal)});
                clauses.push_back({lit(x, true), lit(y, true), lit(a, universal)});
                clauses.push_back({lit(x, true), lit(y, false), lit(a, !universal)});
                clauses.push_back({lit(x, false), lit(y, true), lit(a, !universal)});
            }
        }
    }
    for (unsigned v = 1; v <= maxIndex(); ++v) {
        if (!isExistential(v)) continue;
        for (std::size_t pair = 0; pair < aux[v].size(); ++pair) {
            Clause consistency{varToLit(aux[v][pair], false)};
            for (const unsigned u : h_dependencies[v]) consistency.push_back(varToLit(aux[u][pair], false));
            clauses.push_back(std::move(consistency));
        }
    }

    const int result = solveWithBackEnd(*qbf_solver_factory, fresh - 1, declarations, clauses);
    if (result == UNSAT) solution_status = UNSAT;
    reportRefutation(getOption(CoreOption::VERBOSE), "CNF-based fast refutation procedure", k, result == UNSAT);
    h_refutation_timer.stop();
    return solution_status;
}

Henkinsolver::SatValue Henkinsolver::fastRefutationAIG(unsigned k)
{
    CORVEL_ASSERT(solution_status == UNKNOWN);
    CORVEL_ASSERT(h_aig_obj != nullptr);
    CORVEL_ASSERT(consistency_of_prefix_lists());
    CORVEL_ASSERT(h_aig_valid);
    CORVEL_ASSERT(k >= 1);
    h_refutation_timer.start();

    // inputs[c][p] and numbers[c][p]: copy c of the p-th live variable.
    std::vector<unsigned> position(h_universal.size(), 0);
    std::vector<std::vector<pravix::EdgeRef>> inputs(k);
    std::vector<std::vector<unsigned>> numbers(k);
    for (unsigned v = 1; v <= maxIndex(); ++v) {
        if (isDeleted(v)) continue;
        position[v] = static_cast<unsigned>(inputs[0].size());
        inputs[0].push_back(var2aig[v]);
        numbers[0].push_back(v);
    }
    unsigned fresh = static_cast<unsigned>(h_universal.size());
    for (unsigned c = 1; c < k; ++c) {
        for (std::size_t p = 0; p < inputs[0].size(); ++p) {
            inputs[c].push_back(h_aig_obj->addVariable(""));
            numbers[c].push_back(fresh++);
        }
    }

    std::vector<pravix::EdgeRef> consistency;
    for (unsigned v = 1; v <= maxIndex(); ++v) {
        if (!isExistential(v)) continue;
        const unsigned p = position[v];
        for (unsigned i = 0; i < k; ++i) {
            for (unsigned j = i + 1; j < k; ++j) {
                std::vector<pravix::EdgeRef> reasons{inputs[i][p].equivalence(inputs[j][p])};
                for (const unsigned u : h_dependencies[v])
                    reasons.push_back(inputs[i][position[u]] ^ inputs[j][position[u]]);
                consistency.push_back(h_aig_obj->Or(reasons));
            }
        }
    }
    // The negation of the k-copy problem, decided under the prefix with
    // swapped quantifiers.
    std::vector<pravix::EdgeRef> negation;
    if (k > 1) negation.push_back(!h_aig_obj->And(consistency));
    negation.push_back(!h_aig);
    for (unsigned c = 1; c < k; ++c) negation.push_back(!h_aig.compose(inputs[0], inputs[c]));
    const pravix::EdgeRef f = h_aig_obj->Or(negation);
    consistency.clear();
    negation.clear();

    std::vector<unsigned> prefix;
    std::vector<std::pair<unsigned, bool>> declarations;
    std::vector<bool> universal(fresh, false);
    for (const unsigned v : createQBFPrefix()) {
        for (unsigned c = 0; c < k; ++c) {
            const unsigned copy = numbers[c][position[v]];
            prefix.push_back(copy);
            declarations.emplace_back(copy, isUniversal(v));
            universal[copy] = isExistential(v);
        }
    }

    int result;
    if (!getOption(CoreOption::FORCE_EXTERNAL_QBF)) {
        // The graph stage finds a prefix variable's input through var2aig and
        // a graph input's variable through aigvar2solvervar: the copies are
        // entered there while it runs, then removed again.
        const std::size_t tables = var2aig.size();
        for (unsigned c = 1; c < k; ++c) {
            for (std::size_t p = 0; p < inputs[c].size(); ++p) {
                var2aig.push_back(inputs[c][p]);
                aigvar2solvervar[static_cast<unsigned>(inputs[c][p].variableIndex())] = numbers[c][p];
            }
        }
        result = solveQBFinternal(prefix, universal, f, false, false);
        for (unsigned c = 1; c < k; ++c)
            for (const pravix::EdgeRef& input : inputs[c])
                aigvar2solvervar.erase(static_cast<unsigned>(input.variableIndex()));
        var2aig.resize(tables);
    } else {
        CORVEL_ASSERT_MSG(qbf_solver_factory != nullptr, "[ERROR] You must choose a QBF solver first!");
        std::map<unsigned, pravix::EdgeRef> cnf_inputs;
        for (unsigned c = 0; c < k; ++c)
            for (std::size_t p = 0; p < inputs[c].size(); ++p) cnf_inputs.emplace(numbers[c][p], inputs[c][p]);
        unsigned root = 0;
        unsigned next_free = fresh;
        std::vector<Clause> clauses = h_aig_obj->createCNF(f, cnf_inputs, root, next_free, false);
        if (!f.isConstant()) clauses.push_back({root});
        result = solveWithBackEnd(*qbf_solver_factory, next_free - 1, declarations, clauses);
    }
    if (result == SAT) solution_status = UNSAT;
    reportRefutation(getOption(CoreOption::VERBOSE), "Fast refutation procedure", k, result == SAT);
    h_refutation_timer.stop();
    return solution_status;
}

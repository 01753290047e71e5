// The QBF stage: once the dependency sets form a chain, they give a linear
// prefix, and the formula is decided by quantifying its blocks on the graph
// from the innermost outwards.
#include "backend/qbf_solver.hpp"
#include "base/assertion.hpp"
#include "core/henkinsolver.hpp"
#include "core/skolem.hpp"
#include "process/errors.hpp"

#include <algorithm>
#include <iostream>

std::vector<unsigned> Henkinsolver::createQBFPrefix() const
{
    CORVEL_ASSERT(consistency_of_prefix_lists());
    std::vector<unsigned> existentials;
    for (unsigned var = 1; var <= maxIndex(); ++var)
        if (isExistential(var)) existentials.push_back(var);
    std::sort(existentials.begin(), existentials.end(), [this](unsigned a, unsigned b) {
        return h_dependencies[a].size() < h_dependencies[b].size();
    });

    std::vector<unsigned> prefix;
    std::vector<bool> placed(maxIndex() + 1, false);
    for (const unsigned e : existentials) {
        for (const unsigned u : h_dependencies[e]) {
            if (placed[u]) continue;
            placed[u] = true;
            prefix.push_back(u);
        }
        prefix.push_back(e);
    }
    // Universals that nothing depends on form the innermost block.
    for (unsigned var = 1; var <= maxIndex(); ++var)
        if (isUniversal(var) && !placed[var]) prefix.push_back(var);
    return prefix;
}

void Henkinsolver::recordSatisfyingAssignment(const pravix::EdgeRef& f)
{
    const auto assign = f.satisfyingAssignment(false);
    CORVEL_ASSERT(assign.first == true);
    // The support is structural: after graph reduction it may mention
    // variables that have left the formula (universals among them), which f
    // does not depend on and which must keep the functions they already have.
    for (const int aig_var : f.support()) {
        const auto corvel_var_iter = aigvar2solvervar.find(static_cast<unsigned>(aig_var));
        if (corvel_var_iter == aigvar2solvervar.cend()) continue;
        const unsigned var = corvel_var_iter->second;
        if (var > maxIndex() || isDeleted(var) || isUniversal(var)) continue;
        pushSkolemUnitPure(corvel_var_iter->second,
                           assign.second.get(static_cast<std::size_t>(aig_var)) != pravix::VariableAssignment::False);
    }
}

Henkinsolver::SatValue Henkinsolver::solveQBFinternal(const std::vector<unsigned>& prefix,
                                                      const std::vector<bool>& universal, pravix::EdgeRef formula,
                                                      bool skolem, bool eraseVars)
{
    h_qbf_timer.start();
    CORVEL_ASSERT(prefix.size() > 0);
    const bool records = skolem && getOption(CoreOption::SKOLEM_ENABLED);

    std::set<unsigned> handled;
    std::vector<pravix::EdgeRef> literals;
    std::vector<unsigned> block_vars;
    std::vector<pravix::EdgeRef> block_edges;

    // Blocks from the innermost to the second one; [begin, end) is the block.
    std::size_t end = prefix.size();
    while (end > 0) {
        std::size_t begin = end - 1;
        while (begin > 0 && universal[prefix[begin - 1]] == universal[prefix[end - 1]]) --begin;
        if (begin == 0) break;  // the outermost block decides below
        const bool universal_block = universal[prefix[end - 1]];

        if (getOption(CoreOption::UNIT_PURE)) {
            literals.clear();
            for (const auto& pure : checkPureVariables(formula)) {
                const unsigned v = pure.first;
                const bool is_universal = universal[v];
                switch (pure.second) {
                case PureStatus::IRRELEVANT:
                    if (!is_universal && skolem && handled.count(v) == 0 && !h_deleted[v]) pushSkolemUnitPure(v, true);
                    ++num_irrelevant;
                    handled.insert(v);
                    break;
                case PureStatus::POSITIVE:
                case PureStatus::NEGATIVE:
                    fixPureVariable(v, pure.second == PureStatus::POSITIVE, is_universal, skolem, literals);
                    handled.insert(v);
                    break;
                case PureStatus::BOTH:
                    break;
                }
            }
            formula = formula.cofactor(literals);
        }

        block_vars.clear();
        block_edges.clear();
        for (std::size_t i = begin; i < end; ++i) {
            if (handled.count(prefix[i]) != 0) continue;
            block_vars.push_back(prefix[i]);
            block_edges.push_back(var2aig[prefix[i]]);
        }
        if (!universal_block && records && !block_vars.empty())
            skolem_data.push_back(std::make_unique<SkolemQExist>(
                block_vars.begin(), block_vars.end(), formula, aigvar2solvervar,
                getOption(CoreOption::SKOLEM_INTERPOLATION), getOption(CoreOption::SKOLEM_FACTORING), notices()));
        if (!block_edges.empty())
            formula = universal_block ? formula.universalQ(block_edges) : formula.existentialQ(block_edges);
        handled.insert(block_vars.begin(), block_vars.end());
        end = begin;
    }

    if (eraseVars)
        for (const unsigned v : handled)
            if (v >= 1 && v <= maxIndex() && !isDeleted(v)) eraseVar(v);

    SatValue result;
    if (universal[prefix[0]]) {
        result = formula.isOneSemantic() ? SAT : UNSAT;
    } else {
        result = formula.isZeroSemantic() ? UNSAT : SAT;
        if (result == SAT && records) recordSatisfyingAssignment(formula);
    }
    h_qbf_timer.stop();
    return result;
}

Henkinsolver::SatValue Henkinsolver::solveQBFexternal()
{
    if (getOption(CoreOption::SKOLEM_ENABLED))
        fatalError("Using an external QBF solver is not supported if the computation of Skolem functions is enabled.");
    CORVEL_ASSERT(consistency_of_prefix_lists());
    CORVEL_ASSERT(solution_status == QBF);
    CORVEL_ASSERT_MSG(isQBF(), "Formula is not a QBF!");
    h_qbf_timer.start();
    std::vector<std::pair<unsigned, bool>> prefix;
    for (const unsigned var : createQBFPrefix()) prefix.emplace_back(var, isExistential(var));
    // A graph matrix becomes its Tseitin clauses and a unit clause on the
    // root; its gate variables end up innermost existential. A constant
    // matrix (no clause, or the empty clause) is decided without a back end.
    unsigned next_free = 0;
    const std::vector<Clause> clauses = clausesForWriting(next_free);
    const int result = solveWithBackEnd(*qbf_solver_factory, next_free - 1, prefix, clauses);
    solution_status = result == SAT ? SAT : result == UNSAT ? UNSAT : UNKNOWN;
    h_qbf_timer.stop();
    return solution_status;
}

Henkinsolver::SatValue Henkinsolver::solveQBF()
{
    CORVEL_ASSERT(consistency_of_prefix_lists());
    CORVEL_ASSERT(solution_status == QBF);
    CORVEL_ASSERT_MSG(isQBF(), "Formula is not a QBF!");
    if (getOption(CoreOption::FORCE_EXTERNAL_QBF)) {
        solution_status = solveQBFexternal();
        return solution_status;
    }
    if (!h_aig_valid) {
        h_aig = buildAIGFromClauses();
        if (solution_status == SAT) return solution_status;
    }
    const std::vector<unsigned> prefix = createQBFPrefix();
    // A formula without a variable left is decided by its constant matrix.
    if (prefix.empty()) {
        solution_status = h_aig.isZeroSemantic() ? UNSAT : SAT;
        return solution_status;
    }
    solution_status = solveQBFinternal(prefix, h_universal, h_aig, true, true);
    return solution_status;
}

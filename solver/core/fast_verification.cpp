// Fast verification: the dependency sets are shrunk until they form a chain
// under inclusion, and the resulting QBF is decided. Its Skolem functions
// use only allowed universals, so a true QBF proves the DQBF true; any other
// answer leaves it undecided.
#include "backend/qbf_solver.hpp"
#include "base/assertion.hpp"
#include "core/henkinsolver.hpp"

#include <algorithm>
#include <iostream>

Henkinsolver::SatValue Henkinsolver::fastVerification()
{
    if (getOption(CoreOption::SKOLEM_ENABLED)) {
        std::cerr << "[WARNING] Fast verification is not available when the computation of Skolem functions is "
                     "enabled."
                  << std::endl;
        return solution_status;
    }
    CORVEL_ASSERT(solution_status == UNKNOWN);
    CORVEL_ASSERT(h_aig_obj != nullptr);
    if (!h_aig_valid) {
        h_aig = buildAIGFromClauses();
        // An empty clause list is decided while the graph is built.
        if (solution_status != UNKNOWN) return solution_status;
    }
    h_verification_timer.start();

    std::vector<unsigned> existentials;
    for (unsigned v = 1; v <= maxIndex(); ++v)
        if (isExistential(v)) existentials.push_back(v);
    std::sort(existentials.begin(), existentials.end(), [this](unsigned a, unsigned b) {
        return h_dependencies[a].size() < h_dependencies[b].size();
    });
    // restricted[i] = D(e_i) intersected with all larger sets after it, so
    // the restricted sets form a chain and each lies inside its own set.
    const std::size_t n = existentials.size();
    std::vector<std::vector<unsigned>> restricted(n);
    for (std::size_t i = n; i-- > 0;) {
        const std::set<unsigned>& own = h_dependencies[existentials[i]];
        if (i + 1 == n) {
            restricted[i].assign(own.begin(), own.end());
        } else {
            std::set_intersection(restricted[i + 1].begin(), restricted[i + 1].end(), own.begin(), own.end(),
                                  std::back_inserter(restricted[i]));
        }
    }
    std::vector<unsigned> prefix;
    std::vector<bool> placed(h_universal.size(), false);
    for (std::size_t i = 0; i < n; ++i) {
        for (const unsigned u : restricted[i]) {
            if (placed[u]) continue;
            placed[u] = true;
            prefix.push_back(u);
        }
        prefix.push_back(existentials[i]);
    }
    for (unsigned v = 1; v <= maxIndex(); ++v)
        if (isUniversal(v) && !placed[v]) prefix.push_back(v);

    int result;
    if (!getOption(CoreOption::FORCE_EXTERNAL_QBF)) {
        result = prefix.empty() ? (h_aig.isZeroSemantic() ? UNSAT : SAT)
                                : solveQBFinternal(prefix, h_universal, h_aig, false, false);
    } else {
        std::map<unsigned, pravix::EdgeRef> inputs;
        for (unsigned v = 1; v < var2aig.size(); ++v)
            if (!isDeleted(v)) inputs.emplace(v, var2aig[v]);
        unsigned root = 0;
        unsigned next_free = static_cast<unsigned>(h_universal.size());
        std::vector<Clause> clauses = h_aig_obj->createCNF(h_aig, inputs, root, next_free, true);
        if (!h_aig.isConstant()) clauses.push_back({root});
        std::vector<std::pair<unsigned, bool>> declarations;
        for (const unsigned v : prefix) declarations.emplace_back(v, isExistential(v));
        result = solveWithBackEnd(*qbf_solver_factory, next_free - 1, declarations, clauses);
    }
    solution_status = result == SAT ? SAT : UNKNOWN;
    if (getOption(CoreOption::VERBOSE))
        std::cout << (result == SAT ? "Fast verification procedure showed satisfiability."
                                    : "Fast verification procedure was inconclusive.")
                  << std::endl;
    h_verification_timer.stop();
    return solution_status;
}

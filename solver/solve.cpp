// Deciding the formula.
//
// The graph-based elimination and the QBF stage are not part of this build
// yet. Until they are, only matrices that are constant already as clause lists
// are decided: no clause at all is true, an empty clause is false. Everything
// else stays UNKNOWN.
#include "henkinsolver.hpp"

namespace {

Henkinsolver::SatValue decideConstantMatrix(const std::vector<Henkinsolver::Clause>& clauses)
{
    if (clauses.empty()) return Henkinsolver::SAT;
    for (const auto& clause : clauses)
        if (clause.empty()) return Henkinsolver::UNSAT;
    return Henkinsolver::UNKNOWN;
}

}  // namespace

Henkinsolver::SatValue Henkinsolver::solve()
{
    if (solution_status != UNKNOWN) return solution_status;
    solution_status = decideConstantMatrix(h_clauses);
    return solution_status;
}

Henkinsolver::SatValue Henkinsolver::solveQBF()
{
    solution_status = decideConstantMatrix(h_clauses);
    return solution_status;
}

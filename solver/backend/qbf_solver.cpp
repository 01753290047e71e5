// The in-process QBF back end over the tamis library, and the shared entry
// that decides constant matrices without any back end.
#include "backend/qbf_solver.hpp"

#include "base/assertion.hpp"
#include "base/literals.hpp"

#include <algorithm>
#include <tamis.h>

void QBFSolver::addClauses(const std::vector<std::vector<unsigned>>& clauses)
{
    for (const auto& clause : clauses) addClause(clause);
}

DepQBF::DepQBF(unsigned maxVar, unsigned numClauses)
    : max_var(maxVar), num_clauses(numClauses), declared(static_cast<std::size_t>(maxVar) + 1, false)
{
}

DepQBF::~DepQBF()
{
    if (job_open) tamis_release();
}

void DepQBF::openJob()
{
    // Counts are hints to the library: a clause count of 0 announced by the
    // caller, or a problem whose only clause is empty, still makes a job.
    tamis_init(static_cast<int>(std::max(max_var, 1u)), static_cast<int>(std::max(num_clauses, 1u)));
    for (const int lit : prefix) tamis_quantify(lit);
    prefix.clear();
    prefix.shrink_to_fit();
    job_open = true;
}

void DepQBF::addVariable(unsigned var, bool existential)
{
    CORVEL_ASSERT(var >= 1 && var <= max_var);
    CORVEL_ASSERT(!job_open);
    const int v = static_cast<int>(var);
    prefix.push_back(existential ? v : -v);
    declared[var] = true;
}

void DepQBF::addClause(const std::vector<unsigned>& lits)
{
    if (!job_open) openJob();
    for (const unsigned lit : lits) {
        CORVEL_ASSERT(lit >= 2);
        CORVEL_ASSERT(litToVar(lit) <= max_var);
        tamis_add(litToDimacs(lit));
    }
    tamis_add(0);
}

void DepQBF::declareRemainingVariables()
{
    for (unsigned v = 1; v <= max_var; ++v)
        if (!declared[v]) addVariable(v, true);
}

int DepQBF::solve()
{
    // Without a clause the matrix is true.
    if (!job_open) return 10;
    int r = tamis_preprocess();
    if (r == 0) r = tamis_solve();
    return r == 10 || r == 20 ? r : 0;
}

std::unique_ptr<QBFSolver> DepQBFFactory::create(unsigned maxVar, unsigned numClauses)
{
    return std::make_unique<DepQBF>(maxVar, numClauses);
}

int solveWithBackEnd(QBFSolverFactory& factory, unsigned maxVar,
                     const std::vector<std::pair<unsigned, bool>>& prefix,
                     const std::vector<std::vector<unsigned>>& clauses)
{
    if (clauses.empty()) return 10;
    for (const auto& clause : clauses)
        if (clause.empty()) return 20;
    const std::unique_ptr<QBFSolver> solver = factory.create(maxVar, static_cast<unsigned>(clauses.size()));
    for (const auto& entry : prefix) solver->addVariable(entry.first, entry.second);
    solver->declareRemainingVariables();
    solver->addClauses(clauses);
    return solver->solve();
}

// QBF back ends: a QBF given as a prefix and clauses is decided by a
// QBFSolver that a QBFSolverFactory makes, one back end per problem.
//
// Literals use the solver's internal form (2*variable, +1 when negated);
// variables are numbered from 1. Calling order: every addVariable (outermost
// first; consecutive variables of one kind form one block), then
// declareRemainingVariables, then the clauses, then one solve, then deletion.
// solve returns 10 (true), 20 (false) or 0 (no answer).
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

class QBFSolver {
public:
    virtual ~QBFSolver() = default;
    virtual void addVariable(unsigned var, bool existential) = 0;
    virtual void addClause(const std::vector<unsigned>& lits) = 0;
    virtual void addClauses(const std::vector<std::vector<unsigned>>& clauses);
    // Declares every variable 1..maxVar not declared yet as an innermost
    // existential, in ascending order.
    virtual void declareRemainingVariables() = 0;
    virtual int solve() = 0;
};

class QBFSolverFactory {
public:
    virtual ~QBFSolverFactory() = default;
    // maxVar is the highest variable number of the problem, numClauses the
    // number of clauses that will be added.
    virtual std::unique_ptr<QBFSolver> create(unsigned maxVar, unsigned numClauses) = 0;
};

// The in-process back end: the tamis preprocessor, and DepQBF for what it
// leaves undecided. The library holds one job per process, so at most one
// DepQBF object may exist at a time.
class DepQBF : public QBFSolver {
public:
    DepQBF(unsigned maxVar, unsigned numClauses);
    ~DepQBF() override;
    DepQBF(const DepQBF&) = delete;
    DepQBF& operator=(const DepQBF&) = delete;

    void addVariable(unsigned var, bool existential) override;
    void addClause(const std::vector<unsigned>& lits) override;
    void declareRemainingVariables() override;
    int solve() override;

private:
    // The library needs at least one variable and one clause, so the job is
    // opened at the first clause; a problem without clauses never reaches it.
    void openJob();

    unsigned max_var;
    unsigned num_clauses;
    std::vector<bool> declared;
    std::vector<int> prefix;  // DIMACS declarations until the job is open
    bool job_open = false;
};

class DepQBFFactory : public QBFSolverFactory {
public:
    std::unique_ptr<QBFSolver> create(unsigned maxVar, unsigned numClauses) override;
};

// An external solver command, run through the shell on a temporary QDIMACS
// file whose name replaces the first "%f" of the command. The name holds no
// character that the shell treats specially, so %f, "%f" and '%f' all give
// the solver the bare name. Exit status 10 means true, 20 false, anything
// else no answer. What the command prints on its standard output goes to the
// program's standard error: a solver's own "SAT" or "UNSAT", on a formula of
// the filters, must not pass for the program's verdict.
class CommandLineSolver : public QBFSolver {
public:
    // A wall-clock budget above 0 seconds ends a command still running then.
    // The lines before and after the command go to `log`.
    CommandLineSolver(std::string command, unsigned maxVar, unsigned numClauses, double wall_budget,
                      std::ostream& log);

    void addVariable(unsigned var, bool existential) override;
    void addClause(const std::vector<unsigned>& lits) override;
    void declareRemainingVariables() override;
    int solve() override;

    // The QDIMACS text of the problem as it stands.
    void writeQDIMACS(std::ostream& out) const;

private:
    std::vector<bool> declared;
    std::vector<std::pair<unsigned, unsigned>> prefix;  // (variable, universal flag)
    std::vector<std::vector<unsigned>> clauses;
    std::string command;
    double budget;
    std::ostream& log;
};

class CommandLineSolverFactory : public QBFSolverFactory {
public:
    // The budget of each command is the CPU time left to the run when it is
    // created (cpuSecondsLeft), so a hung solver does not outlive the run's
    // limit; without a limit there is none.
    // The solvers' lines before and after their command go to `log`:
    // standard output, or standard error under --quiet, which leaves standard
    // output to the verdict and the totals.
    CommandLineSolverFactory(std::string command, std::ostream& log);
    std::unique_ptr<QBFSolver> create(unsigned maxVar, unsigned numClauses) override;

private:
    std::string command;
    std::ostream& log;
};

// The command line with the first "%f" replaced by the file name, which must
// consist of letters, digits, '/', '.', '_' and '-' only: the shell takes
// those literally, bare and inside either kind of quotes.
std::string substituteFileName(const std::string& command, const std::string& file);

// Decides a QBF through a back end of the factory. A matrix without clauses is
// true and one with an empty clause false; both are answered here without a
// back end.
int solveWithBackEnd(QBFSolverFactory& factory, unsigned maxVar,
                     const std::vector<std::pair<unsigned, bool>>& prefix,
                     const std::vector<std::vector<unsigned>>& clauses);

// satcore: the incremental SAT solver used by the graph library's checks, the
// FRAIG pass and the CNF preprocessor. It is a thin layer over CaDiCaL that
// offers exactly the classic incremental interface those callers are written
// against:
//
//   * variables are numbered from 0; the literal of variable v is 2*v for the
//     positive and 2*v+1 for the negative polarity;
//   * clauses may be added between solves; a clause that makes the problem
//     inconsistent at the top level is remembered (okay() turns false);
//   * solve() under assumptions answers True, False or Undef. Undef is never a
//     proof of anything: callers treat only False as "unsatisfiable";
//   * the model is copied right after a satisfiable answer and stays readable
//     until the next solve;
//   * the value of a literal at decision level 0 (units and what they imply);
//   * a preferred phase per variable;
//   * a conflict budget and a per-call CPU-time deadline in seconds of the
//     process's user CPU time, with an on/off switch. Both are off after
//     construction, and budgetOff() switches the deadline off as well.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace CaDiCaL {
class Solver;
}

namespace satcore {

using Var = int;
using Lit = int;

constexpr Lit mkLit(Var v, bool negative = false) { return 2 * v + (negative ? 1 : 0); }
constexpr Var litVar(Lit l) { return l >> 1; }
constexpr bool litSign(Lit l) { return (l & 1) != 0; }
constexpr Lit litNeg(Lit l) { return l ^ 1; }

enum class Value : std::int8_t { True, False, Undef };

class IncrementalSolver {
public:
    IncrementalSolver();
    ~IncrementalSolver();
    IncrementalSolver(const IncrementalSolver&) = delete;
    IncrementalSolver& operator=(const IncrementalSolver&) = delete;

    // A fresh variable; numbers grow by one per call, starting at 0.
    Var newVar();
    int nVars() const { return _numVars; }

    // Adds a clause at decision level 0. Returns false when the solver is
    // (or has become) inconsistent; the inconsistency is remembered.
    bool addClause(const std::vector<Lit>& clause);
    bool addClause(Lit a);
    bool addClause(Lit a, Lit b);
    bool addClause(Lit a, Lit b, Lit c);
    // The three clauses of out <-> a AND b (Tseitin); every AND node of a
    // graph encoded into a solver goes through here.
    bool addAnd(Lit out, Lit a, Lit b);
    bool okay() const { return _ok; }

    // Solves under the given assumptions within the current budget and deadline.
    Value solve(const std::vector<Lit>& assumptions = {});

    // Model of the last satisfiable solve, indexed by variable.
    const std::vector<Value>& model() const { return _model; }
    Value modelValue(Var v) const { return _model[static_cast<std::size_t>(v)]; }
    Value modelValueLit(Lit l) const;

    // Value fixed at decision level 0 by the clauses added so far.
    Value valueAtLevel0(Lit l) const;

    // The value the search tries first for v.
    void setPreferredValue(Var v, bool value);

    // Conflict budget for the next solves; a negative value means none.
    void setConflictBudget(std::int64_t conflicts);
    // Switches the conflict budget and the CPU-time deadline off.
    void budgetOff();

    // Deadline in seconds of the process's user CPU time (see cpuTime()).
    void setCpuDeadline(double deadline) { _deadline = deadline; }
    double cpuDeadline() const { return _deadline; }
    void setCpuDeadlineEnabled(bool on) { _deadlineOn = on; }
    bool cpuDeadlineEnabled() const { return _deadlineOn; }

    // User CPU time of the process in seconds.
    static double cpuTime();

private:
    class DeadlineTerminator;

    // Tells CaDiCaL about every variable made by newVar(), so that values of
    // variables without clauses can be asked for.
    void declareVariables();

    int externalLit(Lit l) const { return litSign(l) ? -(litVar(l) + 1) : (litVar(l) + 1); }

    std::unique_ptr<CaDiCaL::Solver> _solver;
    std::unique_ptr<DeadlineTerminator> _terminator;
    std::vector<Value> _model;
    int _numVars = 0;
    // Variables 0.._known-1 are known to CaDiCaL (passed in a clause or declared).
    int _known = 0;
    // Reused by the fixed-size addClause forms, so that they allocate nothing.
    std::vector<Lit> _scratch;
    bool _ok = true;
    std::int64_t _conflictBudget = -1;
    double _deadline = -1.0;
    bool _deadlineOn = false;
};

} // namespace satcore

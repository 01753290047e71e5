// The incremental interface of satcore.hpp over CaDiCaL.
//
// Mapping: satcore variable v is CaDiCaL variable v+1, so literal 2v+s
// becomes +-(v+1). CaDiCaL learns a variable only when a literal of it is
// passed in; queries such as fixed() and val() on unknown variables are not
// meant to be made, so every variable created by newVar() is declared with
// reserve() before the next solve. _known counts the variables CaDiCaL has
// been told about.
#include "satcore.hpp"

#include "cputime.hpp"

#include <cadical.hpp>

#include <algorithm>
#include <cassert>
#include <climits>

namespace satcore {

// CaDiCaL polls its terminator very often during search. Reading the CPU
// clock is a system call that costs more than the search between two polls,
// so the clock is read at every 64th poll only; the deadline is still
// honoured within a fraction of a millisecond of search. The terminator is
// connected only while the deadline is switched on, so a solve without
// deadline pays nothing for it.
class IncrementalSolver::DeadlineTerminator : public CaDiCaL::Terminator {
public:
    explicit DeadlineTerminator(double deadline) : _deadline(deadline) {}
    bool terminate() override
    {
        if (_polls++ % 64 != 0) return false;
        return IncrementalSolver::cpuTime() >= _deadline;
    }
    void setDeadline(double deadline)
    {
        _deadline = deadline;
        _polls = 0;
    }

private:
    double _deadline;
    unsigned _polls = 0;
};

IncrementalSolver::IncrementalSolver()
    : _solver(new CaDiCaL::Solver), _terminator(new DeadlineTerminator(-1.0))
{
    // Decisions try false first unless a preferred value says otherwise, the
    // classic default the callers' heuristics were tuned with. The "lucky"
    // assignments CaDiCaL tries before searching (all false, all true, ...)
    // would ignore preferred values, so they are off.
    _solver->set("phase", 0);
    _solver->set("lucky", 0);
    // The library reports some events (a falsified clause found at the top
    // level, for one) on standard output unless told to be quiet; the
    // program's output is its own.
    _solver->set("quiet", 1);
}

IncrementalSolver::~IncrementalSolver() = default;

Var IncrementalSolver::newVar() { return _numVars++; }

bool IncrementalSolver::addClause(const std::vector<Lit>& clause)
{
    if (!_ok)
        return false;
    // An empty clause, or one whose literals are all false at the top
    // level, makes the problem inconsistent for good.
    if (clause.empty()) {
        _ok = false;
        return false;
    }
    int largest = 0;
    for (Lit l : clause) {
        assert(l >= 0 && litVar(l) < _numVars);
        largest = std::max(largest, litVar(l) + 1);
        _solver->add(externalLit(l));
    }
    _solver->add(0);
    _known = std::max(_known, largest);
    // CaDiCaL assigns and propagates a clause that is unit under the
    // top-level values as soon as it is added, which keeps valueAtLevel0()
    // current. A conflict in that propagation is recorded inside CaDiCaL
    // only, so it is asked for explicitly; simplify(0) does no more than
    // top-level propagation, and only such clauses can cause a conflict.
    int open = 0;
    for (Lit l : clause)
        if (_solver->fixed(externalLit(l)) >= 0 && ++open > 1)
            break;
    if (open == 0 || (open == 1 && _solver->simplify(0) == 20))
        _ok = false;
    return _ok;
}

bool IncrementalSolver::addClause(Lit a)
{
    _scratch.assign({a});
    return addClause(_scratch);
}

bool IncrementalSolver::addClause(Lit a, Lit b)
{
    _scratch.assign({a, b});
    return addClause(_scratch);
}

bool IncrementalSolver::addClause(Lit a, Lit b, Lit c)
{
    _scratch.assign({a, b, c});
    return addClause(_scratch);
}

bool IncrementalSolver::addAnd(Lit out, Lit a, Lit b)
{
    addClause(litNeg(out), a);
    addClause(litNeg(out), b);
    return addClause(out, litNeg(a), litNeg(b));
}

void IncrementalSolver::declareVariables()
{
    if (_known < _numVars) {
        _solver->reserve(_numVars);
        _known = _numVars;
    }
}

Value IncrementalSolver::solve(const std::vector<Lit>& assumptions)
{
    _model.clear();
    if (!_ok)
        return Value::False;
    declareVariables();
    for (Lit l : assumptions) {
        assert(l >= 0 && litVar(l) < _numVars);
        _solver->assume(externalLit(l));
    }
    if (_conflictBudget >= 0)
        _solver->limit("conflicts", static_cast<int>(std::min<std::int64_t>(_conflictBudget, INT_MAX)));
    if (_deadlineOn) {
        _terminator->setDeadline(_deadline);
        _solver->connect_terminator(_terminator.get());
    }
    const int status = _solver->solve();
    if (_deadlineOn)
        _solver->disconnect_terminator();

    if (status == 10) {
        _model.resize(static_cast<std::size_t>(_numVars));
        for (Var v = 0; v < _numVars; ++v)
            _model[static_cast<std::size_t>(v)] = _solver->val(v + 1) > 0 ? Value::True : Value::False;
        return Value::True;
    }
    if (status == 20) {
        // Unsatisfiable without the help of any assumption: the clauses
        // alone are inconsistent, and every later solve must say so.
        bool assumptionUsed = false;
        for (Lit l : assumptions) {
            if (_solver->failed(externalLit(l))) {
                assumptionUsed = true;
                break;
            }
        }
        if (!assumptionUsed)
            _ok = false;
        return Value::False;
    }
    return Value::Undef;
}

Value IncrementalSolver::modelValueLit(Lit l) const
{
    const Value v = modelValue(litVar(l));
    if (v == Value::Undef || !litSign(l))
        return v;
    return v == Value::True ? Value::False : Value::True;
}

Value IncrementalSolver::valueAtLevel0(Lit l) const
{
    // A variable CaDiCaL has not seen occurs in no clause, so nothing fixes it.
    if (litVar(l) >= _known)
        return Value::Undef;
    const int fixed = _solver->fixed(externalLit(l));
    return fixed > 0 ? Value::True : fixed < 0 ? Value::False : Value::Undef;
}

void IncrementalSolver::setPreferredValue(Var v, bool value)
{
    assert(v >= 0 && v < _numVars);
    declareVariables();
    _solver->phase(value ? v + 1 : -(v + 1));
}

void IncrementalSolver::setConflictBudget(std::int64_t conflicts) { _conflictBudget = conflicts < 0 ? -1 : conflicts; }

void IncrementalSolver::budgetOff()
{
    _conflictBudget = -1;
    _deadlineOn = false;
}

double IncrementalSolver::cpuTime() { return ostrel::cpuTime(); }

} // namespace satcore

// SAT-based constants and equivalences on the matrix read as a propositional
// formula (universal variables treated as existential ones): the backbone
// literals are constants, and variables that are equal or opposite in every
// model are equivalent.
#include "instance.hpp"

#include "satcore.hpp"

#include <algorithm>
#include <cassert>
#include <iostream>

namespace qbf {

// A function-local static, so one record is shared by every Instance for the whole run. It carries
// the stamps of the three SAT runs and the timeoutState that later calls check before they do any
// work.
SatConstantRecord& satConstantRecord()
{
    static SatConstantRecord record;
    return record;
}

namespace {

// The instance's clauses in one incremental solver. Every variable with an
// active record gets a SAT variable (with binaryOnly only those with binary
// clauses); candidates lists them ascending.
class MatrixSolver {
public:
    // _satvar maps each instance variable to its SAT variable and holds -1 until load assigns one;
    // translate asserts that the entry was set.
    explicit MatrixSolver(const Instance& instance) : _instance(instance), _satvar(instance._variables, -1) {}

    // False when the deadline (if any) passed while the clauses were added.
    bool load(bool binaryOnly, double deadline)
    {
        for (int v = 0; v < _instance._variables; ++v) {
            const LiteralInfo& litpos = _instance.info(lit(v));
            const LiteralInfo& litneg = _instance.info(negate(lit(v)));
            // A variable with neither literal active must have no occurrences at all; otherwise
            // its counts are printed and the assertion fails.
            if (!litpos.active() && !litneg.active()) {
                if (litpos._nImplications != 0 || litpos._nNaryClauses != 0 || litneg._nImplications != 0 ||
                    litneg._nNaryClauses != 0) {
                    std::cout << "variable " << v << " is marked as non-active" << std::endl
                              << "impl+ " << litpos._nImplications << std::endl
                              << "impl- " << litneg._nImplications << std::endl
                              << "cls+  " << litpos._nNaryClauses << std::endl
                              << "cls-  " << litneg._nNaryClauses << std::endl;
                    assert(litpos._nImplications == 0 && litpos._nNaryClauses == 0 &&
                           litneg._nImplications == 0 && litneg._nNaryClauses == 0);
                }
                continue;
            }
            // In binaryOnly mode a variable that occurs only in n-ary clauses gets no SAT
            // variable. For that reason load returns before the n-ary clauses are added, since
            // translate would reject their literals.
            if (binaryOnly && litpos._nImplications == 0 && litneg._nImplications == 0) continue;
            _satvar[v] = solver.newVar();
            candidates.push_back(v);
        }
        for (int l = 0; l < 2 * _instance._variables; ++l) {
            const LiteralInfo& record = _instance.info(l);
            if (!record.active()) continue;
            // The clause (-l | j) is stored at l and at -j: added once.
            for (std::uint32_t i = 0; i < record._nImplications; ++i) {
                const int j = record._implications[i];
                if (l < negate(j)) solver.addClause(translate(negate(l)), translate(j));
            }
        }
        if (binaryOnly) return true;
        const int nary = _instance._nClauses;
        int counter = 0;
        std::vector<satcore::Lit> clause;
        for (const Clause* c = _instance._firstClause; c != nullptr; c = c->_next) {
            clause.clear();
            for (std::uint64_t i = 0; i < c->_size; ++i) clause.push_back(translate(c->_lits[i]));
            solver.addClause(clause);
            if (deadline < 0) continue;
            ++counter;
            // The clock is read only every so often. With 50000 n-ary clauses it is read after
            // 5001 clauses, because 10 * 5001 > 50000. With 200000 clauses the cap of 10000 is
            // reached first.
            if (10 * counter > nary || counter >= 10000) {
                if (deadline - ostrel::cpuTime() <= 0) return false;
                counter = 0;
            }
        }
        return true;
    }

    satcore::Lit translate(int l) const
    {
        assert(_satvar[var(l)] != -1);
        return satcore::mkLit(_satvar[var(l)], (l & 1) != 0);
    }

    // Solves within the deadline, or without any limit when there is none.
    // Undef also when no time is left.
    satcore::Value solve(double deadline, const std::vector<satcore::Lit>& assumptions)
    {
        // A negative deadline means no limit: the budget is switched off, so Undef is not expected
        // from this call.
        if (deadline < 0) {
            solver.budgetOff();
            return solver.solve(assumptions);
        }
        const double remaining = deadline - ostrel::cpuTime();
        if (remaining <= 0) return satcore::Value::Undef;
        // The remaining time is measured on ostrel's clock and then added to the solver's own
        // cpuTime. This way the limit holds even if the two clocks start at different points.
        solver.setCpuDeadline(satcore::IncrementalSolver::cpuTime() + remaining);
        solver.setCpuDeadlineEnabled(true);
        return solver.solve(assumptions);
    }

    // Both members are public. findConstantsBySAT shrinks candidates in place and adds unit
    // clauses to solver between solves.
    satcore::IncrementalSolver solver;
    std::vector<int> candidates;

private:
    const Instance& _instance;
    std::vector<int> _satvar;
};

// The instance literal that is true for v when its SAT variable has value.
int literalWithValue(int v, bool value) { return value ? lit(v) : negate(lit(v)); }

} // namespace

bool Instance::findConstantsBySAT(bool binaryOnly, double timeLimit, bool flipPhases)
{
    TimeAccount account(time_find_constants_by_sat);
    SatConstantRecord& record = satConstantRecord();
    int& stamp = binaryOnly ? record.stampBinary : record.stampFull;
    // A run in the same mode is skipped while _universalChanges still equals the stamp of the last
    // run; addBinary increments it whenever it adds a binary clause with a universal literal. The
    // stamp is updated before the timeout check, so a skipped call still consumes it.
    if (_universalChanges == stamp) return false;
    stamp = _universalChanges;
    assert(_unit.empty());
    // timeoutState 1, set by a binary-only run that ran out of time, blocks both modes. State 2,
    // set by a full run, blocks only full runs.
    if (record.timeoutState == 1 || (record.timeoutState == 2 && !binaryOnly)) return false;

    const double deadline = timeLimit >= 0 ? ostrel::cpuTime() + timeLimit : -1.0;
    MatrixSolver matrix(*this);
    std::uint64_t proved = 0;
    std::uint64_t implied = 0;
    bool outOfTime = !matrix.load(binaryOnly, deadline);
    std::vector<int>& list = matrix.candidates;
    // Holds the value each candidate had in the first model. It is reset to Undef once the
    // candidate is shown not to be constant.
    std::vector<satcore::Value> modelValue(static_cast<std::size_t>(_variables), satcore::Value::Undef);
    const auto valueOf = [&](int v) { return matrix.solver.modelValueLit(matrix.translate(lit(v))); };
    // Swap-with-last removal in constant time. It reorders the list, so the next list.front() is
    // the former last candidate.
    const auto remove = [&](std::size_t i) {
        list[i] = list.back();
        list.pop_back();
    };

    // The first solve has no assumptions. False means the whole matrix, read propositionally, has
    // no model.
    satcore::Value result = outOfTime ? satcore::Value::Undef : matrix.solve(deadline, {});
    if (result == satcore::Value::False)
        throw UNSATException(elapsed()) << "pure sat instance (findConstantsBySAT) is not satisfiable -> unsatisfiable";
    if (result == satcore::Value::Undef) outOfTime = true;
    if (!outOfTime) {
        for (const int v : list) {
            const satcore::Value value = valueOf(v);
            assert(value != satcore::Value::Undef);
            modelValue[v] = value;
            // The search then tries the opposite of the first model first.
            if (flipPhases)
                matrix.solver.setPreferredValue(satcore::litVar(matrix.translate(lit(v))),
                                                value != satcore::Value::True);
        }
    }
    while (!outOfTime && !list.empty()) {
        const int v = list.front();
        if (deadline >= 0 && ostrel::cpuTime() > deadline) {
            outOfTime = true;
            break;
        }
        // For example, if v was True in the first model, the solve below assumes the negative
        // literal of v. If that is unsatisfiable, v is true in every model.
        const bool value = modelValue[v] == satcore::Value::True;
        const satcore::Value answer = matrix.solve(deadline, {matrix.translate(literalWithValue(v, !value))});
        if (answer == satcore::Value::Undef && deadline >= 0) {
            outOfTime = true;
            break;
        }
        if (answer == satcore::Value::True) {
            // Every candidate this model contradicts is no constant either.
            modelValue[v] = satcore::Value::Undef;
            remove(0);
            for (std::size_t i = 0; i < list.size();) {
                // valueOf reads the model of the solve that just returned True. Any candidate
                // whose value there differs from its first-model value has both values in some
                // model.
                if (valueOf(list[i]) != modelValue[list[i]]) {
                    modelValue[list[i]] = satcore::Value::Undef;
                    remove(i);
                } else {
                    ++i;
                }
            }
            continue;
        }
        ++proved;
        const int constant = literalWithValue(v, value);
        // As a unit clause the constant constrains later solves, and it lets valueAtLevel0 below
        // see what it fixes.
        matrix.solver.addClause(matrix.translate(constant));
        remove(0);
        pushUnit(constant, false);
        // Candidates fixed by the new unit at the top level need no call.
        for (std::size_t i = 0; i < list.size();) {
            const satcore::Value fixed = matrix.solver.valueAtLevel0(matrix.translate(lit(list[i])));
            if (fixed == satcore::Value::Undef) {
                ++i;
                continue;
            }
            // Candidates fixed this way are counted as implied and get no solve of their own. Only
            // proved decides the return value.
            ++implied;
            pushUnit(literalWithValue(list[i], fixed == satcore::Value::True), false);
            remove(i);
        }
    }
    // The timeout is remembered in the shared record, so later calls return at once (see the check
    // on timeoutState above).
    if (outOfTime) record.timeoutState = binaryOnly ? 1 : 2;
    success_find_constants_by_sat += proved + implied;
    return proved > 0;
}

bool Instance::findConstantsBySAT_naive(double timeLimit)
{
    TimeAccount account(time_find_constants_by_sat);
    SatConstantRecord& record = satConstantRecord();
    // Shares only the stamp mechanism with findConstantsBySAT. timeoutState is neither read nor
    // set here.
    if (_universalChanges == record.stampNaive) return false;
    record.stampNaive = _universalChanges;
    assert(_unit.empty());
    const double deadline = timeLimit >= 0 ? ostrel::cpuTime() + timeLimit : -1.0;
    MatrixSolver matrix(*this);
    if (!matrix.load(false, deadline)) return false;
    const satcore::Value first = matrix.solve(deadline, {});
    if (first == satcore::Value::False)
        throw UNSATException(elapsed()) << "pure sat instance (findConstantsBySAT) is not satisfiable -> unsatisfiable";
    if (first == satcore::Value::Undef) return false;
    std::uint64_t found = 0;
    const std::vector<int> candidates = matrix.candidates;
    for (const int v : candidates) {
        bool stop = false;
        // For value true the negative literal of v is assumed. An unsatisfiable answer makes v
        // true in every model. If both values are satisfiable, v is not constant.
        for (const bool value : {true, false}) {
            const satcore::Value answer = matrix.solve(deadline, {matrix.translate(literalWithValue(v, !value))});
            if (answer == satcore::Value::Undef) {
                stop = true;
                break;
            }
            if (answer == satcore::Value::False) {
                matrix.solver.addClause(matrix.translate(literalWithValue(v, value)));
                pushUnit(literalWithValue(v, value), false);
                ++found;
                break;
            }
        }
        // The first Undef ends the scan. Constants already found stay pushed as units.
        if (stop) break;
    }
    success_find_constants_by_sat += found;
    return found > 0;
}

bool Instance::findEquivalencesBySAT()
{
    MatrixSolver matrix(*this);
    // No deadline, so every solve here runs without a budget.
    matrix.load(false, -1.0);
    const std::vector<int>& candidates = matrix.candidates;
    std::set<int> processed;
    const auto satisfiable = [&](int a, int b) {
        return matrix.solve(-1.0, {matrix.translate(a), matrix.translate(b)}) == satcore::Value::True;
    };
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const int v = candidates[i];
        if (processed.count(v) != 0) continue;
        std::vector<int> group{lit(v)};
        for (std::size_t j = i + 1; j < candidates.size(); ++j) {
            const int w = candidates[j];
            if (processed.count(w) != 0) continue;
            // equal is false when no model gives v and w the same value, so then w is always the
            // opposite of v. different is false when no model gives them opposite values, so then
            // w always equals v.
            const bool equal = satisfiable(negate(lit(v)), negate(lit(w))) || satisfiable(lit(v), lit(w));
            const bool different = satisfiable(negate(lit(v)), lit(w)) || satisfiable(lit(v), negate(lit(w)));
            // The group lists literals equivalent to lit(v): negate(lit(w)) when w always differs
            // from v, lit(w) when it always matches.
            if (!equal) group.push_back(negate(lit(w)));
            if (!different) group.push_back(lit(w));
        }
        if (group.size() >= 2)
            success_equivalences_by_sat += static_cast<std::uint64_t>(replaceSCC(group));
        // All variables of a group are marked processed, so none of them is tested again or starts
        // a group of its own.
        for (const int l : group) processed.insert(var(l));
    }
    return success_equivalences_by_sat != 0;
}

} // namespace qbf

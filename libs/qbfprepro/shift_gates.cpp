// Dependency sets of gate-defined variables. A variable that the clauses
// define as a function of its inputs can do with the universals its inputs
// depend on (shift left, followed by universal reduction), or may be given
// every universal (shift right), without changing the truth of the formula.
#include "instance.hpp"

#include <cassert>
#include <ostream>

namespace qbf {

bool Instance::shiftGateDefinedVariables()
{
    // Rounds repeat until none shrinks a dependency set. Units and shortened clauses from one
    // round can expose further definitions in the next.
    TimeAccount account(time_shift_gates);
    std::uint64_t shrinkings = 0;
    std::vector<std::vector<GateDefinition>> candidates;
    std::vector<int> shifted;
    std::vector<Clause*> collected;
    bool shrunk = true;
    while (shrunk) {
        shrunk = false;
        // Candidates are rebuilt from scratch each round, as the clause set changed in the
        // previous one.
        candidates.assign(static_cast<std::size_t>(_variables), {});
        shifted.clear();
        // An n-ary clause yields an AND definition of its literal at position p when the checks
        // pass and the binary clauses confirm the gate.
        for (const Clause* K = _firstClause; K != nullptr; K = K->_next)
            for (unsigned p = 0; p < K->_size; ++p)
                if (checkGateInvariants(p, K) && info(K->_lits[p]).active() && isAndDefinition(K, p))
                    candidates[var(K->_lits[p])].push_back(andDefinition(K, p));
        for (int x = 0; x < _variables; ++x) {
            if (!xorCandidate(x)) continue;
            forEachXorDefinition(x, false, [&](Clause* c1, Clause*, Clause*, Clause*) {
                candidates[x].push_back(xorDefinition(x, c1));
                return XOR_CONTINUE;
            });
        }

        for (int i = 0; i < _variables; ++i) {
            for (const GateDefinition& candidate : candidates[i]) {
                assert(_literals[lit(i)]->_quantor == Existential);
                // S is the set of universals the gate's value can depend on. It holds each
                // universal input itself and, for each existential input, that input's whole
                // dependency set.
                std::set<unsigned> S;
                for (const int input : candidate.inputs) {
                    const unsigned v = static_cast<unsigned>(var(input));
                    if (isUniversal(v))
                        S.insert(v);
                    else
                        S.insert(_depend[v].begin(), _depend[v].end());
                }
                // Only a strictly smaller set replaces the current one. A variable with several
                // definitions is compared again against the set an earlier one installed.
                if (S.size() >= _depend[i].size()) continue;
                clearDependencyLists(static_cast<unsigned>(i));
                for (const unsigned u : S) addDependency(static_cast<unsigned>(i), u);
                shifted.push_back(i);
                ++shrinkings;
                shrunk = true;
            }
        }

        // Binary clauses with a universal the shifted variable lost: the
        // universal is reduced away and the variable's literal remains.
        for (const int s : shifted) {
            for (const int l : {lit(s), negate(lit(s))}) {
                const LiteralInfo& record = info(l);
                // The record at l lists t for the clause (-l | t). A universal t outside the
                // shifted dependency set is reduced, leaving the unit -l.
                for (std::uint32_t k = 0; k < record._nImplications; ++k) {
                    const int t = record._implications[k];
                    if (isUniversal(static_cast<unsigned>(var(t))) &&
                        _depend[s].count(static_cast<unsigned>(var(t))) == 0) {
                        pushUnit(negate(l), false);
                        break;
                    }
                }
            }
        }

        collected.clear();
        for (Clause* c = _firstClause; c != nullptr; c = c->_next) {
            const std::uint64_t size = c->size();
            // The literal array no longer lists the dropped literals; the
            // flag finds the clause in their occurrence arrays as well.
            if (!reduceUniversalLiterals(c)) continue;
            assert(c->size() < size);
            (void)size;
            c->_flag = true;
            collected.push_back(c);
        }
        if (!collected.empty()) {
            // The flags let one pass over all occurrence lists drop every collected clause. They
            // are cleared before the clauses are re-added.
            removeFlaggedClausesFromAllOccurenceLists();
            for (Clause* c : collected) {
                c->_flag = false;
                // The clause is unlinked without being freed, because addShortenedClauses re-adds
                // the same objects in their shortened form.
                removeClause(c, false);
            }
            addShortenedClauses(collected, false);
        }
        // Propagates the units pushed by the reduction of binary clauses before the next round.
        unitPropagation();
    }
    success_shift_gates += shrinkings;
    return shrinkings > 0;
}

void Instance::shiftGateDefinedVariablesRight()
{
    // graph records gate edges from output to input variables, and inputMark records which
    // variables already serve as an input.
    std::vector<bool> inputMark(static_cast<std::size_t>(_variables) + 1, false);
    std::vector<std::vector<int>> graph(static_cast<std::size_t>(_variables) + 1);
    std::vector<int> shiftable;
    std::vector<int> inputs;

    for (Clause* K = _firstClause; K != nullptr; K = K->_next) {
        // Skips clauses that were already flagged on entry.
        if (K->flag()) continue;
        for (unsigned p = 0; p < K->_size; ++p) {
            const int o = K->_lits[p];
            const LiteralInfo& litbase = info(o);
            if (litbase._gate || !litbase.active() || !checkGateInvariants(p, K) || !isAndDefinition(K, p)) continue;
            inputs.clear();
            for (std::uint64_t i = 0; i < K->_size; ++i)
                if (i != p) inputs.push_back(var(K->_lits[i]));
            // The cycle check is needed only when the output is already some gate's input. Only
            // then can the new edges close a cycle.
            if (inputMark[var(o)] && cyclicDep(graph, var(o), inputs)) continue;
            for (const int input : inputs) {
                graph[var(o)].push_back(input);
                inputMark[input] = true;
            }
            shiftable.push_back(var(o));
            K->_flag = true;
            // At most one AND definition is taken per clause. The clause stays flagged until the
            // end of this method.
            break;
        }
    }
    for (int x = 0; x < _variables; ++x) {
        // Variables marked _gate get no XOR definition here. XOR_STOP keeps one definition per
        // variable, and its four clauses are flagged.
        if (info(lit(x))._gate || !xorCandidate(x)) continue;
        forEachXorDefinition(x, true, [&](Clause* c1, Clause* c2, Clause* c3, Clause* c4) {
            inputs.clear();
            for (std::uint64_t i = 0; i < c1->_size; ++i)
                if (var(c1->_lits[i]) != x) inputs.push_back(var(c1->_lits[i]));
            if (inputMark[x] && cyclicDep(graph, x, inputs)) return XOR_CONTINUE;
            for (const int input : inputs) {
                graph[x].push_back(input);
                inputMark[input] = true;
            }
            shiftable.push_back(x);
            for (Clause* c : {c1, c2, c3, c4}) c->_flag = true;
            return XOR_STOP;
        });
    }
    *_notices << shiftable.size() << " shiftable variables found.\n";

    // The universals that are still active. Each shiftable variable is given all of them as
    // dependencies.
    std::set<unsigned> universals;
    for (int v = 0; v < _variables; ++v)
        if (isUniversal(static_cast<unsigned>(v)) && info(lit(v)).active()) universals.insert(static_cast<unsigned>(v));
    // Every universal that still occurs joins the set; one that no longer
    // occurs may stay, so the size of the set decides nothing.
    for (const int v : shiftable)
        for (const unsigned u : universals) addDependency(static_cast<unsigned>(v), u);
    // Clears every clause flag, including those set above, so later passes see no stale marks.
    for (Clause* c = _firstClause; c != nullptr; c = c->_next) c->_flag = false;
}

} // namespace qbf

// SAT checks on the graph: cones are Tseitin-encoded into the manager's
// incremental solver on demand, each node once per solver lifetime. Only an
// "unsatisfiable" answer proves a property; a satisfiable answer refutes it
// and queues the model as a counterexample; any other answer settles nothing.
#include "core/manager.hpp"

#include "cputime.hpp"
#include "satcore.hpp"

#include <iostream>

namespace pravix {

namespace {
// Needs the edge's node already encoded; createClauses encodes both parents before the AND clause
// that uses this.
inline satcore::Lit edgeLit(const Edge& e) { return satcore::mkLit(e.node()->_satVar, e.isInverted()); }
inline satcore::Lit nodeLit(const Node* n) { return satcore::mkLit(n->_satVar); }

} // namespace

// Without force, the solver is replaced only when at least one check, and at least sat_reset
// checks, ran since the last reset.
void Manager::resetSolver(bool force) {
    assert(_solver != 0);
    if (!force && !(_satChecksSinceReset != 0 && _satChecksSinceReset >= _settings.sat_reset))
        return;
    ++Statistics::instance().satResets;
    _solver.reset(new satcore::IncrementalSolver);
    // The new solver knows no variables, so every encoded node is marked unencoded again and will
    // be re-encoded on demand.
    for (Node* n : _satNodes) {
        assert(n->isSatVarValid());
        n->_satVar = -1;
    }
    _satNodes.clear();
    _satChecksSinceReset = 0;
}

void Manager::createClauses(Node* n1, Node* n2) {
    lockFlags<Node::Mark1>();
    assert(_traversalStack.empty());
    satcore::IncrementalSolver& solver = *_solver;
    // The nullptr sentinel ends the walk: once n1's cone is done, popping yields n2, and after n2
    // popping the sentinel empties the stack.
    _traversalStack.push_back(nullptr);
    _traversalStack.push_back(n2);
    Node* c = n1;
    for (;;) {
        // A node that already holds a variable is skipped, so each node gets its clauses once per
        // solver lifetime.
        if (c->_satVar == -1) {
            if (c->isVar()) {
                c->_satVar = solver.newVar();
                _satNodes.insert(c);
            } else if (c->_parent1.node()->_satVar == -1) {
                // The node is pushed again so that, once that parent is encoded, popping returns
                // to it and it retries the other parent.
                _traversalStack.push_back(c);
                c = c->_parent1.node();
                continue;
            } else if (c->_parent2.node()->_satVar == -1) {
                _traversalStack.push_back(c);
                c = c->_parent2.node();
                continue;
            } else {
                c->_satVar = solver.newVar();
                _satNodes.insert(c);
                // Negated for a NAND node, so the node's variable holds its own value while the
                // clauses state the AND of the parent literals.
                const satcore::Lit g = satcore::mkLit(c->_satVar, c->isNAND());
                const satcore::Lit a = edgeLit(c->_parent1);
                const satcore::Lit b = edgeLit(c->_parent2);
                solver.addAnd(g, a, b);
            }
        }
        c = _traversalStack.back();
        _traversalStack.pop_back();
        if (_traversalStack.empty())
            break;
    }
    unlockFlags<Node::Mark1>();
}

int Manager::satCheck(Node* n1, Node* n2, SatCheckKind kind) {
    // Indexed by kind, which assumes the enum values run in this order; kinds below CheckZero
    // compare two nodes.
    static const char* const labels[] = {"equivalent? ", "antivalent? ", "zero? ", "one? "};
    if (_verbosity > 3) {
        std::cout << labels[kind] << n1->_index;
        if (kind < CheckZero)
            std::cout << " " << n2->_index;
        std::cout << std::endl;
    }
    Statistics& s = Statistics::instance();
    const double start = ostrel::cpuTime();
    ++_satChecksSinceReset;
    ++s.satChecks;
    satcore::IncrementalSolver& solver = *_solver;
    std::vector<satcore::Lit> assumptions;
    satcore::Lit proofUnit;
    if (kind < CheckZero) {
        createClauses(n1, n2);
        // Fresh for each check: assuming T asks for a model where n1 and n2 differ (equal check)
        // or agree (antivalent check). Its clauses stay until the next reset.
        const satcore::Lit T = satcore::mkLit(solver.newVar());
        const satcore::Lit a = nodeLit(n1), b = nodeLit(n2);
        const satcore::Lit nT = satcore::litNeg(T), na = satcore::litNeg(a), nb = satcore::litNeg(b);
        if (kind == CheckEqual) {
            solver.addClause(nT, a, b);
            solver.addClause(nT, na, nb);
            solver.addClause(T, na, b);
            solver.addClause(T, a, nb);
        } else {
            solver.addClause(nT, na, b);
            solver.addClause(nT, a, nb);
            solver.addClause(T, a, b);
            solver.addClause(T, na, nb);
        }
        assumptions.push_back(T);
        // On unsatisfiability not-T is added as a unit, which makes the proven relation a
        // permanent clause for later checks.
        proofUnit = nT;
    } else {
        createClauses(n1);
        const satcore::Lit x = nodeLit(n1);
        // Zero asks for a model with n1 true, One for one with n1 false; the proof unit asserts
        // the proven constant.
        assumptions.push_back(kind == CheckZero ? x : satcore::litNeg(x));
        proofUnit = satcore::litNeg(assumptions.back());
    }
    if (static_cast<std::uint64_t>(solver.nVars()) > s.satMaxVars)
        s.satMaxVars = static_cast<std::uint64_t>(solver.nVars());
    // Encoding time only; satTime below is measured from the same start, so it includes both
    // encoding and solving.
    s.satCreationTime += ostrel::cpuTime() - start;
    const satcore::Value answer = solver.solve(assumptions);
    const double elapsed = ostrel::cpuTime() - start;
    s.satTime += elapsed;
    if (elapsed > s.satMaxTime)
        s.satMaxTime = elapsed;
    if (answer == satcore::Value::True) {
        // The model refutes the property and is queued as a counterexample.
        addCounterExample(modelAssignment());
        if (_verbosity > 3)
            std::cout << "no" << std::endl;
    } else if (answer == satcore::Value::False) {
        solver.addClause(proofUnit);
        ++s.satEquivalence;
        if (_verbosity > 3)
            std::cout << "yes" << std::endl;
    } else if (_verbosity > 3) {
        std::cout << "unknown" << std::endl;
    }
    return static_cast<int>(answer);
}

bool Manager::satEqual(Node* n1, Node* n2) {
    assert(n1 != 0 && n2 != 0);
    return satCheck(n1, n2, CheckEqual) == static_cast<int>(satcore::Value::False);
}

bool Manager::satEqualNegated(Node* n1, Node* n2) {
    assert(n1 != 0 && n2 != 0);
    return satCheck(n1, n2, CheckNegated) == static_cast<int>(satcore::Value::False);
}

bool Manager::satEqualZero(Node* n) {
    assert(n != 0);
    return satCheck(n, nullptr, CheckZero) == static_cast<int>(satcore::Value::False);
}

bool Manager::satEqualOne(Node* n) {
    assert(n != 0);
    return satCheck(n, nullptr, CheckOne) == static_cast<int>(satcore::Value::False);
}

VariableAssignment Manager::modelAssignment() const {
    VariableAssignment a(_variables.size());
    for (Node* v : _variables) {
        // A variable outside every encoded cone has no solver variable and stays unassigned, as
        // does one whose model value is neither true nor false.
        if (v->_satVar == -1)
            continue;
        const satcore::Value val = _solver->modelValue(v->_satVar);
        if (val == satcore::Value::True)
            a.set(static_cast<std::size_t>(v->varIndex()), VariableAssignment::True);
        else if (val == satcore::Value::False)
            a.set(static_cast<std::size_t>(v->varIndex()), VariableAssignment::False);
    }
    return a;
}

} // namespace pravix

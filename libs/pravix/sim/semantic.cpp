// Semantic queries: equivalence and constancy answered from structure, then
// simulation vectors, then SAT; satisfying assignments from the manager's
// solver. Every "true" is a proof: only an "unsatisfiable" answer proves.
#include "core/manager.hpp"

#include "satcore.hpp"

namespace pravix {

bool functionallyEquivalent(const Edge& a, const Edge& b) {
    Node* na = a.node();
    Node* nb = b.node();
    const bool ca = a.isInverted(), cb = b.isInverted();
    // The same node: equal exactly when both edges carry the same inversion.
    if (na == nb)
        return ca == cb;
    // A null node is a constant edge. Matching inversion flags reduce the question to n being
    // constant false; differing flags reduce it to n being constant true.
    if (na == nullptr || nb == nullptr) {
        Node* n = na != nullptr ? na : nb;
        const bool c = na != nullptr ? ca : cb;
        const bool k = na != nullptr ? cb : ca;
        // A reduced node is answered false at once, with neither simulation nor SAT.
        if (n->isReduced())
            return false;
        Manager* m = n->manager();
        if (c == k) {
            // Is n constant false?
            if (m->simCreation() && n->hasSim() && !n->sim().isZero())
                return false;
            return m->satEqualZero(n);
        }
        if (m->simCreation() && n->hasSim() && !n->sim().isOne())
            return false;
        return m->satEqualOne(n);
    }
    if (na->isReduced() && nb->isReduced())
        return false;
    Manager* m = na->manager();
    // Vectors filter only when simulation is on and both nodes carry one; a mismatch refutes
    // cheaply, otherwise SAT decides.
    const bool vectors = m->simCreation() && na->hasSim() && nb->hasSim();
    if (ca != cb) {
        if (vectors && !na->sim().isInverse(nb->sim()))
            return false;
        return m->satEqualNegated(na, nb);
    }
    if (vectors && na->sim() != nb->sim())
        return false;
    return m->satEqual(na, nb);
}

bool EdgeRef::equivalent(const EdgeRef& other) const {
    return functionallyEquivalent(getInternal(), other.getInternal());
}

bool EdgeRef::antivalent(const EdgeRef& other) const {
    // Antivalence is equivalence with the other edge inverted.
    return functionallyEquivalent(getInternal(), !static_cast<const Edge&>(other.getInternal()));
}

bool EdgeRef::isOneSemantic() const { return functionallyEquivalent(getInternal(), Edge::constTrue()); }

bool EdgeRef::isZeroSemantic() const { return functionallyEquivalent(getInternal(), Edge::constFalse()); }

std::pair<bool, VariableAssignment> EdgeRef::satisfyingAssignment(bool minimize) const {
    const InternalEdgeRef e = getInternal();
    if (e.isConstant())
        return {e.word() == 1, VariableAssignment()};
    return e.node()->manager()->satisfyingAssignment(e, minimize);
}

// Runs on a freshly reset solver and resets again before returning, so none of its clauses reach
// later checks.
std::pair<bool, VariableAssignment> Manager::satisfyingAssignment(const Edge& e, bool minimize) {
    if (e.isConstant())
        return {e.word() == 1, VariableAssignment()};
    resetSolver(true);
    createClauses(e.node());
    satcore::IncrementalSolver& solver = *_solver;
    const satcore::Lit T = satcore::mkLit(solver.newVar());
    const satcore::Lit x = satcore::mkLit(e.node()->_satVar, e.isInverted());
    solver.addClause(satcore::litNeg(T), x);
    solver.addClause(T, satcore::litNeg(x));
    // T is tied to e's literal, so assuming T asks for an input that makes e true.
    const satcore::Value answer = solver.solve({T});
    // The solver runs without budget or deadline, so it always answers; an
    // unknown answer must not pass for "unsatisfiable".
    assert(answer != satcore::Value::Undef);
    // No model means e is constant false.
    if (answer != satcore::Value::True) {
        assert(!(e.node()->isReduced()));
        resetSolver(true);
        return {false, VariableAssignment()};
    }
    VariableAssignment satAssignment = modelAssignment();
    if (minimize) {
        // Each assigned variable is dropped when e cannot be false with it flipped and the kept
        // values fixed; dropped variables stay free in later queries. E.g. e = x AND (y OR z),
        // model 1,1,1, order x, y, z: flipping x falsifies e, so x stays. Flipping y keeps e true,
        // so y drops. Then z = 0 with y free lets e fail, so z stays, giving x = 1, z = 1.
        std::vector<satcore::Lit> assumptions;
        for (Node* v : _variables) {
            const std::size_t vi = static_cast<std::size_t>(v->varIndex());
            if (v->_satVar == -1 || satAssignment.get(vi) == VariableAssignment::Unassigned)
                continue;
            assumptions.clear();
            assumptions.push_back(satcore::litNeg(T));
            for (Node* u : _variables) {
                if (u->_satVar == -1)
                    continue;
                const VariableAssignment::Value val = satAssignment.get(static_cast<std::size_t>(u->varIndex()));
                if (val == VariableAssignment::Unassigned)
                    continue;
                // For u other than v this keeps its model value; for v itself it flips it.
                const bool negative = (val == VariableAssignment::False) != (u == v);
                assumptions.push_back(satcore::mkLit(u->_satVar, negative));
            }
            // Only a proof that flipping v cannot falsify e drops it.
            if (solver.solve(assumptions) == satcore::Value::False) {
                satAssignment.set(vi, VariableAssignment::Unassigned);
                assert(satAssignment.get(vi) == VariableAssignment::Unassigned);
            }
        }
    }
    resetSolver(true);
    return {true, satAssignment};
}

} // namespace pravix

// Quantification by substitution: exists x . f = f[x := g] for a g that picks,
// for every assignment of the other variables, a value of x satisfying f when
// one exists. With A = "x must be 1" (NOT f0 AND f1) and B = "x must be 0"
// (f0 AND NOT f1), A AND B is unsatisfiable and any Craig interpolant g
// (A implies g, g AND B unsatisfiable) is such a choice.
#include "quantify/interpolation_problem.hpp"

namespace pravix {

std::pair<InternalEdgeRef, InternalEdgeRef> Manager::quantifierEliminationBySubstitution(const InternalEdgeRef& f,
                                                                                         const InternalEdgeRef& var,
                                                                                         std::size_t nodeLimit,
                                                                                         double timeLimit,
                                                                                         bool* failed) {
    std::pair<InternalEdgeRef, InternalEdgeRef> result(f, InternalEdgeRef());
    if (failed != nullptr)
        *failed = false;
    if (f.isConstant()) {
        result.second = f;
        return result;
    }
    assert(!(var.isConstant()));
    assert(var.node()->isVar());
    const InternalEdgeRef f0 = f.cofactor(!var, true);
    const InternalEdgeRef f1 = f.cofactor(var, true);
    // A constant cofactor decides x alone: f0 false or f1 true ask for x = 1.
    if (f0.isConstant()) {
        result.second = !f0;
        return result;
    }
    if (f1.isConstant()) {
        result.second = f1;
        return result;
    }
    const std::vector<Node*> inputs = unionOfSupports(f0, f1);
    for (Node* v : inputs) {
        assert(v != var.node());
        (void)v;
    }
    InterpolationProblem p(inputs);
    p.encode(f0.node(), f1.node());
    p.aClauses.push_back({p.litA(!f0)});
    p.aClauses.push_back({p.litA(f1)});
    p.bClauses.push_back({p.litB(f0)});
    p.bClauses.push_back({p.litB(!f1)});
    p.solve(nodeLimit, timeLimit, failed, result.second);
    return result;
}

std::pair<EdgeRef, EdgeRef> Manager::quantifierEliminationBySubstitution(const EdgeRef& f, const EdgeRef& var,
                                                                         std::size_t nodeLimit, double timeLimit,
                                                                         bool* failed) {
    const std::pair<InternalEdgeRef, InternalEdgeRef> r =
        quantifierEliminationBySubstitution(f.getInternal(), var.getInternal(), nodeLimit, timeLimit, failed);
    return {EdgeRef(_extRefTable, r.first), EdgeRef(_extRefTable, r.second)};
}

} // namespace pravix

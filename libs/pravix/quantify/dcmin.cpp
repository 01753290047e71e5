// Don't-care minimisation: a function g that agrees with f wherever the care
// set c holds, found as a Craig interpolant between f AND c (A) and
// NOT f AND c (B). Then (f AND c) implies g and (g AND c) implies f; outside c
// the interpolant is free, which is where it gets simpler than f.
#include "quantify/interpolation_problem.hpp"

namespace pravix {

InternalEdgeRef Manager::dcmin(const InternalEdgeRef& f, const InternalEdgeRef& c, std::size_t nodeLimit,
                               double timeLimit, bool* failed) {
    if (failed != nullptr)
        *failed = false;
    if (f.isConstant())
        return f;
    if (functionallyEquivalent(c, Edge::constTrue()))
        return f;
    if (functionallyEquivalent(c, Edge::constFalse()))
        return !InternalEdgeRef();

    InterpolationProblem p(unionOfSupports(f, c));
    p.encode(f.node(), c.node());
    p.aClauses.push_back({p.litA(f)});
    p.aClauses.push_back({p.litA(c)});
    p.bClauses.push_back({p.litB(!f)});
    p.bClauses.push_back({p.litB(c)});
    InternalEdgeRef g;
    p.solve(nodeLimit, timeLimit, failed, g);
    return g;
}

EdgeRef Manager::dcmin(const EdgeRef& f, const EdgeRef& care, std::size_t nodeLimit, double timeLimit, bool* failed) {
    return EdgeRef(_extRefTable, dcmin(f.getInternal(), care.getInternal(), nodeLimit, timeLimit, failed));
}

} // namespace pravix

// One Craig interpolation problem over two copies of graph cones, shared by
// quantification by substitution and don't-care minimisation: the shared
// input variables get one solver variable used in both copies, every encoded
// AND gate one variable per copy. Clause lists are filled completely before
// the solver sees them, so that the time can be checked cheaply while they are
// added.
#pragma once

#include "core/manager.hpp"

#include "minisat_craig.hpp"

#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace pravix {

class InterpolationProblem {
public:
    // The shared inputs in the order their solver variables are created.
    explicit InterpolationProblem(const std::vector<Node*>& sharedInputs);

    // Encodes the cones of the two nodes in both copies; the cone of `second`
    // is encoded first. Multi-input ANDs become one gate.
    void encode(Node* first, Node* second);
    fennic::Lit litA(const Edge& e) const { return lits(e).first; }
    fennic::Lit litB(const Edge& e) const { return lits(e).second; }

    // Adds every B clause, then every A clause, and solves. With a flag, a
    // positive time limit bounds the adding (from construction) and the
    // solver gets both limits for its search. True with the interpolant in
    // `result`; false (flag set) when a limit stopped the call.
    bool solve(std::size_t nodeLimit, double timeLimit, bool* flag, InternalEdgeRef& result);

    std::vector<std::vector<fennic::Lit>> aClauses;
    std::vector<std::vector<fennic::Lit>> bClauses;

private:
    std::pair<fennic::Lit, fennic::Lit> lits(const Edge& e) const;

    double _start;
    fennic::MinisatCraig _craig;
    std::unordered_map<const Node*, std::pair<fennic::Lit, fennic::Lit>> _lits;
    std::map<int, InternalEdgeRef> _inputs;
};

// The variable nodes of the supports of a and b, without duplicates, ordered
// by node address.
std::vector<Node*> unionOfSupports(const Edge& a, const Edge& b);

// The interpolant rooted at `root` as a graph edge, each interpolant input
// replaced by its entry of varMap.
InternalEdgeRef simpleAIG2pravix(const fennic::SimpleAIG& aig, const fennic::SimpleAIGEdge& root,
                                 const std::map<int, InternalEdgeRef>& varMap);

} // namespace pravix

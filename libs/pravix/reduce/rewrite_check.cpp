// A debugging check of the rewriting table: is an internal literal the AND of
// two others? The cones are encoded from the table records, not from the
// graph, so the check also covers nodes a pass has created or rewired and not
// yet rebuilt.
#include "reduce/rewriting_manager.hpp"

#include "satcore.hpp"

#include <cassert>
#include <cstdlib>
#include <iostream>

namespace pravix {

void RewritingManager::checkEquivalence(int a, int b, int c) {
    satcore::IncrementalSolver solver;
    std::vector<bool> done(_numNodes, false);
    std::vector<satcore::Var> var(_numNodes, -1);
    // A node's variable is its output, so the AND of its parents is that
    // variable complemented by the NAND flag.
    auto encode = [&](std::uint32_t i) {
        var[i] = solver.newVar();
        const NodeStruct& ns = _nodes[i];
        if (ns.var)
            return;
        const satcore::Lit o = satcore::mkLit(var[i], ns.nand != 0);
        const satcore::Lit p = satcore::mkLit(var[ns.parent1], ns.neg1 != 0);
        const satcore::Lit q = satcore::mkLit(var[ns.parent2], ns.neg2 != 0);
        solver.addAnd(o, p, q);
    };
    auto literal = [&](int l) {
        const auto i = static_cast<std::uint32_t>(l) / 2;
        assert(l >= 0 && i < _numNodes);
        parentsFirst(i, done, encode);
        return satcore::mkLit(var[i], (l & 1) != 0);
    };
    const satcore::Lit x = literal(a), y = literal(b), z = literal(c);
    // a differs from b AND c exactly when NOT a is that AND.
    solver.addAnd(satcore::litNeg(x), y, z);
    if (solver.solve() == satcore::Value::True) {
        std::cout << "not equivalent!" << std::endl;
        std::abort();
    }
}

} // namespace pravix

#include "decompose.hpp"

#include <algorithm>
#include <cassert>

namespace rwdbgen {

int Builder::conjoin(int a, int b) {
    assert(a / 2 != b / 2);
    if (a > b)
        std::swap(a, b);
    for (std::size_t g = 0; g < _s.gates.size(); ++g)
        if (_s.gates[g][0] == a && _s.gates[g][1] == b)
            return 2 * (4 + static_cast<int>(g));
    _s.gates.push_back({a, b});
    return 2 * (4 + static_cast<int>(_s.gates.size()) - 1);
}

int Builder::embed(const Structure& s) {
    std::vector<int> literal(s.gates.size());
    auto map = [&](int l) { return l / 2 < 4 ? l : literal[static_cast<std::size_t>(l / 2 - 4)] ^ (l & 1); };
    for (std::size_t g = 0; g < s.gates.size(); ++g)
        literal[g] = conjoin(map(s.gates[g][0]), map(s.gates[g][1]));
    return map(s.root);
}

Structure Builder::finish(int root) const {
    Structure s = _s;
    s.root = root;
    return s;
}

std::vector<Structure> shannonDecompositions(FourInputFunction f,
                                             const std::function<Structure(FourInputFunction)>& implementation) {
    std::vector<Structure> result;
    const unsigned support = pravix::npn::supportMask(f);
    for (int x = 0; x < 4; ++x) {
        if (!(support & (1u << x)))
            continue;
        const unsigned in = pravix::npn::inputTable[x], shift = 1u << x;
        // Cofactors as functions that do not depend on x.
        const unsigned high = f & in, low = f & ~in & 0xFFFFu;
        const auto f1 = static_cast<FourInputFunction>(high | (high >> shift));
        const auto f0 = static_cast<FourInputFunction>(low | (low << shift));
        // A constant cofactor makes f an AND or OR with x, which the
        // enumeration has already covered more cheaply than a multiplexer.
        if (f1 == 0 || f1 == 0xFFFF || f0 == 0 || f0 == 0xFFFF)
            continue;
        Builder b;
        const int l1 = b.embed(implementation(f1));
        // Complementary cofactors (f = x XOR f0) share one implementation:
        // two structures of them would rarely share a gate.
        const int l0 = f0 == static_cast<FourInputFunction>(~f1) ? l1 ^ 1 : b.embed(implementation(f0));
        const int v = b.input(x);
        // NOT(x AND NOT f1) AND NOT(NOT x AND NOT f0) = (x -> f1) AND (NOT x -> f0)
        const int root = b.conjoin(b.conjoin(v, l1 ^ 1) ^ 1, b.conjoin(v ^ 1, l0 ^ 1) ^ 1);
        result.push_back(b.finish(root));
        assert(evaluate(result.back()) == f);
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const Structure& a, const Structure& b) { return a.gates.size() < b.gates.size(); });
    return result;
}

} // namespace rwdbgen

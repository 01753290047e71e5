// Limits and decisions of the BDD attempt of a quantification step.
#include "quantify/bdd_step.hpp"

#include <algorithm>
#include <cmath>

namespace pravix {

namespace {

// 2^k * n, the largest BDD a step over k variables accepts for a graph of n nodes.
double sizeBound(std::size_t k, std::uint64_t n) {
    return std::ldexp(double(n), static_cast<int>(std::min<std::size_t>(k, 1000)));
}

} // namespace

std::size_t stepLiveLimit(std::uint64_t n) {
    const double x = 20.0 * double(n);
    if (x >= 10000000.0)
        return 10000000;
    if (x > 1000000.0)
        return static_cast<std::size_t>(x);
    return 1000000;
}

bool smallEnoughToQuantify(std::size_t size, std::size_t k, std::uint64_t n) {
    return k >= 10 || double(size) <= sizeBound(k, n);
}

bool bddStepPaysOff(std::size_t s, std::size_t k, std::uint64_t n) {
    return s <= 1000 || k >= 10 || double(s) < sizeBound(k, n);
}

bdd::Bdd abstractVariables(bdd::Manager& dd, bdd::Bdd e, const std::vector<int>& vars, bool existential) {
    const bdd::Bdd cube = dd.indicesToCube(vars);
    assert(!cube.isNull());
    dd.ref(cube);
    const bdd::Bdd result = existential ? dd.existAbstract(e, cube) : dd.univAbstract(e, cube);
    assert(!result.isNull());
    dd.ref(result);
    dd.deref(e);
    dd.deref(cube);
    return result;
}

} // namespace pravix

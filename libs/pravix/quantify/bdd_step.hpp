// The BDD attempt of one quantification step, shared by hybrid quantification
// and its variants: the limits a build runs under, when a BDD is small enough
// to quantify, when a result keeps BDD attempts worthwhile, and the
// quantification of the BDD itself.
#pragma once

#include "core/manager.hpp"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pravix {

// The live-node limit of an attempt on a graph of n nodes: 20 n, clamped to
// 1000000 .. 10000000.
std::size_t stepLiveLimit(std::uint64_t n);

// Runs `build` (which returns a BDD of m's BDD manager, or null) for a step on
// a graph of n nodes under the live-node limit and 20 ms of the package's own
// time. Afterwards the limits are lifted and the package's error is cleared,
// so the caller's later operations run unlimited. Null when a limit stopped
// the build.
template <class Build> bdd::Bdd buildUnderStepLimits(Manager& m, std::uint64_t n, Build build) {
    bdd::Manager& dd = *m._bddManager;
    dd.setMaxLive(stepLiveLimit(n));
    // The package counts its limit from its last clock reset, which a sweep
    // also moves: every attempt starts its own 20 ms.
    dd.resetStartTime();
    dd.setTimeLimit(20);
    const bdd::Bdd e = build();
    dd.unsetTimeLimit();
    dd.clearErrorCode();
    dd.setMaxLive(1000000000);
    return e;
}

// A BDD of `size` nodes over k remaining variables, for a graph of n nodes, is
// worth quantifying when k >= 10 or size <= 2^k n.
bool smallEnoughToQuantify(std::size_t size, std::size_t k, std::uint64_t n);

// After quantifying k variables of a graph of n nodes into a graph of s
// nodes, BDD attempts stay allowed when s <= 1000, k >= 10 or s < 2^k n.
bool bddStepPaysOff(std::size_t s, std::size_t k, std::uint64_t n);

// The variables `vars` quantified out of e. Gives up the caller's reference
// on e; the result carries one.
bdd::Bdd abstractVariables(bdd::Manager& dd, bdd::Bdd e, const std::vector<int>& vars, bool existential);

} // namespace pravix

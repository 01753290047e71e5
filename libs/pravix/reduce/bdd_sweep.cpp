// BDD sweeping: a node whose BDD, built under a live-node limit, has fewer
// nodes than half its cone's AND nodes is rebuilt from the BDD, and the old
// node takes the new structure in place when the node-quality order prefers
// it, so that every edge to it sees the new cone. An adaptive size threshold
// keeps unforced sweeps away from small cones and backs off after failures.
#include "core/manager.hpp"
#include "cputime.hpp"

#include <algorithm>
#include <cassert>

namespace pravix {

namespace {
constexpr std::uint64_t UnforcedSweepMilliseconds = 2000;
} // namespace

int Manager::bddSweep(InternalEdgeRef& e, bool force) {
    initBDDManager();
    if (_bddManager == nullptr)
        return 0;
    Statistics& s = Statistics::instance();
    ++s.bddCalls;
    if (e.isConstant() || e.node()->isVar()) {
        ++s.bddSkipped;
        return 0;
    }
    Node* node = e.node();
    const std::uint64_t n = node->nodeCount();
    if (!force) {
        if (n < 1000) {
            ++s.bddSkipped;
            return 0;
        }
        if (n < _sweepNodeLimit) {
            ++s.bddSkipped;
            _sweepNodeLimit = static_cast<std::uint64_t>((1.0 - _sweepLimitDecay) * double(_sweepNodeLimit));
            return 0;
        }
    }
    bdd::Manager& dd = *_bddManager;
    // An unforced sweep is an attempt between other steps: it gets a few
    // seconds, reorderings included, and fails like a BDD over the node
    // limit when they are up.
    struct TimeLimit {
        bdd::Manager& dd;
        TimeLimit(bdd::Manager& d, bool on) : dd(d) {
            if (on) {
                dd.resetStartTime();
                dd.setTimeLimit(UnforcedSweepMilliseconds);
            }
        }
        ~TimeLimit() { dd.unsetTimeLimit(); }
    } limit(dd, !force);
    dd.setNextReordering(static_cast<std::uint32_t>(n));
    dd.enableAutoReorder();
    if (_settings.bdd_sweeping_initialize_order) {
        // Variables by their smallest depth in the cone, then the others.
        std::map<unsigned long, std::vector<unsigned>> byDepth;
        std::vector<bool> inCone(_variables.size(), false);
        for (const auto& [var, depth] : node->minVarDepth()) {
            byDepth[depth].push_back(static_cast<unsigned>(var));
            inCone[static_cast<std::size_t>(var)] = true;
        }
        std::vector<unsigned> order;
        for (auto& [depth, vars] : byDepth) {
            std::sort(vars.begin(), vars.end());
            order.insert(order.end(), vars.begin(), vars.end());
        }
        for (unsigned v = 0; v < dd.numVars(); ++v)
            if (v >= inCone.size() || !inCone[v])
                order.push_back(v);
        dd.setMaxLive(10000000);
        dd.shuffleHeap(order);
    }
    dd.setMaxLive(static_cast<std::size_t>(std::min<std::uint64_t>(100 * n, 10000000)));
    const bdd::Bdd b = buildBDDfromAIG(node);
    if (b.isNull()) {
        dd.garbageCollect();
        if (force)
            return 2;
        ++s.bddLimit;
        _sweepLimitDecay /= 2;
        _sweepNodeLimit = static_cast<std::uint64_t>(_sweepLimitFactor * double(std::max(_sweepNodeLimit, n)));
        return 2;
    }
    const auto half = static_cast<std::int32_t>(n / 2);
    auto d = static_cast<std::int32_t>(dd.dagSize(b));
    if (_settings.bdd_sweeping_final_reorder && d < 5 * half) {
        dd.reduceHeap(0);
        d = static_cast<std::int32_t>(dd.dagSize(b));
    }
    if (d < half) {
        // Success only when the node took the new structure: a target the
        // quality order keeps as it is has not been swept.
        const Edge before1 = node->parent1(), before2 = node->parent2();
        const bool nandBefore = node->isNAND();
        buildAIGfromBDD(b, node);
        const bool replaced = node->parent1().word() != before1.word() ||
                              node->parent2().word() != before2.word() || node->isNAND() != nandBefore;
        if (replaced) {
            ++s.bddSuccess;
            if (!force) {
                _sweepNodeLimit = e.nodeCount();
                _sweepLimitDecay = 0.01;
            }
            return 1;
        }
    } else {
        dd.deref(b);
    }
    if (force)
        return 3;
    ++s.bddNotSmaller;
    _sweepNodeLimit = static_cast<std::uint64_t>(1.5 * double(_sweepNodeLimit));
    return 3;
}

void Manager::buildAIGfromBDD(bdd::Bdd f, Node* target) {
    assert(_bddManager != nullptr);
    // The returned edge is the target's own function; only the in-place
    // replacement matters here.
    createAIG(f, target);
    _bddManager->deref(f);
}

} // namespace pravix

// Variants of hybrid quantification: one that conjoins a new function into a
// partly quantified one and may keep the result as a BDD between calls, a
// verbose existential one that reports its progress, and two probes that rank
// variables by the size deep quantification leaves.
#include "quantify/bdd_step.hpp"

#include <algorithm>
#include <iostream>

namespace pravix {

// One function-local static is shared by every call and every Manager in the process.
Manager::HybridVariantState& Manager::hybridQuantifyState() {
    static HybridVariantState state;
    return state;
}

// This flag belongs to hybridQuantify2 alone and starts at 1, so that function's first call tries
// BDDs.
int& Manager::hybridQuantify2BddAllowed() {
    static int bddAllowed = 1;
    return bddAllowed;
}

namespace {

// Returns the members of vars that occur in f's support. A constant f has no support and yields an
// empty set.
std::set<int> supportIntersection(const EdgeRef& f, const std::set<int>& vars) {
    std::set<int> result;
    if (f.isConstant())
        return result;
    for (int i : f.support())
        if (vars.count(i) != 0)
            result.insert(i);
    return result;
}

} // namespace

// Conjoining the constant true leaves the stored graph part as it is and only quantifies it
// further.
void Manager::hybridQuantify(HybridQuantifyResult& baseFunction, const std::vector<EdgeRef>& vars, bool existential,
                             bool keepOptimising) {
    EdgeRef one = _constTrue;
    hybridQuantify(baseFunction, one, vars, existential, keepOptimising);
}

// baseFunction carries the graph of an earlier result and, optionally, its quantified BDD. f is
// conjoined into the graph at once but reaches the BDD only inside the first BDD build.
void Manager::hybridQuantify(HybridQuantifyResult& baseFunction, EdgeRef& f, const std::vector<EdgeRef>& vars,
                             bool existential, bool keepOptimising) {
    HybridVariantState& st = hybridQuantifyState();
    auto releaseBdd = [this, &baseFunction]() {
        if (!baseFunction.bdd.isNull()) {
            _bddManager->deref(baseFunction.bdd);
            baseFunction.bdd = bdd::Bdd();
        }
    };
    // f stays pending only when BDD steps are allowed and a BDD is kept. Otherwise nothing needs
    // to catch up, so f is released, and a kept BDD is dropped if BDD steps are off.
    baseFunction.aig = baseFunction.aig & f;
    if (st.bddAllowed != 1) {
        releaseBdd();
        f.release();
    } else if (baseFunction.bdd.isNull()) {
        f.release();
    }
    // While f is valid, the BDD part still lacks it.
    initBDDManager();
    std::set<int> varSet;
    for (const EdgeRef& p : vars) {
        assert(p.isVariable());
        varSet.insert(static_cast<int>(p.variableIndex()));
    }
    std::set<int> remaining = supportIntersection(baseFunction.aig, varSet);
    std::uint64_t lastBddSize = baseFunction.aig.nodeCount();
    bool firstStep = true;

    while (!remaining.empty()) {
        EdgeRef& aig = baseFunction.aig;
        assert(!(baseFunction.aig.isConstant()));
        if (aig.isVariable()) {
            const int varIndex = static_cast<int>(aig.variableIndex());
            assert(remaining.find(varIndex) != remaining.end());
            (void)varIndex;
            releaseBdd();
            aig = existential ? _constTrue : _constFalse;
            break;
        }
        const std::uint64_t n = aig.nodeCount();
        const std::size_t k = remaining.size();
        if (st.bddAllowed == 1 && _bddManager != nullptr) {
            bdd::Manager& dd = *_bddManager;
            // The reordering threshold is only lowered to 6n, never raised.
            if (6 * n < dd.nextReordering())
                dd.setNextReordering(6 * n);
            // Without a kept BDD, the graph part is built from scratch. Otherwise the BDD of f is
            // conjoined with the kept BDD, and both f and the kept BDD are released inside the
            // build, even when the conjunction fails.
            const bdd::Bdd e = buildUnderStepLimits(*this, n, [&] {
                if (baseFunction.bdd.isNull()) {
                    const bdd::Bdd b = buildBDDfromAIG(aig.getInternal().node());
                    return !b.isNull() && aig.isInverted() ? !b : b;
                }
                bdd::Bdd fb;
                // A lone variable takes its BDD from ithVar with an explicit reference, so fb is
                // dereferenced the same way on both paths.
                if (!f.isConstant() && f.isVariable()) {
                    fb = dd.ithVar(f.variableIndex());
                    dd.ref(fb);
                } else {
                    fb = buildBDDfromAIG(f.isConstant() ? nullptr : f.getInternal().node());
                }
                if (!fb.isNull() && f.getInternal().isInverted())
                    fb = !fb;
                f.release();
                bdd::Bdd conjoined;
                if (!fb.isNull()) {
                    conjoined = dd.bddAnd(baseFunction.bdd, fb);
                    if (!conjoined.isNull())
                        dd.ref(conjoined);
                    dd.deref(fb);
                }
                releaseBdd();
                return conjoined;
            });
            // On success the quantified BDD is not dereferenced. It stays in baseFunction.bdd for
            // the next call, and the graph part is rebuilt from it.
            if (!e.isNull() && smallEnoughToQuantify(dd.dagSize(e), k, n)) {
                const bdd::Bdd quantifiedbdd =
                    abstractVariables(dd, e, std::vector<int>(remaining.begin(), remaining.end()), existential);
                baseFunction.bdd = quantifiedbdd;
                aig = EdgeRef(_extRefTable, createAIG(quantifiedbdd));
                const std::size_t s = aig.nodeCount();
                st.bddAllowed = bddStepPaysOff(s, k, n) ? 1 : 0;
                break;
            }
            if (!e.isNull())
                dd.deref(e);
            // After a failed or oversized first attempt the bar is n. Later failures raise it by
            // 10% each, for example 100, then 110, then 121.
            lastBddSize = firstStep ? n : static_cast<std::uint64_t>(1.1 * double(lastBddSize));
        }

        // Graph step.
        if (firstStep)
            lastBddSize = n;
        firstStep = false;
        // The graph step changes aig, so any kept BDD no longer matches it. f is already part of
        // aig and is released.
        releaseBdd();
        f.release();
        if (_bddManager != nullptr)
            _bddManager->garbageCollect();
        // remaining is an ordered set, so the lowest variable index goes first.
        const int v = *remaining.begin();
        remaining.erase(remaining.begin());
        aig = quantifyDeep(aig, v, existential);
        garbageCollect();

        if ((keepOptimising || !remaining.empty()) && !aig.isConstant())
            optimiseAfterStep(aig, st, true);
        // BDD steps come back once the graph exceeds 1.2 times lastBddSize.
        st.bddAllowed = double(aig.nodeCount()) > 1.2 * double(lastBddSize) ? 1 : 0;
        remaining = supportIntersection(aig, remaining);
    }
    // A BDD part that never received f no longer denotes the graph part.
    if (f.isValid()) {
        releaseBdd();
        f.release();
    }
    // The BDD part is kept only when the next call may build on it.
    if (st.bddAllowed != 1)
        releaseBdd();
}

// Always quantifies existentially, and prints sizes and statistics each iteration.
EdgeRef Manager::hybridQuantify2(EdgeRef f, const std::vector<EdgeRef>& vars) {
    int& bddAllowed = hybridQuantify2BddAllowed();
    std::cout << "pravix::EdgeRef pravix::Manager::hybridQuantify2(pravix::EdgeRef, const std::vector<pravix::EdgeRef>&)"
              << std::endl;
    std::set<int> varSet;
    for (const EdgeRef& p : vars) {
        assert(p.isVariable());
        varSet.insert(static_cast<int>(p.variableIndex()));
    }
    std::set<int> remaining = supportIntersection(f, varSet);
    initBDDManager();
    std::uint64_t lastBddSize = f.nodeCount();
    bool firstStep = true;
    std::vector<int> ordering;
    bool ordered = false;

    while (!remaining.empty()) {
        assert(!(f.isConstant()));
        const std::uint64_t n = f.nodeCount();
        const std::size_t k = remaining.size();
        std::cout << "remaining variables to be quantified: " << k << std::endl;
        std::cout << "current_aig_size: " << n << std::endl;
        std::cout << "global_aig_size:  " << _nodeCount << std::endl;
        // For a lone variable, existential quantification gives true.
        if (f.isVariable()) {
            const int varIndex = static_cast<int>(f.variableIndex());
            assert(remaining.find(varIndex) != remaining.end());
            (void)varIndex;
            return _constTrue;
        }
        bool quantified = false;
        if (bddAllowed == 1 && _bddManager != nullptr) {
            bdd::Manager& dd = *_bddManager;
            if (6 * n < dd.nextReordering()) {
                std::cout << "next reordering " << dd.nextReordering() << " -> " << 6 * n << std::endl;
                dd.setNextReordering(6 * n);
            }
            std::cout << "using a node limit of " << double(stepLiveLimit(n)) << std::endl;
            bdd::Bdd e = buildUnderStepLimits(*this, n, [&] { return buildBDDfromAIG(f.getInternal().node()); });
            if (!e.isNull() && f.isInverted())
                e = !e;
            // Unlike the other quantifiers, this one uses any BDD that could be built, with no
            // size check. The heap is reduced before and after the abstraction.
            if (!e.isNull()) {
                dd.reduceHeap(0);
                const bdd::Bdd quantifiedbdd =
                    abstractVariables(dd, e, std::vector<int>(remaining.begin(), remaining.end()), true);
                dd.reduceHeap(0);
                f = EdgeRef(_extRefTable, createAIG(quantifiedbdd));
                dd.deref(quantifiedbdd);
                const std::size_t s = f.nodeCount();
                bddAllowed = bddStepPaysOff(s, k, n) ? 1 : 0;
                // All variables are abstracted, so clearing remaining ends the loop.
                remaining.clear();
                quantified = true;
            } else {
                std::cout << "bdd failed due to limits" << std::endl;
                lastBddSize = n;
            }
        } else {
            std::cout << "bdd skipped (1)" << std::endl;
        }
        if (!quantified) {
            if (firstStep)
                lastBddSize = n;
            firstStep = false;
            if (_bddManager != nullptr)
                _bddManager->garbageCollect();
            // The ordering is computed once, on the first graph. Each later step takes the first
            // variable of it still in remaining, even if sizes have since changed.
            if (!ordered) {
                ordering = computeVariableOrdering(remaining, f);
                ordered = true;
            }
            int bestVar = -1;
            for (int v : ordering) {
                if (remaining.count(v) != 0) {
                    bestVar = v;
                    break;
                }
            }
            assert(bestVar != -1);
            remaining.erase(bestVar);
            f = quantifyDeep(f, bestVar, true);
            // Only a local rewrite of the cone follows, not the rewrite and FRAIG pass of the
            // other quantifiers.
            f = _rewritingManager.localRewriteCone(f);
            bddAllowed = double(f.nodeCount()) > 1.2 * double(lastBddSize) ? 1 : 0;
            remaining = supportIntersection(f, remaining);
        }
        printStatistics(std::cout);
    }
    return f;
}

// Costs one deep quantification per candidate. On equal counts the earlier variable in set order,
// the lower index, is kept.
int Manager::selectBestVariableToQuantify(const std::set<int>& vars, const EdgeRef& f) {
    if (vars.size() == 1)
        return *vars.begin();
    std::cout << "int pravix::Manager::selectBestVariableToQuantify(const std::set<int>&, const pravix::EdgeRef&)"
              << std::endl;
    int best = -1;
    std::size_t bestCount = 0;
    for (int v : vars) {
        const std::size_t count = quantifyDeep(f, v, true).nodeCount();
        if (best == -1 || count < bestCount) {
            best = v;
            bestCount = count;
        }
    }
    return best;
}

// Sorts candidates by the size each deep quantification leaves, ascending. std::sort is not
// stable, so variables with equal counts come in unspecified order.
std::vector<int> Manager::computeVariableOrdering(const std::set<int>& vars, const EdgeRef& f) {
    std::vector<int> result;
    result.reserve(vars.size());
    if (vars.size() == 1) {
        result.push_back(*vars.begin());
        return result;
    }
    std::cout << "std::vector<int> pravix::Manager::computeVariableOrdering(const std::set<int>&, const pravix::EdgeRef&)"
              << std::endl;
    std::vector<std::pair<int, std::size_t>> counts;
    for (int v : vars)
        counts.emplace_back(v, quantifyDeep(f, v, true).nodeCount());
    std::sort(counts.begin(), counts.end(),
              [](const std::pair<int, std::size_t>& a, const std::pair<int, std::size_t>& b) { return a.second < b.second; });
    for (const auto& c : counts)
        result.push_back(c.first);
    return result;
}

} // namespace pravix

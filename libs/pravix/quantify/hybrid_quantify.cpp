// Hybrid existential (and universal) quantification of a set of variables in
// place. While the adaptive state allows it, all remaining variables are first
// quantified at once on BDDs under tight limits, and the result is kept only
// when the BDD stayed small. Otherwise one variable per step is eliminated by
// deep quantification, the one estimated to leave the smallest graph first;
// when that result grew, a substitution by a Craig interpolant competes with
// it. Rewriting and FRAIG keep the graph small between steps.
//
// The adaptive state is process-wide: it remembers across calls and managers
// what worked, so that expensive attempts are spaced out.
#include "quantify/bdd_step.hpp"

#include "cputime.hpp"

#include <algorithm>
#include <set>

namespace pravix {

Manager::BddQuantifyState& Manager::bddQuantifyState() {
    static BddQuantifyState state;
    return state;
}

// Replaces root in place by the quantification of vars. A negative timeout needs a null
// timeoutReached, and a non-negative one needs a flag, as the assertion checks. keepOptimising
// asks for the optimisation pass even after the last variable is gone.
void Manager::bddQuantifyInplace(EdgeRef& root, const std::vector<EdgeRef>& vars, bool existential, bool ignoredFlag,
                                 bool keepOptimising, double timeout, bool* timeoutReached) {
    (void)ignoredFlag;
    assert((timeout >= 0) == (timeoutReached != 0));
    // The deadline is in CPU seconds and is consulted only when a flag was given.
    const double deadline = ostrel::cpuTime() + timeout;
    if (timeoutReached != nullptr)
        *timeoutReached = false;
    initBDDManager();

    std::set<int> varSet;
    for (const EdgeRef& p : vars) {
        assert(p.isVariable());
        varSet.insert(static_cast<int>(p.variableIndex()));
    }
    // Only variables in the root's support need work. A constant root leaves remaining empty, so
    // the loop is skipped and root comes back unchanged.
    std::vector<int> remaining;
    if (!root.isConstant())
        for (int i : root.support())
            if (varSet.count(i) != 0)
                remaining.push_back(i);
    // Reset to n whenever a BDD build fails. The closing step turns BDD attempts back on only once
    // the graph exceeds 1.2 times this size.
    std::uint64_t lastBddSize = root.nodeCount();
    BddQuantifyState& st = bddQuantifyState();
    const Settings& settings = _settings;

    while (!remaining.empty()) {
        if (timeoutReached != nullptr && ostrel::cpuTime() >= deadline) {
            *timeoutReached = true;
            return;
        }
        assert(!(root.isConstant()));
        // For a lone variable, existential quantification gives true and universal quantification
        // gives false.
        if (root.isVariable()) {
            const int varIndex = static_cast<int>(root.variableIndex());
            assert(std::find(remaining.begin(), remaining.end(), varIndex) != remaining.end());
            (void)varIndex;
            root = existential ? _constTrue : _constFalse;
            return;
        }
        const std::uint64_t n = root.nodeCount();
        const std::size_t k = remaining.size();

        // The BDD attempt quantifies every remaining variable at once, so each path through this
        // branch that reaches the abstraction returns from the function.
        if (st.bddAllowed == 1 && _bddManager != nullptr) {
            bdd::Manager& dd = *_bddManager;
            dd.setNextReordering(static_cast<std::uint32_t>(n));
            bdd::Bdd e = buildUnderStepLimits(
                *this, n, [&] { return buildBDDfromAIGlimited(root.getInternal().node(), 200.0); });
            if (!e.isNull() && root.isInverted())
                e = !e;
            // A null BDD means the step limits were hit. Recording n means the graph must grow
            // past 1.2n before the next attempt.
            if (e.isNull()) {
                lastBddSize = n;
            } else if (!smallEnoughToQuantify(dd.dagSize(e), k, n)) {
                dd.deref(e);
            } else {
                EdgeRef d;
                std::size_t dSize = 0;
                // With one variable left, deep quantification is computed as well, and the smaller
                // of the two results is kept.
                if (k == 1) {
                    d = quantifyDeep(root, remaining[0], existential);
                    dSize = d.nodeCount();
                }
                const bdd::Bdd quantifiedbdd = abstractVariables(dd, e, remaining, existential);
                root = EdgeRef(_extRefTable, createAIG(quantifiedbdd));
                dd.deref(quantifiedbdd);
                const std::size_t s = root.nodeCount();
                // When deep quantification beat the BDD result, BDD steps are switched off for
                // later calls. Otherwise bddStepPaysOff decides.
                if (k == 1 && dSize < s) {
                    root = d;
                    st.bddAllowed = 0;
                } else {
                    st.bddAllowed = bddStepPaysOff(s, k, n) ? 1 : 0;
                }
                return;
            }
        }

        // Graph step.
        if (_bddManager != nullptr)
            _bddManager->garbageCollect();
        // Scheduling reorders the remaining variables by the estimated graph size after
        // quantifying each one. With a single variable there is nothing to order.
        if (settings.quantify_use_scheduling && k >= 2) {
            std::vector<Node*> varNodes;
            for (int i : remaining) {
                assert(isVarIndexValid(static_cast<std::size_t>(i)));
                varNodes.push_back(_variables[static_cast<std::size_t>(i)]);
            }
            assert(varNodes.size() == remaining.size());
            const std::vector<long int> quality =
                estimateRemainingNodesAfterQuantification(root.getInternal().node(), varNodes);
            assert(quality.size() == remaining.size());
            // Example: quality {30, 10, 30} sorts order to {1, 0, 2}, so remaining[1] is
            // quantified first.
            std::vector<std::size_t> order(k);
            for (std::size_t i = 0; i < k; ++i) {
                assert(quality[i] >= 0);
                order[i] = i;
            }
            // Smallest estimate first; equal estimates keep their order.
            std::stable_sort(order.begin(), order.end(),
                             [&quality](std::size_t a, std::size_t b) { return quality[a] < quality[b]; });
            std::vector<int> sorted;
            for (std::size_t i : order)
                sorted.push_back(remaining[i]);
            remaining.swap(sorted);
        }
        // Without scheduling, variables are taken in the order root.support() gave them.
        const int v = remaining.front();
        remaining.erase(remaining.begin());
        EdgeRef r = quantifyDeep(root, v, existential);
        const std::size_t m = r.nodeCount();

        // Substitution competes only when the deep result reached interpolationFactor times n.
        // With the factor at 1.0 and n = 100, it runs once m >= 100.
        if (settings.quantify_use_interpolation && double(m) >= st.interpolationFactor * double(n)) {
            // For universal quantification, f is complemented so the same existential substitution
            // applies. The composed result is complemented back.
            const InternalEdgeRef f = root.getInternal().notIf(!existential);
            const InternalEdgeRef var = variableInternal(static_cast<std::size_t>(v));
            bool failed = false;
            const std::pair<InternalEdgeRef, InternalEdgeRef> fg = quantifierEliminationBySubstitution(
                f, var, 3 * n, settings.quantify_interpolation_timeout, &failed);
            if (failed) {
                // A failure raises the factor by 10%, capped at 1.5, so later attempts come rarer:
                // 1.0 becomes 1.1, then 1.21.
                st.interpolationFactor = std::min(1.5, 1.1 * st.interpolationFactor);
            } else {
                const std::size_t t = fg.first.nodeCount() + fg.second.nodeCount();
                // When the interpolant pair is already smaller than r, r is released before
                // composing.
                if (m > t)
                    r.release();
                const InternalEdgeRef c = f.compose({var}, {fg.second}).notIf(!existential);
                // c replaces r when it is smaller than r, or when r was released above. Success
                // lowers the factor by 10%, down to 1.0; otherwise it rises by 5%, up to 1.5.
                if (m > c.nodeCount() || m > t) {
                    r = EdgeRef(_extRefTable, c);
                    st.interpolationFactor = std::max(1.0, 0.9 * st.interpolationFactor);
                } else {
                    st.interpolationFactor = std::min(1.5, 1.05 * st.interpolationFactor);
                }
            }
        }
        // root takes over r's result, and r's own reference is dropped before collecting, so only
        // root keeps the result alive.
        root = r;
        r.release();
        garbageCollect();

        // Optimisation pass.
        if ((keepOptimising || !remaining.empty()) && !root.isConstant())
            optimiseAfterStep(root, st, false);

        // Closing steps.
        st.bddAllowed = double(root.nodeCount()) > 1.2 * double(lastBddSize) ? 1 : 0;
        // Quantification and rewriting can drop other variables too, so remaining is filtered to
        // the new support.
        if (root.isConstant()) {
            remaining.clear();
        } else {
            const VarSupport supp = root.getInternal().node()->support();
            std::vector<int> kept;
            for (int i : remaining)
                if (supp.contains(static_cast<std::size_t>(i)))
                    kept.push_back(i);
            remaining.swap(kept);
        }
    }
}

// After two calls in a row without a 1% gain, rewriting is skipped for the next 20 calls. The skip
// holds only while root stays below 1.2 times the size it then had.
void Manager::optimiseAfterStep(const EdgeRef& root, OptimisationCounters& st, bool truncatedGainTest) {
    if (st.rewriteSkipCount != 0 && root.nodeCount() < st.rewriteSkipThreshold) {
        --st.rewriteSkipCount;
        return;
    }
    const std::size_t s0 = root.nodeCount();
    rewrite();
    const std::uint64_t L = _nodeCount;
    // FRAIG runs only while the whole graph has at most 49999 nodes and the countdown is zero. The
    // k-th consecutive timeout waits 10k calls, and no shrink waits 10 calls. A shrink clears the
    // timeout count and leaves the countdown at zero.
    if (L <= 49999) {
        if (st.fraigCountdown == 0) {
            makeFRAIG(5.0);
            if (_fraigTimedOut) {
                ++st.fraigTimeouts;
                st.fraigCountdown = 10 * st.fraigTimeouts;
            } else if (_nodeCount < L) {
                st.fraigTimeouts = 0;
            } else {
                st.fraigCountdown = 10;
            }
        } else {
            --st.fraigCountdown;
        }
    }
    const std::size_t s1 = root.nodeCount();
    // The truncated test compares against an integer bound. With s0 = 150 and s1 = 148, the bound
    // 148.5 truncates to 148, so only the real-valued test counts this as a gain.
    const bool gained = truncatedGainTest ? s1 < static_cast<std::size_t>(0.99 * double(s0))
                                          : double(s1) < 0.99 * double(s0);
    if (gained) {
        st.rewriteNoGainCount = 0;
    } else if (++st.rewriteNoGainCount == 2) {
        st.rewriteSkipThreshold = static_cast<std::uint64_t>(1.2 * double(s1));
        st.rewriteNoGainCount = 0;
        st.rewriteSkipCount = 20;
    }
}

// Works on a copy, so f keeps its function, and always optimises after the last step.
EdgeRef Manager::bddQuantify(const EdgeRef& f, const std::vector<EdgeRef>& vars, bool existential, bool ignoredFlag,
                             double timeout, bool* timeoutReached) {
    EdgeRef copy = f;
    bddQuantifyInplace(copy, vars, existential, ignoredFlag, true, timeout, timeoutReached);
    return copy;
}

} // namespace pravix

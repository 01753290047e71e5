// The search loop: restarts, decisions, learning and the three limits.
#include "solver.hpp"

#include <cmath>
#include <cstdio>

#include "cputime.hpp"

namespace fennic {

// True when the AIG has more AND nodes than max_and_nodes_ or the CPU deadline has passed.
bool Solver::limitReached() const {
    return m_.num_ands_ > max_and_nodes_ || ostrel::cpuTime() >= deadline_;
}

// A deadline is set only when a timeout flag is attached; without one, the loop runs until an
// answer. The conflict budget grows geometrically per run. For example, restart_first 100 with
// restart_inc 1.5 gives 100, 150, 225.
bool Solver::solve(const vec<Lit>& assumps) {
    if (timeout_flag_ != nullptr) {
        *timeout_flag_ = false;
        deadline_ = ostrel::cpuTime() + timeout_seconds_;
    }
    model.clear();
    conflict.clear();
    // Once unsatisfiable without assumptions, the answer and the interpolant
    // are known; clauses added since may have left variables untyped, so the
    // assumptions are not looked at.
    if (!ok) return false;
    setAssumptionInterpolants(assumps);

    assumps.copyTo(assumptions);
    double nof_conflicts = restart_first;
    double nof_learnts = nClauses() * learntsize_factor;
    lbool status = l_Undef;

    // Limits are looked at between runs only, so one run may overshoot them
    // by its conflict budget.
    for (;;) {
        // A timeout leaves status l_Undef, so solve returns false with the flag set. Callers must
        // read the flag to tell this apart from unsatisfiability.
        if (timeout_flag_ != nullptr && limitReached()) {
            *timeout_flag_ = true;
            break;
        }
        status = search(static_cast<int>(nof_conflicts), static_cast<int>(nof_learnts));
        nof_conflicts *= restart_inc;
        nof_learnts *= learntsize_inc;
        if (status != l_Undef) break;
    }

    if (status == l_True) {
        model.growTo(nVars());
        for (int i = 0; i < nVars(); ++i) model[i] = value(i);
    } else if (status == l_False && conflict.size() == 0) {
        ok = false;
    }
    backtrackTo(0);
    return status == l_True;
}

// Returns l_True once every decision variable is assigned. Returns l_False on a level-0 conflict,
// on a failed assumption, or when simplify fails. Returns l_Undef once nof_conflicts conflicts are
// spent; a negative budget means no limit.
lbool Solver::search(int nof_conflicts, int nof_learnts) {
    assert(ok);
    int backtrack_level;
    int conflictC = 0;
    vec<Lit> learnt_clause;
    ++starts;

    for (;;) {
        Clause* confl = propagate();
        if (confl != nullptr) {
            ++conflicts;
            if (decisionLevel() == 0) {
                std::fputs("decisionLevel() == 0 (after propagation) [ Solver ]\n", stdout);
                final_interpolant_ = level0ConflictInterpolant(*confl);
                return l_False;
            }
            learnt_clause.clear();
            // The learnt clause has its asserting literal at index 0 and the highest-level other
            // literal at index 1. After backtracking, index 0 is unassigned and the rest are
            // false, so index 0 is enqueued with the new clause as its reason.
            const SimpleAIGEdge inter = analyze(confl, learnt_clause, backtrack_level);
            assert(inter.isValid());
            backtrackTo(backtrack_level);
            assert(valueLit(learnt_clause[0]) == l_Undef);

            // For a unit, analyze returned level 0, so the literal becomes a level-0 fact that
            // carries its interpolant, the same way addClause handles units.
            if (learnt_clause.size() == 1) {
                const Lit u = learnt_clause[0];
                if (partial_inter_on_dl_0_.size() <= static_cast<std::size_t>(toInt(u)))
                    partial_inter_on_dl_0_.resize(toInt(u) + 1, SimpleAIGEdge());
                partial_inter_on_dl_0_[toInt(u)] = inter;
                reason[var(u)] = nullptr;
                uncheckedEnqueue(u, nullptr);
            } else {
                Clause* c = Clause::create(learnt_clause, true, inter, LEARNT_CLAUSE, 4);
                learnts.push(c);
                attachClause(*c);
                claBumpActivity(*c);
                uncheckedEnqueue(learnt_clause[0], c);
            }
            varDecayActivity();
            claDecayActivity();
            ++conflictC;
            continue;
        }

        if (nof_conflicts >= 0 && conflictC >= nof_conflicts) {
            progress_estimate = searchProgress();
            backtrackTo(0);
            return l_Undef;
        }
        if (decisionLevel() == 0 && !simplify()) {
            // simplify() has recorded the interpolant of the level-0 conflict.
            std::fputs("decisionLevel() == 0 && !simplify() [ Solver ]\n", stdout);
            return l_False;
        }
        // Learnt clauses are reduced once their count minus the assigned literals reaches
        // nof_learnts; a negative value disables this.
        if (nof_learnts >= 0 && learnts.size() - nAssigns() >= nof_learnts) reduceLearnts();

        Lit next = lit_Undef;
        // Assumption i is decided at level i + 1. If it is already true, an empty level keeps that
        // numbering. If it is false, analyzeFinal derives the conflict over assumptions and the
        // final interpolant.
        while (decisionLevel() < assumptions.size()) {
            const Lit p = assumptions[decisionLevel()];
            if (valueLit(p) == l_True) {
                newDecisionLevel();
            } else if (valueLit(p) == l_False) {
                analyzeFinal(neg(p), conflict);
                return l_False;
            } else {
                next = p;
                break;
            }
        }
        if (next == lit_Undef) {
            ++decisions;
            next = pickBranchLit(polarity_mode, random_var_freq);
            // No unassigned decision variable is left, so the assignment is a model.
            if (next == lit_Undef) return l_True;
        }
        assert(valueLit(next) == l_Undef);
        newDecisionLevel();
        uncheckedEnqueue(next, nullptr);
    }
}

// The seed is multiplied and reduced modulo 2147483647, and the result is returned scaled into [0,
// 1). Example: seed 1 becomes 1389796, with q = 0, so drand returns about 0.000647.
double Solver::drand() {
    random_seed *= 1389796;
    const int q = static_cast<int>(random_seed / 2147483647);
    random_seed -= static_cast<double>(q) * 2147483647;
    return random_seed / 2147483647;
}

Lit Solver::pickBranchLit(int mode, double random_freq) {
    Var next = -1;
    // A random heap entry is tried without removing it from the heap. If it is assigned or not a
    // decision variable, the loop below pops heap entries instead.
    if (drand() < random_freq && !order_heap.empty()) {
        next = order_heap[irand(order_heap.size())];
        if (value(next) == l_Undef && decision_var[next]) ++rnd_decisions;
    }
    while (next == -1 || value(next) != l_Undef || !decision_var[next]) {
        if (order_heap.empty()) {
            next = -1;
            break;
        }
        next = order_heap.removeMin();
    }
    if (next == -1) return lit_Undef;
    // Mode 0 gives the positive literal and mode 1 the negative one. Mode 2 gives the negative
    // literal when the saved polarity is nonzero. Mode 3 gives a random sign.
    switch (mode) {
    case 0: return mkLit(next, false);
    case 1: return mkLit(next, true);
    case 2: return mkLit(next, polarity[next] != 0);
    case 3: return mkLit(next, irand(2) != 0);
    default: assert(false); return lit_Undef;
    }
}

// Literals at level i are weighted by (1/nVars)^i, and the sum is divided by nVars. Example: with
// nVars = 10, 3 literals at level 0 and 5 at level 1 give (3 + 0.1 * 5) / 10 = 0.35.
double Solver::searchProgress() const {
    double progress = 0;
    const double F = 1.0 / nVars();
    for (int i = 0; i <= decisionLevel(); ++i) {
        const int beg = i == 0 ? 0 : trail_lim[i - 1];
        const int end = i == decisionLevel() ? trail.size() : trail_lim[i];
        progress += std::pow(F, i) * (end - beg);
    }
    return progress / nVars();
}

} // namespace fennic

// Backward subsumption, self-subsuming resolution and asymmetric branching.
// A strengthened clause is the resolvent of itself and a clause containing the
// complement of the dropped literal, so it takes the partial interpolant of
// that resolution step.
#include "simp_solver.hpp"

#include <cstdio>

namespace fennic {

namespace {
constexpr Lit lit_Error = -1;
}

// Returns lit_Error when c does not subsume d, lit_Undef when every literal of c is in d, and
// otherwise the one literal of c whose complement is in d. The size and abstraction tests cheaply
// reject clauses that cannot contain c. Example: c = {a, b} and d = {a, ¬b, e} gives b. A second
// complemented literal finds no match and yields lit_Error, because ret is taken only once.
Lit SimpSolver::subsumes(const Clause& c, const Clause& d) {
    if (d.size() < c.size() || (c.abstraction() & ~d.abstraction()) != 0) return lit_Error;
    Lit ret = lit_Undef;
    for (int i = 0; i < c.size(); ++i) {
        bool found = false;
        for (int j = 0; j < d.size(); ++j) {
            if (c[i] == d[j]) {
                found = true;
                break;
            }
            if (ret == lit_Undef && c[i] == neg(d[j])) {
                ret = c[i];
                found = true;
                break;
            }
        }
        if (!found) return lit_Error;
    }
    return ret;
}

// Drops l from the original clause c, where inter is the interpolant of the antecedent that holds
// the complement of l. Returns false once level 0 becomes contradictory.
bool SimpSolver::strengthenClause(Clause& c, Lit l, SimpleAIGEdge inter) {
    assert(decisionLevel() == 0);
    assert(c.mark() == 0);
    assert(!c.learnt());
    assert(find(watches[toInt(neg(c[0]))], &c));
    assert(find(watches[toInt(neg(c[1]))], &c));
    const SimpleAIGEdge g = c.getPartialInterpolant();
    // Re-queued because the shorter clause may now subsume others.
    subsumption_queue.insert(&c);
    const SimpleAIGEdge n = resolveInterpolants(inter, g, var(l));

    bool counted_by_removal = false;
    // l is not watched, so the watch lists stay correct and only the literal goes.
    if (c[0] != l && c[1] != l) {
        c.partial_interpolant = n;
        c.strengthen(l);
        --clauses_literals;
    } else if (c.size() == 2) {
        const Lit o = c[0] == l ? c[1] : c[0];
        if (partial_inter_on_dl_0_.size() <= static_cast<std::size_t>(toInt(o)))
            partial_inter_on_dl_0_.resize(toInt(o) + 1, SimpleAIGEdge());
        partial_inter_on_dl_0_[toInt(o)] = n;
        reason[var(o)] = nullptr;
        removeClause(c);
        c.strengthen(l);
        // removeClause has already lowered the count of every literal of c.
        counted_by_removal = true;
    } else {
        // l is watched. Its watch is dropped, and whichever of the first two literals after
        // strengthening is not o gets the new watch.
        const Lit o = c[0] == l ? c[1] : c[0];
        c.partial_interpolant = n;
        remove(watches[toInt(neg(l))], &c);
        c.strengthen(l);
        watches[toInt(neg(c[0] != o ? c[0] : c[1]))].push(&c);
        --clauses_literals;
    }

    if (use_simplification) {
        remove(occurs[var(l)], &c);
        if (!counted_by_removal) --occ_counts[toInt(l)];
        // The occurrence count of var(l) has changed, so its standing as an elimination candidate
        // is recomputed.
        refreshElimCandidate(var(l));
    }

    // A clause that shrank to one literal becomes a level-0 fact with interpolant n and no reason.
    if (c.size() != 1) return true;
    const Lit u = c[0];
    if (partial_inter_on_dl_0_.size() <= static_cast<std::size_t>(toInt(u)))
        partial_inter_on_dl_0_.resize(toInt(u) + 1, SimpleAIGEdge());
    partial_inter_on_dl_0_[toInt(u)] = n;
    reason[var(u)] = nullptr;
    if (valueLit(u) == l_False) {
        // The unit meets its level-0 complement: the empty clause.
        final_interpolant_ = resolveInterpolants(n, getInterUnit(neg(u)), var(u));
        ok = false;
        return false;
    }
    // An already true unit needs no enqueue; the propagation still runs and may expose a conflict.
    if (valueLit(u) == l_Undef) uncheckedEnqueue(u, nullptr);
    if (Clause* confl = propagate()) {
        noteLevel0Conflict(*confl);
        return false;
    }
    return true;
}

// Drains the subsumption queue, then feeds each trail literal not yet checked as a unit clause.
// Each clause removes the clauses it subsumes and strengthens those it subsumes after one literal
// flip. Returns false when strengthening reaches a level-0 conflict.
bool SimpSolver::backwardSubsumptionCheck(bool verbose) {
    assert(decisionLevel() == 0);
    int cnt = 0;
    int subsumed = 0;
    int deleted_literals = 0;

    while (subsumption_queue.size() > 0 || bwdsub_trail_pos < trail.size()) {
        if (subsumption_queue.size() == 0) {
            // Trail units act as one-literal clauses through one scratch clause.
            (*bwdsub_tmpunit)[0] = trail[bwdsub_trail_pos++];
            bwdsub_tmpunit->calcAbstraction();
            assert(bwdsub_tmpunit->mark() == 0);
            subsumption_queue.insert(bwdsub_tmpunit);
        }
        Clause& c = *subsumption_queue.peek();
        subsumption_queue.pop();
        // A marked clause has already been removed.
        if (c.mark() != 0) continue;

        if (verbose && verbosity >= 2 && cnt++ % 1000 == 0) {
            std::fflush(stdout);
            std::fprintf(stderr, "subsumption left: %10d (%10d subsumed, %10d deleted literals)\r",
                         subsumption_queue.size(), subsumed, deleted_literals);
            std::fflush(stderr);
        }
        assert(c.size() > 1 || valueLit(c[0]) == l_True);

        // Any clause that c subsumes or strengthens contains the variable of every literal of c.
        // Scanning the shortest occurrence list among them therefore misses nothing.
        Var best = var(c[0]);
        for (int i = 1; i < c.size(); ++i)
            if (occurs[var(c[i])].size() < occurs[best].size()) best = var(c[i]);
        cleanOcc(best);

        // A one-literal clause here is a trail unit, so its interpolant is the level-0 unit
        // interpolant.
        const SimpleAIGEdge cinter = c.size() == 1 ? getInterUnit(c[0]) : c.getPartialInterpolant();
        vec<Clause*>& cs = occurs[best];
        for (int j = 0; j < cs.size() && c.mark() == 0; ++j) {
            Clause& d = *cs[j];
            if (d.mark() != 0 || &d == &c) continue;
            const Lit l = subsumes(c, d);
            if (l == lit_Undef) {
                ++subsumed;
                removeClause(d);
            } else if (l != lit_Error) {
                ++deleted_literals;
                // Drops neg(l) from d. The complement l lives in c, so c's interpolant is the
                // other antecedent.
                if (!strengthenClause(d, neg(l), cinter)) return false;
                // d left this very list, so its slot now holds the next clause.
                if (var(l) == best) --j;
            }
        }
    }
    return true;
}

// Must run while level 1 of an asymmetric-branching probe is still on the trail, since it reads
// reasons, levels and the level-1 trail segment.
SimpleAIGEdge SimpSolver::levelOneConflictInterpolant(Clause& confl) {
    // Resolve the conflict back over the reasons at level 1; the decisions
    // stay in the derived clause, level-0 literals are resolved with their
    // units. The derived clause holds only complements of decisions.
    SimpleAIGEdge inter = confl.getPartialInterpolant();
    for (int k = 0; k < confl.size(); ++k) {
        const Var y = var(confl[k]);
        if (level[y] > 0) seen[y] = 1;
        else inter = resolveInterpolants(inter, getInterUnit(neg(confl[k])), y);
    }
    // Walking the level-1 trail backwards meets each marked literal after all literals its reason
    // depends on, so every pivot is resolved once.
    for (int i = trail.size() - 1; i >= trail_lim[0]; --i) {
        const Var x = var(trail[i]);
        if (!seen[x]) continue;
        seen[x] = 0;
        // A literal with no reason is one of the enqueued negations of the probed clause; it stays
        // in the derived clause.
        if (reason[x] == nullptr) continue;
        Clause& r = *reason[x];
        inter = resolveInterpolants(inter, r.getPartialInterpolant(), x);
        // Index 0 is skipped as the literal x that r implied.
        for (int k = 1; k < r.size(); ++k) {
            const Var y = var(r[k]);
            if (level[y] > 0) seen[y] = 1;
            else inter = resolveInterpolants(inter, getInterUnit(neg(r[k])), y);
        }
    }
    return inter;
}

// Asymmetric branching: the complements of c's literals other than the one on v are assumed at a
// new level. If propagation conflicts, c without l is implied and l can be dropped. Returns false
// only on a level-0 contradiction.
bool SimpSolver::asymm(Var v, Clause& c) {
    assert(decisionLevel() == 0);
    if (c.mark() != 0 || isSatisfied(c)) return true;

    trail_lim.push(trail.size());
    Lit l = lit_Undef;
    for (int i = 0; i < c.size(); ++i) {
        // Literals already false at level 0 are not assumed; l ends up as a literal of c that was
        // not assumed.
        if (var(c[i]) != v && valueLit(c[i]) != l_False) uncheckedEnqueue(neg(c[i]), nullptr);
        else l = c[i];
    }
    Clause* confl = propagate();
    if (confl == nullptr) {
        backtrackTo(0);
        return true;
    }
    // The conflict derives a clause made of literals of c other than l, so
    // its interpolant may stand for the other antecedent of dropping l.
    const SimpleAIGEdge inter = levelOneConflictInterpolant(*confl);
    backtrackTo(0);
    ++asymm_removed_lits;
    return strengthenClause(c, l, inter);
}

// Tries to shorten every clause containing v, then lets the strengthened, re-queued clauses
// subsume others.
bool SimpSolver::asymmVar(Var v) {
    assert(!frozen[v]);
    assert(use_simplification);
    cleanOcc(v);
    // An assigned variable or one without occurrences needs nothing.
    if (value(v) != l_Undef || occurs[v].size() == 0) return true;
    for (int i = 0; i < occurs[v].size(); ++i)
        if (!asymm(v, *occurs[v][i])) return false;
    return backwardSubsumptionCheck(false);
}

// True when assuming the complement of every literal of c propagates to a conflict, i.e. c is
// implied by the clause set. A literal already true at level 0 ends the probe with false. The
// temporary level is undone on every path.
bool SimpSolver::implied(const vec<Lit>& c) {
    assert(decisionLevel() == 0);
    trail_lim.push(trail.size());
    for (int i = 0; i < c.size(); ++i) {
        if (valueLit(c[i]) == l_True) {
            backtrackTo(0);
            return false;
        }
        if (valueLit(c[i]) != l_False) {
            assert(valueLit(c[i]) == l_Undef);
            uncheckedEnqueue(neg(c[i]), nullptr);
        }
    }
    const bool result = propagate() != nullptr;
    backtrackTo(0);
    return result;
}

} // namespace fennic

// Assignment, two-watched-literal propagation and backtracking.
#include "solver.hpp"

namespace fennic {

// The literal must be unassigned. The assignment stamp records the order of assignment, and
// backtrackTo takes back one stamp per undone literal, so stamps follow trail order; analyze sorts
// removed literals by them.
void Solver::uncheckedEnqueue(Lit p, Clause* from) {
    assert(valueLit(p) == l_Undef);
    const Var v = var(p);
    assigns[v] = sign(p) ? l_False : l_True;
    level[v] = decisionLevel();
    assignment[v] = stamp_counter_++;
    reason[v] = from;
    trail.push(p);

    // A literal implied at level 0 becomes a unit fact: its interpolant is the
    // reason's, resolved with the unit interpolants of the reason's other
    // (false) literals, and it keeps no reason.
    if (decisionLevel() == 0 && from != nullptr) {
        // Position 0 of the reason is p itself, and every other literal is false at level 0.
        // Resolving with all of their units gives p's unit interpolant, so later analysis reaches
        // p through getInterUnit and not through a reason.
        SimpleAIGEdge f = from->getPartialInterpolant();
        for (int i = 1; i < from->size(); ++i)
            f = resolveInterpolants(f, getInterUnit(neg((*from)[i])), var((*from)[i]));
        if (partial_inter_on_dl_0_.size() <= static_cast<std::size_t>(toInt(p)))
            partial_inter_on_dl_0_.resize(toInt(p) + 1, SimpleAIGEdge());
        partial_inter_on_dl_0_[toInt(p)] = f;
        reason[v] = nullptr;
    }
}

// Each trail literal p past qhead is processed against the clauses watching neg(p). Returns the
// first conflicting clause, or nullptr.
Clause* Solver::propagate() {
    Clause* confl = nullptr;
    int num_props = 0;
    while (qhead < trail.size()) {
        const Lit p = trail[qhead++];
        vec<Clause*>& ws = watches[toInt(p)];
        Clause** i = ws.begin();
        Clause** j = ws.begin();
        Clause** const end = ws.end();
        ++num_props;
        while (i != end) {
            Clause& c = **i++;
            const Lit false_lit = neg(p);
            // The false watch is normalised to position 1, so c[0] is always the other watch.
            if (c[0] == false_lit) { c[0] = c[1]; c[1] = false_lit; }
            assert(c[1] == false_lit);

            if (valueLit(c[0]) == l_True) { *j++ = &c; continue; }

            bool moved = false;
            // A non-false replacement moves the clause to another watch list. It is not copied
            // back through j, so it leaves this one.
            for (int k = 2; k < c.size(); ++k) {
                if (valueLit(c[k]) != l_False) {
                    c[1] = c[k]; c[k] = false_lit;
                    watches[toInt(neg(c[1]))].push(&c);
                    moved = true;
                    break;
                }
            }
            if (moved) continue;

            *j++ = &c;
            // No replacement exists, so the clause is either conflicting or unit. On a conflict,
            // qhead jumps to the end to stop the outer loop, and the remaining watchers are copied
            // back so no watch is lost.
            if (valueLit(c[0]) == l_False) {
                confl = &c;
                qhead = trail.size();
                while (i < end) *j++ = *i++;
            } else {
                uncheckedEnqueue(c[0], &c);
            }
        }
        ws.shrink(static_cast<int>(i - j));
    }
    propagations += num_props;
    // This counts down the budget that simplify waits on.
    simpDB_props -= num_props;
    return confl;
}

// Levels 0..lvl are kept, and trail_lim[lvl] is where level lvl+1 began. Undone variables go back
// into the order heap. level and reason are left stale, because uncheckedEnqueue overwrites them.
void Solver::backtrackTo(int lvl) {
    if (decisionLevel() <= lvl) return;
    for (int c = trail.size() - 1; c >= trail_lim[lvl]; --c) {
        const Var x = var(trail[c]);
        assignment[x] = -1;
        --stamp_counter_;
        assigns[x] = l_Undef;
        insertVarOrder(x);
    }
    qhead = trail_lim[lvl];
    trail.shrink(trail.size() - trail_lim[lvl]);
    trail_lim.shrink(trail_lim.size() - lvl);
}

} // namespace fennic

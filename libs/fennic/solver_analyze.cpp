// Conflict analysis: first-UIP learning, clause minimisation and the
// explanation of a failed assumption, each step carrying its interpolant.
#include "solver.hpp"

#include <algorithm>

namespace fennic {

SimpleAIGEdge Solver::analyze(Clause* confl, vec<Lit>& out_learnt, int& out_btlevel) {
    int pathC = 0;
    Lit p = lit_Undef;
    out_learnt.push(lit_Undef);
    int index = trail.size() - 1;
    out_btlevel = 0;
    SimpleAIGEdge inter = confl->getPartialInterpolant();

    for (;;) {
        Clause& c = *confl;
        if (c.learnt()) claBumpActivity(c);
        for (int j = (p == lit_Undef) ? 0 : 1; j < c.size(); ++j) {
            const Lit q = c[j];
            const Var x = var(q);
            if (seen[x]) continue;
            if (level[x] > 0) {
                varBumpActivity(x);
                seen[x] = 1;
                if (level[x] >= decisionLevel()) {
                    ++pathC;
                } else {
                    out_learnt.push(q);
                    if (level[x] > out_btlevel) out_btlevel = level[x];
                }
            } else {
                // Level-0 literals never enter a learnt clause: each meeting
                // resolves it with its unit.
                assert(level[var(q)] == 0);
                inter = resolveInterpolants(inter, getInterUnit(neg(q)), x);
            }
        }
        while (!seen[var(trail[index--])]) {}
        p = trail[index + 1];
        confl = reason[var(p)];
        seen[var(p)] = 0;
        --pathC;
        if (pathC == 0) break;
        assert(confl != nullptr);
        inter = resolveInterpolants(inter, confl->getPartialInterpolant(), var(p));
    }
    out_learnt[0] = neg(p);

    // Basic minimisation: a literal whose reason lies entirely inside the
    // clause (or at level 0) is resolved away with that reason.
    out_learnt.copyTo(analyze_toclear);
    removed_lits_.clear();
    removed_level0_.clear();
    bool all_local = true;
    bool no_local = true;
    int i, j;
    for (i = j = 1; i < out_learnt.size(); ++i) {
        const Var x = var(out_learnt[i]);
        Clause* r = reason[x];
        bool keep = r == nullptr;
        for (int k = 1; !keep && k < r->size(); ++k) {
            const Var y = var((*r)[k]);
            if (!seen[y] && level[y] > 0) keep = true;
        }
        if (keep) {
            out_learnt[j++] = out_learnt[i];
            continue;
        }
        removed_lits_.emplace_back(assignment[x], out_learnt[i]);
        assert(assignment[var(out_learnt[i])] != -1);
        if (isAlocal(out_learnt[i])) no_local = false;
        else all_local = false;
        // The reason's level-0 literals enter the clause with it and must be
        // resolved away with their units as well.
        for (int k = 1; k < r->size(); ++k)
            if (level[var((*r)[k])] == 0) removed_level0_.push((*r)[k]);
    }
    max_literals += out_learnt.size();
    out_learnt.shrink(i - j);
    tot_literals += out_learnt.size();

    if (all_local) {
        for (const auto& rl : removed_lits_)
            inter = !m_.And(!inter, !reason[var(rl.second)]->getPartialInterpolant());
    } else if (no_local) {
        for (const auto& rl : removed_lits_)
            inter = m_.And(inter, reason[var(rl.second)]->getPartialInterpolant());
    } else {
        // Mixed rules do not commute: resolve the latest assignment first, so
        // that no resolved literal is brought back by an older reason.
        std::sort(removed_lits_.begin(), removed_lits_.end());
        for (auto it = removed_lits_.rbegin(); it != removed_lits_.rend(); ++it)
            inter = resolveInterpolants(inter, reason[var(it->second)]->getPartialInterpolant(),
                                        var(it->second));
    }
    for (Lit q : removed_level0_) inter = resolveInterpolants(inter, getInterUnit(neg(q)), var(q));

    if (out_learnt.size() == 1) {
        out_btlevel = 0;
    } else if (out_learnt.size() == 2) {
        out_btlevel = level[var(out_learnt[1])];
    } else {
        int max_i = 1;
        for (int k = 2; k < out_learnt.size(); ++k)
            if (level[var(out_learnt[k])] > level[var(out_learnt[max_i])]) max_i = k;
        const Lit tmp = out_learnt[max_i];
        out_learnt[max_i] = out_learnt[1];
        out_learnt[1] = tmp;
        out_btlevel = level[var(tmp)];
    }

    for (Lit l : analyze_toclear) seen[var(l)] = 0;
    return inter;
}

void Solver::analyzeFinal(Lit p, vec<Lit>& out_conflict) {
    out_conflict.clear();
    out_conflict.push(p);
    const Var pv = var(p);
    SimpleAIGEdge c = reason[pv] != nullptr ? reason[pv]->getPartialInterpolant() : getInterUnit(p);

    if (decisionLevel() == 0) {
        final_interpolant_ = c;
        return;
    }

    seen[pv] = 1;
    for (int i = trail.size() - 1; i >= trail_lim[0]; --i) {
        const Var x = var(trail[i]);
        if (!seen[x]) continue;
        if (reason[x] == nullptr) {
            assert(level[x] > 0);
            c = resolveInterpolants(c, getInterUnit(trail[i]), x);
            out_conflict.push(neg(trail[i]));
        } else {
            Clause& r = *reason[x];
            c = resolveInterpolants(c, r.getPartialInterpolant(), x);
            for (int j = 1; j < r.size(); ++j) {
                const Var y = var(r[j]);
                if (level[y] > 0) seen[y] = 1;
                // A level-0 literal of the reason stays in the derived clause
                // unless its unit is resolved in here.
                else c = resolveInterpolants(c, getInterUnit(neg(r[j])), y);
            }
        }
        seen[x] = 0;
    }
    seen[pv] = 0;
    final_interpolant_ = c;
}

} // namespace fennic

// Clause addition with partial interpolants, and maintenance of the clause
// database at decision level 0.
#include "solver.hpp"

#include <iostream>

namespace fennic {

// Must run at decision level 0. The partial interpolant h is fixed first, then the clause is
// simplified against level-0 facts. A true literal or a complementary pair makes the clause
// redundant: it returns true and stores nothing. A false literal is removed by resolving h with
// that literal's unit. Returns false if the solver was already unsatisfiable, if the clause
// reduces to empty, or if its unit propagates to a conflict.
bool Solver::addClause(vec<Lit>& ps, ClauseType cl_type, ClauseInfo info, bool pure, bool take_inter,
                       SimpleAIGEdge inter) {
    assert(decisionLevel() == 0);
    typeClause(ps, cl_type, pure, take_inter);

    // McMillan's partial interpolant of an input clause: TRUE for B, the
    // disjunction of the shared literals for A.
    SimpleAIGEdge h;
    // A caller-supplied interpolant takes precedence over every type-based choice below.
    if (take_inter) {
        h = inter;
    } else if (cl_type == B_CLAUSE) {
        h = SimpleAIGEdge(1);
    } else if (cl_type == A_CLAUSE && pure) {
        h = SimpleAIGEdge(0);
    } else {
        // An A clause that is not pure gets the disjunction of the Craig variables of its GLOBAL
        // literals. Local literals contribute nothing.
        std::vector<SimpleAIGEdge> shared;
        for (Lit l : ps)
            if (getVarType(l) == GLOBAL) shared.push_back(getCraigVar(l));
        h = m_.MultiOr(shared);
    }

    if (!ok) return false;

    // A literal is 2 * var + sign, so sorting puts equal literals side by side and 2v right before
    // 2v+1. One pass that compares each literal with the last kept one, p, then catches duplicates
    // and tautologies. Example: {5, 4, 4} sorts to {4, 4, 5}. The first 4 is kept, the second 4 is
    // skipped because it equals p, and 5 == neg(4) returns true.
    sort(ps);
    Lit p = lit_Undef;
    int j = 0;
    for (int i = 0; i < ps.size(); ++i) {
        const Lit l = ps[i];
        if (valueLit(l) == l_True || l == neg(p)) return true;
        if (valueLit(l) == l_False) {
            // Resolve the clause with the level-0 unit that falsifies l.
            assert(var_types_[var(ps[i])] == A_LOCAL || var_types_[var(ps[i])] == B_LOCAL ||
                   var_types_[var(ps[i])] == GLOBAL);
            // Each removed false literal is resolved on its variable, so h stays the interpolant
            // of the shortened clause.
            h = resolveInterpolants(h, getInterUnit(neg(l)), var(l));
        } else if (l != p) {
            ps[j++] = p = l;
        }
    }
    ps.shrink(ps.size() - j);

    // An empty clause makes the whole problem unsatisfiable, and h is then the final interpolant.
    if (ps.size() == 0) {
        std::cerr << "Clause is empty!!!\n";
        final_interpolant_ = h;
        ok = false;
        return false;
    }
    // A unit is not stored as a clause. Its interpolant goes into partial_inter_on_dl_0_, which is
    // indexed by literal and grown on demand with invalid edges. The unit is then enqueued without
    // a reason and propagated at once, so that any level-0 conflict is recorded now.
    if (ps.size() == 1) {
        const Lit u = ps[0];
        if (partial_inter_on_dl_0_.size() <= static_cast<std::size_t>(toInt(u)))
            partial_inter_on_dl_0_.resize(toInt(u) + 1, SimpleAIGEdge());
        partial_inter_on_dl_0_[toInt(u)] = h;
        reason[var(u)] = nullptr;
        assert(valueLit(ps[0]) == l_Undef);
        uncheckedEnqueue(u, nullptr);
        Clause* confl = propagate();
        if (confl != nullptr) noteLevel0Conflict(*confl);
        return ok;
    }
    Clause* c = Clause::create(ps, false, h, cl_type, info);
    clauses.push(c);
    attachClause(*c);
    return true;
}

// Every literal of the clause is false at level 0. Resolving with each literal's unit removes them
// all, which leaves the interpolant of the empty clause.
SimpleAIGEdge Solver::level0ConflictInterpolant(Clause& confl) {
    SimpleAIGEdge inter = confl.getPartialInterpolant();
    for (int i = 0; i < confl.size(); ++i) {
        assert(level[var(confl[i])] == 0);
        inter = resolveInterpolants(inter, getInterUnit(neg(confl[i])), var(confl[i]));
    }
    return inter;
}

void Solver::noteLevel0Conflict(Clause& confl) {
    assert(decisionLevel() == 0);
    final_interpolant_ = level0ConflictInterpolant(confl);
    ok = false;
}

// Watch lists are indexed by the negation of a watched literal. The list at toInt(p) therefore
// holds the clauses whose watch turns false when p becomes true, which is exactly how propagate
// reads them.
void Solver::attachClause(Clause& c) {
    assert(c.size() > 1);
    assert(c.partial_interpolant.isValid());
    watches[toInt(neg(c[0]))].push(&c);
    watches[toInt(neg(c[1]))].push(&c);
    if (c.learnt()) learnts_literals += c.size();
    else clauses_literals += c.size();
}

// The literal counters are undone exactly as attachClause raised them. A detached learnt clause
// also loses its interpolant, which is reset to an invalid edge.
void Solver::detachClause(Clause& c) {
    assert(c.size() > 1);
    assert(find(watches[toInt(neg(c[0]))], &c));
    assert(find(watches[toInt(neg(c[1]))], &c));
    remove(watches[toInt(neg(c[0]))], &c);
    remove(watches[toInt(neg(c[1]))], &c);
    if (c.learnt()) {
        c.partial_interpolant = SimpleAIGEdge();
        learnts_literals -= c.size();
    } else {
        clauses_literals -= c.size();
    }
}

void Solver::removeClause(Clause& c) {
    detachClause(c);
    Clause::destroy(&c);
}

bool Solver::isSatisfied(const Clause& c) const {
    for (int i = 0; i < c.size(); ++i)
        if (valueLit(c[i]) == l_True) return true;
    return false;
}

// A locked clause is the current reason for its true first literal. Destroying it would leave
// reason[] pointing at freed memory, so reduction never removes it.
bool Solver::locked(const Clause& c) const {
    return reason[var(c[0])] == &c && valueLit(c[0]) == l_True;
}

bool Solver::simplify() {
    assert(decisionLevel() == 0);
    if (!ok) return false;
    if (Clause* confl = propagate()) {
        noteLevel0Conflict(*confl);
        return false;
    }
    // The database is cleaned only when level 0 gained assignments since the last cleaning. It
    // also waits until propagate has counted simpDB_props down to zero, and that budget is reset
    // below to the total literal count.
    if (nAssigns() == simpDB_assigns || simpDB_props > 0) return true;

    dropSatisfied(learnts);
    if (remove_satisfied) dropSatisfied(clauses);
    order_heap.filter([this](Var v) { return value(v) == l_Undef && decision_var[v]; });

    simpDB_assigns = nAssigns();
    simpDB_props = static_cast<int64_t>(clauses_literals + learnts_literals);
    return true;
}

void Solver::dropSatisfied(vec<Clause*>& cs) {
    int j = 0;
    for (int i = 0; i < cs.size(); ++i) {
        if (isSatisfied(*cs[i])) removeClause(*cs[i]);
        else cs[j++] = cs[i];
    }
    cs.shrink(cs.size() - j);
}

// The sort puts long clauses first in ascending activity, with binary clauses after them. In the
// first half of that order, every long unlocked clause is removed. In the second half, a long
// unlocked clause is removed only if its activity is below cla_inc / learnts.size(). Example: with
// 10 learnts, positions 0 to 4 get the unconditional rule.
void Solver::reduceLearnts() {
    const double extra_lim = cla_inc / learnts.size();
    // Long clauses by ascending activity first; binary clauses are kept.
    sort(learnts, [](Clause* x, Clause* y) {
        return x->size() > 2 && (y->size() == 2 || x->activity() < y->activity());
    });
    int i = 0, j = 0;
    for (; i < learnts.size() / 2; ++i) {
        if (learnts[i]->size() > 2 && !locked(*learnts[i])) removeClause(*learnts[i]);
        else learnts[j++] = learnts[i];
    }
    for (; i < learnts.size(); ++i) {
        if (learnts[i]->size() > 2 && !locked(*learnts[i]) && learnts[i]->activity() < extra_lim)
            removeClause(*learnts[i]);
        else learnts[j++] = learnts[i];
    }
    learnts.shrink(learnts.size() - j);
}

// Unlike reduceLearnts, this removes every unlocked learnt clause, binary ones included.
void Solver::dropUnlockedLearnts() {
    int j = 0;
    for (int i = 0; i < learnts.size(); ++i) {
        if (!locked(*learnts[i])) removeClause(*learnts[i]);
        else learnts[j++] = learnts[i];
    }
    learnts.shrink(learnts.size() - j);
}

} // namespace fennic

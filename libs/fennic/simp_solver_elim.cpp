// Bounded variable elimination: a variable is replaced by its
// non-tautological resolvents when that does not increase the clause count.
// Each resolvent carries the partial interpolant of its resolution step, and
// the removed clauses are kept so the variable can be restored.
#include "simp_solver.hpp"

#include <algorithm>
#include <cstdio>

namespace fennic {

namespace {

// Evaluates its argument even when assertions are compiled out, so a call with side effects, such
// as addClause(), still runs.
void check(bool expr) { assert(expr); (void)expr; }

} // namespace

// Builds the resolvent on v and returns false when it would be a tautology. A literal of the
// shorter clause is kept only when it is absent from the longer one, and all non-pivot literals of
// the longer one follow. For p = (v a b) and q = (-v a c), equal sizes make p the longer, and out
// becomes (c a b).
bool SimpSolver::resolve(const Clause& p, const Clause& q, Var v, vec<Lit>& out) {
    ++resolvent_checks;
    const bool p_shorter = p.size() < q.size();
    const Clause& longer = p_shorter ? q : p;
    const Clause& shorter = p_shorter ? p : q;
    out.clear();
    for (int i = 0; i < shorter.size(); ++i) {
        const Lit x = shorter[i];
        if (var(x) == v) continue;
        bool present = false;
        for (int j = 0; j < longer.size(); ++j) {
            if (var(longer[j]) != var(x)) continue;
            if (longer[j] == neg(x)) return false;
            present = true;
            break;
        }
        if (!present) out.push(x);
    }
    for (int j = 0; j < longer.size(); ++j)
        if (var(longer[j]) != v) out.push(longer[j]);
    return true;
}

// Runs the same tautology test without building the resolvent; it is used to count resolvents
// before committing to an elimination.
bool SimpSolver::resolve(const Clause& p, const Clause& q, Var v) {
    ++resolvent_checks;
    const bool p_shorter = p.size() < q.size();
    const Clause& longer = p_shorter ? q : p;
    const Clause& shorter = p_shorter ? p : q;
    for (int i = 0; i < shorter.size(); ++i) {
        const Lit x = shorter[i];
        if (var(x) == v) continue;
        for (int j = 0; j < longer.size(); ++j)
            if (longer[j] == neg(x)) return false;
    }
    return true;
}

SimpleAIGEdge SimpSolver::resolventInterpolant(const Clause& p, const Clause& q, Var v) {
    assert(p.partial_interpolant.isValid());
    assert(q.partial_interpolant.isValid());
    return resolveInterpolants(p.partial_interpolant, q.partial_interpolant, v);
}

void SimpSolver::writeClause(std::FILE* out, const Clause& c) const {
    for (int i = 0; i < c.size(); ++i) {
        const lbool val = valueLit(c[i]);
        std::fprintf(out, "%s%d:%c ", sign(c[i]) ? "-" : "", var(c[i]) + 1,
                     val == l_True ? '1' : (val == l_False ? '0' : 'X'));
    }
    std::fprintf(out, "\n");
}

bool SimpSolver::eliminateVar(Var v, bool fail) {
    // Asymmetric branching runs first unless fail is set, and a false result from it is passed on.
    if (!fail && use_asymm && !asymmVar(v)) return false;
    cleanOcc(v);
    // An assigned variable is left in place, and the call reports success.
    if (value(v) != l_Undef) return true;

    // Copies: adding resolvents appends to other occurrence lists.
    vec<Clause*> cls;
    occurs[v].copyTo(cls);
    vec<Clause*> pos, negs;
    // Any clause without the positive literal is taken to hold the negative one.
    for (Clause* c : cls) {
        bool positive = false;
        for (int i = 0; i < c->size() && !positive; ++i) positive = (*c)[i] == mkLit(v);
        if (positive) pos.push(c);
        else negs.push(c);
    }

    // Counts non-tautological resolvents and gives up once they outnumber the clauses plus
    // growth_allowance. With 2 positive and 3 negative clauses and an allowance of 0, a sixth
    // resolvent keeps v.
    int cnt = 0;
    for (Clause* p : pos)
        for (Clause* q : negs)
            if (resolve(*p, *q, v) && ++cnt > cls.size() + growth_allowance) return true;

    // Orders start at 1, so order 0 means not eliminated, and extendModel() undoes eliminations by
    // descending order.
    decision_var[v] = 0;
    elimtable[v].order = next_elim_order++;
    assert(elimtable[v].eliminated.size() == 0);
    // Copies are stored because the originals, once marked removed, are freed by
    // purgeRemovedClauses().
    for (Clause* c : cls) {
        assert(c->partial_interpolant.isValid());
        elimtable[v].eliminated.push(
            Clause::create(c->begin(), c->size(), false, c->partial_interpolant, c->type, c->info));
        removeClause(*c);
    }

    const int first_new = clauses.size();
    for (Clause* p : pos) {
        for (Clause* q : negs) {
            if (!resolve(*p, *q, v, resolvent_)) continue;
            const SimpleAIGEdge inter = resolventInterpolant(*p, *q, v);
            // Each resolvent carries the interpolant of its resolution step, and a false return
            // from addClause() is passed on.
            if (!addClause(resolvent_, LEARNT_CLAUSE, 4, false, true, inter)) return false;
        }
    }

    // With fail set, the clauses before and after the elimination are printed to stderr.
    if (fail) {
        std::fflush(stdout);
        std::fprintf(stderr, "eliminated var %d, %d <= %d\n", v + 1, cnt, cls.size());
        std::fprintf(stderr, "previous clauses:\n");
        for (Clause* c : cls) writeClause(stderr, *c);
        std::fprintf(stderr, "new clauses:\n");
        for (int i = first_new; i < clauses.size(); ++i) writeClause(stderr, *clauses[i]);
        std::fflush(stderr);
        assert(0);
    }
    // The resolvents were queued for subsumption when they were added and are checked now.
    return backwardSubsumptionCheck(false);
}

bool SimpSolver::eliminate(bool turn_off_elim) {
    if (!ok) return false;
    if (!use_simplification) return true;

    // Each round runs backward subsumption, then eliminates candidates from the lowest cost up.
    // queueChangedClauses() then requeues the clauses of variables touched in that round, and
    // rounds go on until both the queue and the heap are empty.
    while (subsumption_queue.size() > 0 || elim_candidates.size() > 0) {
        if (!backwardSubsumptionCheck(true)) return false;
        for (int cnt = 0; !elim_candidates.empty(); ++cnt) {
            const Var elim = elim_candidates.removeMin();
            if (verbosity >= 2 && cnt % 100 == 0) {
                std::fflush(stdout);
                std::fprintf(stderr, "elimination left: %10d\r", elim_candidates.size());
                std::fflush(stderr);
            }
            // Asymmetric branching on a variable can queue that very variable
            // again before it is eliminated; a second attempt must not run.
            if (isEliminated(elim)) continue;
            // A frozen variable is popped from the heap but kept.
            if (!frozen[elim] && !eliminateVar(elim, false)) return false;
        }
        assert(subsumption_queue.size() == 0);
        queueChangedClauses();
    }

    purgeRemovedClauses();
    // Assigned variables and non-decision variables, which include the eliminated ones, leave the
    // decision heap.
    order_heap.filter([this](Var v) { return value(v) == l_Undef && decision_var[v]; });

    // Dropping the simplification structures makes later addClause() calls skip the occurrence
    // bookkeeping, while eliminated variables keep their stored clauses.
    if (turn_off_elim) {
        use_simplification = false;
        changed_vars.clear(true);
        for (vec<Clause*>& o : occurs) o.clear(true);
        occurs.clear(true);
        occ_counts.clear(true);
        subsumption_queue.clear(true);
        elim_candidates.clear(true);
        remove_satisfied = true;
    }
    return true;
}

void SimpSolver::remember(Var v) {
    assert(decisionLevel() == 0);
    assert(isEliminated(v));
    // The order is cleared before the clauses are re-added, so addClause() neither restores v
    // again nor fails its order assertion.
    elimtable[v].order = 0;
    decision_var[v] = 1;
    if (!order_heap.inHeap(v)) order_heap.insert(v);
    if (use_simplification) refreshElimCandidate(v);

    vec<Clause*> stored;
    // Moving the list empties the record first, so the stored copies are owned here and freed
    // after they are re-added.
    elimtable[v].eliminated.moveTo(stored);
    vec<Lit> lits;
    for (Clause* c : stored) {
        assert(c->partial_interpolant.isValid());
        const SimpleAIGEdge inter = c->partial_interpolant;
        lits.clear();
        for (int i = 0; i < c->size(); ++i) lits.push((*c)[i]);
        ++restored_clauses;
        check(addClause(lits, LEARNT_CLAUSE, 4, false, true, inter));
        Clause::destroy(c);
    }
}

// For each eliminated variable, latest first, the first stored clause whose other literals are all
// false under the model fixes v so as to satisfy that clause. If no clause does, v is set true
// when still unset. For example, a stored (-v a) with a false sets v false.
void SimpSolver::extendModel() {
    vec<Var> vs;
    for (Var v = 0; v < elimtable.size(); ++v)
        if (elimtable[v].order > 0) vs.push(v);
    // Undo eliminations in reverse order: a variable eliminated later can
    // occur in the stored clauses of one eliminated earlier, never the reverse.
    sort(vs, [this](Var x, Var y) { return elimtable[x].order > elimtable[y].order; });

    for (Var v : vs) {
        for (Clause* c : elimtable[v].eliminated) {
            Lit l = lit_Undef;
            bool other_not_false = false;
            for (int i = 0; i < c->size(); ++i) {
                const Lit x = (*c)[i];
                if (var(x) == v) {
                    l = x;
                    continue;
                }
                // The value of a negative literal is the negation of its variable's value.
                const lbool mv = sign(x) ? static_cast<lbool>(-model[var(x)]) : model[var(x)];
                if (mv != l_False) {
                    other_not_false = true;
                    break;
                }
            }
            if (other_not_false) continue;
            assert(l != lit_Undef);
            model[v] = sign(l) ? l_False : l_True;
            break;
        }
        if (model[v] == l_Undef) model[v] = l_True;
    }
}

// Checks that each stored clause of an eliminated variable has a true literal under the model,
// printing every clause that fails and then the number of clauses checked.
void SimpSolver::verifyModel() {
    bool failed = false;
    int cnt = 0;
    for (Var v = 0; v < elimtable.size(); ++v) {
        if (elimtable[v].order <= 0) continue;
        for (Clause* c : elimtable[v].eliminated) {
            ++cnt;
            bool satisfied = false;
            for (int i = 0; i < c->size(); ++i) {
                const Lit x = (*c)[i];
                const lbool mv = sign(x) ? static_cast<lbool>(-model[var(x)]) : model[var(x)];
                if (mv == l_True) satisfied = true;
            }
            if (!satisfied) {
                std::fprintf(stderr, "unsatisfied clause: ");
                writeClause(stderr, *c);
                failed = true;
            }
        }
    }
    assert(!failed);
    std::fprintf(stderr, "Verified %d eliminated clauses.\n", cnt);
}

} // namespace fennic

// The simplifying layer's live path (variables, clause addition, solving) and
// its occurrence-list bookkeeping.
#include "simp_solver.hpp"

#include <cstdio>

namespace fennic {

// Simplification starts off. The elimination heap's comparator holds occ_counts by reference, so
// its costs follow the live counts.
SimpSolver::SimpSolver()
    : growth_allowance(0),
      use_asymm(false),
      check_implied(false),
      resolvent_checks(0),
      asymm_removed_lits(0),
      restored_clauses(0),
      next_elim_order(1),
      use_simplification(false),
      elim_candidates(ElimLt(occ_counts)),
      bwdsub_trail_pos(0) {
    const Lit placeholder = lit_Undef;
    // A reusable one-literal clause, allocated once here and freed in the destructor.
    bwdsub_tmpunit = Clause::create(&placeholder, 1, false, SimpleAIGEdge(), A_CLAUSE, 0);
    remove_satisfied = false;
}

SimpSolver::~SimpSolver() {
    Clause::destroy(bwdsub_tmpunit);
    // Frees the stored copies of the clauses that variable elimination removed.
    for (ElimRecord& r : elimtable)
        for (Clause* c : r.eliminated) Clause::destroy(c);
}

Var SimpSolver::newVar(bool sign_, bool dvar) {
    const Var v = Solver::newVar(sign_, dvar);
    // Per-variable simplification data grows only while simplification is on. occ_counts gets two
    // entries per variable, one for each literal.
    if (use_simplification) {
        occ_counts.push(0);
        occ_counts.push(0);
        occurs.push(vec<Clause*>());
        frozen.push(0);
        changed_vars.push(0);
        elim_candidates.insert(v);
        elimtable.push(ElimRecord());
    }
    return v;
}

bool SimpSolver::addClause(vec<Lit>& ps, ClauseType cl_type, ClauseInfo info, bool pure, bool take_interpolant,
                           SimpleAIGEdge inter) {
    if (!ok) return false;
    typeClause(ps, cl_type, pure, take_interpolant);
    // A clause that mentions an eliminated variable first restores that variable together with its
    // removed clauses.
    for (Lit l : ps)
        if (isEliminated(var(l))) remember(var(l));

    const int nclauses = clauses.size();
    // An implied clause is dropped, and the call still reports success.
    if (check_implied && implied(ps)) return true;
    if (!Solver::addClause(ps, cl_type, info, pure, take_interpolant, inter)) return false;

    // A clause is registered only when the base call appended exactly one: it is queued for
    // subsumption and entered in each of its variables' occurrence lists.
    if (use_simplification && clauses.size() == nclauses + 1) {
        Clause& c = *clauses.last();
        subsumption_queue.insert(&c);
        for (int i = 0; i < c.size(); ++i) {
            const Var v = var(c[i]);
            assert(occurs.size() > var(c[i]));
            assert(!find(occurs[v], &c));
            occurs[v].push(&c);
            ++occ_counts[toInt(c[i])];
            changed_vars[v] = 1;
            assert(elimtable[var(c[i])].order == 0);
            // A variable's elimination cost is the product of its positive and negative counts (3
            // times 2 gives 6), so a new occurrence can only raise it.
            if (elim_candidates.inHeap(v)) elim_candidates.increase(v);
        }
    }
    return true;
}

bool SimpSolver::solve(const vec<Lit>& assumps, bool do_simp, bool turn_off_simp) {
    // When the solver is already inconsistent, the base solve decides without setting interpolants
    // for the assumptions.
    if (!ok) return Solver::solve(assumps);
    setAssumptionInterpolants(assumps);
    if (!do_simp || !use_simplification) return Solver::solve(assumps);

    vec<Var> extra_frozen;
    // Assumption variables are restored and frozen for this run. extra_frozen lists only the
    // variables frozen here, so only those are unfrozen afterwards.
    for (Lit a : assumps) {
        const Var v = var(a);
        if (isEliminated(v)) remember(v);
        if (!frozen[v]) {
            freezeVar(v);
            extra_frozen.push(v);
        }
    }
    bool result;
    if (!eliminate(turn_off_simp)) {
        ok = false;
        std::fprintf(stderr, "Preprocessing proofed unsatisfiability [SimpSolver]\n");
        result = false;
    } else {
        result = Solver::solve(assumps);
    }
    for (Var v : extra_frozen) frozen[v] = 0;
    return result;
}

void SimpSolver::freezeVar(Var v, bool b) {
    frozen[v] = static_cast<char>(b);
    if (b) refreshElimCandidate(v);
}

// Removal is lazy: the clause is detached and marked 1. Its occurrence entries go at the next
// cleanOcc(), and its memory is freed in purgeRemovedClauses().
void SimpSolver::removeClause(Clause& c) {
    assert(!c.learnt());
    if (use_simplification) {
        for (int i = 0; i < c.size(); ++i) {
            --occ_counts[toInt(c[i])];
            refreshElimCandidate(var(c[i]));
        }
    }
    detachClause(c);
    c.mark(1);
}

void SimpSolver::cleanOcc(Var v) {
    assert(use_simplification);
    vec<Clause*>& cs = occurs[v];
    int i = 0;
    // Swap-with-last removal does not keep the order; i stays put so that the clause moved into
    // slot i is checked too.
    while (i < cs.size()) {
        if (cs[i]->mark() == 1) {
            cs[i] = cs.last();
            cs.pop();
        } else {
            ++i;
        }
    }
}

void SimpSolver::queueChangedClauses() {
    for (Var v = 0; v < changed_vars.size(); ++v) {
        if (!changed_vars[v]) continue;
        cleanOcc(v);
        for (Clause* c : occurs[v]) {
            // Mark 2 flags a clause that is already queued, so a clause found in several changed
            // lists is queued once. The loop below resets every queued clause to 0.
            if (c->mark() == 0) {
                subsumption_queue.insert(c);
                c->mark(2);
            }
        }
        changed_vars[v] = 0;
    }
    for (int i = subsumption_queue.first; i < subsumption_queue.elems.size(); ++i)
        subsumption_queue.elems[i]->mark(0);
}

void SimpSolver::purgeRemovedClauses() {
    // seen serves as a scratch set so that each affected variable is collected once. It must be
    // all zero on entry and is left that way.
    vec<Var> dirty;
    for (Clause* c : clauses) {
        if (c->mark() != 1) continue;
        for (int k = 0; k < c->size(); ++k) {
            const Var v = var((*c)[k]);
            if (!seen[v]) {
                seen[v] = 1;
                dirty.push(v);
            }
        }
    }
    for (Var v : dirty) {
        cleanOcc(v);
        seen[v] = 0;
    }
    int j = 0;
    // Surviving clauses keep their order, and removed clauses are freed only here.
    for (int i = 0; i < clauses.size(); ++i) {
        if (clauses[i]->mark() == 1) Clause::destroy(clauses[i]);
        else clauses[j++] = clauses[i];
    }
    clauses.shrink(clauses.size() - j);
}

void SimpSolver::toDimacs(const char* file) {
    assert(decisionLevel() == 0);
    std::FILE* f = std::fopen(file, "w");
    if (f == nullptr) {
        std::fprintf(stderr, "could not open file %s\n", file);
        return;
    }
    // A first pass counts the unsatisfied clauses for the header. Literals that are false are left
    // out of the written clauses.
    int cnt = 0;
    for (Clause* c : clauses)
        if (!isSatisfied(*c)) ++cnt;
    std::fprintf(f, "p cnf %d %d\n", nVars(), cnt);
    for (Clause* c : clauses) {
        if (isSatisfied(*c)) continue;
        for (int k = 0; k < c->size(); ++k)
            if (valueLit((*c)[k]) != l_False)
                std::fprintf(f, "%s%d ", sign((*c)[k]) ? "-" : "", var((*c)[k]) + 1);
        std::fprintf(f, "0\n");
    }
    std::fclose(f);
    std::fprintf(stderr, "Wrote %d clauses...\n", cnt);
}

void SimpSolver::removeCraigClauses() { assert(false); }
void SimpSolver::removeTargetClauses() { assert(false); }

} // namespace fennic

// Simplifying layer over the interpolating solver: occurrence lists,
// backward subsumption with self-subsuming resolution, asymmetric branching
// and bounded variable elimination, each deriving the partial interpolants
// of the clauses it shortens or creates.
#pragma once

#include <cstdio>

#include "solver.hpp"

namespace fennic {

class SimpSolver : public Solver {
public:
    SimpSolver();
    ~SimpSolver();

    Var newVar(bool polarity = true, bool decision = true);
    bool addClause(vec<Lit>& ps, ClauseType cl_type, ClauseInfo info, bool pure, bool take_interpolant,
                   SimpleAIGEdge inter);
    bool solve(const vec<Lit>& assumps, bool do_simp = false, bool turn_off_simp = false);

    // --- simplification at decision level 0 ---
    void removeClause(Clause& c);
    bool strengthenClause(Clause& c, Lit l, SimpleAIGEdge inter);
    bool backwardSubsumptionCheck(bool verbose = false);
    bool asymm(Var v, Clause& c);
    bool asymmVar(Var v);
    bool implied(const vec<Lit>& c);
    void cleanOcc(Var v);
    void queueChangedClauses();
    void purgeRemovedClauses();
    void refreshElimCandidate(Var v) {
        if (elimtable[v].order == 0) elim_candidates.update(v);
    }
    void freezeVar(Var v, bool b = true);
    void toDimacs(const char* file);
    void removeCraigClauses();
    void removeTargetClauses();

    // --- variable elimination ---
    bool resolve(const Clause& p, const Clause& q, Var v, vec<Lit>& out);
    bool resolve(const Clause& p, const Clause& q, Var v);
    bool eliminateVar(Var v, bool fail = false);
    bool eliminate(bool turn_off_elim = false);
    void remember(Var v);
    void extendModel();
    void verifyModel();
    bool isEliminated(Var v) const { return v < elimtable.size() && elimtable[v].order != 0; }

    // --- parameters and statistics ---
    int growth_allowance;
    bool use_asymm;
    bool check_implied;
    int resolvent_checks;
    int asymm_removed_lits;
    int restored_clauses;
    int next_elim_order;
    bool use_simplification;

    struct ElimRecord {
        int order = 0;
        vec<Clause*> eliminated;
    };
    vec<ElimRecord> elimtable;
    vec<char> changed_vars;
    vec<vec<Clause*>> occurs;
    vec<int> occ_counts;

    struct ElimLt {
        const vec<int>& n_occ;
        int cost(Var x) const { return n_occ[2 * x] * n_occ[2 * x + 1]; }
        bool operator()(Var x, Var y) const { return cost(x) < cost(y); }
        explicit ElimLt(const vec<int>& no) : n_occ(no) {}
    };
    Heap<ElimLt> elim_candidates;

    // First-in-first-out queue over a vector and a front index.
    struct ClauseQueue {
        vec<Clause*> elems;
        int first = 0;
        int size() const { return elems.size() - first; }
        void insert(Clause* c) { elems.push(c); }
        Clause* peek() const { return elems[first]; }
        void pop() { ++first; }
        void clear(bool release = false) { elems.clear(release); first = 0; }
    };
    ClauseQueue subsumption_queue;
    vec<char> frozen;
    int bwdsub_trail_pos;
    Clause* bwdsub_tmpunit;

private:
    // Partial interpolant of a resolvent on v of two clauses.
    SimpleAIGEdge resolventInterpolant(const Clause& p, const Clause& q, Var v);
    // The subsumption test of c against d: lit_Error when unrelated,
    // lit_Undef when c subsumes d, else the literal of c whose complement d
    // can lose.
    static Lit subsumes(const Clause& c, const Clause& d);
    // Interpolant of the clause that a conflict at decision level 1 derives
    // from the negated literals decided there.
    SimpleAIGEdge levelOneConflictInterpolant(Clause& confl);
    void writeClause(std::FILE* out, const Clause& c) const;
    void noteUnsat() { ok = false; }
    vec<Lit> resolvent_;
};

} // namespace fennic

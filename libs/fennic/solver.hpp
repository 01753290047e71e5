// Conflict-driven clause-learning solver whose clauses carry partial Craig
// interpolants (McMillan's system) as edges of one SimpleAIG.
//
// Resolution rule used everywhere: resolving on an A_LOCAL variable ORs the
// two partial interpolants, on any other variable ANDs them. Every literal
// fixed at decision level 0 has no reason but a unit interpolant, so that
// any derivation can resolve it away.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "clause.hpp"
#include "heap.hpp"
#include "simple_aig.hpp"
#include "solver_types.hpp"

namespace fennic {

class Solver {
public:
    Solver();
    ~Solver();
    Solver(const Solver&) = delete;
    Solver& operator=(const Solver&) = delete;

    // --- problem construction ---
    Var newVar(bool polarity = true, bool decision = true);
    bool addClause(vec<Lit>& ps, ClauseType cl_type, ClauseInfo info, bool pure, bool take_inter,
                   SimpleAIGEdge inter);

    // --- search (true: satisfiable; false: unsatisfiable or stopped, see timeout_flag_) ---
    bool solve(const vec<Lit>& assumptions);

    // Writes the three limit members. The node limit arrives as an unsigned
    // size from the graph library; it saturates at the largest signed 32-bit
    // value so that a huge ("unlimited") limit never wraps to a tiny one.
    void setLimits(bool* flag, std::size_t max_and_nodes, double seconds);
    static int32_t clampNodeLimit(std::size_t max_and_nodes);

    // --- interpolation accessors ---
    bool isAlocal(Lit lit) const;
    VarType getVarType(Lit lit) const;
    SimpleAIGEdge getCraigVar(Lit lit) const;
    void addCraigVar(Var v);
    SimpleAIGEdge& getInterUnit(Lit lit);

    // --- queries ---
    lbool value(Var x) const { return assigns[x]; }
    lbool valueLit(Lit p) const { return sign(p) ? static_cast<lbool>(-assigns[var(p)]) : assigns[var(p)]; }
    int nVars() const { return assigns.size(); }
    int nClauses() const { return clauses.size(); }
    int nLearnts() const { return learnts.size(); }
    int nAssigns() const { return trail.size(); }
    int decisionLevel() const { return trail_lim.size(); }

    // --- clause store and propagation ---
    void attachClause(Clause& c);
    void detachClause(Clause& c);
    void removeClause(Clause& c);
    bool isSatisfied(const Clause& c) const;
    bool locked(const Clause& c) const;
    void uncheckedEnqueue(Lit p, Clause* from = nullptr);
    Clause* propagate();
    void backtrackTo(int level);
    bool simplify();
    void dropSatisfied(vec<Clause*>& cs);
    void reduceLearnts();
    void dropUnlockedLearnts();

    // --- search internals ---
    lbool search(int nof_conflicts, int nof_learnts);
    SimpleAIGEdge analyze(Clause* confl, vec<Lit>& out_learnt, int& out_btlevel);
    void analyzeFinal(Lit p, vec<Lit>& out_conflict);
    Lit pickBranchLit(int polarity_mode, double random_var_freq);
    double searchProgress() const;

    // One resolution step on pivot v: the accumulated interpolant first.
    SimpleAIGEdge resolveInterpolants(SimpleAIGEdge acc, SimpleAIGEdge other, Var v);
    // Unit interpolants of assumptions: an assumption over an A_LOCAL
    // variable acts as an A clause without shared literals (FALSE), any other
    // as a B clause (TRUE).
    void setAssumptionInterpolants(const vec<Lit>& assumptions);

    void varBumpActivity(Var v);
    void claBumpActivity(Clause& c);
    void varDecayActivity() { var_inc *= var_decay; }
    void claDecayActivity() { cla_inc *= clause_decay; }

    // --- interpolation state ---
    bool no_more_b_clauses_;
    std::vector<VarType> var_types_;
    SimpleAIG m_;
    std::vector<SimpleAIGEdge> global_vars_;
    std::vector<SimpleAIGEdge> partial_inter_on_dl_0_;
    SimpleAIGEdge final_interpolant_;

    // --- limits (checked only when timeout_flag_ is set) ---
    bool* timeout_flag_;
    int32_t max_and_nodes_;
    double timeout_seconds_;
    double deadline_;

    // --- results ---
    vec<lbool> model;
    vec<Lit> conflict;

    // --- parameters ---
    double var_decay;
    double clause_decay;
    double random_var_freq;
    int restart_first;
    double restart_inc;
    double learntsize_factor;
    double learntsize_inc;
    bool expensive_ccmin;
    int polarity_mode;
    int verbosity;

    // --- statistics ---
    uint64_t starts, decisions, rnd_decisions, propagations, conflicts;
    uint64_t clauses_literals, learnts_literals, max_literals, tot_literals;

    // --- solver state ---
    bool ok;
    vec<Clause*> clauses;
    vec<Clause*> learnts;
    double cla_inc;
    vec<double> activity;
    double var_inc;
    vec<vec<Clause*>> watches;
    vec<lbool> assigns;
    vec<char> polarity;
    vec<char> decision_var;
    vec<Lit> trail;
    vec<int> trail_lim;
    vec<Clause*> reason;
    vec<int> level;
    vec<int> assignment;
    int stamp_counter_;
    int qhead;
    int simpDB_assigns;
    int64_t simpDB_props;
    vec<Lit> assumptions;

    struct VarOrderLt {
        const vec<double>& activity;
        bool operator()(Var x, Var y) const { return activity[x] > activity[y]; }
        explicit VarOrderLt(const vec<double>& act) : activity(act) {}
    };
    Heap<VarOrderLt> order_heap;
    double random_seed;
    double progress_estimate;
    bool remove_satisfied;

    vec<char> seen;
    vec<Lit> analyze_stack;
    vec<Lit> analyze_toclear;
    vec<Lit> add_tmp;

protected:
    // Resolves away every literal of a clause that is false at level 0 and
    // gives the interpolant of the resulting empty clause.
    SimpleAIGEdge level0ConflictInterpolant(Clause& confl);
    void noteLevel0Conflict(Clause& confl);
    // Types the variables of a new clause and enforces that every B clause
    // precedes the first A clause that is not pure.
    void typeClause(const vec<Lit>& ps, ClauseType cl_type, bool pure, bool take_inter);

private:
    void newDecisionLevel() { trail_lim.push(trail.size()); }
    void insertVarOrder(Var x) {
        if (!order_heap.inHeap(x) && decision_var[x]) order_heap.insert(x);
    }
    double drand();
    int irand(int size) { return static_cast<int>(drand() * size); }
    bool limitReached() const;

    // Work space of clause minimisation: removed literals with their
    // assignment stamps, and level-0 literals met in their reasons.
    std::vector<std::pair<int, Lit>> removed_lits_;
    vec<Lit> removed_level0_;
};

} // namespace fennic

// Front end for Craig interpolation of two clause sets A and B with A AND B
// unsatisfiable. Every A clause is guarded by the positive literal of an
// A marker, every B clause by that of a B marker, and the solve assumes both
// markers false; so every refutation ends in the final-conflict analysis,
// which leaves the interpolant in the solver's final_interpolant_.
#pragma once

#include <fstream>
#include <memory>
#include <vector>

#include "simp_solver.hpp"

namespace fennic {

class MinisatCraig {
public:
    MinisatCraig();
    ~MinisatCraig();
    MinisatCraig(const MinisatCraig&) = delete;
    MinisatCraig& operator=(const MinisatCraig&) = delete;

    int newVar();
    static Lit makeLit(unsigned variable, unsigned char sign) { return static_cast<Lit>(2 * variable + sign); }

    // All B clauses must come before the first A clause.
    void addBClause(const std::vector<Lit>& clause);
    void addAClause(const std::vector<Lit>& clause);
    void addBClause(Lit a);
    void addBClause(Lit a, Lit b);
    void addBClause(Lit a, Lit b, Lit c);
    void addAClause(Lit a);
    void addAClause(Lit a, Lit b);
    void addAClause(Lit a, Lit b, Lit c);

    // True: A AND B is satisfiable. False: unsatisfiable, or stopped by a
    // limit when the solver's timeout_flag_ was set and is now true.
    bool solve();

    void startDump(int n);
    void dumpClause(bool a_side, const std::vector<Lit>& clause);
    void stopDump();

    void bumpALocals(int n);
    void bumpBLocals(int n);

    Lit a_marker_pos_;
    Lit a_marker_neg_;
    Lit b_marker_pos_;
    Lit b_marker_neg_;
    std::unique_ptr<SimpSolver> solver;
    bool no_more_b_clauses_;
    bool dumpToFile_;
    std::unique_ptr<std::ofstream> dump_;
    int max_index_;
    int clause_count_;

private:
    void addGuarded(Lit marker, ClauseType type, const std::vector<Lit>& clause);
    void bumpLocals(VarType type, int n);
};

} // namespace fennic

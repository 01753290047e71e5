/*
 * Wraps a SimpSolver for interpolation. The constructor creates the A and B marker variables, each
 * added clause gets its side's positive marker prepended, and solve() assumes both markers false
 * so that every clause takes part. Between startDump() and stopDump(), clauses are also written to
 * a DIMACS-style text file without their markers, each after a comment line naming its side. The
 * header is written before the counts are known, so the largest index and the clause count go into
 * a closing comment line. bumpALocals() and bumpBLocals() raise the activity of the variables of
 * one type.
 */
#include "minisat_craig.hpp"

#include <string>

namespace fennic {

MinisatCraig::MinisatCraig()
    : a_marker_pos_(0), a_marker_neg_(0), b_marker_pos_(0), b_marker_neg_(0),
      solver(new SimpSolver()), no_more_b_clauses_(false), dumpToFile_(false),
      max_index_(0), clause_count_(0) {
    // Both markers are created before any user variable, so the variables returned by newVar()
    // follow them.
    const Var a = solver->newVar(true, true);
    const Var b = solver->newVar(true, true);
    a_marker_pos_ = mkLit(a, false);
    a_marker_neg_ = mkLit(a, true);
    b_marker_pos_ = mkLit(b, false);
    b_marker_neg_ = mkLit(b, true);
}

// The solver is released first; an open dump then gets its statistics line and is closed.
MinisatCraig::~MinisatCraig() {
    solver.reset();
    if (dumpToFile_) stopDump();
}

int MinisatCraig::newVar() { return solver->newVar(true, true); }

void MinisatCraig::addGuarded(Lit marker, ClauseType type, const std::vector<Lit>& clause) {
    vec<Lit> lits;
    // The marker takes slot 0, so clause {x, y} becomes {marker, x, y}, which reduces to {x, y}
    // once solve() assumes the marker false.
    lits.growTo(static_cast<int>(clause.size()) + 1, lit_Undef);
    lits[0] = marker;
    for (std::size_t i = 0; i < clause.size(); ++i) lits[static_cast<int>(i) + 1] = clause[i];
    // A false result only records that the clause set is unsatisfiable,
    // which solve() reports.
    solver->addClause(lits, type, 0, false, false, SimpleAIGEdge(1));
}

void MinisatCraig::addBClause(const std::vector<Lit>& clause) {
    assert(!no_more_b_clauses_);
    addGuarded(b_marker_pos_, B_CLAUSE, clause);
    if (dumpToFile_) dumpClause(false, clause);
}

void MinisatCraig::addAClause(const std::vector<Lit>& clause) {
    // From the first A clause on, any call to addBClause() fails its assertion.
    no_more_b_clauses_ = true;
    addGuarded(a_marker_pos_, A_CLAUSE, clause);
    if (dumpToFile_) dumpClause(true, clause);
}

void MinisatCraig::addBClause(Lit a) { addBClause(std::vector<Lit>{a}); }
void MinisatCraig::addBClause(Lit a, Lit b) { addBClause(std::vector<Lit>{a, b}); }
void MinisatCraig::addBClause(Lit a, Lit b, Lit c) { addBClause(std::vector<Lit>{a, b, c}); }
void MinisatCraig::addAClause(Lit a) { addAClause(std::vector<Lit>{a}); }
void MinisatCraig::addAClause(Lit a, Lit b) { addAClause(std::vector<Lit>{a, b}); }
void MinisatCraig::addAClause(Lit a, Lit b, Lit c) { addAClause(std::vector<Lit>{a, b, c}); }

bool MinisatCraig::solve() {
    vec<Lit> assumps;
    assumps.push(a_marker_neg_);
    assumps.push(b_marker_neg_);
    // Simplification is not requested, so this call goes straight to the base solve and eliminates
    // no variable.
    return solver->solve(assumps, false, false);
}

void MinisatCraig::startDump(int n) {
    assert(!dumpToFile_);
    dumpToFile_ = true;
    dump_.reset(new std::ofstream("interpolation_" + std::to_string(n) + ".cnf", std::ios::out | std::ios::trunc));
    *dump_ << "p cnf MAXINDEX CLAUSES\n";
    max_index_ = 0;
    clause_count_ = 0;
}

void MinisatCraig::dumpClause(bool a_side, const std::vector<Lit>& clause) {
    assert(dumpToFile_);
    *dump_ << "c" << (a_side ? "A" : "B") << "\n";
    for (Lit l : clause) {
        // Numbering is one-based: variable 0 is written as 1, and a negative literal gets a minus
        // sign.
        const int index = var(l) + 1;
        *dump_ << (sign(l) ? "-" : "") << index << " ";
        if (index > max_index_) max_index_ = index;
    }
    *dump_ << "0\n";
    ++clause_count_;
}

void MinisatCraig::stopDump() {
    assert(dumpToFile_);
    *dump_ << "c STATISTICS " << max_index_ << " " << clause_count_ << "\n";
    dump_->flush();
    dump_.reset();
    dumpToFile_ = false;
}

// The variables of the given type are gathered once, and each of the n rounds adds var_inc to each
// of them and re-sifts it. If any activity passed 1e100 during a round, all activities and var_inc
// are scaled by 1e-100 after that round, which keeps their relative order.
void MinisatCraig::bumpLocals(VarType type, int n) {
    std::vector<Var> vs;
    for (std::size_t v = 0; v < solver->var_types_.size(); ++v)
        if (solver->var_types_[v] == type) vs.push_back(static_cast<Var>(v));
    for (int round = 0; round < n; ++round) {
        bool rescale = false;
        for (Var v : vs) {
            if ((solver->activity[v] += solver->var_inc) > 1e100) rescale = true;
            if (solver->order_heap.inHeap(v)) solver->order_heap.decrease(v);
        }
        if (rescale) {
            for (int i = 0; i < solver->nVars(); ++i) solver->activity[i] *= 1e-100;
            solver->var_inc *= 1e-100;
        }
    }
}

void MinisatCraig::bumpALocals(int n) { bumpLocals(A_LOCAL, n); }
void MinisatCraig::bumpBLocals(int n) { bumpLocals(B_LOCAL, n); }

} // namespace fennic

// Construction, variables, partition typing and the interpolation accessors.
#include "solver.hpp"

#include <cstdio>
#include <iostream>
#include <limits>

namespace fennic {

// final_interpolant_ starts invalid, and a null timeout_flag_ leaves the limits unchecked. The
// decay values are reciprocals because decaying multiplies the increments instead of shrinking
// every activity.
Solver::Solver()
    : no_more_b_clauses_(false),
      final_interpolant_(),
      timeout_flag_(nullptr),
      max_and_nodes_(0),
      timeout_seconds_(0),
      deadline_(0),
      var_decay(1 / 0.95),
      clause_decay(1 / 0.999),
      random_var_freq(0.02),
      restart_first(100),
      restart_inc(1.5),
      learntsize_factor(1.0 / 3.0),
      learntsize_inc(1.1),
      expensive_ccmin(false),
      polarity_mode(1),
      verbosity(0),
      starts(0), decisions(0), rnd_decisions(0), propagations(0), conflicts(0),
      clauses_literals(0), learnts_literals(0), max_literals(0), tot_literals(0),
      ok(true),
      cla_inc(1),
      var_inc(1),
      stamp_counter_(-1),
      qhead(0),
      simpDB_assigns(-1),
      simpDB_props(0),
      order_heap(VarOrderLt(activity)),
      random_seed(91648253),
      progress_estimate(0),
      remove_satisfied(false) {}

// The solver owns its clauses and frees both lists.
Solver::~Solver() {
    for (Clause* c : learnts) Clause::destroy(c);
    for (Clause* c : clauses) Clause::destroy(c);
}

// Each variable gets two watch lists, one per literal, and level -1 while unassigned. Its index is
// the previous variable count.
Var Solver::newVar(bool sign_, bool dvar) {
    const Var v = nVars();
    watches.push(vec<Clause*>());
    watches.push(vec<Clause*>());
    reason.push(nullptr);
    assigns.push(l_Undef);
    level.push(-1);
    assignment.push(-1);
    activity.push(0);
    seen.push(0);
    polarity.push(static_cast<char>(sign_));
    decision_var.push(static_cast<char>(dvar));
    insertVarOrder(v);
    return v;
}

// A variable first met in an A clause becomes A_LOCAL, first met in a B clause B_LOCAL. Once met
// on both sides it becomes GLOBAL and receives a graph input; GLOBAL never changes again.
void Solver::typeClause(const vec<Lit>& ps, ClauseType cl_type, bool pure, bool take_inter) {
    // The order is checked before any variable changes its type: an A clause's
    // interpolant is fixed from the types at its addition, so a later B
    // clause would silently invalidate it.
    if (cl_type == A_CLAUSE && !pure) {
        no_more_b_clauses_ = true;
    } else {
        assert((!no_more_b_clauses_) || cl_type == A_CLAUSE || pure || take_inter);
    }
    for (Lit l : ps) {
        const Var v = var(l);
        // Other clause types need take_inter and type none of their variables.
        if (cl_type != A_CLAUSE && cl_type != B_CLAUSE) {
            assert(take_inter);
            continue;
        }
        if (var_types_.size() <= static_cast<std::size_t>(v)) var_types_.resize(v + 1, UNDEF);
        VarType& t = var_types_[v];
        const VarType own = cl_type == A_CLAUSE ? A_LOCAL : B_LOCAL;
        const VarType other = cl_type == A_CLAUSE ? B_LOCAL : A_LOCAL;
        if (t == UNDEF) {
            t = own;
        } else if (t == other) {
            addCraigVar(v);
            var_types_[v] = GLOBAL;
        }
    }
}

void Solver::addCraigVar(Var v) {
    // Unfilled slots hold FALSE, and the constant check ensures each variable receives only one
    // input.
    if (global_vars_.size() <= static_cast<std::size_t>(v)) global_vars_.resize(v + 1, SimpleAIGEdge(0));
    assert(global_vars_[v].isValid());
    assert(m_.isConstant( global_vars_[v] ));
    global_vars_[v] = m_.CreateVar(v);
}

bool Solver::isAlocal(Lit lit) const {
    if (var_types_.size() <= static_cast<unsigned>(var(lit))) {
        std::cerr << "variabble: " << var(lit) << "has no type!!\n";
        assert(var_types_.size() > (unsigned)var(lit));
    }
    return var_types_[var(lit)] == A_LOCAL;
}

VarType Solver::getVarType(Lit lit) const {
    assert(var_types_.size() > (unsigned)(var(lit)));
    assert(var_types_[var(lit)] != UNDEF);
    return var_types_[var(lit)];
}

// A negative literal gives the complemented input edge.
SimpleAIGEdge Solver::getCraigVar(Lit lit) const {
    assert(global_vars_.size() > (unsigned)(var(lit)));
    assert(!m_.isConstant( global_vars_[ var( lit ) ] ));
    const SimpleAIGEdge e = global_vars_[var(lit)];
    return sign(lit) ? !e : e;
}

// Returns a reference so callers can overwrite a unit interpolant in place.
SimpleAIGEdge& Solver::getInterUnit(Lit lit) {
    assert(partial_inter_on_dl_0_.size() > (unsigned)(toInt(lit)));
    assert(partial_inter_on_dl_0_[toInt(lit)].isValid());
    return partial_inter_on_dl_0_[toInt(lit)];
}

// On an A_LOCAL pivot the two interpolants are ORed through De Morgan, otherwise ANDed; e.g. FALSE
// and x give x on an A_LOCAL pivot, FALSE otherwise.
SimpleAIGEdge Solver::resolveInterpolants(SimpleAIGEdge acc, SimpleAIGEdge other, Var v) {
    if (isAlocal(mkLit(v))) return !m_.And(!acc, !other);
    return m_.And(acc, other);
}

void Solver::setAssumptionInterpolants(const vec<Lit>& assumps) {
    for (Lit a : assumps) {
        // Typed before the value test, so every assumption variable must already have a type.
        const bool local = isAlocal(a);
        // A literal already fixed at level 0 keeps the unit interpolant of its
        // derivation; overwriting it would corrupt later resolutions on it.
        if (valueLit(a) != l_Undef) continue;
        if (partial_inter_on_dl_0_.size() <= static_cast<std::size_t>(toInt(a)))
            partial_inter_on_dl_0_.resize(toInt(a) + 1, SimpleAIGEdge());
        partial_inter_on_dl_0_[toInt(a)] = SimpleAIGEdge(local ? 0 : 1);
        reason[var(a)] = nullptr;
    }
}

// Example: 2^40 gives 2147483647, and 1000 stays 1000.
int32_t Solver::clampNodeLimit(std::size_t max_and_nodes) {
    constexpr std::size_t most = static_cast<std::size_t>(std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(max_and_nodes < most ? max_and_nodes : most);
}

void Solver::setLimits(bool* flag, std::size_t max_and_nodes, double seconds) {
    timeout_flag_ = flag;
    max_and_nodes_ = clampNodeLimit(max_and_nodes);
    timeout_seconds_ = seconds;
}

void Solver::varBumpActivity(Var v) {
    // Scaling every activity and the increment by the same factor keeps their order while avoiding
    // overflow.
    if ((activity[v] += var_inc) > 1e100) {
        for (int i = 0; i < nVars(); ++i) activity[i] *= 1e-100;
        var_inc *= 1e-100;
    }
    // A higher activity moves the variable toward the top of the heap.
    if (order_heap.inHeap(v)) order_heap.decrease(v);
}

void Solver::claBumpActivity(Clause& c) {
    // The clause activity is a float, so its bound is lower than the variables'. Only learnt
    // clauses are rescaled.
    if ((c.activity() += static_cast<float>(cla_inc)) > 1e20) {
        for (Clause* l : learnts) l->activity() *= 1e-20f;
        cla_inc *= 1e-20;
    }
}

} // namespace fennic

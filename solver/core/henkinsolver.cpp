/*
 * Keeps a DQBF prefix in three parallel per-variable tables (universal bit, deleted bit,
 * dependency set), the matrix as a clause list, and a graph manager whose inputs mirror the
 * variables through var2aig and its reverse map aigvar2solvervar. Reading grows the tables with
 * updateDatastructure and declares variables through addVariableA and addVariableE, which record
 * every dependency pair on both sides. removeDependency and eraseVar take pairs off both sides as
 * well. Clauses are collected first and turned into one conjunction graph by buildAIGFromClauses,
 * after which addClause is refused. clear and startManager replace the graph manager, so handles
 * into the old one must be gone before either runs.
 */
#include "core/henkinsolver.hpp"

#include "backend/qbf_solver.hpp"
#include "base/assertion.hpp"
#include "base/literals.hpp"
#include "core/skolem.hpp"

#include <algorithm>
#include <iostream>

// The option vectors are sized in the initializer list because setOption below asserts that the
// index lies inside them; every option not switched on here starts false.
Henkinsolver::Henkinsolver()
    : solution_status(UNKNOWN),
      h_aig_valid(false),
      skolem_max_index(0),
      num_unit(0),
      num_all_pure(0),
      num_exist_pure(0),
      done_all_quant(0),
      done_exist_quant(0),
      num_irrelevant(0),
      h_elim_method(VAR_NUM),
      h_quant_order(CYCLE_ELIM_EXACT),
      h_preprocessor_options(NUM_PREPROCESSOR_OPTIONS, false),
      h_core_options(NUM_CORE_OPTIONS, false),
      h_dependency_scheme(STANDARD),
      h_dependency_scheme_option(REMOVE),
      h_dep_elim_script(kRelativeDepElimScript)
{
    // DepQBFFactory is the default backend until setQBFSolverFactory replaces it.
    qbf_solver_factory = std::make_unique<DepQBFFactory>();
    setOption(PreprocessorOption::GATE_DETECTION, true);
    setOption(PreprocessorOption::HIDDEN_LITERALS, true);
    setOption(PreprocessorOption::COVERED_LITERALS, true);
    setOption(PreprocessorOption::CONSTANTS_BY_SAT, true);
    setOption(PreprocessorOption::IMPLICATION_CHAINS, true);
    setOption(PreprocessorOption::MODIFY_DEPENDENCIES, true);

    setOption(CoreOption::UNIT_PURE, true);
    setOption(CoreOption::PURE_SYNTACTIC, true);
    setOption(CoreOption::VERBOSE, true);
    setOption(CoreOption::SKOLEM_INTERPOLATION, true);
    setOption(CoreOption::APPLY_DEPENDENCY_SCHEME, true);
    // The manager is created last, so h_aig starts as constant true, the empty conjunction, and
    // updateDatastructure can add inputs to it.
    startManager();
}

Henkinsolver::~Henkinsolver()
{
    // The manager insists that no handle on its graph survives it: the
    // records hold matrices and the tables hold the inputs.
    var2aig.clear();
    while (!skolem_data.empty()) skolem_data.pop_back();
    // The matrix handle is released before the manager it points into, the same order startManager
    // uses.
    h_aig.release();
    h_aig_obj.reset();
}

// Replaces the graph manager with an empty one. The old matrix handle goes first because it
// belongs to the old manager.
void Henkinsolver::startManager()
{
    // The old handle goes first; keeping it past the reset would leave a handle on a destroyed
    // graph.
    h_aig.release();
    h_aig_obj.reset();
    h_aig_obj = pravix::Graph::create();
    // FRAIG reduction runs in explicit passes with their own time limits.
    h_aig_obj->toggleAutomaticFRAIGing(false);
    h_aig = h_aig_obj->constantTrue();
}

void Henkinsolver::clear()
{
    // var2aig holds inputs of the manager being replaced, so it is emptied before startManager;
    // the next updateDatastructure sees empty tables and recreates inputs from index 1 up.
    var2aig.clear();
    startManager();
    solution_status = UNKNOWN;
    num_unit = num_all_pure = num_exist_pure = 0;
    done_all_quant = done_exist_quant = num_irrelevant = 0;
    h_dependencies.clear();
    h_clauses.clear();
    h_universal.clear();
    h_deleted.clear();
    h_aig_valid = false;
}

void Henkinsolver::setQBFSolverFactory(std::unique_ptr<QBFSolverFactory> factory)
{
    qbf_solver_factory = std::move(factory);
}

void Henkinsolver::setOption(PreprocessorOption option, bool value)
{
    // Each option indexes a flag vector by its enumerator value. PreprocessorOption leaves index 4
    // unused, so 11 slots serve 10 options.
    const auto flag_value = static_cast<unsigned>(option);
    CORVEL_ASSERT(flag_value < h_preprocessor_options.size());
    h_preprocessor_options[flag_value] = value;
}

bool Henkinsolver::getOption(PreprocessorOption option) const
{
    const auto flag_value = static_cast<unsigned>(option);
    CORVEL_ASSERT(flag_value < h_preprocessor_options.size());
    return h_preprocessor_options[flag_value];
}

void Henkinsolver::setOption(CoreOption option, bool value)
{
    const auto flag_value = static_cast<unsigned>(option);
    CORVEL_ASSERT(flag_value < h_core_options.size());
    h_core_options[flag_value] = value;
}

std::ostream& Henkinsolver::notices() const
{
    // VERBOSE doubles as the stream switch: with it off, notices go to standard error.
    return getOption(CoreOption::VERBOSE) ? std::cout : std::cerr;
}

bool Henkinsolver::getOption(CoreOption option) const
{
    const auto flag_value = static_cast<unsigned>(option);
    CORVEL_ASSERT(flag_value < h_core_options.size());
    return h_core_options[flag_value];
}

void Henkinsolver::updateDatastructure(unsigned number)
{
    // Only the table sizes are checked here: the reader grows the tables once
    // per declaration above the maximum, and a full consistency check each
    // time would make reading quadratic in the number of variables. The full
    // check runs after reading and around every elimination step.
    CORVEL_ASSERT(tablesHaveEqualSize());
    CORVEL_ASSERT(number >= 1);
    // Nothing to do when the index already fits. The size test comes first because maxIndex is 0
    // both for empty tables and for tables holding only the placeholder.
    if (h_universal.size() >= 2 && number <= maxIndex()) return;

    if (h_universal.size() < 2) {
        // Index 0 never names a variable; it stays a deleted placeholder.
        h_deleted.assign(1, true);
        h_universal.assign(1, false);
        h_dependencies.resize(1);
        h_dependencies[0].clear();
    }
    // old_max is the last index that already has a graph input, and only indices above it get new
    // ones. Example: tables up to 5 and number 8 create inputs for 6, 7 and 8.
    const unsigned old_max = h_universal.size() < 2 ? 0u : maxIndex();
    if (var2aig.empty()) var2aig.resize(1);
    // New indices start deleted and non-universal, with empty sets; addVariableA or addVariableE
    // makes them live.
    h_deleted.resize(number + 1, true);
    h_universal.resize(number + 1, false);
    h_dependencies.resize(number + 1);
    var2aig.resize(number + 1);
    for (unsigned k = old_max + 1; k <= number; ++k) {
        // Each variable gets its own graph input named after its number, and the reverse entry
        // lets edgerefToVar map that input back to the variable.
        var2aig[k] = h_aig_obj->addVariable("i_" + std::to_string(k));
        aigvar2solvervar[var2aig[k].variableIndex()] = k;
    }

    CORVEL_ASSERT(tablesHaveEqualSize());
}

// Declares a new or deleted index as universal. Its set is filled later, when existentials that
// depend on it are declared.
void Henkinsolver::addVariableA(unsigned universal_variable)
{
    CORVEL_ASSERT(universal_variable >= 1);
    CORVEL_ASSERT(universal_variable > maxIndex() || isDeleted(universal_variable));
    if (universal_variable > maxIndex()) updateDatastructure(universal_variable);
    h_universal[universal_variable] = true;
    h_deleted[universal_variable] = false;
}

template <class Iterator>
void Henkinsolver::declareExistential(unsigned existential_variable, Iterator first, Iterator last)
{
    CORVEL_ASSERT(existential_variable >= 1);
    CORVEL_ASSERT(existential_variable > maxIndex() || isDeleted(existential_variable));
    // The caller may pass one of our own dependency sets, which growing the
    // tables can move: work on a copy.
    const std::vector<unsigned> universals(first, last);
    if (existential_variable > maxIndex()) updateDatastructure(existential_variable);

    // The set must be empty: a deleted index can be reused only because eraseVar cleared its set.
    std::set<unsigned>& deps = h_dependencies[existential_variable];
    CORVEL_ASSERT(deps.empty());
    h_universal[existential_variable] = false;
    h_deleted[existential_variable] = false;

    // Ascending input makes each hinted insertion constant time; the new
    // existential is usually the largest member of each universal's set.
    auto hint = deps.end();
    for (const unsigned universal_variable : universals) {
        CORVEL_ASSERT_MSG(isUniversal(universal_variable), "Variable is not universal");
        // insert returns the element's position. Stepping past it puts the next, larger universal
        // exactly at the hint.
        hint = deps.insert(hint, universal_variable);
        ++hint;
        std::set<unsigned>& back = h_dependencies[universal_variable];
        // The back edge keeps the sets symmetric.
        back.insert(back.end(), existential_variable);
    }
}

void Henkinsolver::addVariableE(unsigned existential_variable, const std::set<unsigned>& universals)
{
    declareExistential(existential_variable, universals.begin(), universals.end());
}

void Henkinsolver::addVariableE(unsigned existential_variable, const std::vector<unsigned>& universals)
{
    declareExistential(existential_variable, universals.begin(), universals.end());
}

// Takes var out of each partner's set before clearing its own, which keeps the sets symmetric. The
// universal bit stays as it is, so afterwards isUniversal and isExistential both return false.
void Henkinsolver::eraseVar(unsigned var)
{
    CORVEL_ASSERT(var >= 1 && var <= maxIndex());
    for (const unsigned partner : h_dependencies[var]) h_dependencies[partner].erase(var);
    h_dependencies[var].clear();
    h_deleted[var] = true;
}

bool Henkinsolver::isDeleted(unsigned var) const
{
    CORVEL_ASSERT(1 <= var && var <= maxIndex());
    return h_deleted[var];
}

bool Henkinsolver::isUniversal(unsigned var) const
{
    CORVEL_ASSERT(1 <= var && var <= maxIndex());
    return h_universal[var] && !h_deleted[var];
}

bool Henkinsolver::isExistential(unsigned var) const
{
    CORVEL_ASSERT(1 <= var && var <= maxIndex());
    return !h_universal[var] && !h_deleted[var];
}

bool Henkinsolver::hasDependency(unsigned exist_var, unsigned univ_var) const
{
    CORVEL_ASSERT(exist_var < h_dependencies.size());
    CORVEL_ASSERT(univ_var < h_dependencies.size());
    // Only exist_var's set is searched; because the sets are symmetric, searching univ_var's set
    // would give the same answer.
    return h_dependencies[exist_var].count(univ_var) != 0;
}

bool Henkinsolver::addDependency(unsigned exist_var, unsigned univ_var)
{
    CORVEL_ASSERT(exist_var < h_dependencies.size());
    CORVEL_ASSERT(univ_var < h_dependencies.size());
    CORVEL_ASSERT(isExistential(exist_var));
    CORVEL_ASSERT(isUniversal(univ_var));
    h_dependencies[exist_var].insert(univ_var);
    // Both directions are inserted. The result says whether the pair is new; it is read from the
    // universal's side, which by symmetry agrees with the existential's.
    return h_dependencies[univ_var].insert(exist_var).second;
}

bool Henkinsolver::removeDependency(unsigned exist_var, unsigned univ_var)
{
    CORVEL_ASSERT(1 <= exist_var && exist_var <= maxIndex());
    CORVEL_ASSERT(1 <= univ_var && univ_var <= maxIndex());
    // Erasing a pair that is not there changes nothing and returns false.
    const bool existed = h_dependencies[exist_var].erase(univ_var) != 0;
    h_dependencies[univ_var].erase(exist_var);
    CORVEL_ASSERT(consistency_of_prefix_lists());
    CORVEL_ASSERT(!hasDependency(exist_var, univ_var));
    return existed;
}

unsigned Henkinsolver::getNumUnivVars() const
{
    unsigned count = 0;
    // A linear scan over all indices; deleted ones count toward neither quantifier.
    for (unsigned var = 1; var <= maxIndex(); ++var) count += isUniversal(var) ? 1 : 0;
    return count;
}

unsigned Henkinsolver::getNumExistentials() const
{
    unsigned count = 0;
    for (unsigned var = 1; var <= maxIndex(); ++var) count += isExistential(var) ? 1 : 0;
    return count;
}

unsigned Henkinsolver::getNumDependencies() const
{
    unsigned count = 0;
    for (unsigned var = 1; var <= maxIndex(); ++var)
        if (isExistential(var)) count += static_cast<unsigned>(h_dependencies[var].size());
    return count;
}

// Sets of existentials hold only universals, so an existential whose set is as large as the number
// of live universals depends on all of them. With no universals left, every existential qualifies.
std::vector<unsigned> Henkinsolver::getFullyDependentExistentials() const
{
    const std::size_t num_universals = getNumUnivVars();
    std::vector<unsigned> result;
    for (unsigned var = 1; var <= maxIndex(); ++var)
        if (isExistential(var) && h_dependencies[var].size() == num_universals) result.push_back(var);
    return result;
}

bool Henkinsolver::isQBF()
{
    // The sets form a chain exactly when, ordered by size, each one is
    // contained in the next: inclusion is transitive, and two comparable sets
    // of equal size are equal. This replaces the pairwise comparison of all
    // existentials by one sort and a linear walk over the sets.
    std::vector<unsigned> existentials;
    for (unsigned var = 1; var <= maxIndex(); ++var)
        if (isExistential(var)) existentials.push_back(var);
    // std::sort is not stable, so sets of equal size come in any order. The inclusion test still
    // holds, because in a chain two sets of equal size are equal.
    std::sort(existentials.begin(), existentials.end(), [this](unsigned a, unsigned b) {
        return h_dependencies[a].size() < h_dependencies[b].size();
    });
    for (std::size_t i = 1; i < existentials.size(); ++i) {
        const std::set<unsigned>& smaller = h_dependencies[existentials[i - 1]];
        const std::set<unsigned>& larger = h_dependencies[existentials[i]];
        if (!std::includes(larger.begin(), larger.end(), smaller.begin(), smaller.end())) return false;
    }
    // A status already decided is kept; only UNKNOWN turns into QBF. With zero or one existential
    // the loop never runs and the answer is true.
    if (solution_status == UNKNOWN) solution_status = QBF;
    return true;
}

void Henkinsolver::addClause(const Clause& clause)
{
    // Clauses are refused once the graph has been built from the list.
    CORVEL_ASSERT(!h_aig_valid);
    h_clauses.push_back(clause);
}

pravix::EdgeRef Henkinsolver::varToEdgeref(unsigned index) const
{
    CORVEL_ASSERT(1 <= index && index <= maxIndex());
    return var2aig[index];
}

pravix::EdgeRef Henkinsolver::litToEdgeref(unsigned lit) const
{
    // Literals 0 and 1 would name the placeholder index, so literals start at 2. The result is the
    // variable's input, complemented when the literal is negated.
    CORVEL_ASSERT(lit >= 2);
    const unsigned var = litToVar(lit);
    CORVEL_ASSERT(1 <= var && var <= maxIndex());
    return var2aig[var].notIf(isNegated(lit));
}

unsigned Henkinsolver::edgerefToVar(const pravix::EdgeRef& v) const
{
    // Only graph inputs map back; a gate, a constant, or an input that updateDatastructure did not
    // create fails an assertion.
    CORVEL_ASSERT(v.isVariable());
    const auto found = aigvar2solvervar.find(v.variableIndex());
    CORVEL_ASSERT(found != aigvar2solvervar.end());
    return found->second;
}

unsigned Henkinsolver::edgerefToLit(const pravix::EdgeRef& lit) const
{
    CORVEL_ASSERT(lit.isVariable());
    const unsigned var = edgerefToVar(lit);
    CORVEL_ASSERT(var >= 1);
    return varToLit(var, lit.isInverted());
}

pravix::EdgeRef Henkinsolver::buildAIGFromClauses()
{
    // The flag is set even for an empty list, whose matrix is constant true and whose status
    // becomes SAT at once.
    h_aig_valid = true;
    if (h_clauses.empty()) {
        solution_status = SAT;
        return h_aig_obj->constantTrue();
    }
    // Each clause becomes the disjunction of its distinct literals: repeated
    // literals would cost a graph node per occurrence, and a clause with both
    // literals of a variable is true and left out.
    std::vector<bool> seen(2 * (maxIndex() + 1), false);
    std::vector<pravix::EdgeRef> literals;
    std::vector<pravix::EdgeRef> clauses;
    clauses.reserve(h_clauses.size());
    for (const Clause& clause : h_clauses) {
        literals.clear();
        bool tautology = false;
        for (const unsigned lit : clause) {
            if (seen[lit]) continue;
            if (seen[lit ^ 1u]) {
                tautology = true;
                break;
            }
            seen[lit] = true;
            literals.push_back(litToEdgeref(lit));
        }
        // Only this clause's literals are reset, which keeps the cost linear in the clause length
        // instead of the table size. Literals after a tautology break were never set, and
        // resetting them does no harm.
        for (const unsigned lit : clause) seen[lit] = false;
        if (!tautology) clauses.push_back(h_aig_obj->Or(literals));
    }
    h_aig = h_aig_obj->And(clauses);
    return h_aig;
}

unsigned Henkinsolver::getNumAIGNodes() const
{
    CORVEL_ASSERT(h_aig_valid);
    // Only valid once buildAIGFromClauses or the gate read-back has made the graph the matrix.
    return static_cast<unsigned>(h_aig.nodeCount());
}

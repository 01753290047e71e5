// The solver object of a run: the Henkin prefix as per-variable tables with
// symmetric dependency sets, the matrix, the settings that steer solving,
// statistics counters and phase stopwatches.
//
// Variables are numbered from 1 as in the input file; index 0 is a permanent
// deleted placeholder. Every index 1..maxIndex() is in exactly one state:
// universal (universal bit, not deleted), existential (neither bit) or deleted.
// An erased universal keeps its universal bit but counts only as deleted.
// Dependency sets are symmetric: u is in the set of e exactly when e is in the
// set of u; deleted variables have empty sets.
#pragma once

#include "process/stopwatch.hpp"

#include <pravix/edge_ref.hpp>
#include <pravix/graph.hpp>

#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QBFSolverFactory;
class SkolemEntry;
namespace qbf {
class Instance;
}
namespace dqdimacs {
struct Formula;
}

class Henkinsolver {
public:
    using Clause = std::vector<unsigned>;  // internal literals, see literals.hpp

    enum SatValue : std::int32_t { UNKNOWN = 0, SAT = 10, UNSAT = 20, QBF = 30 };

    enum class PreprocessorOption : unsigned {
        GATE_DETECTION = 0,
        BLOCKED_CLAUSES = 1,
        HIDDEN_LITERALS = 2,
        COVERED_LITERALS = 3,
        // index 4 is unused
        CONSTANTS_BY_SAT = 5,
        EQUIVALENCES_BY_SAT = 6,
        IMPLICATION_CHAINS = 7,
        RESOLUTION = 8,
        UNIVERSAL_EXPANSION = 9,
        MODIFY_DEPENDENCIES = 10,
    };
    static constexpr unsigned NUM_PREPROCESSOR_OPTIONS = 11;

    enum class CoreOption : unsigned {
        UNIT_PURE = 0,
        PURE_SYNTACTIC = 1,
        FORCE_EXTERNAL_QBF = 2,
        VERBOSE = 3,
        SKOLEM_ENABLED = 4,
        SKOLEM_INTERPOLATION = 5,
        SKOLEM_FACTORING = 6,
        APPLY_DEPENDENCY_SCHEME = 7,
    };
    static constexpr unsigned NUM_CORE_OPTIONS = 8;

    enum ElimMethod : std::int32_t { DEP_EXACT = 0, DEP_LP = 1, DEP_COST = 2, VAR_COST = 3, VAR_NUM = 4 };

    enum QuantOrder : std::int32_t {
        NAIVE = 0,
        SORT_BY_DEP_LIST = 1,
        RANDOM = 2,
        CYCLE_ELIM_HEUR = 3,
        CYCLE_ELIM_EXACT = 4,
    };

    enum DependencyScheme : std::int32_t {
        TRIVIAL = 0,
        STANDARD = 1,
        STRICT_STANDARD = 2,
        RP_STANDARD = 3,
        RP_STRICT_STANDARD = 4,
        REF_TRIANGLE = 5,
        REF_QUADRANGLE = 6,
        RP_REF_TRIANGLE = 7,
        RP_REF_QUADRANGLE = 8,
        GATE = 9,
    };

    enum DependencySchemeOption : std::int32_t { DO_NOTHING = 0, REMOVE = 1, ADD = 2, DONT_CARE = 3 };

    Henkinsolver();
    Henkinsolver(const Henkinsolver&) = delete;
    Henkinsolver& operator=(const Henkinsolver&) = delete;
    ~Henkinsolver();

    // Forgets the formula (tables, clauses, status, counters) and starts a new
    // graph manager. Keeps the Skolem trail, skolem_max_index, the don't-care
    // sets, every setting and the stopwatches. No handle on the old graph may
    // be held anywhere at that point.
    void clear();

    // --- settings ---
    void setOption(PreprocessorOption option, bool value);
    bool getOption(PreprocessorOption option) const;
    void setOption(CoreOption option, bool value);
    bool getOption(CoreOption option) const;
    // Where the notices printed at every verbosity go: standard output, or
    // standard error under --quiet, which leaves standard output to the
    // verdict and the totals.
    std::ostream& notices() const;
    void setElimMethod(ElimMethod method) { h_elim_method = method; }
    ElimMethod getElimMethod() const { return h_elim_method; }
    void setQuantOrder(QuantOrder order) { h_quant_order = order; }
    QuantOrder getQuantOrder() const { return h_quant_order; }
    void setDependencyScheme(DependencyScheme scheme) { h_dependency_scheme = scheme; }
    DependencyScheme getDependencyScheme() const { return h_dependency_scheme; }
    void setDependencySchemeOption(DependencySchemeOption option) { h_dependency_scheme_option = option; }
    DependencySchemeOption getDependencySchemeOption() const { return h_dependency_scheme_option; }
    // The script's path when nobody sets one, relative to the working directory.
    static constexpr const char* kRelativeDepElimScript = "../tools/dep-elim.py";
    void setDepElimScript(const std::string& path) { h_dep_elim_script = path; }
    // The solver takes ownership; the previous factory is deleted.
    void setQBFSolverFactory(std::unique_ptr<QBFSolverFactory> factory);
    std::string getDepElimScript() const { return h_dep_elim_script; }
    SatValue getSolutionStatus() const { return solution_status; }

    // --- variable tables ---
    unsigned maxIndex() const
    {
        return h_universal.empty() ? 0u : static_cast<unsigned>(h_universal.size() - 1);
    }
    // Grows every per-variable table to index n; new indices start deleted.
    void updateDatastructure(unsigned n);
    void addVariableA(unsigned universal_variable);
    void addVariableE(unsigned existential_variable, const std::set<unsigned>& universals);
    void addVariableE(unsigned existential_variable, const std::vector<unsigned>& universals);
    void eraseVar(unsigned var);
    bool isDeleted(unsigned var) const;
    bool isUniversal(unsigned var) const;
    bool isExistential(unsigned var) const;
    bool hasDependency(unsigned exist_var, unsigned univ_var) const;
    bool addDependency(unsigned exist_var, unsigned univ_var);
    bool removeDependency(unsigned exist_var, unsigned univ_var);
    const std::set<unsigned>& getDependencies(unsigned var) const { return h_dependencies.at(var); }
    unsigned getNumUnivVars() const;
    unsigned getNumExistentials() const;
    unsigned getNumDependencies() const;
    std::vector<unsigned> getFullyDependentExistentials() const;
    // True when the existential dependency sets form a chain under inclusion;
    // then an UNKNOWN status becomes QBF.
    bool isQBF();

    // --- literals and graph functions ---
    pravix::EdgeRef varToEdgeref(unsigned var) const;
    pravix::EdgeRef litToEdgeref(unsigned lit) const;
    unsigned edgerefToVar(const pravix::EdgeRef& v) const;
    unsigned edgerefToLit(const pravix::EdgeRef& lit) const;
    pravix::Graph& aigManager() { return *h_aig_obj; }
    const pravix::EdgeRef& getAIG() const { return h_aig; }

    // --- matrix ---
    void addClause(const Clause& clause);
    // Makes the clause list the matrix graph h_aig (an empty list is SAT).
    pravix::EdgeRef buildAIGFromClauses();
    unsigned getNumAIGNodes() const;
    unsigned getNumClauses() const { return static_cast<unsigned>(h_clauses.size()); }
    const std::vector<Clause>& getClauses() const { return h_clauses; }
    bool isAIGValid() const { return h_aig_valid; }
    // Variable count of the input's header, raised to the largest variable
    // that the input uses: the index range the Skolem functions cover.
    unsigned getSkolemMaxIndex() const { return skolem_max_index; }

    // --- input and output (formula_io.cpp, over format/dqdimacs.hpp) ---
    // Replaces the formula by the one read; throws UserError on malformed input.
    // Variable numbers above max_variable are refused.
    void readDQBF(std::istream& in, unsigned max_variable = MAX_VARIABLE);
    // Replaces the formula by the record's. Variables that occur only in
    // clauses become existentials without dependencies.
    void setFormula(dqdimacs::Formula formula);
    // Throws UserError when the stream fails. A matrix held as a graph is
    // written through its Tseitin encoding; the gate variables depend on all
    // universals.
    void writeDQBF(std::ostream& out, bool annotate) const;
    // QDIMACS with the prefix of createQBFPrefix(); needs the status QBF.
    void writeQBF(std::ostream& out) const;

    // Largest variable number accepted in an input file. Every index up to the
    // largest one used costs table entries (and later a graph input), so a
    // stray huge number must not make the program try to allocate gigabytes.
    static constexpr unsigned MAX_VARIABLE = (1u << 26) - 1;

    // --- preprocessing (preprocess_bridge.cpp, dependency_schemes.cpp) ---
    // Simplifies the clause list with the clause-level preprocessor; SAT or
    // UNSAT when it decides the formula, else UNKNOWN with the simplified
    // formula in the solver (as clauses, or as a graph built from the
    // detected gates).
    SatValue preprocess();
    // Runs the configured dependency scheme on copies of the instance's
    // dependency sets and keeps what it removed or added as don't-care sets.
    bool applyDependencyScheme(std::unique_ptr<qbf::Instance>& instance);
    void calculateDontCares(const std::vector<std::set<unsigned>>& depend,
                            const std::vector<std::set<unsigned>>& depend2);
    const std::vector<std::set<unsigned>>& getDontCares() const { return h_dont_cares; }

    // --- elimination loop (elimination_loop.cpp) ---
    SatValue solve();
    SatValue solveVarElim();
    SatValue quantifyExist(pravix::EdgeRef& f);
    SatValue quantifyHenkin(pravix::EdgeRef& f, unsigned varToQuant);

    // --- dependency elimination by script (dep_elim.cpp) ---
    SatValue solveDepElim();
    // Splits e into e (standing for it where u is 0) and a new copy (where u
    // is 1), neither depending on u; (0, 0) when e does not depend on u.
    std::pair<unsigned, unsigned> eliminateDependency(pravix::EdgeRef& f, unsigned exist_var, unsigned univ_var);

    // --- unit and pure variables (unit_pure.cpp) ---
    enum class PureStatus : unsigned { POSITIVE = 0, NEGATIVE = 1, BOTH = 2, IRRELEVANT = 3 };
    std::map<unsigned, PureStatus> checkPureVariables(const pravix::EdgeRef& f) const;
    // Value 0: the matrix implies the variable, 1: its negation.
    std::map<unsigned, unsigned> checkUnitVariables(const pravix::EdgeRef& f) const;
    bool quantifyAllVarPureSyntactic();
    bool quantifyAllVarPureSemantic();
    bool checkVarPureSemantic(unsigned var);
    bool eliminateVarPureSemantic(pravix::EdgeRef f1, pravix::EdgeRef f0, unsigned var);

    // --- QBF stage (qbf_stage.cpp) ---
    std::vector<unsigned> createQBFPrefix() const;
    SatValue solveQBFinternal(const std::vector<unsigned>& prefix, const std::vector<bool>& universal,
                              pravix::EdgeRef formula, bool skolem, bool eraseVars);
    SatValue solveQBFexternal();
    SatValue solveQBF();

    // --- filters (fast_refutation.cpp, fast_verification.cpp) ---
    // Fast refutation decides a QBF with k copies of the matrix that is true
    // whenever the formula is: a false one proves UNSAT. Fast verification
    // decides a QBF whose dependency sets are subsets of the formula's: a true
    // one proves SAT. Both return the verdict, or UNKNOWN.
    SatValue fastRefutation(unsigned k);
    SatValue fastRefutationCNF(unsigned k);
    SatValue fastRefutationAIG(unsigned k);
    SatValue fastVerification();

    // --- Skolem functions (skolem.cpp) ---
    // The prefix as read, before any step changed it: certificates are
    // checked against it. Index 0 is unused.
    struct InputPrefix {
        std::vector<bool> existential;
        std::vector<std::set<unsigned>> dependencies;
    };
    InputPrefix inputPrefix() const;
    // One function per index 0..skolem_max_index; consumes the Skolem trail.
    // An existential's function mentions only inputs of its dependency set in
    // `input`.
    std::vector<pravix::EdgeRef> computeSkolemFunctions(const InputPrefix& input);
    std::size_t getNumSkolemRecords() const { return skolem_data.size(); }

    // --- statistics ---
    unsigned getNumDoneAllQuant() const { return done_all_quant; }
    unsigned getNumDoneExistQuant() const { return done_exist_quant; }
    unsigned getNumUnits() const { return num_unit; }
    unsigned getNumPures() const { return num_all_pure + num_exist_pure; }
    unsigned getNumAllPures() const { return num_all_pure; }
    unsigned getNumExistPures() const { return num_exist_pure; }
    unsigned getNumIrrelevant() const { return num_irrelevant; }
    double getPreprocessingTime() const { return h_preprocess_timer.read(); }
    double getDQBFElimTime() const { return h_dqbf_elim_timer.read(); }
    double getQBFSolveTime() const { return h_qbf_timer.read(); }
    double getUnitPureTime() const { return h_unitpure_timer.read(); }
    double getFastRefutationTime() const { return h_refutation_timer.read(); }
    double getFastVerificationTime() const { return h_verification_timer.read(); }

    // --- consistency checks and debug printers (debug.cpp) ---
    bool consistency_of_prefix_lists() const;
    void printDependencyList(bool show_deleted) const;

private:
    bool tablesHaveEqualSize() const
    {
        return h_universal.size() == h_deleted.size() && h_universal.size() == h_dependencies.size();
    }

    template <class Iterator>
    void declareExistential(unsigned existential_variable, Iterator first, Iterator last);

    // Skolem values of the variables in the support of a satisfiable f, taken
    // from one satisfying assignment (unassigned ones count as true).
    void recordSatisfyingAssignment(const pravix::EdgeRef& f);
    void pushSkolemUnitPure(unsigned var, bool value);
    // Fixes a pure variable: an existential to the value its occurrences
    // want (with a Skolem record when asked), a universal to the value that
    // falsifies them; appends the literal and counts the variable.
    void fixPureVariable(unsigned var, bool positive, bool universal, bool skolem,
                         std::vector<pravix::EdgeRef>& literals);
    // The matrix as clauses and one past the highest variable they use.
    std::vector<Clause> clausesForWriting(unsigned& next_free) const;
    void startManager();
    // The unit and pure pass the options ask for, if any.
    void unitPurePass();
    // Reads the preprocessed formula back after a reset (no gates: clauses;
    // gates: the matrix graph).
    void readBackPreprocessed(qbf::Instance& instance, const std::vector<unsigned>& input_universals);
    void buildMatrixFromGates(qbf::Instance& instance, std::map<unsigned, pravix::EdgeRef>& aigs);

    std::unique_ptr<pravix::Graph> h_aig_obj;
    SatValue solution_status;
    std::vector<pravix::EdgeRef> var2aig;
    pravix::EdgeRef h_aig;
    bool h_aig_valid;
    std::vector<std::set<unsigned>> h_dependencies;
    std::vector<Clause> h_clauses;
    std::vector<bool> h_universal;
    std::vector<bool> h_deleted;
    std::map<unsigned, unsigned> aigvar2solvervar;
    std::unique_ptr<QBFSolverFactory> qbf_solver_factory;
    std::deque<std::unique_ptr<SkolemEntry>> skolem_data;
    std::uint32_t skolem_max_index;
    std::uint32_t num_unit;
    std::uint32_t num_all_pure;
    std::uint32_t num_exist_pure;
    std::uint32_t done_all_quant;
    std::uint32_t done_exist_quant;
    std::uint32_t num_irrelevant;
    ElimMethod h_elim_method;
    QuantOrder h_quant_order;
    std::vector<bool> h_preprocessor_options;
    std::vector<bool> h_core_options;
    std::vector<std::set<unsigned>> h_dont_cares;
    DependencyScheme h_dependency_scheme;
    DependencySchemeOption h_dependency_scheme_option;
    std::string h_dep_elim_script;
    Stopwatch h_qbf_timer;
    Stopwatch h_preprocess_timer;
    Stopwatch h_dqbf_elim_timer;
    Stopwatch h_unitpure_timer;
    Stopwatch h_refutation_timer;
    Stopwatch h_verification_timer;
};

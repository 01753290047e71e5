// qbf::Instance: one (D)QBF in conjunctive normal form while the clause-level
// preprocessor simplifies it.
//
// Store invariants (every technique may rely on them on entry and restores
// them before it returns):
//  1. A binary clause (a | b) exists only as implications, b in the record of
//     -a and a in the record of -b. Unit clauses exist only in _unit or as
//     fixed values. No clause with fewer than three literals is in the list.
//  2. Every list clause has ascending, duplicate-free literals, a correct
//     signature, _flag and _dead clear, and is in the _naryClauses array of
//     each of its literals exactly once.
//  3. Records of an inactive variable (not used, valued or replaced) have no
//     implications and no n-ary clauses.
//  4. _unit is empty when any technique other than unit propagation starts.
//  5. The two records of an active variable are both active.
// Dependency sets are symmetric: for an existential e, _depend[e] holds the
// universals e may depend on; for a universal u, the existentials that depend
// on u.
//
// Every technique adds its CPU time to its own time counter (also when it
// ends with a verdict) and, on a normal return, its count of effects to its
// success counter. Verdicts are SATException and UNSATException.
//
// Every unit literal that is fixed and every variable that is replaced is
// recorded on the Skolem trail behind skolem_data_ptr, which the owner sets
// before loading.
#pragma once

#include "clause.hpp"
#include "exit_codes.hpp"
#include "lbool.hpp"
#include "literal_info.hpp"
#include "quantor.hpp"

#include "cputime.hpp"
#include "simplestack.hpp"
#include "skolem_records.hpp"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace qbf {

// output = (AND of inputs) for type 0, (XOR of the two inputs) for type 1,
// complemented when negated is set. Inputs are literals.
struct GateDefinition {
    int output = 0;
    int type = 0;
    bool negated = false;
    std::vector<int> inputs;
};

// Option record of the whole-formula entry points that are not available.
struct PreprocessorOptions {
};

using DependencyTable = std::vector<std::set<unsigned>>;
using Prefix = std::vector<std::pair<Quantor, std::vector<int>>>;

// Process-wide record of SAT-based constant detection: the _universalChanges
// stamp seen at the last call of each mode, and whether a call ran out of
// time (0 none, 1 with binaryOnly set, 2 without). It spans instances; only
// tests reset it.
struct SatConstantRecord {
    int stampFull = 0;
    int stampBinary = 0;
    int timeoutState = 0;
    int stampNaive = 0;
};
SatConstantRecord& satConstantRecord();
// The CPU seconds left to self-subsumption in this process (5 at start).
double& selfSubsumptionBudget();

class ExtendedFormula;

class Instance {
public:
    Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;
    ~Instance();

    // --- store ---
    // A clause passed in becomes the instance's; it deletes what it does not keep.
    void addClause(Clause* clause, bool sort);
    void addUnit(Clause* clause);
    bool addBinary(Clause* clause);
    // True when a new clause was stored or a unit newly fixed.
    bool addBinary(int a, int b);
    void addNary(Clause* clause, bool sort);
    // Unlinks the clause from the list only; returns the clause after it.
    Clause* removeClause(Clause* clause, bool release);
    void removeFromOccurrenceLists(Clause* clause);
    void removeDeadClauses(bool release);
    void removeDeadClausesFromAllOccurenceLists();
    void removeFlaggedClausesFromAllOccurenceLists();
    LiteralInfo* minOccurrenceLiteral(const Clause* clause) const;
    // Deletes the stored clauses the new one strictly subsumes; returns a
    // stored clause equal to it, or null.
    Clause* removeSubsumedFindDuplicate(Clause* clause);
    bool removeDuplicateClausesOf(const std::vector<int>& variables);
    // Replaces literal l by repl everywhere (and -l by -repl).
    void replaceVariable(int l, int repl);
    // True when l was newly made pending.
    bool pushUnit(int l, bool allowUniversal);
    int countBinaryClauses() const;
    void recountVariables();
    std::pair<Quantor, std::vector<int>> getLowestLevel() const;
    void checkConsistency() const;
    void preprocess(PreprocessorOptions options);
    bool simplifyToFixpoint();

    // --- unit propagation ---
    bool unitPropagation();

    // --- statistics ---
    void printSummary(std::ostream& out) const;
    void printSuccessStatistics(std::ostream& out) const;
    void printTimeStatistics(std::ostream& out) const;
    void dumpVariable(std::ostream& out, int v) const;
    void printClauseWithLevels(std::ostream& out, const Clause* clause) const;

    // --- basic simplifications ---
    bool findMonotone();
    bool forAllReduction();
    bool findBinaryContradictions();
    bool binarySubsumption();
    bool subsumption();
    bool findSimilarClauses();
    void removeDuplicateClauses();
    bool compressLevels();

    // --- dependency sets ---
    bool isUniversal(unsigned int var) const;
    bool isExistential(unsigned int var) const;
    bool depends(unsigned int var1, unsigned int var2) const;
    // Everything var1 depends on is available to var2.
    bool dependenciesSubset(unsigned int var1, unsigned int var2) const;
    void addDependency(unsigned int var1, unsigned int var2);
    void deleteDependency(unsigned int var1, unsigned int var2);
    void clearDependencyLists(unsigned int var);
    std::set<unsigned> returnDependencyLists(unsigned int var) const;
    bool reduceDependencies();
    std::set<int> computeStrictStdDependenciesLit(int univ_literal) const;
    std::set<int> computeStrictStdDependencies(int variable) const;
    std::set<int> computeStdDependencies(int variable) const;
    void buildDependencyLists();
    void dumpDependencyLists() const;
    void preprocessDQBF(PreprocessorOptions options);
    bool simplifyDQBF();

    // --- dependency schemes (decide by _depend, write into depend) ---
    bool standardTriangleDep(bool rp, bool ref, DependencyTable& depend);
    bool strictStandardQuadrangleDep(bool rp, bool ref, DependencyTable& depend);
    bool invStandardTriangleDep(bool rp, bool ref, DependencyTable& depend);
    bool invStrictStandardQuadrangleDep(bool rp, bool ref, DependencyTable& depend);
    template <typename Function>
    void searchPath(const std::vector<int>& start, Function filter, std::vector<bool>& seen) const;
    template <typename Function>
    void searchResolutionPath(const std::vector<int>& start, Function filter, std::vector<bool>& seen) const;
    void removeDependency(unsigned var1, unsigned var2, DependencyTable& depend);
    void addDependency(unsigned var1, unsigned var2, DependencyTable& depend);
    static void printDependencyChange(unsigned a, unsigned b, bool deleted);

    // --- blocked clauses ---
    bool detectBlockedClauses(bool hla, bool cla);
    bool removeBlockedClauses();
    void addBlockedImplication(int blockingLit, int lit);
    bool isBlockedImplication(int a, int b) const;

    // --- loading, read-back, text input and output ---
    void load(const Prefix& prefix, const std::vector<std::vector<int>>& matrix);
    std::vector<std::vector<int>> getClauses() const;
    std::pair<std::vector<unsigned>, std::map<unsigned, std::set<unsigned>>> getDQBFPrefix() const;
    Prefix getQuantifiers() const;
    void write(std::ostream& out) const;
    void read(std::istream& in);
    void writeBinaryClauseGraph(std::ostream& out) const;

    // --- gates ---
    void detectGates();
    bool checkGateInvariantsLit(int output, const Clause* clause) const;
    bool checkGateInvariants(unsigned int gateOutputPosition, const Clause* clause) const;
    bool cyclicDep(const std::vector<std::vector<int>>& graph, int base, const std::vector<int>& inputs);
    void writeGates(std::ostream& out) const;

    // --- equivalences ---
    bool equivalenceReduction();
    int replaceSCC(const std::vector<int>& scc);
    bool equivalenceReduction_simple();
    // The strongly connected components of the implication graph, each in
    // ascending literal order, sinks first; with mutualOnly, an edge counts
    // only when its reverse is stored too. Nothing is changed.
    std::vector<std::vector<int>> equivalentLiteralComponents(bool mutualOnly) const;

    // --- implication chains and transitive contradictions ---
    bool findImplicationChains(int literal);
    bool findAllImplicationChains();
    bool transitiveContradictions();

    // --- gate merging and shifting ---
    bool mergeEquivalentGateDefinitions();
    bool shiftGateDefinedVariables();
    void shiftGateDefinedVariablesRight();

    // --- resolution and self-subsumption ---
    bool selectiveResolution(bool avoidGates, double costFactor, bool preFilter);
    int computeResolutionCosts(int v);
    std::vector<int> resolutionCandidates() const;
    std::vector<int> countOccurencesInGates() const;
    std::vector<std::pair<int, int>> countOccurencesInGateDefinitions() const;
    void addOrDeleteClause(const std::vector<int>& lits, std::vector<Clause*>& out, bool reduce);
    bool selfSubsumption();

    // --- SAT-based techniques ---
    bool findConstantsBySAT(bool binaryOnly, double timeLimit, bool flipPhases);
    bool findConstantsBySAT_naive(double timeLimit);
    bool findEquivalencesBySAT();
    void trivialChecks();
    void trivialFalsityCheck();
    void outerUniversalTrivialChecks();
    void dumpTrivialFalsityCheck(std::ostream& out) const;

    // --- state ---
    int _variables = 0;
    int _nActiveVariables = 0;
    DependencyTable _depend;
    LiteralInfo** _literals = nullptr;
    std::unordered_set<int> _unit;
    int _nClauses = 0;
    Clause* _firstClause = nullptr;
    Clause* _lastClause = nullptr;
    std::vector<std::pair<int, int>> _blockedImplications;
    std::map<int, GateDefinition> _gates;
    std::vector<std::string> _comments;
    ostrel::Timer _timer;
    SkolemTrail* skolem_data_ptr = nullptr;
    // Where the lines that the instance prints at every verbosity go (the
    // count of shiftable variables): standard output unless the owner, which
    // may keep that for its verdict, names another stream.
    std::ostream* _notices;
    int _universalChanges = 1;

    double time_unit_propagation = 0;
    double time_equivalence_reduction = 0;
    double time_equivalence_reduction_simple = 0;
    double time_binary_contradictions = 0;
    double time_similar_clauses = 0;
    double time_for_all_reduction = 0;
    double time_upla = 0;
    double time_binary_subsumption = 0;
    double time_monotone = 0;
    double time_transitive_contradictions = 0;
    double time_find_constants_by_sat = 0;
    double time_self_subsumption = 0;
    double time_resolution = 0;
    double time_merge_gates = 0;
    double time_shift_gates = 0;
    double time_compress_levels = 0;
    double time_eliminate_all = 0;
    double time_remove_duplicates = 0;
    double time_subsumption = 0;
    double time_implication_chains = 0;

    std::uint64_t success_unit_propagation = 0;
    std::uint64_t success_equivalence_reduction = 0;
    std::uint64_t success_equivalence_reduction_simple = 0;
    std::uint64_t success_binary_contradictions = 0;
    std::uint64_t success_similar_clauses = 0;
    std::uint64_t success_for_all_reduction = 0;
    std::uint64_t success_upla = 0;
    std::uint64_t success_binary_subsumption = 0;
    std::uint64_t success_monotone = 0;
    std::uint64_t success_transitive_contradictions = 0;
    std::uint64_t success_find_constants_by_sat = 0;
    std::uint64_t success_equivalences_by_sat = 0;
    std::uint64_t success_self_subsumption = 0;
    std::uint64_t success_resolution = 0;
    std::uint64_t success_merge_gates = 0;
    std::uint64_t success_shift_gates = 0;
    std::uint64_t success_compress_levels = 0;
    std::uint64_t success_eminimate_all = 0;
    std::uint64_t success_remove_duplicates = 0;
    std::uint64_t success_subsumption = 0;
    std::uint64_t success_implication_chains = 0;
    std::uint64_t success_and_gates = 0;
    std::uint64_t success_xor_gates = 0;
    std::uint64_t success_detected_blocked_clauses = 0;
    std::uint64_t success_removed_blocked_clauses = 0;
    std::uint64_t success_blocked_literals = 0;
    std::uint64_t success_scheme_removed_dependencies = 0;
    std::uint64_t success_scheme_added_dependencies = 0;
    std::uint64_t success_reduced_dependencies = 0;
    std::uint64_t success_universal_expansion = 0;

    // --- helpers shared by the techniques ---
    LiteralInfo& info(int l) const { return *_literals[l]; }
    double elapsed() const { return _timer.elapsed(); }
    // K is an AND definition at position p: for every other literal l of K
    // the binary clause (-K[p] | -l) is present.
    bool isAndDefinition(const Clause* clause, unsigned p) const;
    GateDefinition andDefinition(const Clause* clause, unsigned p) const;
    // Walks the XOR definitions of variable x in the search order of gate
    // detection and calls found(c1, c2, c3, c4) for each; its answer says
    // whether to go on with the next c4 (XOR_CONTINUE), with the next c1
    // (XOR_NEXT_C1) or to stop. With skipFlagged, flagged clauses take no part.
    enum XorStep { XOR_CONTINUE, XOR_NEXT_C1, XOR_STOP };
    void forEachXorDefinition(int x, bool skipFlagged,
                              const std::function<XorStep(Clause*, Clause*, Clause*, Clause*)>& found) const;
    // Whether x may have XOR definitions at all (both literals in two n-ary clauses).
    bool xorCandidate(int x) const;
    static GateDefinition xorDefinition(int x, const Clause* c1);
    // Removes the universal literals whose variable no existential literal of
    // the clause depends on; true when the clause lost literals.
    bool reduceUniversalLiterals(Clause* clause) const;
    // Adds clauses that were unlinked and shortened; an emptied one is the
    // verdict "empty clause by for all reduction". The vector's clauses
    // belong to the call: those not added when a verdict leaves are deleted.
    void addShortenedClauses(std::vector<Clause*>& clauses, bool resetStatus);
    // Calls visit(y) for every literal y of every clause that contains c:
    // the partners of c's binary clauses (the implications of -c) and the
    // literals of c's n-ary clauses, c itself included.
    template <typename Visit>
    void forEachClauseLiteral(int c, const Visit& visit) const
    {
        const LiteralInfo& binaries = info(negate(c));
        for (std::uint32_t i = 0; i < binaries._nImplications; ++i) visit(binaries._implications[i]);
        const LiteralInfo& nary = info(c);
        for (std::uint32_t i = 0; i < nary._nNaryClauses; ++i) {
            const Clause* clause = nary._naryClauses[i];
            for (std::uint64_t k = 0; k < clause->_size; ++k) visit(clause->_lits[k]);
        }
    }

private:
    // Kept across calls of the cycle test so that a call allocates only when
    // the formula has grown.
    ostrel::SimpleStack<int> _cycleStack{1024};
    std::vector<bool> _cycleVisited;
};

// Adds the CPU time between construction and destruction to a counter, also
// when an exception leaves the scope.
class TimeAccount {
public:
    explicit TimeAccount(double& counter) : _counter(counter), _start(ostrel::cpuTime()) {}
    ~TimeAccount()
    {
        const double spent = ostrel::cpuTime() - _start;
        if (spent > 0) _counter += spent;
    }
    TimeAccount(const TimeAccount&) = delete;
    TimeAccount& operator=(const TimeAccount&) = delete;

private:
    double& _counter;
    double _start;
};

template <typename Function>
void Instance::searchPath(const std::vector<int>& start, Function filter, std::vector<bool>& seen) const
{
    assert(seen.size() >= 2 * static_cast<std::size_t>(_variables) + 2);
    std::vector<int> stack;
    for (const int s : start)
        if (!seen[s]) {
            seen[s] = true;
            stack.push_back(s);
        }
    const auto visit = [&](int y) {
        if (filter(var(y))) {
            if (!seen[y]) stack.push_back(y);
            if (!seen[negate(y)]) stack.push_back(negate(y));
        }
        seen[y] = true;
        seen[negate(y)] = true;
    };
    while (!stack.empty()) {
        const int c = stack.back();
        stack.pop_back();
        forEachClauseLiteral(c, visit);
    }
}

template <typename Function>
void Instance::searchResolutionPath(const std::vector<int>& start, Function filter, std::vector<bool>& seen) const
{
    assert(seen.size() >= 2 * static_cast<std::size_t>(_variables) + 2);
    std::vector<int> stack;
    const auto visit = [&](int y) {
        if (!seen[y] && filter(var(y))) stack.push_back(y);
        seen[y] = true;
    };
    for (const int s : start) forEachClauseLiteral(s, visit);
    // A path leaves a clause through a literal and enters the next clause
    // through its complement.
    while (!stack.empty()) {
        const int c = stack.back();
        stack.pop_back();
        forEachClauseLiteral(negate(c), visit);
    }
}

} // namespace qbf

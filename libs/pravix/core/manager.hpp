// `pravix::Manager`: the one implementation of `Graph`, with everything the
// graph library's own techniques share. It owns every node (variables and AND
// nodes, live and dead), the node list in topological order, the pools of
// freed nodes and vectors, the unique table, the simulation classes, the
// graph's SAT solver, the node caches, the external handle table and the
// reduction engines. Each technique lives in its own source file under core/,
// sim/, quantify/, reduce/ and io/; this header is what they have in common.
// Nothing outside the library includes it.
#pragma once

#include "core/edge.hpp"
#include "core/ext_ref_table.hpp"
#include "core/node.hpp"
#include "core/node_hash_map.hpp"
#include "core/unique_table.hpp"
#include "pravix/edge_ref.hpp"
#include "pravix/graph.hpp"
#include "pravix/settings.hpp"
#include "pravix/statistics.hpp"
#include "pravix/variable_assignment.hpp"
#include "reduce/fraig_manager.hpp"
#include "reduce/rewriting_manager.hpp"
#include "sim/sim_vector.hpp"
#include "sim/simulation_table.hpp"

#include "bdd.hpp"
#include "random.hpp"

#include <cassert>
#include <cstdint>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace satcore {
class IncrementalSolver;
}

namespace pravix {

class Manager final : public Graph {
public:
    Manager();
    ~Manager() override;

    // ---- Graph services (documented in pravix/graph.hpp) --------------------
    EdgeRef addVariable(const std::string& name) override;
    EdgeRef lookupVariable(const std::string& name) override;
    const std::string& variableName(std::size_t index) const override;
    bool isVarIndexValid(std::size_t index) const override { return index < _variables.size(); }
    std::size_t variableCount() const override { return _variables.size(); }

    EdgeRef And(const std::vector<EdgeRef>& v) override;
    EdgeRef Or(const std::vector<EdgeRef>& v) override;
    const EdgeRef& constantFalse() const override { return _constFalse; }
    const EdgeRef& constantTrue() const override { return _constTrue; }
    std::vector<EdgeRef> vectorCompose(const std::vector<EdgeRef>& roots, const std::vector<EdgeRef>& variables,
                                       const std::vector<EdgeRef>& replacements) override;
    std::size_t sharedSize(const std::vector<EdgeRef>& edges) const override;
    std::vector<int> sharedSupport(const std::vector<EdgeRef>& edges) const override;

    void bddQuantifyInplace(EdgeRef& root, const std::vector<EdgeRef>& vars, bool existential, bool ignoredFlag,
                            bool keepOptimising, double timeout, bool* timeoutReached) override;
    EdgeRef bddQuantify(const EdgeRef& f, const std::vector<EdgeRef>& vars, bool existential, bool ignoredFlag,
                        double timeout, bool* timeoutReached) override;
    EdgeRef quantifyDeep(const EdgeRef& f, int var, bool existential) override;
    std::pair<EdgeRef, EdgeRef> quantifierEliminationBySubstitution(const EdgeRef& f, const EdgeRef& var,
                                                                    std::size_t nodeLimit, double timeLimit,
                                                                    bool* failed) override;
    EdgeRef dcmin(const EdgeRef& f, const EdgeRef& care, std::size_t nodeLimit, double timeLimit,
                  bool* failed) override;

    void rewrite() override;
    void makeFRAIG(double timeout) override;
    bool fraigTimedOut() const override { return _fraigTimedOut; }
    void garbageCollect() override;
    bool automaticFRAIGing() const override { return _automaticFRAIGing; }
    void toggleAutomaticFRAIGing(bool on) override;
    bool simCreation() const override { return _simCreation; }
    void toggleSimCreation(bool on) override;
    std::uint64_t nodeCount() const override { return _nodeCount; }
    std::uint64_t deadNodeCount() const override { return _dead; }
    std::uint64_t unreducedCount() const override { return _unreduced; }
    std::uint64_t reclaimedCount() const override { return _reclaimed; }
    Settings& settings() override { return _settings; }
    const Settings& settings() const override { return _settings; }
    int verbosity() const override { return _verbosity; }
    void setVerbosity(int v) override { _verbosity = v; }

    bool exportAIGER(std::ostream& out, const std::vector<EdgeRef>& outputs,
                     const std::vector<std::string>& outputNames, bool ascii) override;
    bool exportAIGER(std::ostream& out) override;
    bool exportAIGER(std::ostream& out, AIGERMode mode) override;
    std::vector<std::vector<unsigned>> createCNF(const EdgeRef& root, std::map<unsigned, EdgeRef>& cnfMap,
                                                 unsigned& rootLiteral, unsigned& nextFreeIndex,
                                                 bool addGatesToMap) const override {
        return createCNF<unsigned>(root, cnfMap, rootLiteral, nextFreeIndex, addGatesToMap);
    }
    std::vector<std::vector<int>> createCNF(const EdgeRef& root, int& rootLiteral) const override;
    void exportBLIF(std::ostream& out) override;
    void exportDot(std::ostream& out, bool withIndex) override;
    void exportDot(std::ostream& out, const std::vector<EdgeRef>& roots, bool withIndex) override;
    void exportDot(std::ostream& out, const EdgeRef& root, bool withIndex) override;
    void exportGraphML(std::ostream& out, const std::vector<EdgeRef>& roots) override;
    void exportGML(std::ostream& out, const std::vector<EdgeRef>& roots) override;
    void exportSimulation(std::ostream& out) override;
    void exportSeparationMatrix(std::ostream& out, int patterns) override;

    void printStatistics(std::ostream& os) override;
    void checkIntegrity() override;
    void checkNodesList() override;

    // ---- Variables and functions on internal edges --------------------------
    InternalEdgeRef addVariableInternal(const std::string& name);
    InternalEdgeRef variableInternal(std::size_t index) const;
    std::vector<InternalEdgeRef> vectorCompose(const std::vector<InternalEdgeRef>& roots,
                                               const std::vector<InternalEdgeRef>& variables,
                                               const std::vector<InternalEdgeRef>& replacements);

    // ---- Reduction entry points ---------------------------------------------
    void rewriteCone(Node* n);
    int bddSweep(InternalEdgeRef& e, bool force);

    // ---- Multi-cone queries (core/cone.cpp) ---------------------------------
    std::size_t sharedSize(const std::vector<Node*>& nodes) const;
    std::vector<int> sharedSupport(const std::vector<Node*>& nodes) const;
    std::vector<int> sharedSupport(const std::vector<Edge>& edges) const;

    // ---- Semantic queries (sim/semantic.cpp, sim/redundancy.cpp) ------------
    std::pair<bool, VariableAssignment> satisfyingAssignment(const Edge& e, bool minimize);
    std::vector<Node*> findRedundantVariablesSAT(Node* f, const std::vector<Node*>& candidates);
    bool isRedundantVariableSAT(Node* f, Node* v);

    // ---- In-place quantification (quantify/cofactor_quantify.cpp) -----------
    void existentialQInplace(InternalEdgeRef& f, const InternalEdgeRef& var, bool inner);
    // The list form of InternalEdgeRef::existentialQ, with vector creation as the caller left it.
    InternalEdgeRef existentialQList(const InternalEdgeRef& f, const std::vector<InternalEdgeRef>& vars);
    void existentialQInplace(InternalEdgeRef& f, const std::vector<InternalEdgeRef>& vars);
    void universalQInplace(InternalEdgeRef& f, const std::vector<InternalEdgeRef>& vars);

    // ---- Modification marks -------------------------------------------------
    int modifiedNodes() const;
    void resetModified();

    static bool structurallyAntivalent(const Edge& a, const Edge& b) { return (a.word() ^ b.word()) == 1; }

    // ---- AIGER writers on internal edges (io/aiger_writer.cpp) --------------
    bool exportAIGERBinary(std::ostream& out, const std::vector<Edge>& outputs,
                           const std::vector<std::string>& outputNames);
    bool exportAIGER(std::ostream& out, const std::vector<Edge>& outputs, const std::vector<std::string>& outputNames);
    // One number in the binary format's 7-bit groups, least significant first.
    static void writeAIGERDelta(std::ostream& out, std::uint64_t value);

    // ---- Graph to clauses (io/cnf.cpp) --------------------------------------
    // The encoding of the Graph form for any unsigned literal type; instantiated
    // for T = unsigned.
    template <typename T>
    std::vector<std::vector<T>> createCNF(const EdgeRef& root, std::map<T, EdgeRef>& cnfMap, T& rootLiteral,
                                          T& nextFreeIndex, bool addGatesToMap) const;

    // ---- Diagnostic dumps on internal edges (io/dumps.cpp) ------------------
    void exportDot(std::ostream& out, const std::vector<InternalEdgeRef>& roots, bool withIndex);
    void exportDot(std::ostream& out, const InternalEdgeRef& root, bool withIndex);
    // Fill colour of a GML node with fan-out a when the largest fan-out is b.
    static std::string gmlColor(int a, int b);

    // =========================================================================
    // What the techniques share.
    // =========================================================================

    // Reference counting and node life cycle (core/garbage.cpp).
    void ref(Node* n) {
        Statistics& s = Statistics::instance();
        ++s.referenced;
        if (n == nullptr)
            return;
        if (++n->_refCount == 1) {
            ++_nodeCount;
            ++s.created;
            if (_nodeCount > s.maxNodes)
                s.maxNodes = _nodeCount;
        }
    }
    void deref(Node* n) {
        ++Statistics::instance().dereferenced;
        if (n != nullptr)
            recursiveDeref(n);
    }
    void recursiveDeref(Node* n);
    void reclaim(Node* n);
    void reclaimIfDead(Node* n) {
        if (n != nullptr && n->_refCount == 0)
            reclaim(n);
    }

    // Nodes, pools and the node list (core/manager.cpp).
    Node* newNode(int varIndex);
    Node* newNode(const InternalEdgeRef& p1, const InternalEdgeRef& p2);
    void freeNode(Node* n);
    SimVector* newSimVector();
    void freeSimVector(SimVector* v) { _freeSimVectors.push_back(v); }
    // Gives n, and every node of its cone that lacks one, a vector computed
    // from the parents and a place in the simulation table.
    void giveVectors(Node* n);
    int nextIndex() {
        assert(_nextIndex < 0x7fffffff);
        return _nextIndex++;
    }
    void addToNodesList(Node* n);
    Node* firstNode() const { return _nodes; }
    Node* lastNode() const { return _lastNode; }
    Node* variableNode(std::size_t index) const { return _variables[index]; }

    // Traversal marks: a walk claims flag bits before it marks nodes with them.
    template <std::uint32_t F> bool flagsLocked() const { return (_lockedFlags & F) != 0; }
    template <std::uint32_t F> void lockFlags() {
        assert(!flagsLocked<F>());
        _lockedFlags |= F;
    }
    template <std::uint32_t F> void unlockFlags() { _lockedFlags &= ~F; }

    // The AND operation (core/and.cpp).
    InternalEdgeRef And(const InternalEdgeRef& n1, const InternalEdgeRef& n2);
    bool AndTrivialCase(const InternalEdgeRef& n1, const InternalEdgeRef& n2, InternalEdgeRef& result);
    InternalEdgeRef strashAnd(const InternalEdgeRef& n1, const InternalEdgeRef& n2);
    InternalEdgeRef DebugAnd(const InternalEdgeRef& n1, const InternalEdgeRef& n2, bool nand, bool useTrivial,
                             bool useStrash, bool useFRAIG);

    // Node replacement (core/replace.cpp).
    std::int64_t compareQuality(Node* a, Node* b) const;
    void replace(Node* oldNode, Node* newNode, bool inverted);
    void fixNodesList();

    // Simulation (sim/simulation.cpp).
    void recomputeSimulation(bool check);
    void updateSimTable(bool force);
    void updateSimTable(const VariableAssignment& a);
    void updateTempSim(Node* extra);
    void setTempSimAssignment(const VariableAssignment& a, Node* extra);
    void addCounterExample(const VariableAssignment& a);
    void mergeCounterExamples();
    void addRandomCounterExample() { addCounterExample(VariableAssignment()); }

    // SAT checks (sim/sat_checks.cpp). Only an "unsatisfiable" answer proves.
    void resetSolver(bool force);
    void createClauses(Node* n1, Node* n2);
    void createClauses(Node* n) { createClauses(n, n); }
    bool satEqual(Node* n1, Node* n2);
    bool satEqualNegated(Node* n1, Node* n2);
    bool satEqualZero(Node* n);
    bool satEqualOne(Node* n);
    VariableAssignment modelAssignment() const;

    // Node caches and cached rebuilding (quantify/cofactor_compose.cpp).
    void clearCofactorCache() { _cache.clear(); }
    void clearPairCache() { _pairCache.clear(); }
    void buildCofactorRecursiveUsingCache(Node* root);
    void buildRecursiveUsingCache(Node* root);
    void buildRecursiveUsingPairCache(Node* root);
    // Seeds `_cache` with the identity for every variable not yet a key.
    void seedIdentity();

    // BDD sweeping's own rebuild of a swept node (reduce/bdd_sweep.cpp).
    void buildAIGfromBDD(bdd::Bdd f, Node* target);

    // ---- Deep quantification (quantify/deep_quantify.cpp) -------------------
    // Per-node partial results of one quantifyDeep call. Only nodes that
    // depend on the quantified variable get a record; an independent node is
    // its own cofactor and quantification.
    struct QuantifyDeepData {
        InternalEdgeRef cofactor0;
        InternalEdgeRef cofactor1;
        InternalEdgeRef quantified;
        InternalEdgeRef quantifiedNegated;
    };
    // Node -> record. The record index sits in the node's first scratch word,
    // which is safe because the call holds traversal mark 2 and every other
    // user of the scratch words claims that mark too.
    struct QuantifyDeepDataMap {
        std::vector<QuantifyDeepData> records;
        std::vector<Node*> visited;
        QuantifyDeepData& at(const Node* n) { return records[n->_scratch[0]]; }
    };
    std::vector<long int> estimateRemainingNodesAfterQuantification(Node* root, const std::vector<Node*>& vars) const;
    InternalEdgeRef quantifyDeepRecursive(const Edge& e, QuantifyDeepDataMap& cache);
    InternalEdgeRef quantifyDeepCofactor(const Edge& e, QuantifyDeepDataMap& cache);

    // ---- BDD bridge (quantify/bdd_bridge.cpp) -------------------------------
    // BDD variable i is graph variable i. The BDD manager, once created, lives
    // as long as this manager, so BDDs held by callers stay valid.
    void initBDDManager();
    bdd::Bdd buildBDDfromAIG(Node* n);
    bdd::Bdd buildBDDfromAIGlimited(Node* n, double factor);
    // With a target (a node computing f), the last AND of f's root offers its
    // node to the target through the replacement hook of the AND operation.
    InternalEdgeRef createAIG(bdd::Bdd f, Node* target = nullptr);
    std::vector<bdd::Bdd> computeBDD(const std::vector<EdgeRef>& roots, bdd::Manager* dd,
                                     const std::map<int, bdd::Bdd>& varBdds) const;

    // ---- Hybrid existential quantification (quantify/hybrid_quantify.cpp) ---
    // Process-wide adaptive state shared by every manager and never reset.
    // The counters that space out rewriting and FRAIG reduction between
    // elimination steps; each quantification procedure keeps its own set.
    struct OptimisationCounters {
        std::uint64_t rewriteNoGainCount = 0;
        std::uint64_t fraigTimeouts = 0;
        std::uint64_t fraigCountdown = 0;
        std::uint64_t rewriteSkipThreshold = 0;
        std::uint64_t rewriteSkipCount = 0;
    };
    // The optimisation pass after an elimination step: rewriting, and FRAIG
    // reduction while the graph is small, skipped for a while when they stop
    // paying off. truncatedGainTest compares the new size with 0.99 of the old
    // one truncated to an integer (the variants' rule) instead of exactly.
    void optimiseAfterStep(const EdgeRef& root, OptimisationCounters& st, bool truncatedGainTest);
    struct BddQuantifyState : OptimisationCounters {
        int bddAllowed = 1;
        double interpolationFactor = 1.5;
    };
    static BddQuantifyState& bddQuantifyState();

    // ---- Hybrid quantification variants (quantify/hybrid_quantify_variants.cpp) ---
    struct HybridQuantifyResult {
        EdgeRef aig;
        bdd::Bdd bdd;  // null, or the same function, referenced in _bddManager
    };
    struct HybridVariantState : OptimisationCounters {
        int bddAllowed = 1;
    };
    static HybridVariantState& hybridQuantifyState();
    static int& hybridQuantify2BddAllowed();
    void hybridQuantify(HybridQuantifyResult& baseFunction, EdgeRef& f, const std::vector<EdgeRef>& vars,
                        bool existential, bool keepOptimising);
    void hybridQuantify(HybridQuantifyResult& baseFunction, const std::vector<EdgeRef>& vars, bool existential,
                        bool keepOptimising);
    EdgeRef hybridQuantify2(EdgeRef f, const std::vector<EdgeRef>& vars);
    int selectBestVariableToQuantify(const std::set<int>& vars, const EdgeRef& f);
    std::vector<int> computeVariableOrdering(const std::set<int>& vars, const EdgeRef& f);

    // ---- Quantification by substitution (quantify/substitution_quantify.cpp) ---
    std::pair<InternalEdgeRef, InternalEdgeRef> quantifierEliminationBySubstitution(const InternalEdgeRef& f,
                                                                                    const InternalEdgeRef& var,
                                                                                    std::size_t nodeLimit,
                                                                                    double timeLimit, bool* failed);
    // Gate recognition of the interpolation encoding
    // (quantify/interpolation_problem.cpp): the inputs of the multi-input AND
    // or the two-input XOR rooted at a node, stopping at shared nodes.
    void collectMultiAndInputs(Node* root, std::vector<Edge>& inputs) const;
    bool collectXORInputs(Node* root, std::vector<Edge>& inputs) const;

    // ---- Don't-care minimisation (quantify/dcmin.cpp) -----------------------
    InternalEdgeRef dcmin(const InternalEdgeRef& f, const InternalEdgeRef& c, std::size_t nodeLimit, double timeLimit,
                          bool* failed);

    ExtRefTable* extRefTable() const { return _extRefTable; }

    // ---- State, in construction order ---------------------------------------
    ExtRefTable* _extRefTable;
    std::uint64_t _unreduced = 0;
    bool _automaticFRAIGing = true;
    std::int32_t _verbosity = 0;
    std::uint64_t _nodeCount = 0;
    std::int32_t _nextIndex = 1;
    std::uint64_t _dead = 0;
    std::uint64_t _reclaimed = 0;
    std::vector<Node*> _freeNodes;
    std::vector<SimVector*> _freeSimVectors;
    std::vector<Node*> _vectorless; // scratch of giveVectors()
    // Nodes made or revived while vector creation is off; switching it on
    // gives the live ones their vectors, without a walk over the whole list.
    std::vector<Node*> _madeWithoutVector;
    bool _simCreation = true;
    std::vector<Node*> _variables;
    std::map<std::string, std::int32_t> _varMap;
    std::vector<std::string> _variableNames;
    Settings _settings;
    SimulationTable _simTable;
    std::int32_t _nextSimBin = 0;
    std::deque<VariableAssignment> _counterExamples;
    ostrel::Random _simRandom{1};
    ostrel::Random _tempSimRandom{1};
    bool _tempSimValid = true;
    UniqueTable _uniqueTable;
    Node* _nodes = nullptr;
    Node* _lastNode = nullptr;
    NodeHashMap<InternalEdgeRef, Node::CacheValid, Node::CofactorFalse | Node::CofactorTrue> _cache;
    NodeHashMap<std::pair<InternalEdgeRef, InternalEdgeRef>, Node::ZCacheValid, 0> _pairCache;
    std::int32_t _cofactorVariable = -1;
    std::unique_ptr<satcore::IncrementalSolver> _solver;
    std::int32_t _satChecksSinceReset = 0;
    std::set<Node*> _satNodes;
    mutable std::vector<Node*> _traversalStack;
    mutable std::vector<Node*> _traversalVisited;
    mutable std::vector<Node*> _pending;
    mutable std::vector<Node*> _pendingVisited;
    // BDD sweeping: the replacement hook of the AND operation (set around one
    // AND of a rebuild), the switch that hands quantification results to the
    // sweep, and the sweep's adaptive node limit.
    bool _sweepTargetSet = false;
    Node* _sweepTarget = nullptr;
    bool _sweepTargetInverted = false;
    // Sweeps after quantification steps are unforced: each gets a few seconds
    // (reduce/bdd_sweep.cpp), so large cones cannot stall a run.
    bool _sweepAfterQuantification = true;
    std::unique_ptr<bdd::Manager> _bddManager;
    std::uint64_t _sweepNodeLimit = 100;
    double _sweepLimitDecay = 0.01;
    double _sweepLimitFactor = 3.0;
    std::vector<Node*> _rebuildStack;
    Node* _excludedCandidate = nullptr;
    std::uint32_t _lockedFlags = 0;
    EdgeRef _constFalse;
    EdgeRef _constTrue;
    RewritingManager _rewritingManager;
    FRAIGManager _fraigManager;
    bool _fraigTimedOut = false;

private:
    void traceAnd(const Edge& n1, const Edge& n2) const;
    // Orders the operands (a gets the lower index) and, with `lookup`, looks
    // the pair up, reviving a dead hit.
    bool lookupPair(const InternalEdgeRef& n1, const InternalEdgeRef& n2, const InternalEdgeRef*& a,
                    const InternalEdgeRef*& b, Edge& hit, bool lookup = true);
    void collectIfManyDead();
    // The equivalence step of automatic FRAIGing for a new, unregistered node:
    // true with `result` set when an equivalent node was found.
    bool findEquivalent(Node* n, InternalEdgeRef& result);
    InternalEdgeRef registerNode(Node* n);
    // The four SAT checks share one protocol; the answer is satcore's value
    // as an int: True refutes, False proves, Undef settles nothing.
    enum SatCheckKind { CheckEqual = 0, CheckNegated = 1, CheckZero = 2, CheckOne = 3 };
    int satCheck(Node* n1, Node* n2, SatCheckKind kind);
    void refineCandidates(Node* cls);
    void filterCandidates(std::uint64_t key);
    bool collectCandidates(Node* cls, std::uint64_t key);

    // Candidate set of the equivalence step, sorted descending so the
    // smallest node is at the back; reused across calls.
    std::vector<Node*> _candidates;
    std::vector<Node*> _classMembers;
};

bool functionallyEquivalent(const Edge& a, const Edge& b);

// Number of graph nodes createAIG would build for f when the graph shares
// none of them, plus f's variables (quantify/bdd_bridge.cpp).
std::size_t estimateAIGSize(bdd::Manager* dd, bdd::Bdd f);

} // namespace pravix

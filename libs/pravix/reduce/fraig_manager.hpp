// Functional reduction (FRAIG) of a manager's graph: candidate classes of
// nodes with equal or complementary simulation vectors are proven or refuted
// by SAT, counterexamples refine the classes, and the graph is rebuilt in
// place over the proven merges. Afterwards no two live nodes compute the same
// function or its complement and none is constant, unless the time limit cut
// the run short (then the manager's time-out flag is set and the unchecked
// nodes stay unreduced).
#pragma once

#include "random.hpp"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

namespace satcore {
class IncrementalSolver;
}

namespace pravix {

class Manager;
class Node;

class FRAIGManager {
public:
    explicit FRAIGManager(Manager* manager);
    ~FRAIGManager();
    FRAIGManager(const FRAIGManager&) = delete;
    FRAIGManager& operator=(const FRAIGManager&) = delete;

    // One run over the whole graph; seconds <= 0 means no limit.
    void makeFRAIG(double seconds);
    void printStatistics(std::ostream& os);

private:
    // Literals are 2 * id + complement; id 0 is the constant, ids 1..V the
    // variables, then the AND nodes in node-list order.
    using Literal = std::uint64_t;

    struct EquivalenceClass {
        std::vector<Literal> _nodes;
        Literal _repr = 0;
        int _depth = 0;
        // Position in the list of classes (creation order) and a version that
        // invalidates older queue entries when the depth changes.
        std::uint64_t _order = 0;
        std::uint64_t _version = 0;
        bool _listed = false;
    };

    struct NodeData {
        std::uint8_t flags;
        std::uint32_t in1;
        std::uint32_t in2;
    };
    enum : std::uint8_t { Input = 1, NandMark = 2, Neg1 = 4, Neg2 = 8 };

    // Classes are taken by least depth, the earliest made first among equal
    // depths; entries whose version is stale are skipped.
    struct QueueEntry {
        int depth;
        std::uint64_t order;
        std::uint64_t version;
        EquivalenceClass* cls;
        bool operator>(const QueueEntry& o) const {
            return depth != o.depth ? depth > o.depth : order > o.order;
        }
    };

    void initStructures();
    void initClasses();
    EquivalenceClass* getEquivalenceClassToSplit();
    void addNodeClauses(std::uint32_t id);
    void propagateCounterExample();
    void split();
    void resetSolver();
    void clearStructures();
    void rebuildGraph(bool timeoutReached);

    EquivalenceClass* allocateEquivalenceClassObject(Literal repr);
    void releaseEquivalenceClassObject(EquivalenceClass* e);
    void listClass(EquivalenceClass* e);
    void dropClass(EquivalenceClass* e);
    // Sets the class's depth by the rule: the depth of the member checked next.
    void setDepth(EquivalenceClass* e);
    void sortByDepth(std::vector<Literal>& literals) const;
    std::uint64_t word(Literal l) const { return _simWords[l >> 1] ^ ((l & 1) ? ~std::uint64_t(0) : 0); }
    int satLiteral(Literal l) const { return 2 * _satVars[l >> 1] + static_cast<int>(l & 1); }
    Literal replacementLiteral(std::uint32_t id) const { return static_cast<Literal>(_replacements[id]); }

    Manager* _manager;
    std::unordered_map<const Node*, std::uint32_t> _nodeIds;
    std::size_t _numVars = 0;
    std::size_t _size = 0;
    std::size_t _capacity = 0;
    std::vector<NodeData> _nodeData;
    std::vector<std::uint8_t> _isNew;
    std::vector<std::uint8_t> _isUnique;
    std::vector<std::uint64_t> _simWords;
    std::vector<std::int32_t> _satVars;
    std::vector<std::int32_t> _depths;
    std::vector<std::int64_t> _replacements;
    std::vector<Node*> _idNodes;

    std::uint64_t _listedClasses = 0;
    std::uint64_t _nextOrder = 0;
    std::priority_queue<QueueEntry, std::vector<QueueEntry>, std::greater<QueueEntry>> _queue;
    // The classes in list order with their order numbers, for the split
    // pass; entries of dropped (and possibly recycled) classes are removed
    // lazily.
    std::vector<std::pair<EquivalenceClass*, std::uint64_t>> _classList;
    std::vector<EquivalenceClass*> _freeClasses;
    std::unordered_map<std::uint64_t, EquivalenceClass*> _splitMap;
    // Classes made by one split step.
    std::vector<EquivalenceClass*> _madeClasses;
    std::unique_ptr<satcore::IncrementalSolver> _solver;
    std::vector<std::uint32_t> _stack;
    std::vector<Literal> _scratch;

    // Per run.
    double _runInitTime = 0, _runCnfTime = 0, _runSatTime = 0, _runPropTime = 0, _runSplitTime = 0,
           _runRebuildTime = 0;
    std::uint64_t _runEquivChecks = 0, _runEquivProven = 0, _runConstChecks = 0, _runConstProven = 0;

    // Cumulative.
    std::uint64_t fr_applications = 0;
    std::uint64_t fr_satequiv_checks = 0, fr_satequiv_proven = 0;
    std::uint64_t fr_satconst_checks = 0, fr_satconst_proven = 0;
    double fr_time = 0, fr_init_time = 0, fr_cnf_time = 0, fr_sat_time = 0, fr_prop_time = 0, fr_split_time = 0,
           fr_rebuild_time = 0;
};

} // namespace pravix

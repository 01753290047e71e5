// A compact reduced ordered BDD package with complement edges, exact reference
// counting, dead-node deferral, a lossy computed table, live-node and CPU-time
// limits, and dynamic reordering by sifting.
//
// Canonical form. An edge is a node index shifted left by one with the low bit as
// complement bit. Node 0 is the constant one, so the edge 0 is one and the edge 1
// (its complement) is zero. The then-child stored in a node is never complemented;
// only the else-child and external edges carry the bit. Two equal functions are
// always the same edge.
//
// Variables. Variable i is the i-th variable created; it keeps its index for ever
// while its level (position in the order) changes with reordering. Every variable
// has a projection function on which the manager holds one reference for its
// whole life.
//
// References. Operations return an unreferenced result that the caller must `ref`
// before the next operation (which may collect garbage, so a result that a later
// operation referenced and released in between could be freed) and release with
// `deref` when done. A node's count is its external references plus the
// number of parent nodes pointing at it; `deref` reaching zero kills the node and
// releases its children, iteratively. Dead nodes stay in the unique table (a later
// operation may resurrect them through the table or the computed table) until
// garbage collection frees them and clears the computed table.
//
// Live nodes. `nodeCount()` is the number of internal nodes that are not dead
// (nodes with a nonzero count, which are exactly the nodes reachable from an
// external reference, plus results not yet referenced by their caller) plus one
// for the constant. With every variable's projection alive and nothing else,
// `nodeCount() == numVars() + 1`.
//
// Limits. An operation that would make `nodeCount()` exceed the live-node limit,
// or that runs while more than the time limit (milliseconds of user CPU time
// counted from the creation of the manager) has elapsed, gives up: it releases
// its partial results and returns a null edge, `errorCode()` tells which limit
// stopped it (until cleared), and the manager stays usable. The clock is read when
// an operation starts (so once the limit has passed, every operation fails at
// once), then every few hundred new nodes or few thousand steps.
//
// Reordering. With automatic reordering enabled, an operation that finds
// `nodeCount()` at or above the next-reordering threshold (at its start or while
// it creates nodes) sifts the variables, sets the threshold to twice the live
// nodes left, and restarts. Referenced functions keep their edges across any
// reordering.
//
// Deep BDDs. Every traversal and every operation uses explicit stacks, so BDDs
// with any number of levels are safe.
//
// Correspondence with the C interface the callers' algorithms are written against
// (names without their package prefix):
//   Init(vars, 0, slots, cacheSize, 0) / Quit  Manager(vars) / ~Manager()
//                                (the tables size themselves)
//   ReadOne, logic zero          one(), zero()  (zero() == !one())
//   bddNewVar, bddIthVar         newVar(), ithVar(i)
//   Ref, RecursiveDeref          ref(f), deref(f)
//   bddAnd, bddOr, bddXor, bddIte  bddAnd, bddOr, bddXor, bddIte
//   Not (complement of a pointer)  !f
//   IndicesToCube                indicesToCube(indices)
//   bddExistAbstract, bddUnivAbstract  existAbstract(f, cube), univAbstract(f, cube)
//   ReadNodeCount, ReadSize      nodeCount(), numVars()
//   DagSize                      dagSize(f)       (counts the constant node)
//   SupportSize, SupportIndices  supportSize(f), supportIndices(f)
//   SetMaxLive, ReadMaxLive      setMaxLive(n), maxLive()
//   SetTimeLimit, UnsetTimeLimit, ReadTimeLimit  setTimeLimit(ms), unsetTimeLimit(), timeLimit()
//   ResetStartTime               resetStartTime()
//   ReadErrorCode, ClearErrorCode  errorCode(), clearErrorCode()
//   AutodynEnable(SIFT), AutodynDisable  enableAutoReorder(), disableAutoReorder()
//   SetNextReordering, ReadNextReordering  setNextReordering(n), nextReordering()
//   ReduceHeap(SIFT or LAZY_SIFT, minsize)  reduceHeap(minsize)  (plain sifting)
//   ShuffleHeap(permutation)     shuffleHeap(order)
//   garbage collection with cache clearing  garbageCollect()
//   ReadPerm, ReadInvPerm        level(var), varAtLevel(level)
//   Regular, IsComplement, IsConstant  regular(f), isComplement(f), isConstant(f)
//   T, E, NodeReadIndex          thenChild(f), elseChild(f), varIndex(f)
//   Eval                         eval(f, assignment)
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace bdd {

// An edge to a node, possibly complemented, or null (an operation gave up).
class Bdd {
public:
    constexpr Bdd() = default;
    static constexpr Bdd fromBits(std::uint32_t bits) { return Bdd(bits); }
    constexpr std::uint32_t bits() const { return bits_; }

    // The two largest values are null so that complementing null stays null.
    constexpr bool isNull() const { return bits_ >= kNullBits; }
    constexpr bool isComplement() const { return (bits_ & 1u) != 0; }
    constexpr Bdd regular() const { return Bdd(bits_ & ~1u); }
    constexpr Bdd operator!() const { return Bdd(bits_ ^ 1u); }
    constexpr bool operator==(Bdd o) const { return bits_ == o.bits_; }
    constexpr bool operator!=(Bdd o) const { return bits_ != o.bits_; }
    constexpr bool operator<(Bdd o) const { return bits_ < o.bits_; }

private:
    static constexpr std::uint32_t kNullBits = 0xFFFFFFFEu;
    constexpr explicit Bdd(std::uint32_t bits) : bits_(bits) {}
    std::uint32_t bits_ = kNullBits;
};

// Variable index reported for the constant node.
constexpr unsigned kConstantIndex = 0xFFFFFFFFu;

enum class Error { None, NodeLimit, TimeLimit };

class Manager {
public:
    // Creates `numVars` variables. The tables size themselves: each level's
    // unique table starts small and grows with the level; the computed table
    // starts small and doubles while its hit rate is high, up to a bound that
    // follows the node store.
    explicit Manager(unsigned numVars = 0);
    ~Manager();
    Manager(const Manager&) = delete;
    Manager& operator=(const Manager&) = delete;

    // Constants and variables.
    static constexpr Bdd one() { return Bdd::fromBits(0); }
    static constexpr Bdd zero() { return Bdd::fromBits(1); }
    Bdd newVar();
    Bdd ithVar(unsigned index);  // creates the variables up to `index` as needed
    unsigned numVars() const { return static_cast<unsigned>(perm_.size()); }

    // References.
    void ref(Bdd f);
    void deref(Bdd f);

    // Operations; null when a limit stopped them.
    Bdd bddAnd(Bdd f, Bdd g);
    Bdd bddOr(Bdd f, Bdd g) { return !bddAnd(!f, !g); }
    Bdd bddXor(Bdd f, Bdd g);
    Bdd bddIte(Bdd f, Bdd g, Bdd h);
    Bdd existAbstract(Bdd f, Bdd cube);
    Bdd univAbstract(Bdd f, Bdd cube) { return !existAbstract(!f, cube); }
    // Positive conjunction of the given variables (created as needed).
    Bdd indicesToCube(const std::vector<int>& indices);

    // Inspection.
    static constexpr Bdd regular(Bdd f) { return f.regular(); }
    static constexpr bool isComplement(Bdd f) { return f.isComplement(); }
    static constexpr bool isConstant(Bdd f) { return (f.bits() >> 1) == 0; }
    // Children and variable of the node of `f`, whatever `f`'s complement bit:
    // the then-child is never complemented, the else-child may be.
    Bdd thenChild(Bdd f) const { return Bdd::fromBits(nodes_[f.bits() >> 1].then_); }
    Bdd elseChild(Bdd f) const { return Bdd::fromBits(nodes_[f.bits() >> 1].else_); }
    unsigned varIndex(Bdd f) const { return nodes_[f.bits() >> 1].var; }
    std::size_t dagSize(Bdd f);  // distinct nodes of `f`, the constant included
    std::vector<unsigned> supportIndices(Bdd f);  // ascending variable indices
    std::size_t supportSize(Bdd f) { return supportIndices(f).size(); }
    // Value of `f` under `assignment` (indexed by variable; missing entries false).
    bool eval(Bdd f, const std::vector<bool>& assignment) const;

    // Counters.
    std::size_t nodeCount() const { return keys_ - dead_ + 1; }
    std::size_t deadCount() const { return dead_; }
    std::size_t reorderings() const { return reorderings_; }
    std::size_t garbageCollections() const { return collections_; }

    // Limits and the outcome of the last stopped operation.
    void setMaxLive(std::size_t maxLive) { maxLive_ = maxLive; }
    std::size_t maxLive() const { return maxLive_; }
    void setTimeLimit(std::uint64_t milliseconds);
    void unsetTimeLimit() { timeLimited_ = false; }
    // The time limit counts from the last call (before any, from the
    // manager's creation).
    void resetStartTime();
    // The limit in milliseconds, or 0 when none is set.
    std::uint64_t timeLimit() const { return timeLimited_ ? timeLimitMs_ : 0; }
    Error errorCode() const { return error_; }
    void clearErrorCode() { error_ = Error::None; }

    // Reordering.
    void enableAutoReorder() { autoReorder_ = true; }
    void disableAutoReorder();
    bool autoReorderEnabled() const { return autoReorder_; }
    void setNextReordering(std::size_t liveNodes) { nextReorder_ = liveNodes; }
    std::size_t nextReordering() const { return nextReorder_; }
    // Sifts the variables once each, those with the most nodes first, within a
    // bounded amount of work; nothing happens when fewer than `minSize` nodes are
    // live. Sifting and lazy sifting requests both come here.
    void reduceHeap(std::size_t minSize = 0);
    // Imposes `order` (order[level] = variable index, a permutation of all
    // variables); false, with nothing changed, when it is not one.
    bool shuffleHeap(const std::vector<unsigned>& order);
    unsigned level(unsigned var) const { return perm_[var]; }
    unsigned varAtLevel(unsigned lvl) const { return invPerm_[lvl]; }

    // Frees every dead node and clears the computed table.
    void garbageCollect();

private:
    static constexpr std::uint32_t kNil = 0xFFFFFFFFu;
    static constexpr std::uint32_t kConstLevel = 0xFFFFFFFFu;
    // Reference count of a dead node; distinct from 0, which marks a result not
    // yet referenced by its caller (alive, with its children still counted).
    static constexpr std::uint32_t kDead = 0x80000000u;

    struct Node {
        std::uint32_t var;    // variable index, kConstantIndex for the constant
        std::uint32_t then_;  // never complemented
        std::uint32_t else_;
        std::uint32_t next;   // unique-table chain or free list
        std::uint32_t ref;
    };
    struct Subtable {
        std::vector<std::uint32_t> buckets;
        std::uint32_t shift = 0;  // 64 - log2(bucket count)
        std::size_t keys = 0;
    };
    struct CacheEntry {
        std::uint32_t f, g, op, result;
    };
    enum Op : std::uint8_t { kAnd = 1, kXor = 2, kExist = 3 };
    enum Stage : std::uint8_t { kStart, kThen, kElse };
    enum class Abort { None, NodeLimit, TimeLimit, Reorder };
    struct Frame {
        std::uint32_t f, g;            // operands (g is the cube of an abstraction)
        std::uint32_t fe = 0, ge = 0;  // else cofactors, kept for the else branch
        std::uint32_t t = 0;           // owned result of the then branch, in the else stage
        std::uint32_t level = 0;
        std::uint8_t stage = kStart;
        bool negate = false;    // XOR: deliver the complement (operands made regular)
        bool quantify = false;  // abstraction: this level's variable is abstracted
    };

    // Nodes, unique tables and references (store.cpp, unique.cpp, refcount.cpp).
    std::uint32_t levelOf(std::uint32_t node) const {
        return node == 0 ? kConstLevel : perm_[nodes_[node].var];
    }
    std::uint32_t levelOfEdge(std::uint32_t e) const { return levelOf(e >> 1); }
    void cofactors(std::uint32_t f, std::uint32_t lvl, std::uint32_t& ft, std::uint32_t& fe) const {
        const Node& n = nodes_[f >> 1];
        if ((f >> 1) != 0 && perm_[n.var] == lvl) {
            ft = n.then_ ^ (f & 1u);
            fe = n.else_ ^ (f & 1u);
        } else {
            ft = fe = f;
        }
    }
    void refNode(std::uint32_t node);
    void reclaim(std::uint32_t node);  // references a dead node
    void derefNode(std::uint32_t node);
    // Drops a reference that is known not to be the last one.
    void dropRef(std::uint32_t edge) {
        const std::uint32_t n = edge >> 1;
        if (n != 0) {
            --nodes_[n].ref;
        }
    }
    std::uint32_t makeNode(std::uint32_t var, std::uint32_t lvl, std::uint32_t t, std::uint32_t e);
    std::uint32_t createNode(std::uint32_t var, std::uint32_t lvl, std::uint32_t t, std::uint32_t e,
                             std::uint32_t comp);
    std::uint32_t allocNode();
    void refillFreeList();
    void growNodes();
    void initSubtable(Subtable& st, std::size_t slots);
    void insertNode(Subtable& st, std::uint32_t node);
    void resizeSubtable(Subtable& st);
    void shrinkSubtable(Subtable& st);
    void rehashSubtable(Subtable& st, std::size_t slots);
    static std::uint32_t hashPair(std::uint32_t t, std::uint32_t e, std::uint32_t shift);
    bool pollTime();  // true (and abort_ set) once the time limit has passed

    // Computed table (cache.cpp).
    void cacheInit();
    void cacheResize(std::size_t slots);
    void cacheClear();
    bool cacheLookup(std::uint32_t op, std::uint32_t f, std::uint32_t g, std::uint32_t& result);
    void adaptCache();
    void cacheInsert(std::uint32_t op, std::uint32_t f, std::uint32_t g, std::uint32_t result);
    std::size_t cacheIndex(std::uint32_t op, std::uint32_t f, std::uint32_t g) const;

    // Operations (apply.cpp).
    Bdd runOperation(std::uint8_t op, std::uint32_t f, std::uint32_t g);
    template <std::uint8_t kOp>
    bool terminalBinary(std::uint32_t f, std::uint32_t g, std::uint32_t& result);
    template <std::uint8_t kOp>
    bool startBinary(Frame& fr, std::uint32_t& result, std::uint32_t& ft, std::uint32_t& gt);
    template <std::uint8_t kOp>
    std::uint32_t applyBinary(std::uint32_t f, std::uint32_t g);
    bool startExist(Frame& fr, std::uint32_t& result, std::uint32_t& ft, std::uint32_t& gt);
    std::uint32_t applyExist(std::uint32_t f, std::uint32_t cube);
    std::uint32_t finishLoop(std::vector<Frame>& frames, std::uint32_t ret);
    void prefetchOperands(std::uint8_t op, std::uint32_t f, std::uint32_t g) const;

    // Reordering (reorder.cpp).
    void sift();
    void siftVariable(unsigned var, std::uint32_t first, std::uint32_t last, std::size_t& swapBudget);
    void swapLevels(std::uint32_t x);
    void beginReorder();
    void endReorder();

    // Traversal marks (inspect.cpp).
    void newEpoch();

    std::vector<Node> nodes_;
    std::uint32_t freeList_ = kNil;
    std::vector<Subtable> subtables_;  // one per level
    std::vector<std::uint32_t> perm_;     // variable -> level
    std::vector<std::uint32_t> invPerm_;  // level -> variable
    std::vector<std::uint32_t> projections_;
    std::size_t slots_ = 0;  // buckets of all unique tables
    std::size_t keys_ = 0;  // internal nodes in the unique tables, dead included
    std::size_t dead_ = 0;

    std::vector<CacheEntry> cache_;
    std::uint32_t cacheShift_ = 0;
    std::size_t cacheLookups_ = 0;  // since the last adaptation
    std::size_t cacheHits_ = 0;

    std::size_t maxLive_;
    bool timeLimited_ = false;
    std::uint64_t timeLimitMs_ = 0;
    std::uint64_t startMs_;
    std::uint32_t pollCountdown_;
    Error error_ = Error::None;
    Abort abort_ = Abort::None;

    bool autoReorder_ = false;
    bool reordering_ = false;   // nodes stay put and limits do not apply
    bool creatingVar_ = false;  // limits do not apply
    std::size_t nextReorder_ = 4096;
    std::size_t reorderings_ = 0;
    std::size_t collections_ = 0;

    std::vector<Frame> frames_;       // conjunction and exclusive or
    std::vector<Frame> existFrames_;  // abstraction (its disjunctions use frames_)
    std::vector<std::uint32_t> rebuild_;  // nodes rewritten by the current level swap
    std::vector<std::uint32_t> work_;  // explicit stack of reference walks and traversals
    std::vector<std::uint32_t> marks_;
    std::uint32_t epoch_ = 0;
};

}  // namespace bdd

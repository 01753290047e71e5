// Manager life cycle, variables, reference counting, node allocation, garbage
// collection and limits.
#include "internal.hpp"

#include <sys/resource.h>

#include <algorithm>
#include <cassert>

namespace bdd {

namespace {

std::uint64_t userCpuMs() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<std::uint64_t>(usage.ru_utime.tv_sec) * 1000u +
           static_cast<std::uint64_t>(usage.ru_utime.tv_usec) / 1000u;
}

// Node allocations between two readings of the CPU clock: a reading costs about
// as much as a few hundred node creations.
constexpr std::uint32_t kPollInterval = 256;

// Buckets a level's unique table starts with. Managers may hold a variable for
// every variable of a large formula, most of them unused, and garbage collection
// scans every bucket, so levels start small and grow on demand.
constexpr std::size_t kLevelStartSlots = 16;

// The computed table starts small enough to stay in the processor's caches and
// doubles only while its hit rate shows that results are reused; a table much
// larger than its hits justify costs more in memory latency than it saves. It may
// reach the size given at construction, or one slot per few nodes of the store
// (at most kCacheMaxSlots).
constexpr std::size_t kCacheStartSlots = 16384;
constexpr std::size_t kNodesPerCacheSlot = 4;
constexpr std::size_t kCacheMaxSlots = std::size_t(1) << 22;
constexpr std::size_t kCacheGrowHitPercent = 25;

std::size_t roundUpPow2(std::size_t n) {
    std::size_t p = 1;
    while (p < n) {
        p <<= 1;
    }
    return p;
}

}  // namespace

Manager::Manager(unsigned numVars, std::size_t cacheSlots)
    : cacheMaxSlots_(roundUpPow2(std::max<std::size_t>(cacheSlots, 16))),
      maxLive_(static_cast<std::size_t>(-1)),
      startMs_(userCpuMs()),
      pollCountdown_(kPollInterval) {
    nodes_.resize(1024);
    // Node 0 is the constant one; it is never counted, collected or released.
    nodes_[0] = Node{kConstantIndex, 0, 0, kNil, 1};
    for (std::uint32_t i = static_cast<std::uint32_t>(nodes_.size()) - 1; i >= 1; --i) {
        nodes_[i].next = freeList_;
        nodes_[i].ref = kDead;
        freeList_ = i;
    }
    marks_.assign(nodes_.size(), 0);
    cacheResize(std::min(cacheMaxSlots_, kCacheStartSlots));
    for (unsigned i = 0; i < numVars; ++i) {
        newVar();
    }
}

Manager::~Manager() = default;

Bdd Manager::newVar() {
    const auto var = static_cast<std::uint32_t>(perm_.size());
    const auto lvl = static_cast<std::uint32_t>(subtables_.size());
    perm_.push_back(lvl);
    invPerm_.push_back(var);
    subtables_.emplace_back();
    initSubtable(subtables_.back(), kLevelStartSlots);
    // The new node's reference is the manager's own, kept for its whole life.
    const std::uint32_t proj = makeNode(var, lvl, 0, 1);
    assert(proj != kNil);
    projections_.push_back(proj);
    return Bdd::fromBits(proj);
}

Bdd Manager::ithVar(unsigned index) {
    while (index >= numVars()) {
        newVar();
    }
    return Bdd::fromBits(projections_[index]);
}

void Manager::ref(Bdd f) {
    assert(!f.isNull());
    refNode(f.bits() >> 1);
}

void Manager::deref(Bdd f) {
    assert(!f.isNull());
    derefNode(f.bits() >> 1);
}

// A node coming back from the dead takes its references on its children again,
// which may resurrect them in turn.
void Manager::reclaim(std::uint32_t node) {
    std::size_t base = work_.size();
    nodes_[node].ref = 1;
    --dead_;
    work_.push_back(node);
    while (work_.size() > base) {
        const std::uint32_t n = work_.back();
        work_.pop_back();
        for (std::uint32_t child : {nodes_[n].then_ >> 1, nodes_[n].else_ >> 1}) {
            if (child == 0) {
                continue;
            }
            if (nodes_[child].ref == kDead) {
                nodes_[child].ref = 1;
                --dead_;
                work_.push_back(child);
            } else {
                ++nodes_[child].ref;
            }
        }
    }
}

void Manager::derefNode(std::uint32_t node) {
    if (node == 0) {
        return;
    }
    assert(nodes_[node].ref != 0 && nodes_[node].ref != kDead);
    if (--nodes_[node].ref != 0) {
        return;
    }
    std::size_t base = work_.size();
    nodes_[node].ref = kDead;
    ++dead_;
    work_.push_back(node);
    while (work_.size() > base) {
        const std::uint32_t n = work_.back();
        work_.pop_back();
        for (std::uint32_t child : {nodes_[n].then_ >> 1, nodes_[n].else_ >> 1}) {
            if (child == 0) {
                continue;
            }
            assert(nodes_[child].ref != 0 && nodes_[child].ref != kDead);
            if (--nodes_[child].ref == 0) {
                nodes_[child].ref = kDead;
                ++dead_;
                work_.push_back(child);
            }
        }
    }
}

// The slow path of makeNode: a node that is not in the table yet, when the limits
// allow it; `t` is regular and `comp` the complement bit of the result.
std::uint32_t Manager::createNode(std::uint32_t var, std::uint32_t lvl, std::uint32_t t, std::uint32_t e,
                                  std::uint32_t comp) {
    if (!reordering_) {
        if (nodeCount() >= maxLive_) {
            derefNode(t >> 1);
            derefNode(e >> 1);
            abort_ = Abort::NodeLimit;
            return kNil;
        }
        if (timeLimited_ && --pollCountdown_ == 0) {
            pollCountdown_ = kPollInterval;
            if (pollTime()) {
                derefNode(t >> 1);
                derefNode(e >> 1);
                return kNil;
            }
        }
    }
    const std::uint32_t n = allocNode();
    nodes_[n] = Node{var, t, e, kNil, 1};
    Subtable& st = subtables_[lvl];
    insertNode(st, n);
    ++keys_;
    if (st.keys > st.buckets.size()) {
        resizeSubtable(st);
    }
    if (autoReorder_ && !reordering_ && nodeCount() >= nextReorder_ && abort_ == Abort::None) {
        abort_ = Abort::Reorder;
    }
    return (n << 1) | comp;
}

bool Manager::pollTime() {
    if (timeLimited_ && userCpuMs() - startMs_ > timeLimitMs_) {
        abort_ = Abort::TimeLimit;
        return true;
    }
    return false;
}

// Grows the store or collects garbage when no slot is free.
void Manager::refillFreeList() {
    // Collect when a good share of the store is dead, otherwise grow. A
    // collection scans every unique table and clears the computed table, so it
    // also waits for enough dead nodes to pay for that. While reordering, nodes
    // must stay where they are.
    if (!reordering_ && dead_ >= nodes_.size() / 4 && dead_ >= (slots_ + cache_.size()) / 8) {
        garbageCollect();
    }
    if (freeList_ == kNil) {
        growNodes();
    }
}

void Manager::growNodes() {
    const std::size_t old = nodes_.size();
    const std::size_t grown = old * 2;
    assert(grown < kNil / 2);
    nodes_.resize(grown);
    marks_.resize(grown, 0);
    for (std::size_t i = grown - 1; i >= old; --i) {
        nodes_[i].next = freeList_;
        nodes_[i].ref = kDead;
        freeList_ = static_cast<std::uint32_t>(i);
    }
    adaptCache();
}

// Rebuilds every unique table from one linear pass over the store instead of
// walking the hash chains: the pass reads memory in order, and it relinks the
// free slots in index order, so the following allocations walk memory forward.
void Manager::garbageCollect() {
    ++collections_;
    if (dead_ != 0) {
        for (Subtable& st : subtables_) {
            std::fill(st.buckets.begin(), st.buckets.end(), kNil);
            st.keys = 0;
        }
        freeList_ = kNil;
        for (std::size_t i = nodes_.size() - 1; i >= 1; --i) {
            // Free slots are marked dead too.
            if (nodes_[i].ref == kDead) {
                nodes_[i].next = freeList_;
                freeList_ = static_cast<std::uint32_t>(i);
            } else {
                insertNode(subtables_[perm_[nodes_[i].var]], static_cast<std::uint32_t>(i));
            }
        }
        keys_ -= dead_;
        dead_ = 0;
    }
    cacheClear();
}

void Manager::adaptCache() {
    if (cacheLookups_ < 2 * cache_.size()) {
        return;
    }
    const std::size_t bound =
        std::max(cacheMaxSlots_, std::min(kCacheMaxSlots, roundUpPow2(nodes_.size() / kNodesPerCacheSlot)));
    if (cache_.size() < bound && cacheHits_ * 100 >= kCacheGrowHitPercent * cacheLookups_) {
        cacheResize(cache_.size() * 2);
    }
    cacheLookups_ = 0;
    cacheHits_ = 0;
}

void Manager::setTimeLimit(std::uint64_t milliseconds) {
    timeLimited_ = true;
    timeLimitMs_ = milliseconds;
}

void Manager::disableAutoReorder() {
    autoReorder_ = false;
    if (abort_ == Abort::Reorder) {
        abort_ = Abort::None;
    }
}

}  // namespace bdd

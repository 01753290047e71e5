// The node store: node creation under the limits, the free list, growth and
// garbage collection.
#include "internal.hpp"

#include <algorithm>
#include <cassert>
#include <new>

namespace bdd {

// The slow path of makeNode: a node that is not in the table yet, when the limits
// allow it; `t` is regular and `comp` the complement bit of the result.
std::uint32_t Manager::createNode(std::uint32_t var, std::uint32_t lvl, std::uint32_t t, std::uint32_t e,
                                  std::uint32_t comp) {
    if (!reordering_ && !creatingVar_) {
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
    // Node numbers must stay below kNil: a table that cannot grow is out of
    // memory like one whose allocation fails.
    if (grown >= kNil / 2) throw std::bad_alloc();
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

}  // namespace bdd

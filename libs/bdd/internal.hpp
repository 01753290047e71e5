// Hot helpers of the manager, inline for the operation engine and the tables.
// Every source file of the package includes this instead of bdd.hpp.
#pragma once

#include "bdd.hpp"

#include <utility>

namespace bdd {

// Node creations between two readings of the CPU clock: a reading costs about as
// much as a few hundred node creations.
constexpr std::uint32_t kPollInterval = 256;
// Buckets of a level's unique table when it is made, and the least it shrinks to.
constexpr std::size_t kLevelStartSlots = 16;

inline std::uint32_t Manager::hashPair(std::uint32_t t, std::uint32_t e, std::uint32_t shift) {
    const std::uint64_t key = (static_cast<std::uint64_t>(t) << 32) | e;
    return static_cast<std::uint32_t>((key * 0x9E3779B97F4A7C15ull) >> shift);
}

inline std::size_t Manager::cacheIndex(std::uint32_t op, std::uint32_t f, std::uint32_t g) const {
    const std::uint64_t key = ((static_cast<std::uint64_t>(f) << 32) | g) ^ (static_cast<std::uint64_t>(op) << 61);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> cacheShift_);
}

inline bool Manager::cacheLookup(std::uint32_t op, std::uint32_t f, std::uint32_t g, std::uint32_t& result) {
    const CacheEntry& entry = cache_[cacheIndex(op, f, g)];
    ++cacheLookups_;
    if (entry.op == op && entry.f == f && entry.g == g) {
        ++cacheHits_;
        result = entry.result;
        return true;
    }
    return false;
}

inline void Manager::cacheInsert(std::uint32_t op, std::uint32_t f, std::uint32_t g, std::uint32_t result) {
    cache_[cacheIndex(op, f, g)] = CacheEntry{f, g, op, result};
}

inline void Manager::refNode(std::uint32_t node) {
    if (node == 0) {
        return;
    }
    if (nodes_[node].ref != kDead) {
        ++nodes_[node].ref;
    } else {
        reclaim(node);
    }
}

inline void Manager::insertNode(Subtable& st, std::uint32_t node) {
    std::uint32_t& head = st.buckets[hashPair(nodes_[node].then_, nodes_[node].else_, st.shift)];
    nodes_[node].next = head;
    head = node;
    ++st.keys;
}

inline std::uint32_t Manager::allocNode() {
    if (freeList_ == kNil) {
        refillFreeList();
    }
    const std::uint32_t n = freeList_;
    freeList_ = nodes_[n].next;
    return n;
}

// Returns the edge of the node (var, t, e), taking over the caller's references on
// t and e; the result carries one reference for the caller. kNil when a limit
// forbids a new node (the references on t and e are then released).
inline std::uint32_t Manager::makeNode(std::uint32_t var, std::uint32_t lvl, std::uint32_t t, std::uint32_t e) {
    if (t == e) {
        dropRef(e);
        return t;
    }
    const std::uint32_t comp = t & 1u;
    t ^= comp;
    e ^= comp;
    const Subtable& st = subtables_[lvl];
    for (std::uint32_t n = st.buckets[hashPair(t, e, st.shift)]; n != kNil; n = nodes_[n].next) {
        if (nodes_[n].then_ == t && nodes_[n].else_ == e) {
            refNode(n);
            // The found node holds its own references on t and e.
            dropRef(t);
            dropRef(e);
            return (n << 1) | comp;
        }
    }
    return createNode(var, lvl, t, e, comp);
}

// Asks for the nodes and the computed-table entry that a frame on (f, g) will
// read first, so that their cache misses overlap instead of following each other.
inline void Manager::prefetchOperands(std::uint8_t op, std::uint32_t f, std::uint32_t g) const {
    __builtin_prefetch(&nodes_[f >> 1]);
    __builtin_prefetch(&nodes_[g >> 1]);
    if (op != kExist) {
        if (op == kXor) {
            f &= ~1u;
            g &= ~1u;
        }
        if (f > g) {
            std::swap(f, g);
        }
    }
    __builtin_prefetch(&cache_[cacheIndex(op, f, g)]);
}

}  // namespace bdd

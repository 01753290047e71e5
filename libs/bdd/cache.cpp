// Computed table: a direct-mapped, lossy cache of operation results.
//
// Entries hold no references. A cached result may have died since it was stored;
// the operation that finds it resurrects it by referencing it, which is sound
// because dead nodes stay in their unique table until garbage collection, and
// garbage collection empties this table.
#include "internal.hpp"

#include <algorithm>

namespace bdd {

namespace {

// The computed table starts small enough to stay in the processor's caches and
// doubles only while its hit rate shows that results are reused; a table much
// larger than its hits justify costs more in memory latency than it saves. It may
// reach one slot per few nodes of the store (at most kCacheMaxSlots).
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

void Manager::cacheInit() { cacheResize(kCacheStartSlots); }


// Entries carry their whole key, so a resized table keeps what it can.
void Manager::cacheResize(std::size_t slots) {
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < slots) {
        ++bits;
    }
    std::vector<CacheEntry> old(std::size_t(1) << bits, CacheEntry{0, 0, 0, 0});
    old.swap(cache_);
    cacheShift_ = 64 - bits;
    for (const CacheEntry& entry : old) {
        if (entry.op != 0) {
            cacheInsert(entry.op, entry.f, entry.g, entry.result);
        }
    }
}

void Manager::cacheClear() {
    // Operation 0 never occurs, so zeroed entries never match.
    std::fill(cache_.begin(), cache_.end(), CacheEntry{0, 0, 0, 0});
}

void Manager::adaptCache() {
    if (cacheLookups_ < 2 * cache_.size()) {
        return;
    }
    const std::size_t bound = std::min(kCacheMaxSlots, roundUpPow2(nodes_.size() / kNodesPerCacheSlot));
    if (cache_.size() < bound && cacheHits_ * 100 >= kCacheGrowHitPercent * cacheLookups_) {
        cacheResize(cache_.size() * 2);
    }
    cacheLookups_ = 0;
    cacheHits_ = 0;
}

}  // namespace bdd

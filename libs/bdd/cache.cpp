// Computed table: a direct-mapped, lossy cache of operation results.
//
// Entries hold no references. A cached result may have died since it was stored;
// the operation that finds it resurrects it by referencing it, which is sound
// because dead nodes stay in their unique table until garbage collection, and
// garbage collection empties this table.
#include "internal.hpp"

#include <algorithm>

namespace bdd {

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

}  // namespace bdd

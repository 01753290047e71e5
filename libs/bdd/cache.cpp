// Computed table: a direct-mapped, lossy cache of operation results.
//
// Entries hold no references. A cached result may have died since it was stored;
// the operation that finds it resurrects it by referencing it, which is sound
// because dead nodes stay in their unique table until garbage collection, and
// garbage collection empties this table.
#include "bdd.hpp"

namespace bdd {

void Manager::cacheResize(std::size_t slots) {
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < slots) {
        ++bits;
    }
    cache_.assign(std::size_t(1) << bits, CacheEntry{0, 0, 0, 0});
    cacheShift_ = 64 - bits;
}

void Manager::cacheClear() {
    // Operation 0 never occurs, so zeroed entries never match.
    std::fill(cache_.begin(), cache_.end(), CacheEntry{0, 0, 0, 0});
}

std::size_t Manager::cacheIndex(std::uint32_t op, std::uint32_t f, std::uint32_t g) const {
    const std::uint64_t key = ((static_cast<std::uint64_t>(f) << 32) | g) ^ (static_cast<std::uint64_t>(op) << 61);
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> cacheShift_);
}

bool Manager::cacheLookup(std::uint32_t op, std::uint32_t f, std::uint32_t g, std::uint32_t& result) const {
    const CacheEntry& entry = cache_[cacheIndex(op, f, g)];
    if (entry.op == op && entry.f == f && entry.g == g) {
        result = entry.result;
        return true;
    }
    return false;
}

void Manager::cacheInsert(std::uint32_t op, std::uint32_t f, std::uint32_t g, std::uint32_t result) {
    cache_[cacheIndex(op, f, g)] = CacheEntry{f, g, op, result};
}

}  // namespace bdd

/*
 * Simulation vectors hold BinCount 64-bit words and a cached hash, which is the XOR of each bin
 * times its entry in Primes. generateRandom, updateHash, complement and assignXor refresh that
 * cache after changing bins. operator== rejects on a hash mismatch before comparing bins, and
 * inverseHash yields the complement's hash without building it. Vectors are allocated from one
 * shared slab pool, and print writes them as hex digits.
 */
#include "sim/sim_vector.hpp"

#include "core/slab_pool.hpp"

#include "random.hpp"

#include <cassert>
#include <cstdlib>
#include <mutex>
#include <new>
#include <ostream>


namespace pravix {

const std::uint64_t SimVector::Primes[SimVector::BinCount] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,  73,  79,
    83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191, 193,
    197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311};

// Three rand_r draws are combined through shifts of 31 and 33; when RAND_MAX is 2^31 - 1, together
// they cover all 64 bits.
std::uint64_t randomWord(ostrel::Random& r) {
    const std::uint64_t r1 = static_cast<std::uint64_t>(rand_r(&r._seed));
    const std::uint64_t r2 = static_cast<std::uint64_t>(rand_r(&r._seed));
    const std::uint64_t r3 = static_cast<std::uint64_t>(rand_r(&r._seed));
    return r1 ^ (r2 << 31) ^ (r3 << 33);
}

// Bins from maxrandbins on are zero; with maxrandbins 0 the vector is all zeros and its hash is 0.
void SimVector::generateRandom(ostrel::Random& r, std::size_t maxrandbins) {
    assert(maxrandbins <= BinCount);
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < BinCount; ++i) {
        _bins[i] = i < maxrandbins ? randomWord(r) : 0;
        h ^= _bins[i] * Primes[i];
    }
    _hash = h;
}

void SimVector::updateHash() {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < BinCount; ++i)
        h ^= _bins[i] * Primes[i];
    _hash = h;
}

SimVector SimVector::operator~() const {
    SimVector r;
    for (std::size_t i = 0; i < BinCount; ++i)
        r._bins[i] = ~_bins[i];
    r.updateHash();
    return r;
}

SimVector SimVector::assignXor(const SimVector& a, const SimVector& b) {
    SimVector r;
    for (std::size_t i = 0; i < BinCount; ++i)
        r._bins[i] = a._bins[i] ^ b._bins[i];
    r.updateHash();
    return r;
}

bool SimVector::isZero() const {
    for (std::uint64_t b : _bins)
        if (b != 0)
            return false;
    return true;
}

bool SimVector::isOne() const {
    for (std::uint64_t b : _bins)
        if (b != ~std::uint64_t(0))
            return false;
    return true;
}

bool SimVector::isInverse(const SimVector& o) const {
    for (std::size_t i = 0; i < BinCount; ++i)
        if (_bins[i] != ~o._bins[i])
            return false;
    return true;
}

// Equals the hash that operator~ would store, without building the complement.
std::uint64_t SimVector::inverseHash() const {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < BinCount; ++i)
        h ^= (~_bins[i]) * Primes[i];
    return h;
}

bool SimVector::operator==(const SimVector& o) const {
    if (_hash != o._hash)
        return false;
    // Equal hashes can still collide, so the bins decide.
    for (std::size_t i = 0; i < BinCount; ++i)
        if (_bins[i] != o._bins[i])
            return false;
    return true;
}

using VectorPool = SlabPool<sizeof(SimVector), alignof(SimVector)>;

// Only objects of exactly SimVector's size come from the pool, and all of them share one pool
// instance.
void* SimVector::operator new(std::size_t size) {
    assert(size == sizeof(SimVector));
    (void)size;
    return VectorPool::instance().allocate();
}

std::size_t SimVector::slabBytes() { return VectorPool::instance().bytes(); }

void SimVector::operator delete(void* p) noexcept {
    if (p != nullptr)
        VectorPool::instance().release(p);
}

// Nibbles go out least significant first within each bin, bin 0 first; a bin holding 0x1F prints
// F, then 1, then fourteen zeros.
std::ostream& SimVector::print(std::ostream& os) const {
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < BinCount; ++i)
        for (unsigned nibble = 0; nibble < 16; ++nibble)
            os << digits[(_bins[i] >> (4 * nibble)) & 0xF];
    return os;
}

} // namespace pravix

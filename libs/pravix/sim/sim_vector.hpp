// Simulation vector: a node's value under 4096 input patterns, 64 words of 64
// bits, with a hash kept exact at all times (XOR over i of bin[i] * P[i], P the
// first 64 primes) so that class lookups compare bins only inside a bucket.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>

namespace ostrel {
class Random;
}

namespace pravix {

class Node;

class SimVector {
public:
    static constexpr std::size_t BinCount = 64;
    static const std::uint64_t Primes[BinCount];

    SimVector() = default;
    SimVector(ostrel::Random& r, std::size_t maxrandbins) { generateRandom(r, maxrandbins); }
    SimVector(const SimVector& a, bool negA, const SimVector& b, bool negB) { assignAnd(a, negA, b, negB); }

    void generateRandom(ostrel::Random& r, std::size_t maxrandbins);
    void updateHash();
    SimVector operator~() const;

    void assignAnd(const SimVector& a, bool negA, const SimVector& b, bool negB) { assignAnd(a, negA, b, negB, false); }
    void assignAnd(const SimVector& a, bool negA, const SimVector& b, bool negB, bool negOut) {
        const std::uint64_t ma = negA ? ~std::uint64_t(0) : 0, mb = negB ? ~std::uint64_t(0) : 0;
        const std::uint64_t mo = negOut ? ~std::uint64_t(0) : 0;
        std::uint64_t h = 0;
        for (std::size_t i = 0; i < BinCount; ++i) {
            const std::uint64_t v = (((a._bins[i] ^ ma) & (b._bins[i] ^ mb)) ^ mo);
            _bins[i] = v;
            h ^= v * Primes[i];
        }
        _hash = h;
    }
    void assignAnd(const SimVector& a, bool negA, const SimVector& b, bool negB, bool negOut, std::size_t bin) {
        std::uint64_t v = (negA ? ~a._bins[bin] : a._bins[bin]) & (negB ? ~b._bins[bin] : b._bins[bin]);
        if (negOut)
            v = ~v;
        setBin(bin, v);
    }
    static SimVector assignXor(const SimVector& a, const SimVector& b);

    std::uint64_t bin(std::size_t i) const { return _bins[i]; }
    void setBin(std::size_t i, std::uint64_t v) {
        _hash ^= _bins[i] * Primes[i];
        _bins[i] = v;
        _hash ^= v * Primes[i];
    }

    bool isZero() const;
    bool isOne() const;
    bool isInverse(const SimVector& o) const;
    std::uint64_t hash() const { return _hash; }
    // Hash of the bin-wise complement, without building it.
    std::uint64_t inverseHash() const;
    bool operator==(const SimVector& o) const;
    bool operator!=(const SimVector& o) const { return !(*this == o); }

    std::ostream& print(std::ostream& os) const;

    // Vectors on the heap come from 2 MB slabs backed by huge pages where
    // the system offers them: a graph holds one vector per node, and first
    // touches of fresh 4 KB pages cost more than computing the vectors.
    static void* operator new(std::size_t size);
    static void operator delete(void* p) noexcept;
    // Bytes the slabs hold (they are mapped outside the heap).
    static std::size_t slabBytes();

    // The links of the node that owns this vector in the simulation table's
    // classes (sim/simulation_table.hpp). They live here rather than in the
    // node: only nodes with a vector are ever in a class, and most nodes made
    // during quantification never get one. Copies of a vector carry them
    // along but are never filed.
    Node* _nEqualSimHash = nullptr;
    Node* _pEqualSimHash = nullptr;
    Node* _nEqualSim = nullptr;
    Node* _pEqualSim = nullptr;
    Node* _invertedSimClass = nullptr;
    void clearClassLinks() { _nEqualSimHash = _pEqualSimHash = _nEqualSim = _pEqualSim = _invertedSimClass = nullptr; }

private:
    // The hash shares a cache line with the first bins: class lookups and
    // table growth read the hash of vectors they otherwise barely touch.
    std::uint64_t _hash = 0;
    std::uint64_t _bins[BinCount] = {};
};

// One 64-bit random word from three raw draws of the generator (each 31 bits):
// r1 ^ (r2 << 31) ^ (r3 << 33).
std::uint64_t randomWord(ostrel::Random& r);

} // namespace pravix

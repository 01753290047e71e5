// Bucket counts of the library's hash tables: primes, roughly doubling.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pravix {

constexpr std::size_t PrimeSizeCount = 28;
constexpr std::uint64_t PrimeSizes[PrimeSizeCount] = {
    53ull,        97ull,        193ull,       389ull,       769ull,        1543ull,       3079ull,
    6151ull,      12289ull,     24593ull,     49157ull,     98317ull,      196613ull,     393241ull,
    786433ull,    1572869ull,   3145739ull,   6291469ull,   12582917ull,   25165843ull,   50331653ull,
    100663319ull, 201326611ull, 402653189ull, 805306457ull, 1610612741ull, 3221225473ull, 4294967291ull};

} // namespace pravix

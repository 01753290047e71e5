#include "sim/sim_vector.hpp"

#include "random.hpp"

#include <sys/mman.h>

#include <cassert>
#include <cstdlib>
#include <mutex>
#include <new>
#include <ostream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PRAVIX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PRAVIX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PRAVIX_POISON(p, n) ((void)(p), (void)(n))
#define PRAVIX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pravix {

const std::uint64_t SimVector::Primes[SimVector::BinCount] = {
    2,   3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,  47,  53,  59,  61,  67,  71,  73,  79,
    83,  89,  97,  101, 103, 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173, 179, 181, 191, 193,
    197, 199, 211, 223, 227, 229, 233, 239, 241, 251, 257, 263, 269, 271, 277, 281, 283, 293, 307, 311};

std::uint64_t randomWord(ostrel::Random& r) {
    const std::uint64_t r1 = static_cast<std::uint64_t>(rand_r(&r._seed));
    const std::uint64_t r2 = static_cast<std::uint64_t>(rand_r(&r._seed));
    const std::uint64_t r3 = static_cast<std::uint64_t>(rand_r(&r._seed));
    return r1 ^ (r2 << 31) ^ (r3 << 33);
}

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

std::uint64_t SimVector::inverseHash() const {
    std::uint64_t h = 0;
    for (std::size_t i = 0; i < BinCount; ++i)
        h ^= (~_bins[i]) * Primes[i];
    return h;
}

bool SimVector::operator==(const SimVector& o) const {
    if (_hash != o._hash)
        return false;
    for (std::size_t i = 0; i < BinCount; ++i)
        if (_bins[i] != o._bins[i])
            return false;
    return true;
}

// ---- Slab allocation ------------------------------------------------------------
//
// A slab is one 2 MB block aligned to its size, so the slab of a vector is
// found by masking its address. Its header keeps the slab's own free list and
// live count; slabs with room are linked in one list. A slab whose last
// vector is freed goes back to the system, except one spare that absorbs
// alternating allocation and release at the boundary. Vectors are packed at
// their own size (no per-allocation header). One mutex guards the lists:
// managers in different threads share the slabs, and allocations are rare
// next to the managers' own recycling of vectors.

namespace {

constexpr std::size_t SlabBytes = std::size_t(2) << 20;

struct Slab {
    Slab* prev;
    Slab* next;
    void* freeList;     // freed vectors, linked through their first word
    std::size_t live;   // vectors handed out
    std::size_t bumped; // vectors ever carved from the untouched tail
    bool listed;        // in the list of slabs with room
};

constexpr std::size_t SlotBytes = sizeof(SimVector);
constexpr std::size_t FirstSlot = (sizeof(Slab) + 63) / 64 * 64;
constexpr std::size_t SlotsPerSlab = (SlabBytes - FirstSlot) / SlotBytes;
static_assert(SlotBytes % alignof(SimVector) == 0 && FirstSlot % alignof(SimVector) == 0, "slots stay aligned");

class SlabPool {
public:
    void* allocate() {
        std::lock_guard<std::mutex> lock(_mutex);
        Slab* s = _withRoom;
        if (s == nullptr)
            s = newSlab();
        if (s == _spare)
            _spare = nullptr; // no longer empty
        char* slot;
        if (s->freeList != nullptr) {
            slot = static_cast<char*>(s->freeList);
            PRAVIX_UNPOISON(slot, SlotBytes);
            s->freeList = *reinterpret_cast<void**>(slot);
        } else {
            slot = reinterpret_cast<char*>(s) + FirstSlot + s->bumped * SlotBytes;
            PRAVIX_UNPOISON(slot, SlotBytes);
            ++s->bumped;
        }
        ++s->live;
        if (s->freeList == nullptr && s->bumped == SlotsPerSlab)
            unlist(s);
        return slot;
    }

    void release(void* p) {
        std::lock_guard<std::mutex> lock(_mutex);
        Slab* s = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~std::uintptr_t(SlabBytes - 1));
        assert(s->live > 0);
        *static_cast<void**>(p) = s->freeList;
        s->freeList = p;
        PRAVIX_POISON(p, SlotBytes);
        --s->live;
        if (s->live == 0 && _spare != s) {
            if (_spare == nullptr) {
                _spare = s;
            } else {
                if (s->listed)
                    unlist(s);
                PRAVIX_UNPOISON(reinterpret_cast<char*>(s) + FirstSlot, SlabBytes - FirstSlot);
                munmap(s, SlabBytes);
                --_slabs;
                return;
            }
        }
        if (!s->listed)
            list(s);
    }

    std::size_t bytes() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _slabs * SlabBytes;
    }

private:
    Slab* newSlab() {
        // Mapped twice the size, then trimmed to the aligned middle.
        // As operator new does: on failure the installed new-handler runs
        // (the program's ends the run with its out-of-memory message), and
        // only without one does the failure become std::bad_alloc.
        void* raw;
        while ((raw = mmap(nullptr, 2 * SlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) ==
               MAP_FAILED) {
            const std::new_handler handler = std::get_new_handler();
            if (handler == nullptr)
                throw std::bad_alloc();
            handler();
        }
        const std::uintptr_t base = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t aligned = (base + SlabBytes - 1) & ~std::uintptr_t(SlabBytes - 1);
        if (aligned > base)
            munmap(raw, aligned - base);
        if (aligned + SlabBytes < base + 2 * SlabBytes)
            munmap(reinterpret_cast<void*>(aligned + SlabBytes), base + 2 * SlabBytes - aligned - SlabBytes);
        void* mem = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
        madvise(mem, SlabBytes, MADV_HUGEPAGE); // a hint only: failure is harmless
#endif
        Slab* s = static_cast<Slab*>(mem);
        *s = Slab{nullptr, nullptr, nullptr, 0, 0, false};
        PRAVIX_POISON(static_cast<char*>(mem) + FirstSlot, SlabBytes - FirstSlot);
        list(s);
        ++_slabs;
        return s;
    }

    void list(Slab* s) {
        s->prev = nullptr;
        s->next = _withRoom;
        if (_withRoom != nullptr)
            _withRoom->prev = s;
        _withRoom = s;
        s->listed = true;
    }

    void unlist(Slab* s) {
        if (s->prev != nullptr)
            s->prev->next = s->next;
        else
            _withRoom = s->next;
        if (s->next != nullptr)
            s->next->prev = s->prev;
        s->prev = s->next = nullptr;
        s->listed = false;
        if (_spare == s)
            _spare = nullptr;
    }

    std::mutex _mutex;
    Slab* _withRoom = nullptr;
    Slab* _spare = nullptr; // an empty slab kept for reuse
    std::size_t _slabs = 0;
};

// Never destroyed: vectors of managers that outlive static destruction are
// still released into it.
SlabPool& slabPool() {
    static SlabPool* pool = new SlabPool;
    return *pool;
}

} // namespace

void* SimVector::operator new(std::size_t size) {
    assert(size == sizeof(SimVector));
    (void)size;
    return slabPool().allocate();
}

std::size_t SimVector::slabBytes() { return slabPool().bytes(); }

void SimVector::operator delete(void* p) noexcept {
    if (p != nullptr)
        slabPool().release(p);
}

std::ostream& SimVector::print(std::ostream& os) const {
    static const char digits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < BinCount; ++i)
        for (unsigned nibble = 0; nibble < 16; ++nibble)
            os << digits[(_bins[i] >> (4 * nibble)) & 0xF];
    return os;
}

} // namespace pravix

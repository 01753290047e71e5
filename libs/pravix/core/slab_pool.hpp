// Slab allocation for the graph's per-node records (nodes and simulation
// vectors): millions of equally sized objects, packed without a heap header.
//
// A slab is one 2 MB block aligned to its size, so the slab of an object is
// found by masking its address. Its header keeps the slab's own free list and
// live count; slabs with room are linked in one list. A slab whose last
// object is freed goes back to the system, except one spare that absorbs
// alternating allocation and release at the boundary. Slabs are backed by
// huge pages where the system offers them: the records are touched in no
// particular order, and first touches of fresh 4 KB pages cost more than
// filling them. One mutex guards the lists: managers in different threads
// share the slabs, and allocations are rare next to the managers' own
// recycling of records. A mapping that fails calls the new-handler, as
// operator new does; only without one does it become std::bad_alloc.
#pragma once

#include <sys/mman.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define PRAVIX_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define PRAVIX_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define PRAVIX_POISON(p, n) ((void)(p), (void)(n))
#define PRAVIX_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace pravix {

template <std::size_t SlotBytes, std::size_t SlotAlign>
class SlabPool {
public:
    // Never destroyed: records of managers that outlive static destruction
    // are still released into it.
    static SlabPool& instance() {
        static SlabPool* pool = new SlabPool;
        return *pool;
    }

private:
    static constexpr std::size_t SlabBytes = std::size_t(2) << 20;

    struct Slab {
        Slab* prev;
        Slab* next;
        void* freeList;     // freed records, linked through their first word
        std::size_t live;   // records handed out
        std::size_t bumped; // records ever carved from the untouched tail
        bool listed;        // in the list of slabs with room
    };

    static constexpr std::size_t FirstSlot = (sizeof(Slab) + 63) / 64 * 64;
    static constexpr std::size_t SlotsPerSlab = (SlabBytes - FirstSlot) / SlotBytes;
    static_assert(SlotBytes % SlotAlign == 0 && FirstSlot % SlotAlign == 0, "slots stay aligned");
    static_assert(SlotBytes >= sizeof(void*), "a free slot holds a link");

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

} // namespace pravix

// Per-level unique tables: chained hash tables keyed by the two children.
//
// The key leaves out the variable because every node of a table has the variable
// of its level. The hash therefore does not depend on the level, which lets
// reordering move a whole table to another level without rehashing it.
#include "internal.hpp"

#include <cassert>

namespace bdd {

void Manager::initSubtable(Subtable& st, std::size_t slots) {
    unsigned bits = 0;
    while ((std::size_t(1) << bits) < slots) {
        ++bits;
    }
    slots_ -= st.buckets.size();
    st.buckets.assign(std::size_t(1) << bits, kNil);
    slots_ += st.buckets.size();
    st.shift = 64 - bits;
    st.keys = 0;
}

// Doubles the bucket array; chains are short, so relinking is linear in the keys.
void Manager::resizeSubtable(Subtable& st) { rehashSubtable(st, st.buckets.size() * 2); }

// Tables only grow while BDDs are built; a reordering that follows a large
// build would otherwise scan mostly empty bucket arrays at every swap.
void Manager::shrinkSubtable(Subtable& st) {
    std::size_t slots = kLevelStartSlots;
    while (slots < st.keys)
        slots *= 2;
    if (slots < st.buckets.size())
        rehashSubtable(st, slots);
}

void Manager::rehashSubtable(Subtable& st, std::size_t slots) {
    std::vector<std::uint32_t> old;
    old.swap(st.buckets);
    slots_ -= old.size();
    const std::size_t keys = st.keys;
    initSubtable(st, slots);
    for (std::uint32_t head : old) {
        while (head != kNil) {
            const std::uint32_t next = nodes_[head].next;
            insertNode(st, head);
            head = next;
        }
    }
    assert(st.keys == keys);
    (void)keys;
}

}  // namespace bdd
